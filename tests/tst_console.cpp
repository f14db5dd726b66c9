// The presenter's console: where it goes beside the audience window, what it
// shows the presenter and not the audience, and the keys both windows share.
// Built twice: on one screen, and on two (laptop and projector) from Qt's
// offscreen screen file.
#include "core/contest/AnswerTimer.h"
#include "core/contest/Contest.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/settings/SettingsWindow.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

namespace {

// A started program with two groups, and its console opened by Ctrl+P.
struct Venue {
    // Declared before the program so that it is built first and destroyed last: the program is
    // started from these directories and must be gone before they are.
    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;
    // Stays null until openConsole() has run, so a Venue built with false must not touch it before
    // then. Venue never deletes it.
    ConsoleWindow* console = nullptr;

    // Writes the question bank and the group list first and starts the program after, so that it
    // starts with both in place. Each group holds a single question, which makes a draw
    // predictable: 必答题 gives question 1 and 抢答题 gives question 2. Failures here are fatal, because
    // QVERIFY would merely return from the constructor and let the test go on with half a Venue.
    explicit Venue(bool consoleOpen = true)
    {
        QString error;
        QuestionValues withAnswer = question("1", "必答题");
        withAnswer.insert("答案", "C");
        withAnswer.insert("选项三", "丙");
        if (!createBank(dirs.bankPath(), {withAnswer, question("2", "抢答题")}, &error))
            qFatal("%s", qPrintable(error));
        // The order of these lines is the order in the group choosers: index 0 is 必答题 and index 1
        // is 抢答题, which groupChosenInOneShowsInTheOther() relies on.
        dirs.writeProgramFile("data/组别列表.txt", QStringLiteral("必答题\r\n抢答题").toUtf8());
        program = std::make_unique<StartedProgram>(dirs);
        // Shortcuts reach the active window only.
        if (consoleOpen)
            openConsole();
    }
    // Opens the console the way a user does, through the audience window's shortcut, and reads the
    // pointer after the key press. The window has to be active first, or the shortcut would go
    // nowhere.
    void openConsole()
    {
        program->window->activateWindow();
        if (!QTest::qWaitForWindowActive(program->window))
            qFatal("the audience window never became active");
        QTest::keyClick(program->window, Qt::Key_P, Qt::ControlModifier);
        console = program->windows->console();
    }
    MainWindow& audience() { return *program->window; }
    Contest& contest() { return program->contest; }
    // Looks a child up by object name and type, and gives null if no child matches both. Most
    // tests use the result unchecked, so a renamed control shows up as a crash rather than a
    // failed comparison.
    template <typename T> T* control(QWidget* window, const char* name) { return window->findChild<T*>(QString::fromUtf8(name)); }
    // Reads the marks from the bank file and not from the contest's memory, one value per
    // question. {1, 0} means that question 1 is marked as drawn and question 2 is not.
    QVariantList drawn() const { return columnValues(dirs.bankPath(), "是否抽过"); }
};

} // namespace

// QTest runs the private slots in the order declared, and calls a slot ending in _data beforehand
// to get the rows for its test. Each test builds its own Venue, so no draw, mark or setting
// carries over from one to the next. With TWO_SCREENS defined, placement() is the sole test.
class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void placement();
#ifndef TWO_SCREENS
    void showsThePresenterWhatTheAudienceDoesNotSee();
    void clickerKeysInBothWindows_data();
    void clickerKeysInBothWindows();
    void presetKeysInTheConsole();
    void windowKeysFromTheConsole();
    void undoAsksFirst_data();
    void undoAsksFirst();
    void groupChosenInOneShowsInTheOther();
    void settingsOpenOverTheConsole();
    void unwritableRecordIsToldAndTheQuestionShows();
    void noticesOpenOverTheConsole_data();
    void noticesOpenOverTheConsole();
    void recordWarningStaysUntilTheRecordWorks_data();
    void recordWarningStaysUntilTheRecordWorks();
    void countsWhenTheConsoleOpens_data();
    void countsWhenTheConsoleOpens();
    void countsOnceAndNothingMoves();
    void readableAtArmsLength();
    void layoutHolds_data();
    void layoutHolds();
