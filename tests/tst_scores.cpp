// Teams' scores: each group's rule applied to a ruling, the turn, shared
// ranks, and the journal behind them: a restart resumes exactly, a process
// killed at any step of a ruling leaves it wholly there or wholly absent,
// undo and strike-out keep the struck entry in the journal.
#include "core/bank/Journal.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRecord.h"
#include "core/contest/Scores.h"
#include "core/files/Files.h"
#include "tests/support/PermissionsBind.h"
#include "tests/support/ProgramFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The parent hands this name to startChild and main hands it to childArguments, so both sides must
// use the same one.
const char kChildVariable[] = "QUIZDRAW_SCORES_CHILD";

// Three teams without keys, all starting from the given score. 其他组 has questions in the bank but
// gets no entry here, which lets the tests see what a group without a rule does.
ContestRules threeTeams(qint64 start = 0)
{
    ContestRules rules;
    rules.start = start;
    rules.teams = {{"红队", {}}, {"黄队", {}}, {"蓝队", {}}};
    // A default GroupRule: the tests expect 10 for a right answer and 0 for a wrong one, the same
    // as for a group with no rule.
    rules.groups.insert("必答题", GroupRule{});
    rules.groups.insert("抢答题", GroupRule{GroupRule::Kind::BuzzIn, 10, -10, -10, {}});
    // The list is the menu of stakes. A right answer adds the chosen stake and a wrong one takes
    // it away, so 20 gives +20 or -20.
    rules.groups.insert("风险题", GroupRule{GroupRule::Kind::Stakes, 0, 0, 0, {10, 20, 30}});
    return rules;
}

// Four questions for each of four groups, sixteen in all, numbered by the group's first character:
// 必1 to 必4, 抢1 to 抢4 and so on. A test that draws more than four times from one group needs more
// questions here.
QList<QuestionValues> bankQuestions()
{
    QList<QuestionValues> questions;
    for (const char* group : {"必答题", "抢答题", "风险题", "其他组"})
        for (int i = 1; i <= 4; ++i)
            questions << question(QStringLiteral("%1%2").arg(QString::fromUtf8(group).left(1)).arg(i), group);
    return questions;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program's contest over the bank, with its record beside the bank and its scores.
struct ScoresProgram : BankContest {
    std::unique_ptr<Scores> scores;
    // The base is constructed first, so the bank and the contest already exist when Scores is
    // built on them. On destruction the order turns round: scores goes before they do.
    ScoresProgram(const QString& bankPath, const ContestRules& rules)
        : BankContest(bankPath, Record::BesideBank)
        , scores(std::make_unique<Scores>(bank, contest, rules))
    {
    }
    // For steps that merely prepare a test. QVERIFY would need a running test and returns from
    // just the current function; qFatal ends the process, so this also works in the child. The
    // error is taken by reference, so it shows the text the call in the first argument has just
    // written.
    void must(bool done, const QString& error)
    {
        if (!done)
            qFatal("%s", qPrintable(error));
    }
};

struct Bank : TestBank {
    Bank()
        : TestBank(bankQuestions())
    {
    }
};

// A child that draws and rules, killed at step of the ruling (or of the
// strike-out that follows it).
void runChild(const QStringList& arguments)
{
    // The arguments are, in order, the action, the step as a number and the bank's path, as
    // killedAtEachStepLeavesTheEventWholeOrAbsent passes them.
    const QString action = arguments.value(0);
    const JournalStep step = JournalStep(arguments.value(1).toInt());
    ScoresProgram p(arguments.value(2), threeTeams());
    p.draw("必答题");
    QString error;
    // If the step is never reached, nothing is killed, runChild returns and the child exits
    // normally, which the parent counts as a failure.
    auto killAt = [step](JournalStep reached) {
        if (reached == step)
            killThisProcess();
    };
    if (action == "rule") {
        // Set after the draw, so that the ruling's own steps are the ones that can kill.
        setJournalStepHook(killAt);
        p.scores->rule(true, &error);
    } else {
        // This ruling passes through journal steps of its own. The hook comes after it, or the
        // child would die here and never reach the strike-out.
        p.must(p.scores->rule(true, &error), error);
        setJournalStepHook(killAt);
        p.scores->strike(p.scores->runEvents().last().id, &error);
    }
}

} // namespace

// Tests that need a bank make their own, so no scores pass from one to another. What has to
// survive a restart is checked by destroying one ScoresProgram and opening a second on the same
// file.
class TestScores : public QObject {
    Q_OBJECT
private slots:
    void eachGroupsRuleGivesItsChange_data();
    void eachGroupsRuleGivesItsChange();
    void turnPassesInTeamOrderOutsideBuzzIn();
    void stakeGroupWantsAStakeFromItsMenu();
    void sharedRanks_data();
    void sharedRanks();
    void restartResumesTheLiveState();
    void killedAtEachStepLeavesTheEventWholeOrAbsent_data();
    void killedAtEachStepLeavesTheEventWholeOrAbsent();
    void undoGoesBackThroughDrawsAndScores();
    void strikeOutKeepsTheEntryFlagged();
    void nothingToUndoFromEarlierRuns();
    void readOnlyBankRefusesScores();
    void replacedBankRefusesScores_data();
    void replacedBankRefusesScores();
    void oldJournalGainsTheTotalColumn();
    void teamRenamesMatchByKeyOrPlace_data();
    void teamRenamesMatchByKeyOrPlace();
    void renamedTeamKeepsItsPoints();
};

