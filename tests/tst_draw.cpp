// The draw as the audience window shows it: presentation, the answer box,
// preset keys on the controls, the draw button with its rolling preview.
#include "core/files/DisplaySettingsFile.h"
#include "core/files/Files.h"
#include "gui/common/Fonts.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/QuestionText.h"
#include "tests/support/PermissionsBind.h"
#include "tests/support/ProgramFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// No two values are alike, so a width taken for a height, or one kind of box taken for the other,
// shows up as a wrong number. The answer box uses 1a, 1h and 1w for ordinary questions and 2a, 2h
// and 2w for subjective ones.
const QByteArray kSettings = "[myset]\r\nq=24\r\n1a=40\r\n1h=100\r\n1w=101\r\n2a=20\r\n2h=300\r\n2w=700\r\n";

// A program directory with a bank, the group list and the display settings,
// and the program started on it.
struct DrawProgram : ProgramFixture {
    // Both files are handed to the base class, because the program reads them while it starts;
    // writing them afterwards would be too late for the stem size.
    explicit DrawProgram(const QList<QuestionValues>& questions, const QByteArray& groups = "必答题\r\n抢答题")
        : ProgramFixture(questions,
                         {{QStringLiteral("data/组别列表.txt"), groups}, {QStringLiteral("data/字号大小.ini"), kSettings}})
    {
    }

    // Does what a presenter's pick in the list does. setCurrentIndex alone does not send
    // activated, which Qt keeps for the user's own choice, so the signal is sent by hand. findText
    // gives -1 for a name that is not in the list.
    void choose(const QString& group)
    {
        const int index = control<QComboBox>(*window, "组合框1")->findText(group);
        QVERIFY2(index >= 0, qPrintable("no group " + group));
        control<QComboBox>(*window, "组合框1")->setCurrentIndex(index);
        emit control<QComboBox>(*window, "组合框1")->activated(index);
    }
    // One press is half a draw: the first starts the rolling preview, the second stops it and
    // shows the question. Tests that want a finished draw call this twice.
    void pressDraw() { QTest::mouseClick(control<QPushButton>(*window, "按钮抽题"), Qt::LeftButton); }
    QString stem() const { return control<QLabel>(*window, "透明标签题干")->text(); }
    bool rolling() const { return program->contest.rollingTimer()->isActive(); }
};

// A window on an empty program directory, for presenting by hand.
struct Window {
    // Declared before the program and so destroyed after it: the files outlast the program that
    // uses them.
    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;
    explicit Window(const QByteArray& settings = kSettings)
    {
        // Must come before the program starts, since the window takes its stem size from this file
        // while it is built.
        dirs.writeProgramFile("data/字号大小.ini", settings);
        program = std::make_unique<StartedProgram>(dirs);
    }
    MainWindow& operator*() { return *program->window; }
};

} // namespace

// Drives the stage window from outside, by clicks, keys and direct calls, and reads the result
// from three places: the labels, the drawn column of the bank, and the signals and counts of the
// Contest. Tests of pure presentation use Window, which has no questions; tests of the draw use
// DrawProgram, which starts on a bank. A full draw is a group choice followed by two presses.
class TestDraw : public QObject {
    Q_OBJECT
private slots:
    void answerBoxCentring_data();
    void answerBoxCentring();
    void stemWithOptions_data();
    void stemWithOptions();
    void answerBoxFollowsKindOfQuestion();
    void answerToggle();
    void presetKeys_data();
    void presetKeys();
    void twoPressesDrawOneQuestionOfTheGroup();
    void lastQuestionThenExhausted();
    void rollingShowsEveryTypeInTheRollingLabel();
    void rollingWithNothingLeftShowsEmptyStem();
    void settingsChangesTakeEffect();
    void failedMarkIsReported();
    void readOnlyBankPresentsWithoutClaimingMarks_data();
    void readOnlyBankPresentsWithoutClaimingMarks();
    void enterOnDrawButtonPressesIt();
};