#endif
};

// Checks the same opening by Ctrl+P under both builds: on two screens the console belongs on the
// laptop and the audience window full screen on the projector, on one screen they share the desk.
void TestConsole::placement()
{
    Venue v;
    QVERIFY(v.console);
    QCOMPARE(v.console->windowTitle(), QString("主持人控制台"));
    QVERIFY(v.console->isVisible());
#ifdef TWO_SCREENS
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(v.console->screen()->name(), QString("laptop"));
    QCOMPARE(v.audience().screen()->name(), QString("projector"));
    QVERIFY(v.audience().windowState() & Qt::WindowFullScreen);
    // These rectangles repeat the screens that main() writes to the screen file, so the two places
    // must change together. The laptop covers x 0 to 1365, and the projector begins at 1366.
    QVERIFY(QRect(1366, 0, 1920, 1080).contains(v.audience().geometry().topLeft()));
    QVERIFY(QRect(0, 0, 1366, 768).contains(v.console->geometry().topLeft()));
#else
    // A rehearsal: an ordinary window beside the audience window, which stays as it was.
    QVERIFY(!(v.console->windowState() & Qt::WindowFullScreen));
    QVERIFY(!(v.audience().windowState() & Qt::WindowFullScreen));
    QCOMPARE(v.audience().size(), QSize(1024, 768));
    const QRect desk = v.console->screen()->availableGeometry();
    QVERIFY(desk.contains(v.console->frameGeometry().topLeft()));
    // Two places are accepted. QRect::right() is left + width - 1, so an audience window at x 0
    // and 1024 wide has right() 1023, and a console beside it starts at 1024 or later. On a desk
    // too narrow for that, the console's frame must end at the desk's right edge instead.
    QVERIFY2(v.console->geometry().left() >= v.audience().geometry().right() + 1
                 || v.console->frameGeometry().right() == desk.right(),
             "the console neither beside the audience window nor at the screen's edge");
#endif
    // Ctrl+P again brings back the same console.
    v.console->hide();
    v.audience().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&v.audience()));
    QTest::keyClick(&v.audience(), Qt::Key_P, Qt::ControlModifier);
    // Comparing pointers shows that the hidden window came back and that no second console was
    // made.
    QCOMPARE(v.program->windows->console(), v.console);
    QVERIFY(v.console->isVisible());
}

#ifndef TWO_SCREENS

void TestConsole::showsThePresenterWhatTheAudienceDoesNotSee()
{
    Venue v;
    v.contest().chooseGroup("必答题");
    QCOMPARE(v.control<QLabel>(v.console, "标签题数")->text(), QString("共1题，未抽1题"));
    // The first press starts the rolling and the second stops it on a question, so a full draw
    // takes two.
    v.contest().pressDraw();
    v.contest().pressDraw();
    QCOMPARE(v.control<QLabel>(v.console, "标签题号")->text(), QString("1"));
    QCOMPARE(v.control<QLabel>(v.console, "标签组别")->text(), QString("必答题"));
    QCOMPARE(v.control<QLabel>(v.console, "标签题型")->text(), QString("单选题"));
    // Option C is there because Venue adds 选项三 to question 1. The stem and the options are
    // separated by an empty line, and each option ends with a line break.
    QCOMPARE(v.control<QPlainTextEdit>(v.console, "编辑框题目")->toPlainText(), QString("题1\n\nA.甲\nB.乙\nC.丙\n"));
    QCOMPARE(v.control<QLabel>(v.console, "标签答案")->text(), QString("C"));
    QCOMPARE(v.control<QLabel>(v.console, "标签题数")->text(), QString("共1题，未抽0题"));
    // The audience window keeps its answer hidden.
    QVERIFY(!control<QLabel>(v.audience(), "标签答案")->isVisible());
    v.contest().chooseGroup("抢答题");
    v.contest().pressDraw();
    v.contest().pressDraw();
    auto* draws = v.control<QListWidget>(v.console, "列表本场抽题");
    QCOMPARE(draws->count(), 2);
    // The newest draw comes first: question 2 was drawn last and is item 0. Only the start of the
    // line is compared, so that whatever follows it is free to vary.
    QVERIFY(draws->item(0)->text().startsWith("第2题　抢答题"));
    QVERIFY(draws->item(1)->text().startsWith("第1题　必答题"));
}