void TestScores::eachGroupsRuleGivesItsChange_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<qint64>("stake");   // 0: none chosen
    QTest::addColumn<QString>("ruling"); // 对, 错, or a manual change
    QTest::addColumn<qint64>("change");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QByteArray>("recordEnd");
    // Every team starts at 5, so that a wrong answer can take a total below zero.
    QTest::newRow("plain, right") << "必答题" << 0LL << "对" << 10LL << 15LL << QByteArray(",红队,10,15\r\n");
    // The change is 0, but the ruling still counts as an event: it is signalled, journalled and
    // written to the record.
    QTest::newRow("plain, wrong scores nothing") << "必答题" << 0LL << "错" << 0LL << 5LL << QByteArray(",红队,0,5\r\n");
    QTest::newRow("buzz-in, right") << "抢答题" << 0LL << "对" << 10LL << 15LL << QByteArray(",红队,10,15\r\n");
    QTest::newRow("buzz-in, wrong goes negative") << "抢答题" << 0LL << "错" << -10LL << -5LL << QByteArray(",红队,-10,-5\r\n");
    QTest::newRow("stake 20, right") << "风险题" << 20LL << "对" << 20LL << 25LL << QByteArray(",红队,20,25\r\n");
    // The stake is lost in full: 5 - 30 = -25.
    QTest::newRow("stake 30, wrong") << "风险题" << 30LL << "错" << -30LL << -25LL << QByteArray(",红队,-30,-25\r\n");
    QTest::newRow("group with no rule, right") << "其他组" << 0LL << "对" << 10LL << 15LL << QByteArray(",红队,10,15\r\n");
    QTest::newRow("group with no rule, wrong") << "其他组" << 0LL << "错" << 0LL << 5LL << QByteArray(",红队,0,5\r\n");
    // The reason contains a comma, so the record puts it in quotes. That keeps it one field of the
    // CSV line.
    QTest::newRow("manual change with a reason")
        << "必答题" << 0LL << "-7" << -7LL << -2LL << QByteArray(",\"裁判组, 复核\",红队,-7,-2\r\n");
}

void TestScores::eachGroupsRuleGivesItsChange()
{
    QFETCH(QString, group);
    QFETCH(qint64, stake);
    QFETCH(QString, ruling);
    QFETCH(qint64, change);
    QFETCH(qint64, total);
    QFETCH(QByteArray, recordEnd);
    Bank bank;
    ScoresProgram p(bank.path(), threeTeams(5));
    p.draw(group);
    QVERIFY(p.contest.current());
    QString error;
    // The stake has to be chosen before the ruling, since a stakes group refuses to rule without
    // one.
    if (stake != 0)
        QVERIFY2(p.scores->chooseStake(stake, &error), qPrintable(error));
    // Created after the draw and the stake, so the count of one below belongs to the ruling or the
    // manual change alone.
    QSignalSpy scored(p.scores.get(), &Scores::scored);
    // A buzz-in question is ruled for the team that buzzed (here: picked).
    if (p.scores->currentRule().kind == GroupRule::Kind::BuzzIn)
        p.scores->chooseAnsweringTeam(0);
    // Any text other than 对 or 错 is read as the number of a manual change, so \"-7\" goes to
    // adjust as -7.
    if (ruling == "对" || ruling == "错")
        QVERIFY2(p.scores->rule(ruling == "对", &error), qPrintable(error));
    else
        QVERIFY2(p.scores->adjust(0, ruling.toLongLong(), "裁判组, 复核", &error), qPrintable(error));

    QCOMPARE(scored.size(), 1);
    const ScoreEvent event = scored.at(0).at(0).value<ScoreEvent>();
    QCOMPARE(event.team, 0);
    QCOMPARE(event.change, change);
    QCOMPARE(event.total, total);
    // Team 0 alone moves; the others stay at their start score of 5.
    QCOMPARE(p.scores->totals(), (QList<qint64>{total, 5, 5}));
    // A ruling uses the stake up. In the rows without a stake there was none to begin with.
    QVERIFY(!p.scores->stake());
    // Written before the signal: the journal and the record already hold it.
    const JournalEntry last = journalOf(bank.path()).last();
    QCOMPARE(last.value, change);
    QCOMPARE(last.total, total);
    // A manual change carries its reason, while a ruling carries the question's number and whether
    // the answer was right.
    if (ruling != "对" && ruling != "错") {
        QCOMPARE(event.reason, "裁判组, 复核");
    } else {
        QCOMPARE(event.number, p.contest.current()->number);
        QCOMPARE(event.right, ruling == "对");
    }
    const QByteArray record = readAll(contestRecordFileBeside(bank.path()));
    QVERIFY2(record.endsWith(recordEnd), record.constData());
}

