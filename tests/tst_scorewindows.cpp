// The teams' scores in the program's windows: a ruling from the console
// shows on both windows, the ruling keys work in both windows, Ctrl+Z goes
// back through draws and score events newest first, the stake menu follows
// the group, 比赛设置 saves the rules file, and without the file nothing of
// it appears.
#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "core/contest/AnswerTimer.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRules.h"
#include "core/contest/Scores.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/scores/ScoreWindows.h"
#include "gui/scores/Scoreboard.h"
#include "gui/settings/ContestSettingsDialog.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/ProgramFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace {

// The expected numbers in these tests come from here: all three teams start at 100, 对 in 必答题 adds
// 10 and 错 adds 0, and 风险题 is played for a stake of 10, 20 or 30. 抢答题 has a rule too, but the bank
// below is only given questions for the other two groups.
const QByteArray kRules = "[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                          "[rules]\n必答题=10,0\n抢答题=10,-10,-10\n风险题=10/20/30\n";

// A program over a bank with two questions in each group, its rules file
// (when given) beside the group list, and its console open and active.
struct TeamProgram : ProgramFixture {
    // Empty rules mean that no 比赛.ini is written at all, not that an empty one is.
    // withoutRulesNothingChanges() depends on that difference.
    explicit TeamProgram(const QByteArray& rules = kRules)
        : ProgramFixture(questionsIn({QStringLiteral("必答题"), QStringLiteral("风险题")}, 2),
                         rules.isEmpty() ? ProgramFiles{} : ProgramFiles{{QStringLiteral("data/比赛.ini"), rules}}, true)
    {
    }
};

// The answer timer as the program runs it: 30 seconds for every question,
// following the contest, shown in both windows.
struct TimedProgram {
    // The order of these members matters. The timer is built from clock and sound, so both must
    // come before it. The program comes last and is therefore destroyed first, while the timer
    // handed to its windows still exists.
    FakeClock clock;
    RecordingSound sound;
    AnswerTimer timer{clock, sound};
    TeamProgram p;

    TimedProgram()
    {
        // The limits come from this function and not from a settings file. Both kinds of question
        // get 30 seconds, so the kind a draw brings up makes no difference to the tests.
        timer.setSettingsSource([] {
            TimerSettings settings;
            settings.objectiveSeconds = 30;
            settings.subjectiveSeconds = 30;
            return settings;
        });
        timer.follow(p.program->contest);
        p.program->windows->showTimer(timer);
    }
    // The clock moves on past zero, and the timer sees it.
    void runOut()
    {
        // clock.now counts milliseconds, and 31 seconds is one more than the limit. Assigning to
        // it tells nobody, so update() has to follow before the timer can notice that the time is
        // over.
        clock.now += 31 * 1000;
        timer.update();
    }
    QLabel* timeoutLine() const { return control<QLabel>(*p.console, "标签超时"); }
    QLabel* scoredLine() const { return control<QLabel>(*p.console, "标签评判"); }
};

} // namespace

// Each test builds its own program or dialog, so no scores, draws or files carry over and the
// tests can run in any order or alone. A slot ending in _data fills the table for the slot of the
// same name, which then runs once for each row.
class TestScoreWindows : public QObject {
    Q_OBJECT
private slots:
    void rulingShowsOnBothWindows();
    void rulingKeysOnTheStageToo();
    void undoGoesBackNewestFirst();
    void undoAfterAnOutsideResetToldOnce();
    void stakeMenuFollowsTheGroup();
    void scoreboardToggles();
    void withoutRulesNothingChanges();
    void settingsDialogSavesTeams();
    void settingsDialogRefuses_data();
    void settingsDialogRefuses();
    void rulingStopsAndHidesTheTimer_data();
    void rulingStopsAndHidesTheTimer();
    void newQuestionClearsTheLastOnesLines_data();
    void newQuestionClearsTheLastOnesLines();
    void undoButtonNamesTheNewestEntry_data();
    void undoButtonNamesTheNewestEntry();
    void undoneRulingLeavesNoStaleLine();
};