void TestConsole::clickerKeysInBothWindows_data()
{
    QTest::addColumn<bool>("inConsole");
    QTest::newRow("audience window") << false;
    QTest::newRow("console") << true;
}

void TestConsole::clickerKeysInBothWindows()
{
    QFETCH(bool, inConsole);
    Venue v;
    // The cast gives both branches a common type, as a ConsoleWindow pointer and a MainWindow
    // pointer do not convert to each other.
    QWidget* target = inConsole ? static_cast<QWidget*>(v.console) : &v.audience();
    target->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(target));
    v.contest().chooseGroup("必答题");
    // Page Down does what pressDraw() does, start and then stop, and Page Up shows and hides the
    // answer. The answer is looked for in the audience window whichever window got the key.
    QTest::keyClick(target, Qt::Key_PageDown);
    QCOMPARE(v.contest().phase(), Contest::Phase::Rolling);
    QTest::keyClick(target, Qt::Key_PageDown);
    QCOMPARE(v.contest().phase(), Contest::Phase::Idle);
    QCOMPARE(v.drawn(), (QVariantList{1, 0}));
    QTest::keyClick(target, Qt::Key_PageUp);
    QVERIFY(control<QLabel>(v.audience(), "标签答案")->isVisible());
    QTest::keyClick(target, Qt::Key_PageUp);
    QVERIFY(!control<QLabel>(v.audience(), "标签答案")->isVisible());
    // A clicker that sends Enter presses the focused button, keypad Enter too.
    v.contest().chooseGroup("抢答题");
    // Both windows have a button of this name, so it is looked up in the window under test. The
    // keys below go to the button itself, because keyClick() delivers to the widget it is given.
    auto* draw = control<QPushButton>(*target, "按钮抽题");
    draw->setFocus();
    QTest::keyClick(draw, Qt::Key_Return);
    QCOMPARE(v.contest().phase(), Contest::Phase::Rolling);
    QTest::keyClick(draw, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(v.contest().phase(), Contest::Phase::Idle);
    // Both questions are now marked: the first by Page Down, the second by Return and keypad
    // Enter. A key handled twice, by the button and by the window, would have left the wrong phase
    // above.
    QCOMPARE(v.drawn(), (QVariantList{1, 1}));
}

