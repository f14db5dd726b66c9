// The teams' scores in the program's windows: a ruling from the console
// shows on both windows, the ruling keys work in both windows, Ctrl+Z goes
// back through draws and score events newest first, the stake menu follows
// the group, 比赛设置 saves the rules file, and without the file nothing of
// it appears.
#include "core/ContestRules.h"
#include "core/Scores.h"
#include "gui/ConsoleWindow.h"
#include "gui/ContestSettingsDialog.h"
#include "gui/ContestWindows.h"
#include "gui/MainWindow.h"
#include "gui/ScoreStrip.h"
#include "gui/ScoreWindows.h"
#include "gui/Scoreboard.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

const QByteArray kRules = "[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                          "[rules]\n必答题=10,0\n抢答题=10,-10,-10\n风险题=10/20/30\n";

// A program over a bank with two questions in each group, its rules file
// (when given) beside the group list, and its console open and active.
struct TeamProgram {
    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;
    ConsoleWindow* console = nullptr;

    explicit TeamProgram(const QByteArray& rules = kRules)
    {
        QList<QuestionValues> questions;
        for (const QString& group : {QStringLiteral("必答题"), QStringLiteral("风险题")})
            for (int i = 1; i <= 2; ++i)
                questions << question(group.left(1) + QString::number(i), group);
        QString error;
        if (!createBank(dirs.bankPath(), questions, &error))
            qFatal("%s", qPrintable(error));
        if (!rules.isEmpty())
            dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), rules);
        program = std::make_unique<StartedProgram>(dirs);
        program->windows->openConsole();
        console = program->windows->console();
    }
    void draw(const QString& group)
    {
        program->contest.chooseGroup(group);
        program->contest.pressDraw();
        program->contest.pressDraw();
    }
    bool activate(QWidget* window)
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
};

} // namespace

class TestScoreWindows : public QObject {
    Q_OBJECT
private slots:
    void rulingShowsOnBothWindows();
    void rulingKeysOnTheStageToo();
    void undoGoesBackNewestFirst();
    void stakeMenuFollowsTheGroup();
    void scoreboardToggles();
    void withoutRulesNothingChanges();
    void settingsDialogSavesTeams();
    void settingsDialogRefuses_data();
    void settingsDialogRefuses();
};

void TestScoreWindows::rulingShowsOnBothWindows()
{
    TeamProgram p;
    QVERIFY(p.program->windows->scores());
    p.draw(QStringLiteral("必答题"));
    QVERIFY(p.activate(p.console));
    QTest::keyClick(p.console, Qt::Key_Y);

    auto* strip = control<ScoreStrip>(*p.program->window, "比分条");
    QCOMPARE(strip->cellText(0), QStringLiteral("红队 110（+10）"));
    QVERIFY(strip->isVisible());
    QCOMPARE(control<QLabel>(*p.console, "标签总分1")->text(), QStringLiteral("110"));
    QCOMPARE(control<QLabel>(*p.console, "标签评判")->text(), QStringLiteral("红队　+10　新总分 110"));
    // The turn passed on, in both windows.
    QVERIFY(control<QPushButton>(*p.console, "按钮队伍2")->isChecked());
    QVERIFY(control<QListWidget>(*p.console, "列表本场比分")->item(0)->text().contains(QStringLiteral("红队　+10　总分 110")));

    // 错 in a group of 10,0 changes nothing but is still shown and journaled.
    QTest::keyClick(p.console, Qt::Key_N);
    QCOMPARE(strip->cellText(1), QStringLiteral("黄队 100（0）"));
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
    QCOMPARE(p.program->windows->scores()->totals(), (QList<qint64>{110, 100, 100}));
}

void TestScoreWindows::undoGoesBackNewestFirst()
{
    TeamProgram p;
    p.draw(QStringLiteral("必答题"));
    const QString first = p.program->contest.current()->number;
    QVERIFY(p.activate(p.console));
    QTest::keyClick(p.console, Qt::Key_Y);
    p.draw(QStringLiteral("必答题"));
    const QString second = p.program->contest.current()->number;

    RecordingNotices& notices = p.program->notices;
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(p.console, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(notices.questions, (QStringList{QStringLiteral("撤销上一次抽题：第%1题（必答题）？").arg(second),
                                             QStringLiteral("撤销：红队 +10（第%1题）？").arg(first),
                                             QStringLiteral("撤销上一次抽题：第%1题（必答题）？").arg(first)}));
    QCOMPARE(notices.defaults, (QList<bool>{true, true, true}));
    QCOMPARE(control<ScoreStrip>(*p.program->window, "比分条")->cellText(0).left(6), QStringLiteral("红队 100"));
    QCOMPARE(p.program->contest.draws().size(), 0);
}

void TestScoreWindows::stakeMenuFollowsTheGroup()
{
    TeamProgram p;
    auto* stakes = control<QWidget>(*p.console, "押分行");
    p.draw(QStringLiteral("风险题"));
    QVERIFY(stakes->isVisible());
    control<QPushButton>(*p.console, "按钮押分20")->click();
    auto* strip = control<ScoreStrip>(*p.program->window, "比分条");
    QCOMPARE(strip->cellText(0), QStringLiteral("红队 100（押20）"));
    QVERIFY(p.activate(p.console));
    QTest::keyClick(p.console, Qt::Key_N);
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
    QCOMPARE(board->rowTexts().first(), QStringLiteral("并列第一　红队　100"));
    QCOMPARE(board->geometry(), p.program->window->sceneScale().map(Scoreboard::sceneArea()));
    control<QPushButton>(*p.console, "按钮比分榜")->click();
    QVERIFY(!board->isVisible());
}

void TestScoreWindows::withoutRulesNothingChanges()
{
    TeamProgram p(QByteArray{});
    QVERIFY(!p.program->windows->scores());
    QVERIFY(!p.program->window->findChild<ScoreStrip*>());
    QVERIFY(!p.program->window->findChild<Scoreboard*>());
    QVERIFY(!p.console->findChild<QWidget*>(QStringLiteral("比分面板")));
    QVERIFY(p.program->notices.texts.isEmpty());
}

void TestScoreWindows::settingsDialogSavesTeams()
{
    TeamProgram p;
    const QString file = p.dirs.paths().contestRulesFile();
    RecordingNotices notices;
    ContestSettingsDialog dialog(file, p.program->windows->scores()->rules(), notices);
    auto* list = control<QListWidget>(dialog, "列表队伍");
    list->item(0)->setText(QStringLiteral("赤队"));
    list->setCurrentRow(2);
    control<QPushButton>(dialog, "按钮上移")->click();
    control<QSpinBox>(dialog, "数值起始分")->setValue(50);
    QVERIFY(dialog.save());
    QVERIFY(notices.texts.isEmpty());

    QStringList problems;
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
    QCOMPARE(saved.ruleFor(QStringLiteral("风险题")).stakes, (QList<qint64>{10, 20, 30}));
}

void TestScoreWindows::settingsDialogRefuses_data()
{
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
    TestDirectories dirs;
    const QString file = dirs.paths().contestRulesFile();
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), kRules);
    RecordingNotices notices;
    ContestRules rules;
    for (const QString& name : names)
        rules.teams << TeamSpec{name, {}};
    ContestSettingsDialog dialog(file, rules, notices);
    QVERIFY(!dialog.save());
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts[0].contains(told), qPrintable(notices.texts[0]));
    QCOMPARE(dirs.readProgramFile(QStringLiteral("data/比赛.ini")), kRules);
}

QTEST_MAIN(TestScoreWindows)
#include "tst_scorewindows.moc"