void TestScores::turnPassesInTeamOrderOutsideBuzzIn()
{
    Bank bank;
    ScoresProgram p(bank.path(), threeTeams());
    QString error;
    QSignalSpy turns(p.scores.get(), &Scores::answeringTeamChanged);
    QCOMPARE(p.scores->answeringTeam(), 0);
    p.draw("必答题");
    p.must(p.scores->rule(true, &error), error);
    QCOMPARE(p.scores->answeringTeam(), 1);
    // One order for the whole contest, whatever the group.
    p.draw("其他组");
    p.must(p.scores->rule(false, &error), error);
    QCOMPARE(p.scores->answeringTeam(), 2);
    // A second ruling on the same question is allowed. It goes to the third team, and the turn
    // wraps from 2 back to 0.
    p.must(p.scores->rule(false, &error), error);
    QCOMPARE(p.scores->answeringTeam(), 0);

    // A buzz-in group answers whoever buzzed, nobody before the buzz and
    // nobody once ruled; the turn waits.
    p.draw("抢答题");
    // -1 means that no team is answering.
    QCOMPARE(p.scores->answeringTeam(), -1);
    QVERIFY(!p.scores->rule(true, &error));
    // Still the three rulings from above: the refused one left no event.
    QCOMPARE(p.scores->runEvents().size(), 3);
    p.scores->chooseAnsweringTeam(2);
    p.must(p.scores->rule(true, &error), error);
    QCOMPARE(p.scores->answeringTeam(), -1);
    p.draw("必答题");
    // The turn was at 0 before the buzz-in question, and team 2's answer there did not move it.
    QCOMPARE(p.scores->answeringTeam(), 0);

    // The presenter's pick moves the turn.
    p.scores->chooseAnsweringTeam(2);
    // Team 2 answers out of order and the turn goes on from there, wrapping to 0, instead of
    // returning to the team that was passed over.
    p.must(p.scores->rule(true, &error), error);
    QCOMPARE(p.scores->answeringTeam(), 0);
    // Team 0 has its first ruling. Team 2 has 10 from the buzz and 10 from the pick. Both wrong
    // answers scored 0.
    QCOMPARE(p.scores->totals(), (QList<qint64>{10, 0, 20}));

    // Moves the turn away from 0 first, so that its return to 0 shows the new contest reset it.
    p.scores->chooseAnsweringTeam(1);
    p.must(p.scores->startNewContest(&error), error);
    QCOMPARE(p.scores->answeringTeam(), 0);
    QCOMPARE(p.scores->totals(), (QList<qint64>{0, 0, 0}));
    QCOMPARE(turns.last().at(0).toInt(), 0);
}

void TestScores::stakeGroupWantsAStakeFromItsMenu()
{
    Bank bank;
    ScoresProgram p(bank.path(), threeTeams());
    QString error;
    p.draw("风险题");
    QSignalSpy failed(p.scores.get(), &Scores::failed);
    QVERIFY(!p.scores->rule(true, &error));
    QVERIFY2(error.contains("押分"), qPrintable(error));
    // 25 lies between two stakes on the menu of 10, 20 and 30 but is not one of them, so it is
    // refused.
    QVERIFY(!p.scores->chooseStake(25, &error));
    // One signal for the ruling without a stake and one for the stake off the menu.
    QCOMPARE(failed.size(), 2);
    QCOMPARE(p.scores->totals(), (QList<qint64>{0, 0, 0}));

    QSignalSpy stakes(p.scores.get(), &Scores::stakeChanged);
    p.must(p.scores->chooseStake(20, &error), error);
    QCOMPARE(p.scores->stake(), 20);
    QCOMPARE(stakes.size(), 1);
    // A new question wants a new stake.
    p.draw("风险题");
    // The 20 was chosen while the previous question was still unruled, so it belonged to that
    // question and goes with it. Dropping it is a change too, hence the second signal.
    QVERIFY(!p.scores->stake());
    QCOMPARE(stakes.size(), 2);
    // A stake chosen between questions (after a ruling) is the next question's: the hall sees it before the question.
    p.must(p.scores->chooseStake(10, &error), error);
    p.must(p.scores->rule(true, &error), error);
    p.must(p.scores->chooseStake(30, &error), error);
    p.draw("风险题");
    // The ruling had closed the earlier question, so the 30 was meant for this one and the draw
    // keeps it.
    QCOMPARE(p.scores->stake(), 30);
    p.must(p.scores->rule(false, &error), error);
    QVERIFY(!p.scores->stake());
    {
        // And so after a restart, from the journal.
        p.must(p.scores->chooseStake(20, &error), error);
        // Opened while the first program still has the bank open, so the stake can only have come
        // from what was already written to the file.
        ScoresProgram restarted(bank.path(), threeTeams());
        QCOMPARE(restarted.scores->stake(), 20);
    }
    // And a plain group offers none.
    p.draw("必答题");
    QVERIFY(!p.scores->chooseStake(10, &error));
}