void TestConsole::presetKeysInTheConsole()
{
    Venue v;
    auto* draw = v.control<QPushButton>(v.console, "按钮抽题");
    // The button has the focus on purpose: a preset letter must work although a control, and not
    // the window, receives the key.
    draw->setFocus();
    QTest::keyClick(draw, Qt::Key_S);
    QCOMPARE(v.contest().pendingPreset(), Preset::Two);
    QCOMPARE(v.control<QLabel>(v.console, "标签预设")->text(), QString("下一题预设：作弊二（S）"));
    // Ctrl with a preset letter is not a preset.
    QTest::keyClick(draw, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(v.contest().pendingPreset(), Preset::Two);
    QTest::keyClick(draw, Qt::Key_F);
    QCOMPARE(v.control<QLabel>(v.console, "标签预设")->text(), QString("下一题预设：无"));
}

void TestConsole::windowKeysFromTheConsole()
{
    Venue v;
    QSignalSpy quit(v.program->windows, &ContestWindows::quitRequested);
    auto* draw = v.control<QPushButton>(v.console, "按钮抽题");
    draw->setFocus();
    // F11 in the console puts the audience window, not the console, full screen, and back.
    const bool wasFullScreen = v.audience().isFullScreen();
    // The state is compared with what it was before the key, so the test does not depend on how
    // the audience window starts. QTRY_COMPARE waits, since a window system may change the state
    // some time after the key press.
    QTest::keyClick(draw, Qt::Key_F11);
    QTRY_COMPARE(v.audience().isFullScreen(), !wasFullScreen);
    QVERIFY(!v.console->isFullScreen());
    // The second press goes to the console itself and not to its button, so both routes for the
    // key are covered.
    QTest::keyClick(v.console, Qt::Key_F11);
    QTRY_COMPARE(v.audience().isFullScreen(), wasFullScreen);
    // The draw button had the focus throughout, yet no window key may count as a press of it.
    QCOMPARE(v.contest().phase(), Contest::Phase::Idle);

    QTest::keyClick(draw, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.size(), 1);
    // A combo box uses typed keys itself to search its entries, so it is tried separately. One
    // more signal, from 1 to 2, shows that the key still gets through and is handled once.
    QTest::keyClick(v.control<QComboBox>(v.console, "组合框组别"), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.size(), 2);
}

void TestConsole::undoAsksFirst_data()
{
    QTest::addColumn<bool>("inConsole");
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Ctrl+Z in the audience window, confirmed") << false << false << true;
    QTest::newRow("Ctrl+Z in the console, confirmed") << true << false << true;
    QTest::newRow("the console's button, confirmed") << true << true << true;
    QTest::newRow("Ctrl+Z, cancelled") << false << false << false;
}

void TestConsole::undoAsksFirst()
{
    QFETCH(bool, inConsole);
    QFETCH(bool, byButton);
    QFETCH(bool, answer);
    Venue v;
    RecordingNotices& notices = v.program->notices;
    // Set before anything is asked, because the recording notices give this reply in place of a
    // person.
    notices.answer = answer;
    auto* undo = v.control<QPushButton>(v.console, "按钮撤销");
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->text(), QString("没有可撤销的"));
    v.contest().chooseGroup("必答题");
    v.contest().pressDraw();
    QVERIFY(!undo->isEnabled()); // rolling: nothing to take back yet
    v.contest().pressDraw();
    QVERIFY(undo->isEnabled());
    // Without teams the only thing to take back is the draw, named on the button.
    QCOMPARE(undo->text(), QString("撤销：抽题 第1题"));
    QVERIFY(control<QLabel>(v.audience(), "透明标签题干")->text().startsWith("题1"));

    QWidget* target = inConsole ? static_cast<QWidget*>(v.console) : &v.audience();
    target->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(target));
    if (byButton)
        undo->click();
    else
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    // The question names the draw to be undone, and the list must hold this one entry: a shortcut
    // caught by both windows would ask twice.
    QCOMPARE(notices.questions, QStringList{"撤销上一次抽题：第1题（必答题）？"});
    QCOMPARE(notices.defaults, QList<bool>{true});
    if (!answer) {
        // Cancelled: the mark in the bank, the question on the audience window and the offer to
        // undo all stay as they were.
        QCOMPARE(v.drawn(), (QVariantList{1, 0}));
        QVERIFY(control<QLabel>(v.audience(), "透明标签题干")->text().startsWith("题1"));
        QVERIFY(undo->isEnabled());
        return;
    }
    // Confirmed: the mark is taken back in the bank file too, so the question can be drawn again
    // and the count returns to 1 of 1. Both windows lose the question, and the console's list
    // loses its line.
    QCOMPARE(v.drawn(), (QVariantList{0, 0}));
    QVERIFY(control<QLabel>(v.audience(), "透明标签题干")->text().isEmpty());
    QCOMPARE(control<QLabel>(v.audience(), "透明标签2")->text(), QString("该组题库共有1题，还有1题未抽"));
    QVERIFY(v.control<QLabel>(v.console, "标签题号")->text().isEmpty());
    QCOMPARE(v.control<QListWidget>(v.console, "列表本场抽题")->count(), 0);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->text(), QString("没有可撤销的"));
    // Nothing more of this run: Ctrl+Z asks nothing.
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(notices.questions.size(), 1);
}