void TestScoreWindows::rulingShowsOnBothWindows()
{
    TeamProgram p;
    // scores() is null when there is no rules file, and the pointer is used further down, so this
    // stops the test first.
    QVERIFY(p.program->windows->scores());
    p.draw(QStringLiteral("必答题"));
    QVERIFY(p.activate(p.console));
    // Y is 对 for the team whose turn it is, here the first in the file: 100 + 10 = 110. The checks
    // that follow read this one ruling back from the stage's strip and from the console's total,
    // ruling line, team buttons and journal.
    QTest::keyClick(p.console, Qt::Key_Y);

    auto* strip = control<ScoreStrip>(*p.program->window, "比分条");
    QCOMPARE(strip->cellText(0), QStringLiteral("红队 110（+10）"));
    QVERIFY(strip->isVisible());
    QCOMPARE(control<QLabel>(*p.console, "标签总分1")->text(), QStringLiteral("110"));
    QCOMPARE(control<QLabel>(*p.console, "标签评判")->text(), QStringLiteral("红队　+10　新总分 110"));
    // The turn passed on, in both windows.
    QVERIFY(control<QPushButton>(*p.console, "按钮队伍2")->isChecked());
    QVERIFY(control<QListWidget>(*p.console, "列表本场比分")->item(0)->text().contains(QStringLiteral("红队　+10　总分 110")));

    // 错 in a group of 10,0 changes nothing: journaled, but nothing shown beside the total.
    QTest::keyClick(p.console, Qt::Key_N);
    QCOMPARE(strip->cellText(1), QStringLiteral("黄队 100"));
    // Both rulings count, the one worth 0 points as well. Undo works entry by entry, so a ruling
    // of nothing still has to be in the list.
    QCOMPARE(p.program->windows->scores()->runEvents().size(), 2);
}

void TestScoreWindows::rulingKeysOnTheStageToo()
{
    // A laptop mirroring the projector has only the stage: Y and N rule there as well.
    TeamProgram p;
    p.draw(QStringLiteral("必答题"));
    QVERIFY(p.activate(p.program->window));
    QTest::keyClick(p.program->window, Qt::Key_Y);
    QTest::keyClick(p.program->window, Qt::Key_N);
    QCOMPARE(p.program->windows->scores()->runEvents().size(), 2);
    // The totals stand in the order of the rules file. Y gave the first team 10 points and passed
    // the turn on, so N fell to the second team and cost it 0.
    QCOMPARE(p.program->windows->scores()->totals(), (QList<qint64>{110, 100, 100}));
}

void TestScoreWindows::undoGoesBackNewestFirst()
{
    TeamProgram p;
    p.draw(QStringLiteral("必答题"));
    // The number is kept now because the next draw replaces current(), and the questions checked
    // at the end name both draws.
    const QString first = p.program->contest.current()->number;
    QVERIFY(p.activate(p.console));
    QTest::keyClick(p.console, Qt::Key_Y);
    p.draw(QStringLiteral("必答题"));
    const QString second = p.program->contest.current()->number;

    RecordingNotices& notices = p.program->notices;
    // There are three entries to take back: the first draw, the ruling and the second draw. The
    // fourth press finds nothing left and must not ask, which is why exactly three questions are
    // expected below.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(p.console, Qt::Key_Z, Qt::ControlModifier);
    // Draws and rulings share one order by time. The second draw goes first, then the ruling made
    // before it, then the first draw, although the program handles the two kinds of entry with
    // different wording.
    QCOMPARE(notices.questions, (QStringList{QStringLiteral("撤销上一次抽题：第%1题（必答题）？").arg(second),
                                             QStringLiteral("撤销：红队 +10（第%1题）？").arg(first),
                                             QStringLiteral("撤销上一次抽题：第%1题（必答题）？").arg(first)}));
    QCOMPARE(notices.defaults, (QList<bool>{true, true, true}));
    // Six characters are exactly 红队 100. Whatever the strip may show after the total is left out
    // of the comparison.
    QCOMPARE(control<ScoreStrip>(*p.program->window, "比分条")->cellText(0).left(6), QStringLiteral("红队 100"));
    QCOMPARE(p.program->contest.draws().size(), 0);
}