void TestDraw::answerBoxCentring_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    // The left edge is (1024 - width) / 2 in whole numbers: 923 / 2 gives 461. The tops fit (808 -
    // height) / 2: a height of 100 gives 354, 101 gives 353 and 801 gives 3.
    QTest::newRow("odd width truncates") << 101 << 100 << 461 << 354;
    QTest::newRow("just wider than the screen") << 1025 << 100 << 0 << 354;
    // -3 / 2 is -1 in C++, which cuts toward zero. Rounding down would give -2, and would turn the
    // 0 of the row above into -1.
    QTest::newRow("negative left truncates toward zero") << 1027 << 101 << -1 << 353;
    QTest::newRow("taller than the screen") << 300 << 801 << 362 << 3;
}

void TestDraw::answerBoxCentring()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, left);
    QFETCH(int, top);
    Window w(QStringLiteral("[myset]\r\n1w=%1\r\n1h=%2\r\n1a=30\r\n").arg(width).arg(height).toLatin1());
    MainWindow& window = *w;
    // A default Question takes the ordinary box, the one sized by 1w and 1h. The box gets its
    // place even though there is no answer to show.
    window.presentQuestion(Question{}, *control<QLabel>(window, "透明标签题干"));
    QCOMPARE(control<QLabel>(window, "标签答案")->geometry(), QRect(left, top, width, height));
}

void TestDraw::stemWithOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("stem");
    QTest::newRow("four options") << QStringList{"一", "二", "三", "四"} << "问\n\nA.一\nB.二\nC.三\nD.四\n";
    // The letter belongs to the position, so the fourth option stays D when B and C are empty.
    // Renumbering it would make an answer of "D" point at nothing.
    QTest::newRow("letters not renumbered") << QStringList{"一", "", "", "四"} << "问\n\nA.一\nD.四\n";
    QTest::newRow("no options") << QStringList{"", "", "", ""} << "问\n\n";
}

void TestDraw::stemWithOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, stem);
    Window w;
    MainWindow& window = *w;
    Question q;
    q.stem = "问";
    q.options = {options[0], options[1], options[2], options[3]};
    window.presentQuestion(q, *control<QLabel>(window, "透明标签题干滚动"));
    QCOMPARE(control<QLabel>(window, "透明标签题干滚动")->text(), stem);
    // The composed text uses CRLF and the label plain LF, so the line ends are converted on the
    // way to the label. Code that compares the two must allow for that.
    QCOMPARE(composeStemText(q), QString(stem).replace("\n", "\r\n"));
    // The text goes to the label passed in and leaves the other one alone.
    QCOMPARE(control<QLabel>(window, "透明标签题干")->text(), QString());
}