void TestConsole::groupChosenInOneShowsInTheOther()
{
    Venue v;
    auto* chooser = v.control<QComboBox>(v.console, "组合框组别");
    QCOMPARE(chooser->count(), 2);
    QCOMPARE(chooser->currentIndex(), -1);
    chooser->setCurrentIndex(1);
    // setCurrentIndex() alone does not emit activated(), which Qt sends when a user picks an
    // entry. The test therefore sends it by hand, here and for the audience window below.
    emit chooser->activated(1);
    QCOMPARE(v.contest().group(), QString("抢答题"));
    QCOMPARE(control<QComboBox>(v.audience(), "组合框1")->currentText(), QString("抢答题"));
    control<QComboBox>(v.audience(), "组合框1")->setCurrentIndex(0);
    emit control<QComboBox>(v.audience(), "组合框1")->activated(0);
    QCOMPARE(chooser->currentText(), QString("必答题"));
}

void TestConsole::settingsOpenOverTheConsole()
{
    Venue v;
    QWidget* parent = nullptr;
    // Queued before the click because the settings window blocks inside click(): the timer fires
    // in that window's own event loop. Without reject() the click would not return. If a different
    // window or none is open, parent stays null and the comparison fails.
    QTimer::singleShot(0, this, [&] {
        auto* settings = qobject_cast<SettingsWindow*>(QApplication::activeModalWidget());
        if (settings) {
            parent = settings->parentWidget();
            settings->reject();
        }
    });
    v.control<QPushButton>(v.console, "按钮设置")->click();
    QCOMPARE(parent, static_cast<QWidget*>(v.console));
}

void TestConsole::unwritableRecordIsToldAndTheQuestionShows()
{
    Venue v;
    // A folder at the file's path makes the file impossible to open for writing, without depending
    // on permissions, which differ between systems and users.
    QVERIFY(QDir().mkpath(v.dirs.paths().contestRecordFile()));
    v.contest().chooseGroup("必答题");
    v.audience().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&v.audience()));
    QTest::keyClick(&v.audience(), Qt::Key_PageDown);
    QTest::keyClick(&v.audience(), Qt::Key_PageDown);
    QVERIFY(control<QLabel>(v.audience(), "透明标签题干")->text().startsWith("题1"));
    // One notice for the whole draw, naming the file. The question still shows and its mark is
    // still saved, so a broken record does not stop the contest.
    QCOMPARE(v.program->notices.texts.size(), 1);
    QVERIFY(v.program->notices.texts.first().contains("抽题记录.csv"));
    QCOMPARE(v.drawn(), (QVariantList{1, 0}));
}

void TestConsole::noticesOpenOverTheConsole_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("consoleOpen");
    // Three causes, each with the console open and closed, give six rows.
    for (const char* cause : {"undo asked in the audience window", "a mark that failed", "an unwritable record"}) {
        QTest::addRow("%s, console open", cause) << QString(cause) << true;
        QTest::addRow("%s, console closed", cause) << QString(cause) << false;
    }
}

void TestConsole::noticesOpenOverTheConsole()
{
    QFETCH(QString, cause);
    QFETCH(bool, consoleOpen);
    Venue v;
    if (!consoleOpen)
        v.console->close();
    v.contest().chooseGroup("必答题");
    QString error;
    // The trigger aborts each UPDATE of the question table while reading goes on working, so a
    // question can be picked but not marked as drawn.
    if (cause == "a mark that failed")
        QVERIFY(v.program->store.connection().exec(
            "CREATE TRIGGER forbid BEFORE UPDATE ON \"题库\" BEGIN SELECT RAISE(ABORT, 'read only'); END", &error));
    if (cause == "an unwritable record")
        QVERIFY(QDir().mkpath(v.dirs.paths().contestRecordFile()));
    v.audience().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&v.audience()));
    QTest::keyClick(&v.audience(), Qt::Key_PageDown);
    QTest::keyClick(&v.audience(), Qt::Key_PageDown);
    if (cause == "undo asked in the audience window")
        QTest::keyClick(&v.audience(), Qt::Key_Z, Qt::ControlModifier);

    const RecordingNotices& notices = v.program->notices;
    // Undo is recorded as a question and the other two causes as texts, so the sum covers all
    // three. It must be 1: an extra notice would be as wrong as none.
    QCOMPARE(notices.texts.size() + notices.questions.size(), 1);
    // The keys go to the audience window in all rows, yet the notice belongs over the console
    // while that is open, where the audience does not see it. With the console closed, the
    // audience window is what remains.
    QWidget* expected = consoleOpen ? static_cast<QWidget*>(v.console) : &v.audience();
    QCOMPARE(notices.parents, QList<QWidget*>{expected});
}