void TestScoreWindows::undoAfterAnOutsideResetToldOnce()
{
    TeamProgram p;
    p.draw(QStringLiteral("必答题"));
    const QString number = p.program->contest.current()->number;
    // quizdraw-bank reset --force while the program runs.
    {
        // The inner block ends the second connection's life before the program is used again, so
        // the key press below meets only the changed marks and not another open connection.
        DatabaseConnection outside;
        QString error;
        QVERIFY2(outside.open(p.dirs.bankPath(), bankPassword(), &error), qPrintable(error));
        int changed = 0;
        QVERIFY2(resetDrawnMarks(outside, nullptr, &changed, &error), qPrintable(error));
        // One mark was changed, the one set by the draw above. Without this check the test could
        // pass on a bank where nothing had been reset.
        QCOMPARE(changed, 1);
    }
    RecordingNotices& notices = p.program->notices;
    QVERIFY(p.activate(p.console));
    QTest::keyClick(p.console, Qt::Key_Z, Qt::ControlModifier);
    // The operator is still asked once, since the program's own list holds the draw. Only carrying
    // it out shows that the mark is already gone, and that is told in a single message, not one
    // for the question and one for the failure.
    QCOMPARE(notices.questions.size(), 1);
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts[0].contains(QStringLiteral("第%1题（必答题）已经不再记为已抽过").arg(number)),
             qPrintable(notices.texts[0]));
}

void TestScoreWindows::stakeMenuFollowsTheGroup()
{
    TeamProgram p;
    auto* stakes = control<QWidget>(*p.console, "押分行");
    p.draw(QStringLiteral("风险题"));
    // The stake row appears with the draw of a group whose rule lists stakes, and the last check
    // of this test sees it go again when a 必答题 question is drawn.
    QVERIFY(stakes->isVisible());
    control<QPushButton>(*p.console, "按钮押分20")->click();
    auto* strip = control<ScoreStrip>(*p.program->window, "比分条");
    // Choosing a stake only announces it. The total stays at 100 until the ruling.
    QCOMPARE(strip->cellText(0), QStringLiteral("红队 100（押20）"));
    QVERIFY(p.activate(p.console));
    QTest::keyClick(p.console, Qt::Key_N);
    // 错 takes the chosen stake away: 100 − 20 = 80. The strip writes a real minus sign, not a
    // hyphen, so the expected text must use the same character.
    QCOMPARE(strip->cellText(0), QStringLiteral("红队 80（−20）"));
    p.draw(QStringLiteral("必答题"));
    QVERIFY(!stakes->isVisible());
}

void TestScoreWindows::scoreboardToggles()
{
    TeamProgram p;
    auto* board = control<Scoreboard>(*p.program->window, "比分榜");
    QVERIFY(!board->isVisible());
    QVERIFY(p.activate(p.program->window));
    QTest::keyClick(p.program->window, Qt::Key_F2);
    QVERIFY(board->isVisible());
    // Nobody has scored yet, so all three teams stand at 100 and share first place. The first row
    // is the first team of the file.
    QCOMPARE(board->rowTexts().first(), QStringLiteral("并列第一　红队　100"));
    // sceneArea() is in scene units, and the window may have any size, so the expected rectangle
    // goes through the window's own scale.
    QCOMPARE(board->geometry(), p.program->window->sceneScale().map(Scoreboard::sceneArea()));
    // The board opened by a key on the stage is closed by a button on the console: both act on one
    // and the same state.
    control<QPushButton>(*p.console, "按钮比分榜")->click();
    QVERIFY(!board->isVisible());
}

void TestScoreWindows::withoutRulesNothingChanges()
{
    TeamProgram p(QByteArray{});
    QVERIFY(!p.program->windows->scores());
    // findChild() returns null when no such widget exists, so these lines check that the widgets
    // were never made, which is stricter than checking that they are hidden.
    QVERIFY(!p.program->window->findChild<ScoreStrip*>());
    QVERIFY(!p.program->window->findChild<Scoreboard*>());
    QVERIFY(!p.console->findChild<QWidget*>(QStringLiteral("比分面板")));
    QVERIFY(p.program->notices.texts.isEmpty());
}

