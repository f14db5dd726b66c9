// The buzz-in round in the program's windows: real key events with their own
// timestamps, sent to whichever window has them, decide the winner; the
// winner shows large on the audience window and answers for 对/错; a foul
// shows at once and costs points only when confirmed; every press is in the
// journal; and the buzzer check keeps nothing.
#include "core/bank/Database.h"
#include "core/contest/BuzzLog.h"
#include "core/contest/BuzzSession.h"
#include "core/contest/Contest.h"
#include "core/contest/Scores.h"
#include "gui/buzz/BuzzBanner.h"
#include "gui/buzz/BuzzWindows.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/scores/ScoreColours.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/scores/ScoreWindows.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/ProgramFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QByteArray kRules = "[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,Num+3\n\n"
                          "[rules]\n必答题=10,0\n抢答题=10,-10,-5\n";

// A program over a bank with two questions in each group, the rules file
// beside the group list, and its console open.
struct BuzzProgram : ProgramFixture {
    explicit BuzzProgram(const QByteArray& rules = kRules, bool withConsole = true)
        : ProgramFixture(questionsIn({QStringLiteral("必答题"), QStringLiteral("抢答题")}, 2),
                         {{QStringLiteral("data/比赛.ini"), rules}}, withConsole)
    {
    }
    QWidget* audience() const { return window; }
    Scores& scores() const { return *program->windows->scores(); }
    BuzzBanner& banner() const { return program->windows->buzzWindows()->banner(); }
    ScoreStrip& strip() const { return program->windows->scoreWindows()->strip(); }
    // A control of the audience window, placed in the window's own coordinates.
    QRect audienceRect(const char* name) const
    {
        QWidget* widget = control<QWidget>(*audience(), name);
        return QRect(widget->mapTo(audience(), QPoint(0, 0)), widget->size());
    }
    QStringList log() const
    {
        QStringList lines;
        auto* list = control<QListWidget>(*console, "列表抢答");
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    QByteArray recordFile() const
    {
        QFile file(dirs.paths().contestRecordFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The journal's rows of the round, as "kind|team|text".
    QStringList buzzRows()
    {
        QStringList rows;
        QString error;
        forEachJournalEntry(
            program->store.connection(),
            [&](const JournalEntry& entry) {
                if (entry.kind == JournalKind::BuzzOpen || entry.kind == JournalKind::BuzzPress
                    || entry.kind == JournalKind::BuzzFoul || entry.kind == JournalKind::BuzzSecondChance)
                    rows << entry.kind + u'|' + entry.team + u'|' + entry.text;
                return true;
            },
            &error);
        return rows;
    }
};

// A key event as the window system delivers it, with its own time, to the
// control that has the keyboard in window (or the window itself).
void sendKey(QWidget* window, QEvent::Type type, Qt::Key key, quint64 at, Qt::KeyboardModifiers modifiers = {},
             bool autoRepeat = false)
{
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    event.setTimestamp(at);
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QApplication::sendEvent(target, &event);
}

void tap(QWidget* window, Qt::Key key, quint64 at, Qt::KeyboardModifiers modifiers = {})
{
    sendKey(window, QEvent::KeyPress, key, at, modifiers);
    sendKey(window, QEvent::KeyRelease, key, at + 40, modifiers);
}

// The teams whose tile on the audience window shows any gold, as painted.
QList<int> goldTiles(ScoreStrip& strip)
{
    const QImage image = strip.grab().toImage();
    const QRgb gold = ScoreColours::gold().rgb();
    QList<int> teams;
    for (int team = 0; team < strip.teamCount(); ++team) {
        const QRect tile = strip.tileRect(team).intersected(image.rect());
        bool found = false;
        for (int y = tile.top(); y <= tile.bottom() && !found; ++y)
            for (int x = tile.left(); x <= tile.right() && !found; ++x)
                found = (image.pixel(x, y) & 0xffffff) == (gold & 0xffffff);
        if (found)
            teams << team;
    }
    return teams;
}

// Where a buzz-in question stands before the audience window is looked at.
enum class Moment { Drawn, Buzzed, Foul, AnswerShown, RuledRight, RuledWrong, RuledThenAnswer, SecondChanceBuzzed, NewDraw };

// Plays the question up to moment: B at 100, 红队 at 200 (a foul by 蓝队 instead).
void playTo(BuzzProgram& p, Moment moment)
{
    p.draw(QStringLiteral("抢答题"));
    if (moment == Moment::Drawn)
        return;
    if (moment == Moment::Foul) {
        tap(p.audience(), Qt::Key_3, 50, Qt::KeypadModifier);
        return;
    }
    tap(p.audience(), Qt::Key_B, 100);
    tap(p.audience(), Qt::Key_1, 200);
    switch (moment) {
    case Moment::Drawn:
    case Moment::Buzzed:
    case Moment::Foul:
        break;
    case Moment::AnswerShown:
        p.program->contest.toggleAnswer();
        break;
    case Moment::RuledRight:
    case Moment::RuledThenAnswer:
        control<QPushButton>(*p.console, "按钮对")->click();
        if (moment == Moment::RuledThenAnswer)
            p.program->contest.toggleAnswer();
        break;
    case Moment::RuledWrong:
    case Moment::SecondChanceBuzzed:
        control<QPushButton>(*p.console, "按钮错")->click();
        if (moment == Moment::SecondChanceBuzzed) {
            tap(p.console, Qt::Key_B, 300);
            tap(p.audience(), Qt::Key_2, 400);
        }
        break;
    case Moment::NewDraw:
        p.program->contest.pressDraw();
        p.program->contest.pressDraw();
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Moment)

class TestBuzzWindows : public QObject {
    Q_OBJECT
private slots:
    void firstPressByTimestampWinsInEitherWindow();
    void tieIsPickedOnTheConsole();
    void foulShowsAtOnceAndCostsOnlyWhenConfirmed();
    void wrongAnswerOpensSecondChance();
    void teamKeysDoNothingOutsideBuzzInGroups();
    void duringModeOpensWithTheQuestion();
    void newDrawClosesTheRound();
    void checkModeKeepsNothing();
    void heldKeyForgottenWhenTheProgramLosesFocus_data();
    void heldKeyForgottenWhenTheProgramLosesFocus();
    void consoleWithBothPanelsFitsALaptopScreen();
    void bannerKeepsClearOfTheQuestion_data();
    void bannerKeepsClearOfTheQuestion();
    void bannerGoesAfterItsMoment_data();
    void bannerGoesAfterItsMoment();
    void bannerGoesByItselfAfterItsTime_data();
    void bannerGoesByItselfAfterItsTime();
    void goldOnlyForTheTeamAnsweringNow_data();
    void goldOnlyForTheTeamAnsweringNow();
    void pressTheJournalRefusesIsNeitherShownNorKept_data();
    void pressTheJournalRefusesIsNeitherShownNorKept();
    void pressFromAnotherSourceGoesThroughTheSameSession();
    void refusedPressIsANoticeWithoutTheConsole();
};

void TestBuzzWindows::firstPressByTimestampWinsInEitherWindow()
{
    BuzzProgram p;
    p.draw(QStringLiteral("抢答题"));
    tap(p.console, Qt::Key_B, 1000);
    // 黄队's press reaches the console first, but 红队's key on the audience
    // window was stamped earlier: 红队 wins, 黄队 has pressed late.
    sendKey(p.console, QEvent::KeyPress, Qt::Key_2, 1250);
    sendKey(p.audience(), QEvent::KeyPress, Qt::Key_1, 1207);
    QCoreApplication::processEvents();
    sendKey(p.audience(), QEvent::KeyPress, Qt::Key_3, 1300, Qt::KeypadModifier);

    QCOMPARE(p.banner().text(), QStringLiteral("红队 抢答成功"));
    QVERIFY(p.banner().isVisible());
    QCOMPARE(p.banner().accessibleName(), QStringLiteral("红队 抢答成功"));
    QCOMPARE(control<QLabel>(*p.console, "标签抢答")->text(), QStringLiteral("红队 抢答成功"));
    QCOMPARE(p.scores().answeringTeam(), 0);
    // A late press shows on the console only, once its batch is journaled.
    QTRY_VERIFY(p.log().contains(QStringLiteral("蓝队 +0.093 s")));
    QCOMPARE(p.buzzRows(),
             (QStringList{QStringLiteral("抢答开始||开始抢答"), QStringLiteral("抢答|黄队|黄队（键 2）开始后 0.250 s 抢答成功"),
                          QStringLiteral("抢答|红队|红队（键 1）开始后 0.207 s 抢答成功"),
                          QStringLiteral("抢答|蓝队|蓝队（键 小键盘3）开始后 0.300 s 迟按 +0.093 s")}));
    // The answer goes to the winner.
    control<QPushButton>(*p.console, "按钮对")->click();
    QCOMPARE(p.scores().totals(), (QList<qint64>{110, 100, 100}));
}

void TestBuzzWindows::heldKeyForgottenWhenTheProgramLosesFocus_data()
{
    QTest::addColumn<bool>("focusLost");
    QTest::addColumn<QString>("shown");
    // 红队's key goes down before the opening and its release is never seen:
    // while the program keeps the focus the key is still held, and its next
    // press does not count.
    QTest::newRow("focus kept: the key is still held") << false << QStringLiteral("黄队 抢答成功");
    // With the focus on another program the release went there: the next
    // press is a press again.
    QTest::newRow("focus lost: the release went elsewhere") << true << QStringLiteral("红队 抢答成功");
}

void TestBuzzWindows::heldKeyForgottenWhenTheProgramLosesFocus()
{
    QFETCH(bool, focusLost);
    QFETCH(QString, shown);
    BuzzProgram p;
    p.draw(QStringLiteral("抢答题"));
    sendKey(p.audience(), QEvent::KeyPress, Qt::Key_1, 500);
    if (focusLost) {
        // What Qt tells the program when the presenter switches to another
        // program and back; the offscreen platform has no other program to
        // give the focus to, so the test says it in the platform's place.
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
    }
    tap(p.audience(), Qt::Key_B, 1000);
    sendKey(p.audience(), QEvent::KeyPress, Qt::Key_1, 1100);
    sendKey(p.console, QEvent::KeyPress, Qt::Key_2, 1200);
    QCOMPARE(control<QLabel>(*p.console, "标签抢答")->text(), shown);
}

void TestBuzzWindows::tieIsPickedOnTheConsole()
{
    BuzzProgram p;
    p.draw(QStringLiteral("抢答题"));
    tap(p.audience(), Qt::Key_B, 500);
    sendKey(p.audience(), QEvent::KeyPress, Qt::Key_2, 900);
    sendKey(p.console, QEvent::KeyPress, Qt::Key_1, 900);
    QVERIFY(p.banner().text().isEmpty());
    QCOMPARE(control<QLabel>(*p.console, "标签抢答")->text(), QStringLiteral("黄队、红队 同时按下，请选定一队"));
    control<QPushButton>(*p.console, "按钮选定1")->click();
    QCOMPARE(p.banner().text(), QStringLiteral("红队 抢答成功"));
    QCOMPARE(p.scores().answeringTeam(), 0);
    QVERIFY(p.buzzRows().last().startsWith(QStringLiteral("抢答|红队|红队 同时按下，主持人选定")));
}

void TestBuzzWindows::foulShowsAtOnceAndCostsOnlyWhenConfirmed()
{
    BuzzProgram p;
    p.draw(QStringLiteral("抢答题"));
    sendKey(p.audience(), QEvent::KeyPress, Qt::Key_3, 800, Qt::KeypadModifier);
    QCOMPARE(p.banner().text(), QStringLiteral("蓝队 犯规"));
    QCOMPARE(control<QLabel>(*p.console, "标签犯规")->text(), QStringLiteral("待确认犯规：蓝队"));
    QCOMPARE(p.scores().totals(), (QList<qint64>{100, 100, 100}));

    control<QCheckBox>(*p.console, "复选犯规锁定")->setChecked(true);
    // K confirms, in either window; a second K has nothing left to confirm.
    tap(p.audience(), Qt::Key_K, 900);
    QCOMPARE(p.scores().totals(), (QList<qint64>{100, 100, 95}));
    tap(p.console, Qt::Key_K, 950);
    QCOMPARE(p.scores().totals(), (QList<qint64>{100, 100, 95}));
    QVERIFY(p.banner().text().isEmpty());
    QVERIFY(!control<QPushButton>(*p.console, "按钮确认犯规")->isEnabled());
    QVERIFY(p.buzzRows().contains(QStringLiteral("犯规|蓝队|蓝队 确认犯规，本题不能再抢答")));

    // Locked out: its press after the opening wins nothing.
    tap(p.console, Qt::Key_B, 1000);
    tap(p.audience(), Qt::Key_3, 1100, Qt::KeypadModifier);
    QVERIFY(p.banner().text().isEmpty());
    tap(p.audience(), Qt::Key_2, 1200);
    QCOMPARE(p.banner().text(), QStringLiteral("黄队 抢答成功"));
}

void TestBuzzWindows::wrongAnswerOpensSecondChance()
{
    BuzzProgram p;
    p.draw(QStringLiteral("抢答题"));
    tap(p.audience(), Qt::Key_B, 100);
    tap(p.audience(), Qt::Key_1, 200);
    control<QPushButton>(*p.console, "按钮错")->click();
    QCOMPARE(p.scores().totals(), (QList<qint64>{90, 100, 100}));
    QVERIFY(p.banner().text().isEmpty());
    QCOMPARE(control<QLabel>(*p.console, "标签抢答")->text(), QStringLiteral("红队 答错，按 B 让其他队补答"));

    // A press before 补答 opens is a foul again; after it 红队 stays out.
    tap(p.audience(), Qt::Key_2, 300);
    QCOMPARE(p.banner().text(), QStringLiteral("黄队 犯规"));
    QTest::mouseClick(control<QPushButton>(*p.console, "按钮开始抢答"), Qt::LeftButton);
    tap(p.audience(), Qt::Key_1, quint64(QTest::lastMouseTimestamp) + 10);
    tap(p.audience(), Qt::Key_2, quint64(QTest::lastMouseTimestamp) + 20);
    QCOMPARE(p.banner().text(), QStringLiteral("黄队 抢答成功"));
    QCOMPARE(p.scores().answeringTeam(), 1);
    QVERIFY(p.buzzRows().contains(QStringLiteral("补答||补答")));
}

void TestBuzzWindows::teamKeysDoNothingOutsideBuzzInGroups()
{
    BuzzProgram p;
    p.draw(QStringLiteral("必答题"));
    const int answering = p.scores().answeringTeam();
    tap(p.audience(), Qt::Key_B, 100);
    tap(p.audience(), Qt::Key_2, 200);
    tap(p.console, Qt::Key_3, 300, Qt::KeypadModifier);
    QVERIFY(p.banner().text().isEmpty());
    QCOMPARE(p.scores().answeringTeam(), answering);
    QCOMPARE(p.buzzRows(), QStringList());
}

void TestBuzzWindows::duringModeOpensWithTheQuestion()
{
    QByteArray rules = kRules;
    rules.replace("start=100\n", "start=100\nbuzz=during\n");
    BuzzProgram p(rules);
    p.draw(QStringLiteral("抢答题"));
    tap(p.audience(), Qt::Key_2, quint64(QTest::lastMouseTimestamp) + 5000);
    QCOMPARE(p.banner().text(), QStringLiteral("黄队 抢答成功"));
    QCOMPARE(p.buzzRows().first(), QStringLiteral("抢答开始||开始抢答"));
    QVERIFY(p.buzzRows().last().endsWith(QStringLiteral("抢答成功，停止读题")));
}

void TestBuzzWindows::newDrawClosesTheRound()
{
    BuzzProgram p;
    p.draw(QStringLiteral("抢答题"));
    tap(p.audience(), Qt::Key_B, 100);
    tap(p.audience(), Qt::Key_1, 200);
    QVERIFY(p.banner().isVisible());
    p.program->contest.pressDraw();
    QVERIFY(!p.banner().isVisible());
    QCOMPARE(p.program->windows->buzzWindows()->round().state(), BuzzRound::State::Closed);
    const int rows = p.buzzRows().size();
    tap(p.audience(), Qt::Key_2, 300);
    QCOMPARE(p.buzzRows().size(), rows);
}

void TestBuzzWindows::checkModeKeepsNothing()
{
    BuzzProgram p;
    p.draw(QStringLiteral("抢答题"));
    const QStringList before = p.buzzRows();
    const QByteArray record = p.recordFile();
    const QList<qint64> totals = p.scores().totals();
    control<QPushButton>(*p.console, "按钮抢答器测试")->click();

    tap(p.audience(), Qt::Key_2, 100);
    QCOMPARE(p.banner().text(), QStringLiteral("黄队"));
    QCOMPARE(control<QLabel>(*p.console, "标签抢答器测试")->text(), QStringLiteral("黄队：键 2"));
    tap(p.console, Qt::Key_Q, 200);
    QCOMPARE(control<QLabel>(*p.console, "标签抢答器测试")->text(), QStringLiteral("未分配的键：Q"));
    // Keypad 1 is not the main 1.
    tap(p.console, Qt::Key_1, 300, Qt::KeypadModifier);
    QCOMPARE(control<QLabel>(*p.console, "标签抢答器测试")->text(), QStringLiteral("未分配的键：小键盘1"));
    tap(p.console, Qt::Key_B, 400);

    QCOMPARE(p.buzzRows(), before);
    QCOMPARE(p.scores().totals(), totals);
    QCOMPARE(p.scores().runEvents().size(), 0);
    QCOMPARE(p.recordFile(), record);

    control<QPushButton>(*p.console, "按钮抢答器测试")->click();
    QVERIFY(p.banner().text().isEmpty());
}

void TestBuzzWindows::consoleWithBothPanelsFitsALaptopScreen()
{
    // Eight teams make the score panel as tall as it gets.
    BuzzProgram p("[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n5=紫队,5\n6=橙队,6\n7=白队,7\n8=黑队,8\n\n"
                  "[rules]\n抢答题=10,-10,-10\n");
    // The smallest laptop screens in use (1280 × 800, 1366 × 768), less a
    // title bar and a task bar.
    const QSize minimum = p.console->minimumSizeHint();
    QVERIFY2(minimum.width() <= 1280 && minimum.height() <= 700,
             qPrintable(QStringLiteral("%1 × %2").arg(minimum.width()).arg(minimum.height())));
    p.console->resize(1280, 700);
    p.console->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.console));
    // The draw buttons stay inside the window; the panels' column scrolls instead.
    auto* draw = control<QPushButton>(*p.console, "按钮抽题");
    QVERIFY(p.console->rect().contains(QRect(draw->mapTo(p.console, QPoint(0, 0)), draw->size())));
    auto* column = control<QScrollArea>(*p.console, "滚动侧栏");
    for (const char* name : {"按钮对", "按钮开始抢答", "按钮抢答器测试"}) {
        auto* button = control<QPushButton>(*p.console, name);
        // Whole across (nothing scrolls sideways), and reachable down the column.
        QVERIFY2(button->mapTo(column->widget(), QPoint(button->width(), 0)).x() <= column->viewport()->width(), name);
        column->ensureWidgetVisible(button);
        QVERIFY2(column->viewport()->rect().intersects(QRect(button->mapTo(column->viewport(), QPoint(0, 0)), button->size())),
                 name);
    }
    // A clicker's PageDown still draws while a panel's button has the focus:
    // the column must not page instead.
    p.program->contest.chooseGroup(QStringLiteral("抢答题"));
    const int undrawn = p.program->contest.counts().undrawn;
    auto* right = control<QPushButton>(*p.console, "按钮对");
    right->setFocus();
    QTest::keyClick(right, Qt::Key_PageDown);
    QTest::keyClick(right, Qt::Key_PageDown);
    QCOMPARE(p.program->contest.counts().undrawn, undrawn - 1);
}

void TestBuzzWindows::pressTheJournalRefusesIsNeitherShownNorKept_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("told");
    // Another program holds the write lock past the wait for it.
    QTest::newRow("bank locked by another program") << "lock"
                                                    << "抢答记录没有写进题库";
    // cp over the open file keeps its inode: the old key meets another salt.
    QTest::newRow("another bank copied over it") << "copy"
                                                 << "被换成了另一个文件";
    // mv into its place, or away: the rows would go into the old inode.
    QTest::newRow("another bank moved into its place") << "move"
                                                       << "被换成了另一个文件";
    QTest::newRow("bank deleted") << "delete"
                                  << "被删除或移走了";
}

void TestBuzzWindows::pressTheJournalRefusesIsNeitherShownNorKept()
{
    QFETCH(QString, how);
    QFETCH(QString, told);
    BuzzProgram p;
    p.draw(QStringLiteral("抢答题"));
    tap(p.console, Qt::Key_B, 1000);
    QCOMPARE(p.buzzRows(), QStringList{QStringLiteral("抢答开始||开始抢答")});
    const QByteArray recordBefore = p.recordFile();

    const QString bankPath = p.dirs.bankPath();
    TestDirectories other;
    QString error;
    QVERIFY2(createBank(other.bankPath(), {question("X1", "抢答题")}, &error), qPrintable(error));
    DatabaseConnection outside;
    if (how == "lock") {
        QVERIFY2(outside.open(bankPath, bankPassword(), &error), qPrintable(error));
        QVERIFY2(outside.exec("BEGIN IMMEDIATE", &error), qPrintable(error));
    } else if (how == "copy") {
        QFile file(bankPath);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QFile source(other.bankPath());
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(file.write(source.readAll()) > 0);
    } else {
#ifdef Q_OS_WIN
        // Windows refuses to delete a file a program holds open, so the
        // bank can neither be moved over nor taken away: it stays, and the
        // press goes into it.
        if (!QFile::remove(bankPath)) {
            QVERIFY(QFileInfo::exists(bankPath));
            QSignalSpy stopped(p.program->windows->buzzSession(), &BuzzSession::failed);
            sendKey(p.audience(), QEvent::KeyPress, Qt::Key_1, 1200);
            QCOMPARE(stopped.size(), 0);
            QCOMPARE(p.banner().text(), QStringLiteral("红队 抢答成功"));
            QCOMPARE(p.scores().answeringTeam(), 0);
            QTRY_VERIFY2(p.buzzRows().last().startsWith(QStringLiteral("抢答|红队|红队（键 1）")),
                         qPrintable(p.buzzRows().join(u'\n')));
            return;
        }
#else
        QVERIFY(QFile::remove(bankPath));
#endif
        if (how == "move")
            QVERIFY(QFile::rename(other.bankPath(), bankPath));
    }
    const auto bytesAt = [&bankPath] {
        QFile file(bankPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray fileAfter = bytesAt();

    QSignalSpy stopped(p.program->windows->buzzSession(), &BuzzSession::failed);
    sendKey(p.audience(), QEvent::KeyPress, Qt::Key_1, 1200);
    QCOMPARE(stopped.size(), 1);
    const QString message = stopped.first().first().toString();
    QVERIFY2(message.contains(told) && message.contains(QFileInfo(bankPath).absoluteFilePath()), qPrintable(message));

    // The hall sees no winner, nobody answers, and the presenter is told why on the console.
    QVERIFY(p.banner().text().isEmpty());
    QCOMPARE(p.scores().answeringTeam(), -1);
    QCOMPARE(control<QLabel>(*p.console, "标签抢答")->text(), QStringLiteral("抢答已停止"));
    QVERIFY(!p.log().contains(QStringLiteral("红队 抢答成功")));
    auto* warning = control<QLabel>(*p.console, "标签抢答警告");
    QVERIFY(warning->isVisibleTo(p.console));
    QVERIFY2(warning->text().startsWith(message), qPrintable(warning->text()));
    // The console says it; no box opens over the hall's window.
    for (const QString& text : std::as_const(p.program->notices.texts))
        QVERIFY2(!text.contains(message), qPrintable(text));
    // Buzzing stays stopped until the next question: a later key is no press.
    sendKey(p.audience(), QEvent::KeyPress, Qt::Key_2, 1300);
    QCOMPARE(stopped.size(), 1);
    QVERIFY(!p.program->windows->buzzSession()->isBuzzing());

    // Nothing half-written: neither the journal the program has open, nor
    // the file now at the bank's place, nor the record holds the press.
    if (how == "lock")
        QVERIFY2(outside.exec("ROLLBACK", &error), qPrintable(error));
    // A file copied over the open one reads as nothing the program knows;
    // its bytes are compared below.
    if (how != "copy")
        QCOMPARE(p.buzzRows(), QStringList{QStringLiteral("抢答开始||开始抢答")});
    if (how != "lock")
        QCOMPARE(bytesAt(), fileAfter);
    QCOMPARE(p.recordFile(), recordBefore);
}

void TestBuzzWindows::refusedPressIsANoticeWithoutTheConsole()
{
    BuzzProgram p(kRules, false);
    p.draw(QStringLiteral("抢答题"));
    tap(p.audience(), Qt::Key_B, 1000);
    QString error;
    DatabaseConnection outside;
    QVERIFY2(outside.open(p.dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    QVERIFY2(outside.exec("BEGIN IMMEDIATE", &error), qPrintable(error));
    const qsizetype before = p.program->notices.texts.size();
    sendKey(p.audience(), QEvent::KeyPress, Qt::Key_1, 1200);
    QCOMPARE(p.program->notices.texts.size(), before + 1);
    QVERIFY2(p.program->notices.texts.last().contains(QStringLiteral("抢答记录没有写进题库"))
                 && p.program->notices.texts.last().contains(QStringLiteral("抢答已停止")),
             qPrintable(p.program->notices.texts.last()));
    QVERIFY(p.banner().text().isEmpty());
    QVERIFY2(outside.exec("ROLLBACK", &error), qPrintable(error));
    QCOMPARE(p.buzzRows(), QStringList{QStringLiteral("抢答开始||开始抢答")});
}

void TestBuzzWindows::pressFromAnotherSourceGoesThroughTheSameSession()
{
    BuzzProgram p;
    BuzzSession& session = *p.program->windows->buzzSession();
    p.draw(QStringLiteral("抢答题"));
    session.open(1000);
    // A press that came from no key of these windows, named by its source.
    session.press({1, QStringLiteral("手机"), 1180, false});
    QCOMPARE(p.banner().text(), QStringLiteral("黄队 抢答成功"));
    QCOMPARE(p.scores().answeringTeam(), 1);
    // A key pressed later in the hall is late against it.
    sendKey(p.audience(), QEvent::KeyPress, Qt::Key_1, 1230);
    QTRY_VERIFY(p.log().contains(QStringLiteral("红队 +0.050 s")));
    QCOMPARE(p.buzzRows(), (QStringList{QStringLiteral("抢答开始||开始抢答"),
                                        QStringLiteral("抢答|黄队|黄队（键 手机）开始后 0.180 s 抢答成功"),
                                        QStringLiteral("抢答|红队|红队（键 1）开始后 0.230 s 迟按 +0.050 s")}));
}

QTEST_MAIN(TestBuzzWindows)
#include "tst_buzzwindows.moc"

void TestBuzzWindows::bannerKeepsClearOfTheQuestion_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<bool>("answerShown");
    for (const QSize window : {QSize(1024, 768), QSize(1920, 1080)}) {
        const QByteArray size = QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height());
        QTest::newRow(size + ", buzzed") << window << Moment::Buzzed << false;
        QTest::newRow(size + ", foul") << window << Moment::Foul << false;
        QTest::newRow(size + ", answer shown while the winner answers") << window << Moment::AnswerShown << true;
        QTest::newRow(size + ", ruled right") << window << Moment::RuledRight << false;
        QTest::newRow(size + ", ruled, then the answer shown") << window << Moment::RuledThenAnswer << true;
    }
}

void TestBuzzWindows::bannerKeepsClearOfTheQuestion()
{
    QFETCH(QSize, window);
    QFETCH(Moment, moment);
    QFETCH(bool, answerShown);
    BuzzProgram p;
    p.audience()->setFixedSize(window);
    QVERIFY(QTest::qWaitForWindowExposed(p.audience()));
    QTRY_COMPARE(p.audience()->size(), window);
    // A banner still there after a ruling is tested on its own; here it is made to stay.
    p.banner().setShownMs(60 * 60 * 1000);
    playTo(p, moment);
    // Shown whenever there is something to show: the banner that went after the ruling is shown again here.
    if (p.banner().text().isEmpty())
        p.banner().showText(QStringLiteral("红队 抢答成功"), BuzzBanner::Tone::Winner);

    const QRect banner = p.audienceRect("抢答横幅");
    QVERIFY(p.banner().isVisible());
    QVERIFY(p.audience()->rect().contains(banner));
    QVERIFY(banner.height() >= window.height() / 10);
    const QRect stem = p.audienceRect("透明标签题干");
    QVERIFY(!control<QLabel>(*p.audience(), "透明标签题干")->text().isEmpty());
    QVERIFY2(!banner.intersects(stem), qPrintable(QStringLiteral("banner %1,%2 %3x%4 over the question")
                                                      .arg(banner.x())
                                                      .arg(banner.y())
                                                      .arg(banner.width())
                                                      .arg(banner.height())));
    QVERIFY(!banner.intersects(p.audienceRect("透明标签题型")));
    QCOMPARE(control<QLabel>(*p.audience(), "标签答案")->isVisible(), answerShown);
    QVERIFY(!banner.intersects(p.audienceRect("标签答案")));
    // The teams' scores stay in view too.
    QVERIFY(!banner.intersects(p.audienceRect("比分条")));
}

void TestBuzzWindows::bannerGoesAfterItsMoment_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<bool>("stays");
    QTest::newRow("buzzed") << Moment::Buzzed << true;
    QTest::newRow("foul") << Moment::Foul << true;
    QTest::newRow("answer shown") << Moment::AnswerShown << true;
    QTest::newRow("ruled right") << Moment::RuledRight << false;
    QTest::newRow("ruled wrong") << Moment::RuledWrong << false;
    QTest::newRow("new draw") << Moment::NewDraw << false;
    QTest::newRow("second chance won") << Moment::SecondChanceBuzzed << true;
}

void TestBuzzWindows::bannerGoesAfterItsMoment()
{
    QFETCH(Moment, moment);
    QFETCH(bool, stays);
    BuzzProgram p;
    playTo(p, moment);
    QCOMPARE(p.banner().isVisible(), stays);
    QCOMPARE(p.banner().text().isEmpty(), !stays);
}

void TestBuzzWindows::bannerGoesByItselfAfterItsTime_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::newRow("buzzed") << Moment::Buzzed;
    QTest::newRow("foul, not yet confirmed") << Moment::Foul;
}

void TestBuzzWindows::bannerGoesByItselfAfterItsTime()
{
    QFETCH(Moment, moment);
    BuzzProgram p;
    p.banner().setShownMs(30);
    playTo(p, moment);
    QVERIFY(p.banner().isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!p.banner().isVisible(), 10000);
    QVERIFY(p.banner().text().isEmpty());
    // The console still has what the banner said.
    if (moment == Moment::Foul)
        QCOMPARE(control<QLabel>(*p.console, "标签犯规")->text(), QStringLiteral("待确认犯规：蓝队"));
}

void TestBuzzWindows::goldOnlyForTheTeamAnsweringNow_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<int>("answering"); // -1: nobody
    QTest::newRow("drawn, nobody buzzed yet") << Moment::Drawn << -1;
    QTest::newRow("a foul before B") << Moment::Foul << -1;
    QTest::newRow("红队 buzzed") << Moment::Buzzed << 0;
    QTest::newRow("红队 ruled right") << Moment::RuledRight << -1;
    QTest::newRow("红队 ruled wrong, before the second chance") << Moment::RuledWrong << -1;
    QTest::newRow("second chance won by 黄队") << Moment::SecondChanceBuzzed << 1;
    QTest::newRow("the next buzz-in question") << Moment::NewDraw << -1;
}

void TestBuzzWindows::goldOnlyForTheTeamAnsweringNow()
{
    QFETCH(Moment, moment);
    QFETCH(int, answering);
    BuzzProgram p;
    QVERIFY(QTest::qWaitForWindowExposed(p.audience()));
    playTo(p, moment);
    QCOMPARE(p.scores().answeringTeam(), answering);
    QCOMPARE(p.strip().litTeam(), answering);
    QCOMPARE(goldTiles(p.strip()), answering < 0 ? QList<int>{} : QList<int>{answering});
    // Nobody to rule for until a team buzzes or the presenter picks one.
    QCOMPARE(control<QPushButton>(*p.console, "按钮对")->isEnabled(), answering >= 0);
}