void TestConsole::recordWarningStaysUntilTheRecordWorks_data()
{
    QTest::addColumn<bool>("consoleOpenedLater");
    QTest::newRow("console open throughout") << false;
    QTest::newRow("console opened after the record broke") << true;
}

void TestConsole::recordWarningStaysUntilTheRecordWorks()
{
    QFETCH(bool, consoleOpenedLater);
    Venue v;
    // v.console is not fetched again after Ctrl+P below, so the test relies on a closed console
    // being kept and shown again.
    if (consoleOpenedLater)
        v.console->close();
    const QString recordFile = v.dirs.paths().contestRecordFile();
    const RecordingNotices& notices = v.program->notices;
    // One full draw: choose the group, start, stop.
    auto draw = [&v](const char* group) {
        v.contest().chooseGroup(QString::fromUtf8(group));
        v.contest().pressDraw();
        v.contest().pressDraw();
    };
    QVERIFY(QDir().mkpath(recordFile)); // a folder where the file should be
    draw("必答题");
    // The undo cannot be recorded either: still the one notice.
    QVERIFY(v.contest().undoLastDraw());
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY(notices.texts.first().contains("抽题记录.csv"));
    if (consoleOpenedLater) {
        v.audience().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&v.audience()));
        // The record broke while the console was closed, so the warning has to come from the
        // present state and not just from the moment of failure.
        QTest::keyClick(&v.audience(), Qt::Key_P, Qt::ControlModifier);
    }
    auto* warning = v.control<QLabel>(v.console, "标签记录警告");
    QVERIFY(warning);
    QVERIFY(warning->isVisible());
    QVERIFY2(warning->text().contains(QDir::toNativeSeparators(QFileInfo(recordFile).absoluteFilePath())),
             qPrintable(warning->text()));
    QVERIFY2(warning->text().contains("请检查"), qPrintable(warning->text()));

    // With the folder gone, the next draw can write the file, and that success is what hides the
    // warning. No new notice may come with it.
    QVERIFY(QDir().rmdir(recordFile));
    draw("必答题");
    QVERIFY(!warning->isVisible());
    QCOMPARE(notices.texts.size(), 1);

    // Broken again: told again, once.
    QVERIFY(QFile::remove(recordFile));
    QVERIFY(QDir().mkpath(recordFile));
    // The other group is used because 必答题 has no question left by now.
    draw("抢答题");
    QCOMPARE(notices.texts.size(), 2);
    QVERIFY(warning->isVisible());
}

void TestConsole::countsWhenTheConsoleOpens_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("draws");
    QTest::addColumn<QString>("counts");
    // An empty group name stands for no choice at all, and draws counts full draws of two presses
    // each.
    QTest::newRow("no group chosen yet") << "" << 0 << "未选组别";
    QTest::newRow("a group chosen") << "必答题" << 0 << "共1题，未抽1题";
    QTest::newRow("in the middle of a contest") << "必答题" << 1 << "共1题，未抽0题";
}

void TestConsole::countsWhenTheConsoleOpens()
{
    QFETCH(QString, group);
    QFETCH(int, draws);
    QFETCH(QString, counts);
    // The console opens after the contest has moved on, so its labels must be filled from the
    // contest's present state. Changes announced earlier found no console to update.
    Venue v(false);
    if (!group.isEmpty())
        v.contest().chooseGroup(group);
    for (int i = 0; i < draws; ++i) {
        v.contest().pressDraw();
        v.contest().pressDraw();
    }
    v.openConsole();
    QVERIFY(v.console);
    QCOMPARE(control<QLabel>(*v.console, "标签题数")->text(), counts);
}