void TestScoreWindows::settingsDialogSavesTeams()
{
    TeamProgram p;
    const QString file = p.dirs.paths().contestRulesFile();
    // The dialog gets its own recorder, so what it says cannot be mixed up with messages from the
    // running program.
    RecordingNotices notices;
    ContestSettingsDialog dialog(p.dirs.paths(), p.program->window->groups(), notices);
    auto* table = control<QTableWidget>(dialog, "表格队伍");
    table->item(0, 0)->setText(QStringLiteral("赤队"));
    // The button moves the current row, so the row is chosen first. Row 2 is 蓝队; moving it up
    // turns 赤队, 黄队, 蓝队 into 赤队, 蓝队, 黄队.
    table->setCurrentCell(2, 0);
    control<QPushButton>(dialog, "按钮上移")->click();
    control<QSpinBox>(dialog, "数值起始分")->setValue(50);
    QVERIFY(dialog.save());
    QVERIFY(notices.texts.isEmpty());

    QStringList problems;
    // The result is read back from the file with the ordinary reader, so the test covers what was
    // written and not just what the dialog holds.
    const ContestRules saved = readContestRules(file, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(saved.start, qint64(50));
    QCOMPARE(saved.teams.size(), 3);
    QCOMPARE(saved.teams[0].name, QStringLiteral("赤队"));
    QCOMPARE(saved.teams[1].name, QStringLiteral("蓝队"));
    QCOMPARE(saved.teams[2].name, QStringLiteral("黄队"));
    // Each key went with its team.
    QCOMPARE(saved.teams[0].key.text, QStringLiteral("1"));
    QCOMPARE(saved.teams[1].key.text, QStringLiteral("3"));
    QCOMPARE(saved.teams[2].key.text, QStringLiteral("2"));
    // The group rules were not touched in the dialog, and saving the teams must not lose them.
    QCOMPARE(saved.ruleFor(QStringLiteral("风险题")).stakes, (QList<qint64>{10, 20, 30}));
}

void TestScoreWindows::settingsDialogRefuses_data()
{
    // The number of names is also the number of teams the dialog is left with. told is only a part
    // of the expected message, so the rest of its wording may change. A name of one space counts
    // as no name.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("told");
    QTest::newRow("empty name") << QStringList{"红队", " "} << QStringLiteral("没有名字");
    QTest::newRow("twice the same") << QStringList{"红队", "红队"} << QStringLiteral("两个队伍都叫“红队”");
    QTest::newRow("a comma") << QStringList{"红队", "黄,队"} << QStringLiteral("逗号");
    QTest::newRow("one team") << QStringList{"红队"} << QStringLiteral("只有一个队伍");
}

void TestScoreWindows::settingsDialogRefuses()
{
    QFETCH(QStringList, names);
    QFETCH(QString, told);
    RulesDialog d({{QStringLiteral("data/比赛.ini"), kRules}});
    auto* table = control<QTableWidget>(d.dialog, "表格队伍");
    // The file gives three teams. Deleting from the end leaves the first rows in place: two names
    // take one deletion, a single name takes two.
    while (table->rowCount() > names.size()) {
        table->setCurrentCell(table->rowCount() - 1, 0);
        control<QPushButton>(d.dialog, "按钮删除队伍")->click();
    }
    for (int row = 0; row < names.size(); ++row)
        table->item(row, 0)->setText(names[row]);
    QVERIFY(!d.dialog.save());
    QCOMPARE(d.notices.texts.size(), 1);
    QVERIFY2(d.notices.texts[0].contains(told), qPrintable(d.notices.texts[0]));
    // A refused save must leave the file byte for byte as it was.
    QCOMPARE(d.dirs.readProgramFile(QStringLiteral("data/比赛.ini")), kRules);
}

// The class is declared with Q_OBJECT in a .cpp file, so its generated code has to be included
// here, after the class. The members defined further down belong to the same class and need
// nothing more.
QTEST_MAIN(TestScoreWindows)
#include "tst_scorewindows.moc"

void TestScoreWindows::rulingStopsAndHidesTheTimer_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("对") << "按钮对";
    QTest::newRow("错") << "按钮错";
}