void TestScores::sharedRanks_data()
{
    // Scores and ranks are listed by team, order by place. A rank is one more than the number of
    // teams with a higher total, so 30, 20, 10, 20 give 1, 2, 4, 2: two teams share second place
    // and third is left out. Teams with equal totals keep their team order.
    QTest::addColumn<QList<qint64>>("scores");
    QTest::addColumn<QList<int>>("ranks");
    QTest::addColumn<QList<int>>("order"); // teams, best first
    QTest::newRow("a tie for second") << QList<qint64>{30, 20, 10, 20} << QList<int>{1, 2, 4, 2} << QList<int>{0, 1, 3, 2};
    QTest::newRow("all equal") << QList<qint64>{0, 0, 0} << QList<int>{1, 1, 1} << QList<int>{0, 1, 2};
    QTest::newRow("negative totals") << QList<qint64>{-10, 5, -10, -20} << QList<int>{2, 1, 2, 4} << QList<int>{1, 0, 2, 3};
    QTest::newRow("a tie for first") << QList<qint64>{7, 9, 9} << QList<int>{3, 1, 1} << QList<int>{1, 2, 0};
}

void TestScores::sharedRanks()
{
    QFETCH(QList<qint64>, scores);
    QFETCH(QList<int>, ranks);
    QFETCH(QList<int>, order);
    // The :: reaches the free function; without it the name would mean this test slot.
    QCOMPARE(::sharedRanks(scores), ranks);

    // The same totals reached by manual changes, ranked by the scores object.
    Bank bank;
    ContestRules rules = threeTeams();
    rules.teams.clear();
    // Each row has its own number of teams, three or four, so the teams are built to match its
    // scores.
    for (int i = 0; i < scores.size(); ++i)
        rules.teams << TeamSpec{QStringLiteral("队%1").arg(i + 1), {}};
    ScoresProgram p(bank.path(), rules);
    QString error;
    // The teams start at 0, so one manual change of the full score brings each to its total, and a
    // team meant to stay at 0 needs none.
    for (int i = 0; i < scores.size(); ++i)
        if (scores[i] != 0)
            p.must(p.scores->adjust(i, scores[i], {}, &error), error);
    const QList<Standing> standings = p.scores->standings();
    QList<int> teams, shown;
    for (const Standing& standing : standings) {
        teams << standing.team;
        shown << standing.rank;
        QCOMPARE(standing.score, scores[standing.team]);
    }
    QCOMPARE(teams, order);
    // standings run from best to last while ranks run by team, so order translates. In the first
    // row, place 2 holds team 3, whose rank is 2.
    for (int i = 0; i < standings.size(); ++i)
        QCOMPARE(shown[i], ranks[order[i]]);
}

void TestScores::restartResumesTheLiveState()
{
    Bank bank;
    // Declared outside the block because they must outlive the first program, which closes the
    // bank at the block's end.
    QList<qint64> totals;
    int answering;
    std::optional<qint64> stake;
    QString error;
    {
        ScoresProgram p(bank.path(), threeTeams(100));
        p.draw("必答题");
        p.must(p.scores->rule(true, &error), error);
        p.must(p.scores->rule(false, &error), error);
        // Everything goes back to 100 and the turn to 0. A replay that ignored this entry would
        // keep the first ruling's 10 points for 红队 and give 120 in the end.
        p.must(p.scores->startNewContest(&error), error);
        p.must(p.scores->rule(true, &error), error);
        p.draw("抢答题");
        p.scores->chooseAnsweringTeam(2);
        p.must(p.scores->rule(false, &error), error);
        p.must(p.scores->adjust(1, 15, "加时赛", &error), error);
        // The id is taken before the next change, so the strike-out below hits an older event and
        // not the newest one.
        const qint64 struck = p.scores->runEvents().last().id;
        p.must(p.scores->adjust(2, -5, "犯规", &error), error);
        p.must(p.scores->strike(struck, &error), error);
        p.draw("风险题");
        p.must(p.scores->chooseStake(30, &error), error);
        totals = p.scores->totals();
        answering = p.scores->answeringTeam();
        stake = p.scores->stake();
    }
    // Since the new contest: 红队 100 + 10. 黄队 gained 15, which was struck out again. 蓝队 100 - 10
    // for the wrong buzz and - 5 for the foul.
    QCOMPARE(totals, (QList<qint64>{110, 100, 85}));
    // 红队's ruling passed the turn to 1; the buzz-in answer and the manual changes left it there.
    QCOMPARE(answering, 1);
    QCOMPARE(stake, 30);

    ScoresProgram restarted(bank.path(), threeTeams(100));
    QCOMPARE(restarted.scores->totals(), totals);
    QCOMPARE(restarted.scores->answeringTeam(), answering);
    QCOMPARE(restarted.scores->stake(), stake);
    // The journal's own totals agree with the replay: each event's total is the team's after it.
    QCOMPARE(journalOf(bank.path()).last().kind, JournalKind::Stake);
    // Of the totals 110, 100 and 85 the stake's row carries 100, that of the team whose turn it
    // is.
    QCOMPARE(journalOf(bank.path()).last().total, 100);
}