void TestDraw::answerBoxFollowsKindOfQuestion()
{
    Window w;
    MainWindow& window = *w;
    QLabel& answer = *control<QLabel>(window, "标签答案");
    Question q;
    q.answer = "答";

    q.subjective = true;
    window.presentQuestion(q, *control<QLabel>(window, "透明标签题干"));
    // The subjective box is 2w by 2h with the font size 2a, and its text wraps from the top, as
    // for a long answer.
    QCOMPARE(answer.size(), QSize(700, 300));
    QCOMPARE(answer.alignment(), Qt::AlignHCenter | Qt::AlignTop);
    QVERIFY(answer.wordWrap());
    QCOMPARE(fontPoints(&answer), 20);

    q.subjective = false;
    // Presented in the same window on purpose: wrapping, alignment, size and font left by the
    // subjective question must all be undone.
    window.presentQuestion(q, *control<QLabel>(window, "透明标签题干"));
    QCOMPARE(answer.size(), QSize(101, 100));
    QCOMPARE(answer.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QVERIFY(!answer.wordWrap());
    QCOMPARE(fontPoints(&answer), 40);
    QCOMPARE(answer.text(), QString("答"));
}

void TestDraw::answerToggle()
{
    DrawProgram contest({question("1", "必答题")});
    QLabel& answer = *control<QLabel>(*contest.window, "标签答案");
    // Before any draw there is no answer: no empty box.
    QTest::mouseClick(control<QPushButton>(*contest.window, "按钮答案"), Qt::LeftButton);
    QVERIFY(!answer.isVisible());
    contest.choose("必答题");
    // The first press rolls, the second settles on the question; from then on there is an answer
    // to show.
    contest.pressDraw();
    contest.pressDraw();
    QTest::mouseClick(control<QPushButton>(*contest.window, "按钮答案"), Qt::LeftButton);
    QVERIFY(answer.isVisible());
    QCOMPARE(answer.text(), QString("A"));
    QTest::mouseClick(control<QPushButton>(*contest.window, "按钮答案"), Qt::LeftButton);
    QVERIFY(!answer.isVisible());
}

void TestDraw::presetKeys_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("preset");
    // The last preset key wins; keys do not add up.
    QTest::newRow("A then S leaves S") << "按钮抽题"
                                       << "AS" << int(Preset::Two);
    // F takes back the preset chosen by A.
    QTest::newRow("A then F leaves none") << "组合框1"
                                          << "AF" << int(Preset::None);
    QTest::newRow("lower-case a") << "按钮答案"
                                  << "a" << int(Preset::One);
    QTest::newRow("D on the chooser") << "组合框1"
                                      << "d" << int(Preset::Three);
    QTest::newRow("other keys do nothing") << "按钮抽题"
                                           << "GZ1" << int(Preset::None);
    // G is no preset key, so it must leave S in force and not clear it.
    QTest::newRow("another key keeps the preset") << "按钮抽题"
                                                  << "SG" << int(Preset::Two);
    // Every contest key works wherever the focus is in the window, as on a
    // laptop that mirrors the stage.
    QTest::newRow("keys on the window itself") << "主窗口"
                                               << "A" << int(Preset::One);
}

void TestDraw::presetKeys()
{
    QFETCH(QString, control);
    QFETCH(QString, keys);
    QFETCH(int, preset);
    DrawProgram contest({question("1", "必答题")});
    // findChild searches the children of the window and not the window itself, so that row needs
    // its own branch.
    QWidget* target = control == "主窗口" ? contest.window : contest.window->findChild<QWidget*>(control);
    QVERIFY2(target, qPrintable("no control " + control));
    // Keys arrive in the window in front, at the control with the focus.
    contest.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(contest.window));
    if (target != contest.window)
        target->setFocus();
    // The local text named control hides the helper function, so the helper is called with ::. The
    // index is kept because a combo box by itself selects an entry by its first typed letters.
    const int itemBefore = ::control<QComboBox>(*contest.window, "组合框1")->currentIndex();
    for (QChar c : keys)
        QTest::keyClick(target, c.toLatin1());
    QCOMPARE(int(contest.program->contest.pendingPreset()), preset);
    // A preset key never picks a group as a side effect.
    QCOMPARE(::control<QComboBox>(*contest.window, "组合框1")->currentIndex(), itemBefore);
}

void TestDraw::twoPressesDrawOneQuestionOfTheGroup()
{
    // A third argument of 1 marks a question as already drawn. The chosen group has two questions,
    // and question 2 is the only one left, so the result is certain without fixing the random
    // numbers.
    DrawProgram contest({question("1", "必答题"), question("2", "抢答题"), question("3", "抢答题", 1)});
    QSignalSpy drawn(&contest.contest(), &Contest::drawn);
    contest.choose("抢答题");
    // The count covers the chosen group only: two of the three questions, one of them not drawn.
    QCOMPARE(control<QLabel>(*contest.window, "透明标签2")->text(), QString("该组题库共有2题，还有1题未抽"));
    contest.pressDraw();
    QVERIFY(contest.rolling());
    // In milliseconds, so the preview changes ten times a second.
    QCOMPARE(contest.contest().rollingTimer()->interval(), 100);
    // Rolling marks nothing.
    QCOMPARE(contest.drawn(), (QVariantList{0, 0, 1}));
    QVERIFY(control<QLabel>(*contest.window, "透明标签题干滚动")->isVisible());
    QVERIFY(!control<QLabel>(*contest.window, "透明标签题干")->isVisible());
    contest.pressDraw();
    QVERIFY(!contest.rolling());
    QVERIFY(control<QLabel>(*contest.window, "透明标签题干")->isVisible());
    QVERIFY(!control<QLabel>(*contest.window, "透明标签题干滚动")->isVisible());
    QCOMPARE(contest.stem(), QString("题2\n\nA.甲\nB.乙\n"));
    QCOMPARE(control<QLabel>(*contest.window, "透明标签题型")->text(), QString("单选题"));
    QCOMPARE(contest.drawn(), (QVariantList{0, 1, 1}));
    QCOMPARE(control<QLabel>(*contest.window, "透明标签2")->text(), QString("该组题已经抽完了！"));
    QCOMPARE(drawn.size(), 1);
    const Question q = drawn.first().first().value<Question>();
    QCOMPARE(q.number, QString("2"));
    // The question sent with the signal already carries its new mark, and the bank's column above
    // agrees with it.
    QVERIFY(q.drawn);
    // Total first, then what is left: two questions in the group, none undrawn.
    QCOMPARE(contest.contest().counts(), (GroupCounts{2, 0}));
    QCOMPARE(contest.contest().draws().size(), 1);
    QCOMPARE(contest.contest().draws().first().id, 2);
}