void TestScoreWindows::rulingStopsAndHidesTheTimer()
{
    QFETCH(QString, button);
    TimedProgram t;
    // The spy is attached before the question is drawn, so an expiry at any point of the test is
    // counted.
    QSignalSpy expired(&t.timer, &AnswerTimer::expired);
    t.p.draw(QStringLiteral("必答题"));
    t.timer.startOrPause();
    QCOMPARE(t.timer.state(), AnswerTimer::State::Running);
    // With 10 of the 30 seconds used, the ruling comes in the middle of a running countdown.
    t.clock.now += 10 * 1000;
    t.timer.update();

    control<QPushButton>(*t.p.console, button)->click();
    QCOMPARE(t.timer.state(), AnswerTimer::State::Hidden);
    QVERIFY(!t.timer.isShown());
    // Its time passes with nobody called out for it.
    t.runOut();
    // By now 10 + 31 = 41 seconds have passed since the start, well over the limit. A timer that
    // was only hidden and not stopped would have expired here.
    QCOMPARE(expired.size(), 0);
    QVERIFY(t.sound.played.isEmpty());
    QVERIFY(t.timeoutLine()->isHidden());
    // The question keeps its time: R gives the next team all of it.
    t.timer.restart();
    QCOMPARE(t.timer.state(), AnswerTimer::State::Running);
    // All 30 seconds are back, not the 20 that were left at the ruling.
    QCOMPARE(t.timer.remainingSeconds(), 30);
}

void TestScoreWindows::newQuestionClearsTheLastOnesLines_data()
{
    QTest::addColumn<bool>("ruled");
    QTest::addColumn<bool>("byUndo"); // the draw taken back instead of a new one
    QTest::newRow("time ran out, new draw") << false << false;
    QTest::newRow("ruled after the time ran out, new draw") << true << false;
    QTest::newRow("time ran out, draw undone") << false << true;
}

void TestScoreWindows::newQuestionClearsTheLastOnesLines()
{
    QFETCH(bool, ruled);
    QFETCH(bool, byUndo);
    TimedProgram t;
    t.p.draw(QStringLiteral("必答题"));
    t.timer.startOrPause();
    t.runOut();
    QVERIFY(t.timeoutLine()->isVisibleTo(t.p.console));
    QVERIFY(t.timeoutLine()->text().startsWith(QStringLiteral("时间到")));
    if (ruled) {
        // Ruling after the time ran out fills the second line, so this row of the table has two
        // old lines to clear.
        control<QPushButton>(*t.p.console, "按钮错")->click();
        QVERIFY(!t.scoredLine()->text().isEmpty());
    }
    if (byUndo) {
        QVERIFY(t.p.program->contest.undoLastDraw());
    } else {
        // The first press only starts the rolling, and the old line must already be gone then. The
        // second press below brings up the new question.
        t.p.program->contest.pressDraw();
        QVERIFY(t.timeoutLine()->isHidden());
        t.p.program->contest.pressDraw();
    }
    QVERIFY(t.timeoutLine()->isHidden());
    QCOMPARE(t.scoredLine()->text(), QString());
}

void TestScoreWindows::undoButtonNamesTheNewestEntry_data()
{
    // Steps: d a draw, y 对, n 错, + 黄队 +5 (加时), c 新比赛, z an undo by the button.
    QTest::addColumn<QString>("steps");
    // The texts contain %1 because the number of the drawn question is known only while the steps
    // run.
    QTest::addColumn<QString>("text"); // %1: the number of the question drawn last
    QTest::newRow("nothing yet") << "" << "没有可撤销的";
    QTest::newRow("a draw") << "d" << "撤销：抽题 第%1题";
    QTest::newRow("a ruling") << "dy" << "撤销：红队 +10（第%1题）";
    QTest::newRow("a ruling of nothing") << "dn" << "撤销：红队 0（第%1题）";
    QTest::newRow("a manual change") << "d+" << "撤销：黄队 +5（加时）";
    QTest::newRow("a new contest") << "dyc" << "撤销：新比赛";
    QTest::newRow("the ruling undone") << "dyz" << "撤销：抽题 第%1题";
    QTest::newRow("a draw after a ruling") << "dyd" << "撤销：抽题 第%1题";
    QTest::newRow("everything undone") << "dyzz" << "没有可撤销的";
}

