// A contest goes on where it stood after the program ends and starts again,
// whether it was quit or killed, and follows another bank opened meanwhile:
// the strip, the scoreboard, the turn, a stake waiting for its ruling, and
// what can be undone are the journal's, in the program as main() builds it.
#include "core/contest/Scores.h"
#include "gui/console/ContestWindows.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/scores/ScoreWindows.h"
#include "gui/scores/Scoreboard.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

const char kChildVariable[] = "QUIZDRAW_RESTART_CHILD";

const QByteArray kRules = "[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                          "[rules]\n必答题=10,-5\n风险题=10/20/30\n";

QList<QuestionValues> questions()
{
    QList<QuestionValues> all;
    for (const QString& group : {QStringLiteral("必答题"), QStringLiteral("风险题")})
        for (int i = 1; i <= 3; ++i)
            all << question(group.left(1) + QString::number(i), group);
    return all;
}

void draw(StartedProgram& program, const QString& group)
{
    program.contest.chooseGroup(group);
    program.contest.pressDraw();
    program.contest.pressDraw();
}

// 红队 right (110), 黄队 wrong (95), then 蓝队 stakes 20 on a 风险题 and
// the program ends before the ruling.
bool playUntilStake(StartedProgram& program, QString* error)
{
    Scores* scores = program.windows->scores();
    if (!scores) {
        *error = QStringLiteral("no scores");
        return false;
    }
    draw(program, QStringLiteral("必答题"));
    if (!scores->rule(true, error))
        return false;
    draw(program, QStringLiteral("必答题"));
    if (!scores->rule(false, error))
        return false;
    draw(program, QStringLiteral("风险题"));
    return scores->chooseStake(20, error);
}

// What the hall reads in cell team of the strip: the name and the total, then anything else.
bool stripShows(const ScoreStrip& strip, int team, const QString& nameAndTotal)
{
    return QRegularExpression(QStringLiteral("^%1(\\D|$)").arg(QRegularExpression::escape(nameAndTotal)))
        .match(strip.cellText(team))
        .hasMatch();
}

int runChild(const QStringList& arguments)
{
    const QString folder = arguments.value(0);
    StartedProgram program(ProgramPaths::at(folder, folder));
    QString error;
    if (program.exitStatus || !playUntilStake(program, &error))
        qFatal("the child could not play: %s", qPrintable(error));
    killThisProcess();
    return 0;
}

} // namespace

class TestRestart : public QObject {
    Q_OBJECT
private slots:
    void scoresComeBackAfterTheProgramEnds_data();
    void scoresComeBackAfterTheProgramEnds();
    void scoresFollowAnotherBank();
    void renamedTeamKeepsItsPointsAcrossARestart();
};

void TestRestart::scoresComeBackAfterTheProgramEnds_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("quit") << false;
    QTest::newRow("killed") << true;
}

void TestRestart::scoresComeBackAfterTheProgramEnds()
{
    QFETCH(bool, killed);
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), questions(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), kRules);

    if (killed) {
        QProcess* child = startChild(kChildVariable, {dirs.programDir()}, this);
        QVERIFY(child->waitForFinished(60000));
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    } else {
        StartedProgram first(dirs);
        QVERIFY(!first.exitStatus);
        QVERIFY2(playUntilStake(first, &error), qPrintable(error));
    }

    StartedProgram again(dirs, true);
    QVERIFY(!again.exitStatus);
    QVERIFY2(again.notices.texts.isEmpty(), qPrintable(again.notices.texts.join('\n')));
    Scores* scores = again.windows->scores();
    QVERIFY(scores);
    QCOMPARE(scores->totals(), (QList<qint64>{110, 95, 100}));
    const ScoreStrip& strip = again.windows->scoreWindows()->strip();
    QVERIFY2(stripShows(strip, 0, QStringLiteral("红队 110")), qPrintable(strip.cellText(0)));
    QVERIFY2(stripShows(strip, 1, QStringLiteral("黄队 95")), qPrintable(strip.cellText(1)));
    QVERIFY2(stripShows(strip, 2, QStringLiteral("蓝队 100")), qPrintable(strip.cellText(2)));
    const QStringList board = again.windows->scoreWindows()->scoreboard().rowTexts();
    QCOMPARE(board.size(), 3);
    QVERIFY2(board.first().contains(QStringLiteral("红队")) && board.last().contains(QStringLiteral("黄队")),
             qPrintable(board.join('\n')));
    // 蓝队's turn, with its stake still waiting for the ruling.
    QCOMPARE(scores->answeringTeam(), 2);
    QCOMPARE(scores->stake(), std::optional<qint64>(20));
    // Nothing of the run before can be undone.
    QVERIFY(!scores->newestUndo());

    // The contest goes on from there: the ruling uses the stake.
    again.contest.chooseGroup(QStringLiteral("风险题"));
    QVERIFY2(scores->rule(true, &error), qPrintable(error));
    QCOMPARE(scores->totals(), (QList<qint64>{110, 95, 120}));
    QVERIFY2(stripShows(strip, 2, QStringLiteral("蓝队 120")), qPrintable(strip.cellText(2)));
}