void TestScores::killedAtEachStepLeavesTheEventWholeOrAbsent_data()
{
    // The commit is the dividing line. A kill before it leaves the total as it was, a kill at or
    // after it leaves the new one. For a ruling that is 0 and then 10; a strike-out starts from a
    // finished ruling, so it is 10 and then 0.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("step");
    QTest::addColumn<qint64>("total"); // 红队's total after the restart
    QTest::newRow("ruling, killed with the row written") << "rule" << int(JournalStep::Journaled) << 0LL;
    QTest::newRow("ruling, killed after the commit") << "rule" << int(JournalStep::Committed) << 10LL;
    QTest::newRow("ruling, killed after the record line") << "rule" << int(JournalStep::Recorded) << 10LL;
    QTest::newRow("strike-out, killed with the flag set") << "strike" << int(JournalStep::Changed) << 10LL;
    QTest::newRow("strike-out, killed with the undo written") << "strike" << int(JournalStep::Journaled) << 10LL;
    QTest::newRow("strike-out, killed after the commit") << "strike" << int(JournalStep::Committed) << 0LL;
    QTest::newRow("strike-out, killed after the record line") << "strike" << int(JournalStep::Recorded) << 0LL;
}

void TestScores::killedAtEachStepLeavesTheEventWholeOrAbsent()
{
    QFETCH(QString, action);
    QFETCH(int, step);
    QFETCH(qint64, total);
    Bank bank;
    // The child opens the same bank file, and this process opens it only after the child has died,
    // as a restarted program would.
    QProcess* child = startChild(kChildVariable, {action, QString::number(step), bank.path()}, this);
    QVERIFY(child->waitForFinished(30000));
    // A normal exit would mean the step was never reached and the kill never happened, so the rest
    // would prove nothing.
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);

    ScoresProgram restarted(bank.path(), threeTeams());
    QCOMPARE(restarted.scores->totals(), (QList<qint64>{total, 0, 0}));
    const QList<JournalEntry> journal = journalOf(bank.path());
    QList<JournalEntry> rulings;
    for (const JournalEntry& entry : journal)
        if (entry.kind == JournalKind::Ruling)
            rulings << entry;
    // For a ruling, a total of 0 means no row and 10 means one. For a strike-out the ruling was
    // finished beforehand, so its row must be there in either case.
    QCOMPARE(rulings.size(), action == "rule" ? int(total != 0) : 1);
    // A ruling struck out stands in the journal flagged, with an undo row after it.
    if (action == "strike") {
        // Flag and undo row have to agree: both present after the commit, both absent before it.
        // One without the other would be half a strike-out.
        QCOMPARE(rulings.first().undone, total == 0);
        QCOMPARE(journal.last().kind == JournalKind::Undo, total == 0);
    }
    // The restart caught the record up: every journal row once, in order.
    QByteArray expected = "\xEF\xBB\xBF" + contestRecordHeader();
    for (const JournalEntry& entry : journal)
        expected += journalRecordLine(entry);
    QCOMPARE(readAll(contestRecordFileBeside(bank.path())), expected);
}

void TestScores::undoGoesBackThroughDrawsAndScores()
{
    Bank bank;
    ScoresProgram p(bank.path(), threeTeams());
    QString error;
    p.draw("必答题");
    // The numbers are noted at the draw because which question comes up is not fixed, and the undo
    // texts name it.
    const QString first = p.contest.current()->number;
    p.must(p.scores->rule(true, &error), error);
    p.draw("必答题");
    const QString second = p.contest.current()->number;
    p.must(p.scores->adjust(1, 5, "补分", &error), error);

    // Newest first: the manual change, the second draw, the ruling, the first draw. Draws and
    // score events are undone in one common order.
    const QStringList expected = {
        "撤销：黄队 +5（补分）？",
        QStringLiteral("撤销上一次抽题：第%1题（必答题）？").arg(second),
        QStringLiteral("撤销：红队 +10（第%1题）？").arg(first),
        QStringLiteral("撤销上一次抽题：第%1题（必答题）？").arg(first),
    };
    QSignalSpy totals(p.scores.get(), &Scores::totalsChanged);
    for (const QString& description : expected) {
        // Asked afresh each time round, since every undo makes an older step the newest one.
        const std::optional<Scores::UndoTarget> target = p.scores->newestUndo();
        QVERIFY(target);
        QCOMPARE(target->description, description);
        QVERIFY2(p.scores->undoNewest(&error), qPrintable(error));
    }
    QVERIFY(!p.scores->newestUndo());
    QVERIFY(!p.scores->undoNewest(&error));
    // Two of the four steps were score events; taking back a draw leaves the totals alone.
    QCOMPARE(totals.size(), 2);
    QCOMPARE(p.scores->totals(), (QList<qint64>{0, 0, 0}));
    // The turn the undone ruling passed on comes back.
    QCOMPARE(p.scores->answeringTeam(), 0);
    QVERIFY(p.contest.draws().isEmpty());
}