void TestConsole::countsOnceAndNothingMoves()
{
    Venue v;
    // The places are taken once the window is exposed. Measured earlier, the layout might not have
    // run, and the comparison would be between unfinished positions.
    QVERIFY(QTest::qWaitForWindowExposed(v.console));
    const QStringList names{"按钮抽题", "按钮答案", "按钮撤销", "编辑框题目", "标签答案", "列表本场抽题"};
    auto places = [&] {
        QList<QRect> rects;
        for (const QString& name : names)
            rects << control<QWidget>(*v.console, name.toUtf8().constData())->geometry();
        return rects;
    };
    const QList<QRect> before = places();
    auto* status = control<QLabel>(*v.console, "标签状态");

    // Chosen, drawn, and drawn once more from a used-up group.
    v.contest().chooseGroup("必答题");
    // The first two presses draw the group's only question. The last two find nothing left and
    // bring up the message.
    v.contest().pressDraw();
    v.contest().pressDraw();
    v.contest().pressDraw();
    v.contest().pressDraw();
    QCOMPARE(status->text(), QString("该组题已经抽完了！"));
    // Layout changes are posted as events, so they must be handled before measuring again. Without
    // this a shift caused by the longer texts could go unnoticed.
    QApplication::processEvents();
    QCOMPARE(places(), before);

    // The counts are in one place only.
    QStringList withCounts;
    // Goes through all labels in the console, so that a count repeated in any other label is
    // caught by its object name.
    for (const QLabel* label : v.console->findChildren<QLabel*>())
        if (label->text().contains("未抽"))
            withCounts << label->objectName();
    QCOMPARE(withCounts, QStringList{"标签题数"});

    // The message goes with the next group chosen.
    v.contest().chooseGroup("抢答题");
    QCOMPARE(status->text(), QString());
    QCOMPARE(control<QLabel>(*v.console, "标签题数")->text(), QString("共1题，未抽1题"));
}

void TestConsole::readableAtArmsLength()
{
    Venue v;
    v.contest().chooseGroup("必答题");
    v.contest().pressDraw();
    v.contest().pressDraw();
    auto* stem = control<QPlainTextEdit>(*v.console, "编辑框题目");
    auto* answer = control<QLabel>(*v.console, "标签答案");
    QCOMPARE(answer->text(), QString("C"));
    // QFontInfo tells the size of the font really used, in pixels, even where the font was asked
    // for in points or replaced by another.
    QVERIFY2(QFontInfo(stem->font()).pixelSize() >= 20, qPrintable(QString::number(QFontInfo(stem->font()).pixelSize())));
    QVERIFY2(QFontInfo(answer->font()).pixelSize() >= 20, qPrintable(QString::number(QFontInfo(answer->font()).pixelSize())));

    // The answer's colour stands out from the text around it.
    answer->ensurePolished();
    const QColor ink = answer->palette().color(answer->foregroundRole());
    const QColor text = stem->palette().color(QPalette::Text);
    // Saturation runs from 0 to 255: black, white and greys have 0, and a pure red has 255. The
    // answer must be clearly coloured, above 150, and the stem close to grey, below 60.
    QVERIFY2(ink.hsvSaturation() > 150 && text.hsvSaturation() < 60, qPrintable(ink.name() + " beside " + text.name()));
}

void TestConsole::layoutHolds_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("800 × 600") << QSize(800, 600);
    QTest::newRow("1366 × 768") << QSize(1366, 768);
    QTest::newRow("1920 × 1080") << QSize(1920, 1080);
}