void TestDraw::lastQuestionThenExhausted()
{
    DrawProgram contest({question("1", "必答题"), question("2", "必答题"), question("3", "必答题", 1)});
    QSignalSpy nothingLeft(&contest.contest(), &Contest::nothingLeft);
    QSignalSpy failures(&contest.contest(), &Contest::failed);
    contest.choose("必答题");
    contest.pressDraw();
    contest.pressDraw();
    // One of the three was drawn before the start and one just now, which leaves one.
    QCOMPARE(control<QLabel>(*contest.window, "透明标签2")->text(), QString("该组题库共有3题，还有1题未抽"));
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(contest.drawn(), (QVariantList{1, 1, 1}));
    QCOMPARE(control<QLabel>(*contest.window, "透明标签2")->text(), QString("该组题已经抽完了！"));
    // Drawing the last question is still a normal draw. The signal belongs to the next attempt,
    // which finds nothing.
    QCOMPARE(nothingLeft.size(), 0);

    // A draw with nothing left marks nothing and leaves nothing stale on screen.
    QTest::mouseClick(control<QPushButton>(*contest.window, "按钮答案"), Qt::LeftButton);
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(contest.drawn(), (QVariantList{1, 1, 1}));
    QCOMPARE(contest.stem(), QString());
    QCOMPARE(control<QLabel>(*contest.window, "透明标签题型")->text(), QString());
    QCOMPARE(control<QLabel>(*contest.window, "标签答案")->text(), QString());
    QVERIFY(!control<QLabel>(*contest.window, "标签答案")->isVisible());
    QCOMPARE(control<QLabel>(*contest.window, "透明标签2")->text(), QString("该组题已经抽完了！"));
    QCOMPARE(nothingLeft.size(), 1);
    QVERIFY(!contest.contest().current());
    // This run's draws, oldest first; the empty draw is not one of them.
    QCOMPARE(contest.contest().draws().size(), 2);
    // Which question came first is left to chance, so the test can only ask that the two draws
    // differ.
    QVERIFY(contest.contest().draws()[0].id != contest.contest().draws()[1].id);
    QVERIFY(failures.isEmpty());
}