void TestScores::strikeOutKeepsTheEntryFlagged()
{
    Bank bank;
    ScoresProgram p(bank.path(), threeTeams());
    QString error;
    p.draw("必答题");
    p.must(p.scores->rule(true, &error), error);
    p.must(p.scores->rule(true, &error), error);
    p.must(p.scores->rule(true, &error), error);
    // The turn went 红队, 黄队, 蓝队, so the middle event is 黄队's +10.
    const qint64 middle = p.scores->runEvents().at(1).id;
    p.must(p.scores->strike(middle, &error), error);
    QCOMPARE(p.scores->totals(), (QList<qint64>{10, 0, 10}));
    // An event can be struck out once; a second time would take the 10 points away again.
    QVERIFY(!p.scores->strike(middle, &error));

    const QList<ScoreEvent> events = p.scores->runEvents();
    // The struck event stays in the list with its flag, so positions and ids of the others hold.
    QCOMPARE(events.size(), 3);
    QCOMPARE(events.at(1).undone, true);
    // The newest event was not the one struck, so it is still the one to undo.
    QCOMPARE(p.scores->undoableEvent()->id, events.at(2).id);
    const QList<JournalEntry> journal = journalOf(bank.path());
    QCOMPARE(journal.last().kind, JournalKind::Undo);
    QCOMPARE(journal.last().team, "黄队");
    // The undo row carries the opposite of the struck change, and in the record the team's total
    // after it: -10, back to 0.
    QCOMPARE(journal.last().value, -10);
    QVERIFY(readAll(contestRecordFileBeside(bank.path())).endsWith(",黄队,-10,0\r\n"));
}

void TestScores::nothingToUndoFromEarlierRuns()
{
    Bank bank;
    QString error;
    qint64 earlier;
    {
        ScoresProgram p(bank.path(), threeTeams());
        p.draw("必答题");
        p.must(p.scores->rule(true, &error), error);
        // Kept so that the strike-out below can be tried with the right id. It must be refused
        // because the event belongs to an earlier run, not because it can't be found.
        earlier = p.scores->runEvents().last().id;
    }
    ScoresProgram restarted(bank.path(), threeTeams());
    // The points come back from the journal, yet the list of this run's events starts empty.
    // Totals cover the whole contest, undo just the current run.
    QCOMPARE(restarted.scores->totals(), (QList<qint64>{10, 0, 0}));
    QVERIFY(restarted.scores->runEvents().isEmpty());
    QVERIFY(!restarted.scores->newestUndo());
    QVERIFY(!restarted.scores->undoNewest(&error));
    QVERIFY2(error.contains("以前运行"), qPrintable(error));
    QVERIFY(!restarted.scores->strike(earlier, &error));
    QCOMPARE(restarted.scores->totals(), (QList<qint64>{10, 0, 0}));

    // This run's events undo as usual, and only down to the restart.
    restarted.must(restarted.scores->adjust(2, 3, {}, &error), error);
    // Takes back 蓝队's 3 points and stops there: the ruling from before the restart stays out of
    // reach.
    QVERIFY(restarted.scores->undoNewest(&error));
    QVERIFY(!restarted.scores->newestUndo());
    QCOMPARE(restarted.scores->totals(), (QList<qint64>{10, 0, 0}));
}

void TestScores::readOnlyBankRefusesScores()
{
    Bank bank;
    const QString folder = QFileInfo(bank.path()).absolutePath();
    // The folder must get its old mode back, or the temporary directory could not be cleared away
    // afterwards.
    const auto mode = QFile::permissions(folder);
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(folder, mode); });
    // Declared after the guard, so it is destroyed first and the folder's mode is restored last.
    PermissionsBind bind;
    // A privileged process may write whatever the mode says. Then the bank would not be read-only
    // and the checks below would mean nothing, so the test skips.
    if (canWriteInFolder(folder))
        QSKIP("File permissions do not bind this process (a privileged user whose capabilities cannot be dropped)");
    ScoresProgram p(bank.path(), threeTeams());
    QVERIFY(p.store.isReadOnly());
    p.draw("必答题");
    QString error;
    QSignalSpy failed(p.scores.get(), &Scores::failed);
    QSignalSpy totals(p.scores.get(), &Scores::totalsChanged);
    QVERIFY(!p.scores->rule(true, &error));
    QVERIFY(!p.scores->adjust(0, 5, {}, &error));
    QVERIFY(!p.scores->startNewContest(&error));
    // One signal for each refusal: the ruling, the manual change and the new contest.
    QCOMPARE(failed.size(), 3);
    QVERIFY2(error.contains(folder) && error.contains("可以写入"), qPrintable(error));
    // A refused change must not show anywhere, so the totals are not even announced.
    QCOMPARE(totals.size(), 0);
    QCOMPARE(p.scores->totals(), (QList<qint64>{0, 0, 0}));
}

void TestScores::replacedBankRefusesScores_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("told");
    // cp over the open file keeps its inode: the old key meets another salt.
    QTest::newRow("copied over") << "copy"
                                 << "被换成了另一个文件";
    // mv into its place, or away: the old connection would still write into the old inode.
    QTest::newRow("moved into its place") << "move"
                                          << "被换成了另一个文件";
    QTest::newRow("deleted") << "delete"
                             << "被删除或移走了";
}