void TestRestart::scoresFollowAnotherBank()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), questions(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), kRules);
    // Another bank, with a contest of its own in its journal.
    const QString other = dirs.programDir() + QStringLiteral("/data/另一个.db");
    QVERIFY2(createBank(other, questions(), &error), qPrintable(error));
    {
        TestDirectories elsewhere;
        QVERIFY(QFile::copy(other, elsewhere.bankPath()));
        elsewhere.writeProgramFile(QStringLiteral("data/比赛.ini"), kRules);
        StartedProgram before(elsewhere);
        QVERIFY2(playUntilStake(before, &error), qPrintable(error));
        before.program.reset();
        QVERIFY(QFile::remove(other));
        QVERIFY(QFile::copy(elsewhere.bankPath(), other));
    }

    StartedProgram program(dirs);
    Scores* scores = program.windows->scores();
    QVERIFY(scores);
    draw(program, QStringLiteral("必答题"));
    QVERIFY2(scores->rule(true, &error), qPrintable(error));
    QCOMPARE(scores->totals(), (QList<qint64>{110, 100, 100}));
    QVERIFY(scores->newestUndo());

    // As the 题库 window opens another bank: the store opens it, the contest catches up.
    QVERIFY2(program.store.open(other, bankPassword(), &error), qPrintable(error));
    program.contest.refreshFromBank();
    QCOMPARE(scores->totals(), (QList<qint64>{110, 95, 100}));
    QCOMPARE(scores->answeringTeam(), 2);
    QCOMPARE(scores->stake(), std::optional<qint64>(20));
    const ScoreStrip& strip = program.windows->scoreWindows()->strip();
    QVERIFY2(stripShows(strip, 1, QStringLiteral("黄队 95")), qPrintable(strip.cellText(1)));
    // The other bank's events are not this run's: nothing to undo there.
    QVERIFY(!scores->newestUndo());
}

void TestRestart::renamedTeamKeepsItsPointsAcrossARestart()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), questions(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), kRules);
    QByteArray renamed = kRules;
    renamed.replace("1=红队,1", "1=红方,1");
    {
        StartedProgram program(dirs);
        QVERIFY2(playUntilStake(program, &error), qPrintable(error));
        // Saved by hand while the program runs: the watch reads it again.
        dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), renamed);
        QTRY_VERIFY(program.windows->scores() && program.windows->scores()->rules().teams.first().name == "红方");
        QCOMPARE(program.windows->scores()->totals(), (QList<qint64>{110, 95, 100}));
    }
    StartedProgram again(dirs);
    const ScoreStrip& strip = again.windows->scoreWindows()->strip();
    QVERIFY2(stripShows(strip, 0, QStringLiteral("红方 110")), qPrintable(strip.cellText(0)));
    QCOMPARE(again.windows->scores()->answeringTeam(), 2);
}

int main(int argc, char** argv)
{
    const QStringList child = childArguments(kChildVariable);
    QApplication application(argc, argv);
    if (!child.isEmpty())
        return runChild(child);
    TestRestart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_restart.moc"