void TestConsole::layoutHolds()
{
    QFETCH(QSize, size);
    Venue v;
    // The clock and the sound are declared before the timer that is built on them, so they outlive
    // it.
    FakeClock clock;
    RecordingSound sound;
    AnswerTimer timer(clock, sound);
    timer.setSettingsSource([] {
        TimerSettings settings;
        settings.objectiveSeconds = 30;
        return settings;
    });
    // The timer follows the contest and is shown in the console before the draw, so that it is
    // there when the question comes.
    timer.follow(v.contest());
    v.program->windows->showTimer(timer);
    // A long question and a long answer, with every line the console can show.
    v.contest().chooseGroup("必答题");
    v.contest().pressDraw();
    v.contest().pressDraw();
    timer.startOrPause();
    // The warning is put up directly, without breaking the record. Forty wide characters in place
    // of the path test that a long text pushes nothing aside.
    v.console->showRecordWarning(QString("抽题记录写不进去：%1。请检查").arg(QString(40, QChar(u'长'))));
    v.console->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(v.console));
    QApplication::processEvents();
    // A window cannot be made smaller than its layout's minimum, so this fails at 800 × 600 if the
    // controls together need more room than that.
    QCOMPARE(v.console->size(), size);

    const QStringList names{"组合框组别",   "标签题数",     "标签状态",       "按钮设置",          "按钮题库", "标签题号",
                            "标签组别",     "标签题型",     "编辑框题目",     "标签答案",          "计时数字", "按钮开始计时",
                            "按钮暂停计时", "按钮重新计时", "标签预设",       "列表本场抽题",      "按钮抽题", "按钮答案",
                            "按钮撤销",     "标签记录警告", "标签数据文件夹", "按钮打开数据文件夹"};
    QList<QRect> placed;
    for (const QString& name : names) {
        auto* widget = control<QWidget>(*v.console, name.toUtf8().constData());
        // The controls may sit in different parents, whose coordinates cannot be compared, so each
        // rectangle is mapped to the console first.
        const QRect rect(widget->mapTo(v.console, QPoint(0, 0)), widget->size());
        QVERIFY2(v.console->rect().contains(rect), qPrintable(name + " outside the window"));
        // Cut short of what it needs: only the lines that say so in a tip may be.
        const QSize least = widget->minimumSizeHint();
        if (widget->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored)
            QVERIFY2(rect.width() >= least.width() && rect.height() >= least.height(),
                     qPrintable(QString("%1 is %2 × %3, needs %4 × %5")
                                    .arg(name)
                                    .arg(rect.width())
                                    .arg(rect.height())
                                    .arg(least.width())
                                    .arg(least.height())));
        // Each control is checked against those placed before it, which covers each pair once: 22
        // names make 231 pairs. Rectangles that merely touch do not intersect. placed and names
        // grow in step, so index i names the other control.
        for (qsizetype i = 0; i < placed.size(); ++i)
            QVERIFY2(!placed.at(i).intersects(rect), qPrintable(name + " overlaps " + names.at(i)));
        placed << rect;
    }
    // The stem keeps room for a question of several lines.
    auto* stem = control<QPlainTextEdit>(*v.console, "编辑框题目");
    // Measured in the stem's own font, so the demand grows with it: a line spacing of 24 pixels
    // asks for a height of at least 96.
    QVERIFY2(stem->height() >= 4 * QFontMetrics(stem->font()).lineSpacing(), qPrintable(QString::number(stem->height())));
}

#endif

int main(int argc, char** argv)
{
#ifdef TWO_SCREENS
    // The laptop is the primary screen; the projector lies to its right.
    // Named from the working folder: the platform's options are split at
    // colons, which a drive letter has.
    QTemporaryFile file(QStringLiteral("screens-XXXXXX.json"));
    if (!file.open())
        return 1;
    // The projector's x equals the laptop's width, so the screens meet without a gap or an
    // overlap. placement() checks against these same numbers and names.
    file.write(R"({"screens":[{"name":"laptop","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,"dpr":1},)"
               R"({"name":"projector","x":1366,"y":0,"width":1920,"height":1080,"logicalDpi":96,"dpr":1}]})");
    // Closing writes out what is buffered, so the platform finds a complete file. The file itself
    // stays until this object is destroyed at the end of main().
    file.close();
    const QString config = QDir::current().relativeFilePath(file.fileName());
    // Must be set before the QApplication is made, because that is when Qt chooses and loads its
    // platform.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
#endif
    QApplication application(argc, argv);
    TestConsole test;
    // The result is the number of failed tests, so the exit code is 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_console.moc"