void TestScores::replacedBankRefusesScores()
{
    QFETCH(QString, how);
    QFETCH(QString, told);
    Bank bank;
    ScoresProgram p(bank.path(), threeTeams());
    p.draw("必答题");
    QString error;
    // Gives 红队 10 points before the swap, so the checks at the end can tell unchanged totals from
    // lost ones.
    QVERIFY2(p.scores->rule(true, &error), qPrintable(error));

    // Another bank, made on its own, takes the file's place.
    TestDirectories other;
    // It holds the same questions, so a difference in content can't be what gives the other bank
    // away.
    QVERIFY2(createBank(other.bankPath(), bankQuestions(), &error), qPrintable(error));
    if (how == "copy") {
        QFile file(bank.path());
        // Truncating and rewriting keeps the same file under the open connection. The other branch
        // removes the file, and the connection is left holding one that has no name any more.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(readAll(other.bankPath())) > 0);
    } else {
#ifdef Q_OS_WIN
        // Windows refuses to delete a file a program holds open, so the
        // bank can neither be moved over nor taken away: it stays, and the
        // scores still go into it.
        if (!QFile::remove(bank.path())) {
            QVERIFY(QFileInfo::exists(bank.path()));
            QVERIFY2(p.scores->adjust(1, 5, {}, &error), qPrintable(error));
            QCOMPARE(p.scores->totals(), (QList<qint64>{10, 5, 0}));
            return;
        }
#else
        QVERIFY(QFile::remove(bank.path()));
#endif
        // In the \"delete\" row nothing takes the place, and the path stays empty.
        if (how == "move")
            QVERIFY(QFile::rename(other.bankPath(), bank.path()));
    }
    // After a deletion the file can't be opened, so this read and the one at the end both give an
    // empty array.
    const QByteArray after = readAll(bank.path());

    QSignalSpy failed(p.scores.get(), &Scores::failed);
    QSignalSpy totals(p.scores.get(), &Scores::totalsChanged);
    QVERIFY(!p.scores->rule(true, &error));
    // The message has to name the file, say what became of it and say that the scores did not
    // change. The presenter should see no error code.
    QVERIFY2(error.contains(QFileInfo(bank.path()).absoluteFilePath()) && error.contains(told)
                 && error.contains(QStringLiteral("没有记下，分数没有改变")) && !error.contains(QStringLiteral("代码")),
             qPrintable(error));
    QVERIFY(!p.scores->adjust(1, 5, {}, &error));
    QVERIFY2(error.contains(told), qPrintable(error));
    QCOMPARE(failed.size(), 2);
    QCOMPARE(totals.size(), 0);
    QCOMPARE(p.scores->totals(), (QList<qint64>{10, 0, 0}));
    // Nothing went into the file that took the place.
    QCOMPARE(readAll(bank.path()), after);
}

void TestScores::oldJournalGainsTheTotalColumn()
{
    Bank bank;
    {
        // A journal as banks had it before teams were scored.
        DatabaseConnection connection;
        // The connection lives in this block, so it is closed before the program opens the same
        // bank.
        QString error;
        QVERIFY2(connection.open(bank.path(), bankPassword(), &error), qPrintable(error));
        // This table has no column for the total, which journalOf reads below; opening the bank in
        // ScoresProgram has to add it.
        QVERIFY2(
            connection.exec("CREATE TABLE \"比赛日志\" (\"序号\" INTEGER PRIMARY KEY AUTOINCREMENT, \"时间\" TEXT NOT NULL, "
                            "\"类别\" TEXT NOT NULL, \"组别\" TEXT NOT NULL DEFAULT '', \"题目\" INTEGER NOT NULL DEFAULT 0, "
                            "\"题号\" TEXT NOT NULL DEFAULT '', \"题型\" TEXT NOT NULL DEFAULT '', "
                            "\"题干\" TEXT NOT NULL DEFAULT '', \"队伍\" TEXT NOT NULL DEFAULT '', "
                            "\"数值\" INTEGER NOT NULL DEFAULT 0, \"已撤销\" INTEGER NOT NULL DEFAULT 0)",
                            &error),
            qPrintable(error));
        // A draw from the older journal, there to show that existing rows survive the added
        // column.
        QVERIFY(connection.exec("INSERT INTO \"比赛日志\" (\"时间\", \"类别\", \"组别\") VALUES ('2024-01-01T10:00:00+08:00', "
                                "'抽题', '必答题')",
                                &error));
    }
    ScoresProgram p(bank.path(), threeTeams());
    QString error;
    p.draw("必答题");
    QVERIFY2(p.scores->rule(true, &error), qPrintable(error));
    const QList<JournalEntry> journal = journalOf(bank.path());
    // The old row reads as 0 in the new column, while the ruling made now has its real total.
    QCOMPARE(journal.first().total, 0);
    QCOMPARE(journal.last().total, 10);
}

namespace {

// Takes the parsed key without a check, so pass it valid key text and nothing else.
TeamKey key(const char* text)
{
    return *parseTeamKey(QString::fromUtf8(text));
}

// Takes the groups' rules from threeTeams and replaces the teams alone, so before and after differ
// in nothing else.
ContestRules teams(const QList<TeamSpec>& specs)
{
    ContestRules rules = threeTeams();
    rules.teams = specs;
    return rules;
}

} // namespace