void TestDraw::rollingShowsEveryTypeInTheRollingLabel()
{
    QList<QuestionValues> questions;
    // Odd numbers go to the chosen group and even ones to the other.
    for (int i = 0; i < 6; ++i)
        questions << question(QString::number(i), i % 2 ? "必答题" : "抢答题");
    // The only question of this type is in the group that is not chosen. Seeing it proves that the
    // preview rolls through the whole bank, not just the group.
    questions[0]["题型"] = "判断题";
    DrawProgram contest(questions);
    contest.choose("必答题");
    // Fixes the order of the random picks, so the sixty ticks below give the same questions in
    // every run.
    contest.program->contest.randomGenerator().seed(7);
    contest.pressDraw();
    QSet<QString> typesSeen;
    for (int tick = 0; tick < 60; ++tick) {
        // Called directly instead of waiting for the timer; sixty ticks at 100 ms would take six
        // seconds.
        contest.program->contest.tick();
        typesSeen << control<QLabel>(*contest.window, "透明标签题型")->text();
        const Question& shown = *contest.program->contest.current();
        QCOMPARE(control<QLabel>(*contest.window, "透明标签题干滚动")->text(), "题" + shown.number + "\n\nA.甲\nB.乙\n");
        QVERIFY(control<QLabel>(*contest.window, "透明标签题干滚动")->isVisible());
        QVERIFY(!control<QLabel>(*contest.window, "透明标签题干")->isVisible());
        QVERIFY(!control<QLabel>(*contest.window, "标签答案")->isVisible());
    }
    QCOMPARE(typesSeen, (QSet<QString>{"单选题", "判断题"}));
    QCOMPARE(contest.drawn(), (QVariantList{0, 0, 0, 0, 0, 0}));
}

void TestDraw::rollingWithNothingLeftShowsEmptyStem()
{
    DrawProgram contest({question("1", "必答题", 1)});
    // Old text is put there first, so that the empty text expected below has to come from the tick
    // and not from the start.
    control<QLabel>(*contest.window, "透明标签题干滚动")->setText("旧的题目");
    contest.program->contest.tick();
    QCOMPARE(control<QLabel>(*contest.window, "透明标签题干滚动")->text(), QString());
    QVERIFY(control<QLabel>(*contest.window, "透明标签题干滚动")->isVisible());
    QCOMPARE(contest.drawn(), (QVariantList{1}));
}

void TestDraw::settingsChangesTakeEffect()
{
    DrawProgram contest({question("1", "必答题"), question("2", "必答题")});
    QCOMPARE(control<QLabel>(*contest.window, "透明标签题干")->font().pixelSize(), 32);
    const QString settings = contest.dirs.paths().displaySettingsFile();
    // Written while the program runs, to show which of the two sizes is read again for a draw.
    QVERIFY(writeDisplaySetting(settings, "1w", "200"));
    QVERIFY(writeDisplaySetting(settings, "q", "40"));
    contest.choose("必答题");
    contest.pressDraw();
    contest.pressDraw();
    // The answer box follows the file at once; the stem size waits for the next start.
    QCOMPARE(control<QLabel>(*contest.window, "标签答案")->width(), 200);
    QCOMPARE(control<QLabel>(*contest.window, "透明标签题干")->font().pixelSize(), 32);
    // Ends the first program before another one starts on the same directory and bank.
    contest.program.reset();
    StartedProgram restarted(contest.dirs);
    // 40 points are 53.3 pixels, cut to 53; the 24 points before gave 32.
    QCOMPARE(control<QLabel>(*restarted.window, "透明标签题干")->font().pixelSize(), 53);
    QCOMPARE(control<QLabel>(*restarted.window, "透明标签题干滚动")->font().pixelSize(), 53);
}

void TestDraw::failedMarkIsReported()
{
    DrawProgram contest({question("1", "必答题")});
    contest.choose("必答题");
    // The bank refuses every update, as a read-only or damaged file would.
    QString error;
    // The trigger makes every UPDATE on the table fail while reading still works, so the question
    // can be found and shown but not marked.
    QVERIFY(contest.program->store.connection().exec(
        "CREATE TRIGGER forbid BEFORE UPDATE ON \"题库\" BEGIN SELECT RAISE(ABORT, 'read only'); END", &error));
    // A reference to the live list, so it also holds the notices added by the presses below.
    const QStringList& notices = contest.program->notices.texts;
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains("没能标记"), qPrintable(notices.first()));
    // The question is shown all the same.
    QCOMPARE(contest.stem(), QString("题1\n\nA.甲\nB.乙\n"));
    QCOMPARE(contest.drawn(), (QVariantList{0}));
    // A question whose mark failed is not one of this run's draws.
    QVERIFY(contest.contest().draws().isEmpty());
}