void TestScoreWindows::undoButtonNamesTheNewestEntry()
{
    QFETCH(QString, steps);
    QFETCH(QString, text);
    TeamProgram p;
    auto* undo = control<QPushButton>(*p.console, "按钮撤销");
    QString number;
    for (const QChar step : steps) {
        if (step == u'd') {
            p.draw(QStringLiteral("必答题"));
            // Overwritten by each draw, so after "dyd" it is the second question's number, the one
            // the button has to name.
            number = p.program->contest.current()->number;
        } else if (step == u'y' || step == u'n') {
            control<QPushButton>(*p.console, step == u'y' ? "按钮对" : "按钮错")->click();
        } else if (step == u'+') {
            control<QLineEdit>(*p.console, "编辑框加减分理由")->setText(QStringLiteral("加时"));
            control<QSpinBox>(*p.console, "数值加减分2")->setValue(5);
            control<QPushButton>(*p.console, "按钮加分2")->click();
        } else if (step == u'c') {
            QString error;
            QVERIFY(p.program->windows->scores()->startNewContest(&error));
        } else if (step == u'z') {
            // This really takes the entry back, because the recorder agrees to questions until its
            // answer is set to false below. "dyzz" therefore empties the list.
            undo->click();
        }
    }
    // arg() is called only when there is a %1 to fill, since Qt warns about an argument without a
    // place.
    const QString expected = text.contains(QStringLiteral("%1")) ? text.arg(number) : text;
    QCOMPARE(undo->text(), expected);
    QCOMPARE(undo->isEnabled(), expected != QStringLiteral("没有可撤销的"));
    // What the button names is what Ctrl+Z asks about.
    if (undo->isEnabled()) {
        // From here the answer is no, so the click records its question and the entry stays.
        p.program->notices.answer = false;
        undo->click();
        // A draw is named differently in the two places: the question adds the group, which the
        // button leaves out. For every other entry in the table, the question is the button's text
        // with a question mark.
        const bool draw = expected.startsWith(QStringLiteral("撤销：抽题"));
        QCOMPARE(p.program->notices.questions.last(),
                 draw ? QStringLiteral("撤销上一次抽题：第%1题（必答题）？").arg(number) : expected + u'？');
    }
}

void TestScoreWindows::undoneRulingLeavesNoStaleLine()
{
    TeamProgram p;
    p.draw(QStringLiteral("必答题"));
    const QString number = p.program->contest.current()->number;
    // The second team is chosen by hand, so the undo must find the team of the ruling and cannot
    // get by with the first one.
    control<QPushButton>(*p.console, "按钮队伍2")->click();
    control<QPushButton>(*p.console, "按钮对")->click();
    auto* line = control<QLabel>(*p.console, "标签评判");
    QCOMPARE(line->text(), QStringLiteral("黄队　+10　新总分 110"));
    auto* strip = control<ScoreStrip>(*p.program->window, "比分条");
    QCOMPARE(strip->cellText(1), QStringLiteral("黄队 110（+10）"));

    control<QPushButton>(*p.console, "按钮撤销")->click();
    // The line is replaced and not just emptied. It says what was taken back and the total now,
    // 110 − 10 = 100, and the strip drops its （+10） as well.
    QCOMPARE(line->text(), QStringLiteral("已撤销：黄队 +10（第%1题）　黄队 现在 100 分").arg(number));
    QCOMPARE(strip->cellText(1), QStringLiteral("黄队 100"));
    QCOMPARE(control<QLabel>(*p.console, "标签总分2")->text(), QStringLiteral("100"));
}