void TestScores::teamRenamesMatchByKeyOrPlace_data()
{
    QTest::addColumn<ContestRules>("before");
    QTest::addColumn<ContestRules>("after");
    QTest::addColumn<QList<TeamRename>>("renames");
    // With keys, the same key under a new name is a rename, wherever the team now stands. Without
    // keys the place decides, provided the number of teams is the same.
    const ContestRules keyed = teams({{"红队", key("1")}, {"黄队", key("2")}, {"蓝队", key("3")}});
    QTest::newRow("nothing changed") << keyed << keyed << QList<TeamRename>{};
    QTest::newRow("a name, its key kept") << keyed << teams({{"红队", key("1")}, {"金队", key("2")}, {"蓝队", key("3")}})
                                          << QList<TeamRename>{{"黄队", "金队"}};
    // 金队 stands first now, where 红队 was. Its key 2 still leads to 黄队, so the place is not
    // consulted.
    QTest::newRow("renamed and moved, its key kept")
        << keyed << teams({{"金队", key("2")}, {"红队", key("1")}, {"蓝队", key("3")}}) << QList<TeamRename>{{"黄队", "金队"}};
    QTest::newRow("only moved") << keyed << teams({{"蓝队", key("3")}, {"红队", key("1")}, {"黄队", key("2")}})
                                << QList<TeamRename>{};
    // Key 5 is not in the old list. Though 金队 stands in 黄队's place, it counts as a new team and
    // inherits no points.
    QTest::newRow("name and key both new: another team")
        << keyed << teams({{"红队", key("1")}, {"金队", key("5")}, {"蓝队", key("3")}}) << QList<TeamRename>{};
    QTest::newRow("no keys, same place") << threeTeams() << teams({{"红队", {}}, {"金队", {}}, {"蓝队", {}}})
                                         << QList<TeamRename>{{"黄队", "金队"}};
    // With three teams before and four after, a place no longer says which team is which.
    QTest::newRow("no keys, a team more: no guess")
        << threeTeams() << teams({{"红队", {}}, {"金队", {}}, {"蓝队", {}}, {"绿队", {}}}) << QList<TeamRename>{};
    // Both names were already in use, so the keys' change of owner is not reported as two renames,
    // and each name keeps its own points.
    QTest::newRow("two names swapped") << keyed << teams({{"黄队", key("1")}, {"红队", key("2")}, {"蓝队", key("3")}})
                                       << QList<TeamRename>{};
}

void TestScores::teamRenamesMatchByKeyOrPlace()
{
    QFETCH(ContestRules, before);
    QFETCH(ContestRules, after);
    QFETCH(QList<TeamRename>, renames);
    QCOMPARE(teamRenames(before, after), renames);
}

void TestScores::renamedTeamKeepsItsPoints()
{
    Bank bank;
    QString error;
    {
        ScoresProgram p(bank.path(), threeTeams(100));
        p.draw("必答题");
        p.must(p.scores->rule(true, &error), error); // 红队 110, 黄队's turn
        // The rename goes into the journal, so a later start can carry 红队's points over to 红方.
        p.must(p.scores->renameTeams({{"红队", "红方"}}, &error), error);
    }
    ContestRules renamed = threeTeams(100);
    // The rules have to use the new name as well, since the totals are looked up for the teams
    // listed there.
    renamed.teams[0].name = "红方";
    {
        ScoresProgram p(bank.path(), renamed);
        // 110 shows that the replay followed the rename; a team it did not know would stand at the
        // start score of 100.
        QCOMPARE(p.scores->totals(), (QList<qint64>{110, 100, 100}));
        QCOMPARE(p.scores->answeringTeam(), 1);
        // The old name, given up, goes to a new team that starts from the start score.
        p.must(p.scores->renameTeams({{"黄队", "黄方"}}, &error), error);
    }
    ContestRules reused = renamed;
    reused.teams[1].name = "黄方";
    // The name 红队 returns for a fourth team. Entries from before the rename belong to 红方, so this
    // one must not pick up their 10 points.
    reused.teams << TeamSpec{"红队", {}};
    ScoresProgram p(bank.path(), reused);
    // 黄方 kept its 100 and the new 红队 starts at 100, not at 110.
    QCOMPARE(p.scores->totals(), (QList<qint64>{110, 100, 100, 100}));
    p.draw("必答题");
    p.must(p.scores->rule(true, &error), error);
    // The turn followed 黄队 to its new name: 黄方 answers and rises to 110.
    QCOMPARE(p.scores->totals(), (QList<qint64>{110, 110, 100, 100}));

    // The bank tool's standings follow the renames too.
    ScoreHistory history;
    QVERIFY2(readScoreHistory(p.store.connection(), reused, &history, &error), qPrintable(error));
    // 红方 and 黄方 are level at 110, and the one earlier in team order comes first.
    QCOMPARE(history.standings.first().name, QString("红方"));
    QCOMPARE(history.standings.first().score, 110);
    // The record says what happened.
    QVERIFY(QString::fromUtf8(readAll(contestRecordFileBeside(bank.path()))).contains(QStringLiteral("改名,,,,红队,红方,,110")));
}

// Written out instead of using a QTEST macro because the same program also serves as the child
// that gets killed. The child's work has to be recognised before any test runs.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList child = childArguments(kChildVariable);
    if (!child.isEmpty()) {
        runChild(child);
        // Reached when the child was not killed. The normal exit makes the waiting test fail at
        // its check for a crash.
        return 0;
    }
    TestScores test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scores.moc"