void TestDraw::readOnlyBankPresentsWithoutClaimingMarks_data()
{
    QTest::addColumn<bool>("folder"); // the data folder is read-only, else the bank file
    QTest::newRow("read-only bank file") << false;
    QTest::newRow("read-only data folder") << true;
}

void TestDraw::readOnlyBankPresentsWithoutClaimingMarks()
{
    QFETCH(bool, folder);
    TestDirectories dirs;
    QString error;
    QVERIFY(createBank(dirs.bankPath(), {question("1", "必答题"), question("2", "必答题")}, &error));
    dirs.writeProgramFile("data/组别列表.txt", "必答题");
    dirs.writeProgramFile("data/字号大小.ini", kSettings);
    // Locking the folder alone is enough to stop writes: SQLite has to create its journal file
    // beside the bank.
    const QString locked = folder ? QFileInfo(dirs.bankPath()).absolutePath() : dirs.bankPath();
    const auto mode = QFile::permissions(locked);
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // Runs on every way out, the skip and failed checks included. It is declared after dirs and so
    // runs before that object removes the files.
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(locked, mode); });
    const QByteArray before = dirs.readProgramFile("data/数据库.db");
    PermissionsBind bind;
    // Skips only when both the bank file and its folder are still writable, as then neither lock
    // has any effect. One that holds is enough for the test.
    if (canWriteFile(dirs.bankPath()) && canWriteInFolder(QFileInfo(dirs.bankPath()).absolutePath()))
        QSKIP("File permissions do not bind this process (a privileged user whose capabilities cannot be dropped)");

    StartedProgram program(dirs);
    // Said once, at start, before any draw.
    QCOMPARE(program.notices.texts.size(), 1);
    QVERIFY2(program.notices.texts.first().startsWith("题库是只读的：抽到的题不会被记录"),
             qPrintable(program.notices.texts.first()));
    QVERIFY2(program.notices.texts.first().contains("不会重复抽到"), qPrintable(program.notices.texts.first()));
    MainWindow& window = *program.window;
    control<QComboBox>(window, "组合框1")->setCurrentIndex(0);
    // setCurrentIndex does not send this signal by itself, and without it the program does not
    // take the group as chosen.
    emit control<QComboBox>(window, "组合框1")->activated(0);
    // The run remembers its draws: both questions once, then the group is used up.
    QSet<QString> shown;
    // Two rounds of two presses. The expected status goes from one question left to none, although
    // no mark can reach the bank.
    for (const char* status : {"该组题库共有2题，还有1题未抽", "该组题已经抽完了！"}) {
        QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
        const QString stem = control<QLabel>(window, "透明标签题干")->text();
        QVERIFY2(stem.startsWith("题"), qPrintable(stem));
        shown << stem;
        QCOMPARE(control<QLabel>(window, "透明标签2")->text(), QString::fromUtf8(status));
    }
    // Two different texts mean that the second draw did not repeat the first, so the run must keep
    // its draws in memory.
    QCOMPARE(shown.size(), 2);
    // No failure notice: nothing was claimed to be kept on disk.
    QCOMPARE(program.notices.texts.size(), 1);
    QCOMPARE(program.contest.draws().size(), 2);
    // Closed before the file is read, so the comparison sees the bank as the program leaves it.
    program.store.close();
    QCOMPARE(dirs.readProgramFile("data/数据库.db"), before);
}

void TestDraw::enterOnDrawButtonPressesIt()
{
    DrawProgram contest({question("1", "必答题")});
    contest.choose("必答题");
    // Return must count as one press exactly. Handled twice, it would start and stop the rolling
    // at once, and the next check would fail.
    QTest::keyClick(control<QPushButton>(*contest.window, "按钮抽题"), Qt::Key_Return);
    QVERIFY(contest.rolling());
    // Space goes through the same action and ends the draw, so the two keys can be mixed.
    QTest::keyClick(control<QPushButton>(*contest.window, "按钮抽题"), Qt::Key_Space);
    QVERIFY(!contest.rolling());
    QCOMPARE(contest.drawn(), (QVariantList{1}));
}

// The tests click real widgets, so a full QApplication is needed.
QTEST_MAIN(TestDraw)
#include "tst_draw.moc"
