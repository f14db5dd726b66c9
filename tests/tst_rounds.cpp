// The contest plan: its lines in 比赛.ini, and where a contest run by it
// stands after every step (round, question k of n, whose turn, who may
// buzz, the board, who is out, the judges' marks, the ranking), the same
// live as replayed from the bank's journal and after a restart or a kill.
#include "core/bank/ContestBank.h"
#include "core/contest/BuzzSession.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRecord.h"
#include "core/contest/ContestRules.h"
#include "core/contest/RoundLog.h"
#include "core/contest/RoundPlan.h"
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"
#include "core/files/ContestRulesFile.h"
#include "core/files/Files.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// startChild and childArguments must be given the same name; otherwise main would not know the
// child and would run the whole suite in it.
const char kChildVariable[] = "QUIZDRAW_ROUNDS_CHILD";

const QByteArray kTeams = "[contest]\nstart=0\njudges=5\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n";
// One round of each kind. With three teams standing they ask 6, 3, 3, 4 and 3 questions, the
// numbers the scripts below are built on; a team put out by the cut of 抢答题 shortens the rounds
// that go by team.
const QByteArray kPlan = "[members]\n红队=张三,李四\n\n"
                         "[rounds]\n"
                         "第一环节=必答题,必答,每队2题,30秒,10,0\n"
                         "第二环节=抢答题,抢答,共3题,20秒,10,-10,-10,淘汰=1\n"
                         "第三环节=风险题,风险,每队1题,60秒,10/20/30\n"
                         "第四环节=选答题,选答,共4题,30秒,20,0\n"
                         "第五环节=评委题,评委,每队1题,120秒\n";

// Leaves the problems to the caller, because some tests expect them; planRules is the variant that
// accepts none.
ContestRules rulesFrom(const QByteArray& text, QStringList* problems)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("比赛.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    // The reader opens the path itself, so the buffered text must be on disk first.
    file.close();
    return readContestRules(path, problems);
}

ContestRules planRules()
{
    QStringList problems;
    const ContestRules rules = rulesFrom(kTeams + kPlan, &problems);
    if (!problems.isEmpty() || rules.rounds.size() != 5)
        qFatal("the plan does not read: %s", qPrintable(problems.join(u'\n')));
    return rules;
}

// Eight questions in each of the five groups, more than any round of kPlan asks, so a replaced
// question still has another to follow it. The number is the group's first character and a count:
// the third of 选答题 is 选3.
QList<QuestionValues> bankQuestions()
{
    QList<QuestionValues> questions;
    for (const char* group : {"必答题", "抢答题", "风险题", "选答题", "评委题"})
        for (int i = 1; i <= 8; ++i)
            questions << question(QStringLiteral("%1%2").arg(QString::fromUtf8(group).left(1)).arg(i), group);
    return questions;
}

// A fresh bank file for one test. It owns the directories, so it has to outlive every PlanProgram
// opened on its path; a second program on the same path plays the restart.
struct Bank {
    TestDirectories dirs;
    Bank()
    {
        QString error;
        if (!createBank(dirs.bankPath(), bankQuestions(), &error))
            qFatal("%s", qPrintable(error));
    }
    QString path() const { return dirs.bankPath(); }
};

// The program's contest, scores and plan over a bank, as the console drives them.
struct PlanProgram {
    // The order of these members matters: each is built on those above it, and they are destroyed
    // in reverse, so nothing outlives what it refers to.
    QuestionStore store;
    ContestBank bank{store};
    Contest contest{bank};
    // Pointers, because scores and rounds can only be made in the constructor's body, once the
    // bank is open and the rules are read.
    std::unique_ptr<Scores> scores;
    std::unique_ptr<Rounds> rounds;
    explicit PlanProgram(const QString& bankPath)
    {
        QString error;
        if (!store.open(bankPath, bankPassword(), &error))
            qFatal("cannot open the bank: %s", qPrintable(error));
        // Set before anything can be journaled, so that no row is written without its record line.
        bank.setRecord(ContestRecord(contestRecordFileBeside(bankPath)));
        contest.refreshFromBank();
        const ContestRules rules = planRules();
        scores = std::make_unique<Scores>(bank, contest, rules);
        rounds = std::make_unique<Rounds>(bank, contest, *scores);
    }
    // One step of a script, as the presenter gives it: d draw, y/n right/wrong
    // for the answering team (the plan's turn, or the one that buzzed), b<team> a buzz won, s<stake>, p pass, v void,
    // x 换题, t<tile> a pick, j<marks> the judges' marks, a next round, u undo.
    bool step(const QString& step, QString* error)
    {
        const QChar what = step.front();
        const QString rest = step.mid(1);
        if (what == u'd') {
            // Two presses make one draw and leave one journal row, as refusalsChangeNothing
            // counts.
            contest.pressDraw();
            contest.pressDraw();
            return contest.current().has_value();
        }
        if (what == u'y' || what == u'n')
            return scores->rule(what == u'y', error);
        if (what == u'b') {
            const int team = rest.toInt();
            // The script is held to the plan here: a buzz by a team that is out, or has already
            // answered wrongly, fails the step instead of quietly becoming the answering team.
            if (!rounds->state().mayBuzz.contains(team)) {
                *error = QStringLiteral("team %1 may not buzz").arg(team);
                return false;
            }
            scores->chooseAnsweringTeam(team);
            return true;
        }
        if (what == u's')
            return scores->chooseStake(rest.toLongLong(), error);
        if (what == u'p')
            return rounds->pass(error);
        if (what == u'v')
            return rounds->voidQuestion(error);
        if (what == u'x')
            return rounds->replaceQuestion(QStringLiteral("题目有误"), error);
        if (what == u't')
            return rounds->pickTile(rest.toInt(), error);
        if (what == u'a')
            return rounds->advance(error);
        if (what == u'u')
            return rounds->undoNewest(error);
        // The marks are typed as a judge would write them, so 9.5 becomes 95 tenths. parseMark's
        // result is used unchecked: a script may hold only marks that parse.
        if (what == u'j') {
            QList<qint64> marks;
            for (const QString& mark : rest.split(u','))
                marks << *parseMark(mark);
            return rounds->judge(marks, error);
        }
        *error = QStringLiteral("no step %1").arg(step);
        // An unknown letter fails the test with its name, so a typing error in a script cannot
        // pass as a step that did nothing.
        return false;
    }
};

// A negative index stands for nobody and is shown as "-".
QString teamName(const ContestRules& rules, int team)
{
    return team < 0 ? QStringLiteral("-") : rules.teams[team].name;
}

QString namesOf(const ContestRules& rules, const QList<int>& teams)
{
    QStringList names;
    for (const int team : teams)
        names << rules.teams[team].name;
    return names.join(u'、');
}

// Where the contest stands, as one line a test can compare and read.
QString standing(const ContestRules& rules, const RoundsState& state)
{
    QString turn = teamName(rules, state.turnTeam);
    // members is keyed by team name, so the lookup needs turn as the bare name; the member is
    // appended only after it. A team without named members has turnMember below 0 and shows its
    // name alone.
    if (state.turnMember >= 0)
        turn += QStringLiteral("（%1）").arg(rules.members.value(turn).value(state.turnMember));
    QStringList totals;
    QList<int> out;
    for (int team = 0; team < rules.teams.size(); ++team) {
        totals << rules.teams[team].name + pointsText(state.tenths[team]);
        // outInRound is -1 for a team still in, otherwise the round that put it out, counted from
        // 0.
        if (state.outInRound[team] >= 0)
            out << team;
    }
    QStringList picked;
    // Kept in the order of the picks and not sorted: 3 and then 1 reads "3,1".
    for (const int tile : state.picked)
        picked << QString::number(tile);
    // All values go in with one arg call, so a % inside a name is never taken for a place to fill.
    return QStringLiteral("%1｜轮到 %2｜抢答 %3｜出局 %4｜%5｜选过 %6")
        .arg(roundPositionText(rules, state), turn, namesOf(rules, state.mayBuzz), namesOf(rules, out), totals.join(u' '),
             picked.join(u','));
}

// A child that passes, killed at one step of the write.
void runChild(const QStringList& arguments)
{
    // The step's number and then the bank's path, in the order the test hands them to startChild.
    const JournalStep step = JournalStep(arguments.value(0).toInt());
    // Opened before the hook is set, so that only the pass below can set off the kill, not
    // something written while starting up.
    PlanProgram p(arguments.value(1));
    setJournalStepHook([step](JournalStep reached) {
        if (reached == step)
            killThisProcess();
    });
    QString error;
    // On a fresh bank the pass is 红队's, on the first question. If the step is never reached this
    // returns, the child ends normally and the parent's check for a crash fails.
    p.rounds->pass(&error);
}

} // namespace

class TestRounds : public QObject {
    Q_OBJECT
private slots:
    void planLinesRead_data();
    void planLinesRead();
    void wrongPlanLinesSayWhichAndWhat_data();
    void wrongPlanLinesSayWhichAndWhat();
    void withoutRoundsTheRulesStayAsTheyWere();
    void settingsSaveKeepsThePlan();
    void shippedExamplesPlanReads();
    void scriptsGiveStandingsLiveAndReplayed_data();
    void scriptsGiveStandingsLiveAndReplayed();
    void buzzKeysFollowThePlan_data();
    void buzzKeysFollowThePlan();
    void boardPicksUndoAndRestart();
    void refusalsChangeNothing();
    void judgesMarks_data();
    void judgesMarks();
    void typedMarks_data();
    void typedMarks();
    void cutAtTheRoundsEnd_data();
    void cutAtTheRoundsEnd();
    void finalRankingSharesRanks_data();
    void finalRankingSharesRanks();
    void killedAtEachStepLeavesTheRowWholeOrAbsent_data();
    void killedAtEachStepLeavesTheRowWholeOrAbsent();
};

void TestRounds::planLinesRead_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("written"); // as roundLineText writes it back
    QTest::addColumn<QString>("summary");
    // Already in the writer's own form, so it must come back unchanged.
    QTest::newRow("in turn, per team") << QByteArray("第一环节=必答题,必答,每队2题,30秒,10,0")
                                       << "第一环节=必答题,必答,每队2题,30秒,10,0"
                                       << "必答 每队2题，每题30秒；答对 10 分，答错 0 分";
    QTest::newRow("buzz-in in all, with a cut") << QByteArray("第二环节=抢答题,抢答,共10题,20秒,10,-10,-10,淘汰=2")
                                                << "第二环节=抢答题,抢答,共10题,20秒,10,-10,-10,淘汰=2"
                                                << "抢答 共10题，每题20秒；答对 10 分，答错 -10 分，犯规 -10 分；结束时淘汰 2 队";
    // Full-width commas, slashes and equals signs come back as plain ones, and the kind written as
    // 风险题 comes back as 风险.
    QTest::newRow("stakes, full-width punctuation, kind named by its questions")
        << QByteArray("风险=风险题，风险题，每队1题，60秒，10／20／30，淘汰＝1")
        << "风险=风险题,风险,每队1题,60秒,10/20/30,淘汰=1"
        << "风险 每队1题，每题60秒；押 10、20、30 分，答对加、答错扣，可以弃权；结束时淘汰 1 队";
    // Spaces around the signs and inside "共 12 题" are dropped. Without a timer the summary names
    // no seconds.
    QTest::newRow("board, no timer, spaces")
        << QByteArray("第四环节 = 选答题 , 选答 , 共 12 题 , 不计时 , 20 , 0") << "第四环节=选答题,选答,共12题,不计时,20,0"
        << "选答 共12题；答对 20 分，答错 0 分";
    QTest::newRow("step by step, after the cut or before it")
        << QByteArray("必答=必答题,必答,每队1题,30秒,10,0,淘汰=1,分步") << "必答=必答题,必答,每队1题,30秒,10,0,淘汰=1,分步"
        << "必答 每队1题，每题30秒；答对 10 分，答错 0 分；结束时淘汰 1 队；先出题面，再出选项，最后出答案";
    // The two options are taken in either order but written in one, the cut first.
    QTest::newRow("step by step, before the cut")
        << QByteArray("必答=必答题,必答,每队1题,30秒,10,0,分步,淘汰=1") << "必答=必答题,必答,每队1题,30秒,10,0,淘汰=1,分步"
        << "必答 每队1题，每题30秒；答对 10 分，答错 0 分；结束时淘汰 1 队；先出题面，再出选项，最后出答案";
    QTest::newRow("judges take no points, seconds without 秒")
        << QByteArray("第五环节=评委题,评委,每队1题,120") << "第五环节=评委题,评委,每队1题,120秒"
        << "评委 每队1题，每题120秒；评委打分";
}

void TestRounds::planLinesRead()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, written);
    QFETCH(QString, summary);
    QStringList problems;
    // The line under test is the whole plan, so exactly one round must come out and no problem
    // with it.
    const ContestRules rules = rulesFrom(kTeams + "[rounds]\n" + line + "\n", &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(rules.rounds.size(), 1);
    const RoundPlan& round = rules.rounds.first();
    QCOMPARE(roundLineText(round), written);
    QCOMPARE(roundRuleSummary(round), summary);
    // The writer's line reads back as the same round.
    RoundLineProblem problem;
    // Cut at the first equals sign only: section from 1 on keeps the rest whole, so the one in
    // 淘汰=1 stays in the value.
    const std::optional<RoundPlan> again = parseRoundLine(written.section(u'=', 0, 0), written.section(u'=', 1), &problem);
    QVERIFY2(again, qPrintable(problem.what));
    QVERIFY(*again == round);
    // A ruling in the round's group scores by the round's points.
    if (round.kind != RoundPlan::Kind::Judges)
        QVERIFY(rules.ruleFor(round.group) == round.rule);
}

void TestRounds::wrongPlanLinesSayWhichAndWhat_data()
{
    QTest::addColumn<QByteArray>("text"); // after the teams (lines 1 to 9)
    QTest::addColumn<QString>("message"); // the one problem, from "第 N 行"
    QTest::newRow("unknown kind") << QByteArray("[rounds]\n甲=必答题,问答,每队1题,30秒,10,0\n")
                                  << "第 11 行：环节类型“问答”不认识。请写成 必答、抢答、风险、选答或评委。";
    QTest::newRow("count without 每队 or 共")
        << QByteArray("[rounds]\n甲=必答题,必答,两题,30秒,10,0\n") << "第 11 行：题数“两题”看不懂。";
    QTest::newRow("zero questions") << QByteArray("[rounds]\n甲=必答题,必答,共0题,30秒,10,0\n")
                                    << "第 11 行：题数“共0题”看不懂。";
    QTest::newRow("time") << QByteArray("[rounds]\n甲=必答题,必答,每队1题,半分钟,10,0\n") << "第 11 行：答题时间“半分钟”看不懂。";
    QTest::newRow("missing fields") << QByteArray("[rounds]\n甲=必答题,必答\n") << "第 11 行：“必答题,必答”少了几项。";
    QTest::newRow("no points") << QByteArray("[rounds]\n甲=必答题,必答,每队1题,30秒\n")
                               << "第 11 行：必答环节没有写计分。请写成 答对,答错两个分数，例如 10,0。";
    // The expected text stops before the example in the message; the test asks only that the
    // message contains it.
    QTest::newRow("buzz-in without its foul points") << QByteArray("[rounds]\n甲=抢答题,抢答,共5题,20秒,10,-10\n")
                                                     << "第 11 行：抢答环节的计分不能写成“10,-10”。请写成 答对,答错,犯规三个分数";
    QTest::newRow("stakes written as points")
        << QByteArray("[rounds]\n甲=风险题,风险,每队1题,20秒,10,0\n") << "第 11 行：风险环节的计分不能写成“10,0”。";
    QTest::newRow("judges with points") << QByteArray("[rounds]\n甲=评委题,评委,每队1题,20秒,10,0\n")
                                        << "第 11 行：评委环节后面多了“10,0”。";
    QTest::newRow("cut of none") << QByteArray("[rounds]\n甲=必答题,必答,每队1题,30秒,10,0,淘汰=0\n")
                                 << "第 11 行：“淘汰=0”看不懂。";
    // Each cut alone would be possible with three teams. Two out after 甲 leave one, and 乙 would
    // take that one too, so the problem is reported on 乙's line.
    QTest::newRow("cut of every team") << QByteArray("[rounds]\n甲=必答题,必答,每队1题,30秒,10,0,淘汰=2\n"
                                                     "乙=抢答题,抢答,共5题,20秒,10,-10,-10,淘汰=1\n")
                                       << "第 12 行：淘汰到“乙”就一支队伍也不剩了。";
    QTest::newRow("round named twice") << QByteArray(
        "[rounds]\n甲=必答题,必答,每队1题,30秒,10,0\n甲=必答题,必答,每队1题,30秒,10,0\n")
                                       << "第 12 行：环节“甲”写了两次。";
    QTest::newRow("group scored two ways") << QByteArray("[rules]\n必答题=10,0\n\n[rounds]\n甲=必答题,必答,每队1题,30秒,20,0\n")
                                           << "第 14 行：组别“必答题”的计分和 [rules] 或前面的环节里写的不一样。";
    // There is no round line to point at, so the message names the header's own line.
    QTest::newRow("empty plan") << QByteArray("[rounds]\n; 还没写\n") << "第 10 行：[rounds] 里一个环节也没有。";
    QTest::newRow("members of no team") << QByteArray("[members]\n绿队=张三\n")
                                        << "第 11 行：[members] 里的“绿队”不是 [teams] 里的队伍。";
    QTest::newRow("a member twice") << QByteArray("[members]\n红队=张三、张三\n") << "第 11 行：队员“张三”写了两次。";
    // A second [contest] section after the teams: its judges line is read as well, and the message
    // points there.
    QTest::newRow("no judges") << QByteArray("[contest]\njudges=0\n") << "第 11 行：评委人数“0”不对。";
}

void TestRounds::wrongPlanLinesSayWhichAndWhat()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QStringList problems;
    const ContestRules rules = rulesFrom(kTeams + text, &problems);
    // Exactly one: a wrong line must not bring further complaints after it.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(QStringLiteral("比赛.ini")), qPrintable(problems.first()));
    QVERIFY2(problems.first().contains(message), qPrintable(problems.first()));
    // Like any wrong line: no teams this time, and no plan without them.
    QVERIFY(!rules.hasTeams());
    QVERIFY(rules.rounds.isEmpty());
}

void TestRounds::withoutRoundsTheRulesStayAsTheyWere()
{
    QStringList problems;
    // Only a [rules] section: the points of a group can be given without any plan.
    const ContestRules rules = rulesFrom(kTeams + "[rules]\n抢答题=10,-10,-10\n", &problems);
    QCOMPARE(problems, QStringList());
    QVERIFY(rules.rounds.isEmpty());
    // The group written is the only one; no plan has added others.
    QCOMPARE(rules.groups.keys(), QStringList{"抢答题"});
    // The fold knows no plan: nothing to show, nobody's turn by it.
    const RoundsState state = replayRounds(rules, {});
    QVERIFY(!state.hasPlan());
    QCOMPARE(roundPositionText(rules, state), QString());
    QVERIFY(finalRanking(rules, state).isEmpty());
}

void TestRounds::settingsSaveKeepsThePlan()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("比赛.ini");
    const QByteArray text = kTeams + "; 环节的说明\n" + kPlan;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QStringList problems;
    // The same reader that the settings use, followed by saveContestRules: the whole way a change
    // of setting takes through the file.
    ContestRules rules = readContestRulesForEditing(path, &problems);
    QCOMPARE(problems, QStringList());
    // Kept from before the save, to compare with what is read back afterwards.
    const QList<RoundPlan> plan = rules.rounds;
    // 比赛设置 saves a new start score: the plan, its comment and the members stay as written.
    rules.start = 50;
    QString error;
    QVERIFY2(saveContestRules(path, rules, {}, &error), qPrintable(error));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // One unbroken piece of bytes: the comment must still stand directly above the plan, and
    // neither spacing nor order may have changed.
    QVERIFY2(saved.contains("; 环节的说明\n" + kPlan), saved.constData());
    // The groups the plan gives points to may gain [rules] lines of those same points: they read back without a conflict.
    const ContestRules again = readContestRules(path, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(again.start, 50);
    QVERIFY(again.rounds == plan);
    QCOMPARE(again.members.value("红队"), (QStringList{"张三", "李四"}));
}

void TestRounds::shippedExamplesPlanReads()
{
    // The example's plan is commented out: a presenter who takes the comment
    // marks off its lines must get a plan that reads.
    QFile example(QStringLiteral(QUIZDRAW_SOURCE_DIR "/data/比赛示例.ini"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QByteArray text = example.readAll();
    const qsizetype at = text.indexOf("; [rounds]");
    // Without the marker, indexOf gives -1 and the replacement below would have no place to start.
    QVERIFY(at > 0);
    // Takes the marks off everything from the [rounds] header to the end of the file, so each line
    // there has to read as a line of the rules; a note in prose after the plan would make this
    // fail.
    text.replace(at, text.size() - at, text.mid(at).replace("; ", ""));
    QStringList problems;
    const ContestRules rules = rulesFrom(text, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(rules.rounds.size(), 3);
    QCOMPARE(rules.rounds[1].eliminate, 1);
}

void TestRounds::scriptsGiveStandingsLiveAndReplayed_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Teams 红 黄 蓝; 红队 names its members 张三, 李四.
    const QString firstRound = "d y d n d y d y d n d y";
    // Three questions have gone round the three teams, so the turn is back at 红队 with its second
    // member. The wrong answer costs 黄队 nothing, because the round gives 0 for it.
    QTest::newRow("in turn: the teams in order, then each team's next member")
        << "d y d n d y"
        << "第一环节 必答题 3/6｜轮到 红队（李四）｜抢答 ｜出局 ｜红队10 黄队0 蓝队10｜选过 ";
    QTest::newRow("in turn: the question on screen stays the answering team's")
        << "d"
        << "第一环节 必答题 1/6｜轮到 红队（张三）｜抢答 ｜出局 ｜红队0 黄队0 蓝队0｜选过 ";
    // The replaced question is not counted, so the second draw is still question 1 of 6.
    QTest::newRow("换题 keeps the turn and the count")
        << "d x d"
        << "第一环节 必答题 1/6｜轮到 红队（张三）｜抢答 ｜出局 ｜红队0 黄队0 蓝队0｜选过 ";
    QTest::newRow("a round done: nobody's turn")
        << firstRound << "第一环节 必答题 6/6｜轮到 -｜抢答 ｜出局 ｜红队20 黄队0 蓝队20｜选过 ";
    QTest::newRow("buzz-in: nobody before the question, then everyone")
        << firstRound + " a"
        << "第二环节 抢答题 0/3｜轮到 -｜抢答 ｜出局 ｜红队20 黄队0 蓝队20｜选过 ";
    // The wrong answer costs 10, and the question stays open to the two teams that have not tried
    // it.
    QTest::newRow("buzz-in: a wrong answer may not buzz again")
        << firstRound + " a d b1 n"
        << "第二环节 抢答题 1/3｜轮到 -｜抢答 红队、蓝队｜出局 ｜红队20 黄队-10 蓝队20｜选过 ";
    QTest::newRow("buzz-in: a void counts and the next opens to all")
        << firstRound + " a d v d"
        << "第二环节 抢答题 2/3｜轮到 -｜抢答 红队、黄队、蓝队｜出局 ｜红队20 黄队0 蓝队20｜选过 ";
    // 红队 30, 蓝队 20, 黄队 0: the cut of one takes 黄队. The next round asks one question per team still
    // in, so it has 2 and not 3.
    QTest::newRow("the cut puts the lowest out; the next round goes round the rest")
        << firstRound + " a d b0 y a"
        << "第三环节 风险题 0/2｜轮到 红队（张三）｜抢答 ｜出局 黄队｜红队30 黄队0 蓝队20｜选过 ";
    // All three have 20, so a cut of one would have to choose among equals and takes nobody; the
    // round keeps its 3 questions. The buzz-in round can be ended with none of its questions
    // asked.
    QTest::newRow("tied at the cut: all stay")
        << "d y d y d y d y d y d y a a"
        << "第三环节 风险题 0/3｜轮到 红队（张三）｜抢答 ｜出局 ｜红队20 黄队20 蓝队20｜选过 ";
    // The pass counts as 红队's question. 黄队 then stakes 20 and wins it, so 2 of 3 are done and 蓝队
    // is next.
    QTest::newRow("stakes: a pass moves the turn, a stake scores")
        << "d y d y d y d y d y d y a a p d s20 y"
        << "第三环节 风险题 2/3｜轮到 蓝队｜抢答 ｜出局 ｜红队20 黄队40 蓝队20｜选过 ";
    QTest::newRow("a pass undone gives the turn back")
        << "d y d y d y d y d y d y a a p u"
        << "第三环节 风险题 0/3｜轮到 红队（张三）｜抢答 ｜出局 ｜红队20 黄队20 蓝队20｜选过 ";
    // Undoing the advance also brings back the team it put out: nobody is out, and the buzz-in
    // round stands at 1 of 3 again.
    QTest::newRow("a round advance undone goes back to where it stood")
        << firstRound + " a d b0 y a u"
        << "第二环节 抢答题 1/3｜轮到 -｜抢答 ｜出局 ｜红队30 黄队0 蓝队20｜选过 ";
    // 红队 takes tile 3 and wins 20, which makes 40. 黄队 has picked tile 1 but not been ruled on, so
    // the turn is still its own while the count is already 2.
    QTest::newRow("board: the team in turn picks, the tile greys")
        << "d y d y d y d y d y d y a a p p p a t3 y t1"
        << "第四环节 选答题 2/4｜轮到 黄队｜抢答 ｜出局 ｜红队40 黄队20 蓝队20｜选过 3,1";
    // Highest and lowest go: (9+8.5+8)/3 is 8.5, added to the 20 that 红队 had.
    QTest::newRow("judges: the marks are the points")
        << "d y d y d y d y d y d y a a p p p a p p p p a j9.5,9,8.5,8,7"
        << "第五环节 评委题 1/3｜轮到 黄队｜抢答 ｜出局 ｜红队28.5 黄队20 蓝队20｜选过 ";
    QTest::newRow("the plan over") << "d y d y d y d y d y d y a a p p p a p p p p a p p p a"
                                   << "比赛结束｜轮到 -｜抢答 ｜出局 ｜红队20 黄队20 蓝队20｜选过 ";
}

// Compares three views of one contest: the live state, a second Rounds built from the journal
// after every step, and a new program on the same bank. A step whose effect lives only in memory
// fails the second comparison at that step.
void TestRounds::scriptsGiveStandingsLiveAndReplayed()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    Bank bank;
    QString live;
    {
        PlanProgram p(bank.path());
        const ContestRules& rules = p.rounds->rules();
        for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
            QString error;
            QVERIFY2(p.step(step, &error), qPrintable(step + u' ' + error));
            // After every step, the journal replayed from scratch says what the live state says.
            live = standing(rules, p.rounds->state());
            // The scores rule for the plan's turn, in the round's group.
            if (p.rounds->state().turnTeam >= 0)
                QCOMPARE(p.scores->answeringTeam(), p.rounds->state().turnTeam);
            // Null once the plan is over, when no group is prescribed any more.
            if (const RoundPlan* round = p.rounds->currentRound())
                QCOMPARE(p.contest.group(), round->group);
            // Built on the same bank while the live one still exists; it has seen none of the
            // steps, so its state can only come from the journal.
            Rounds replayed(p.bank, p.contest, *p.scores);
            QCOMPARE(standing(rules, replayed.state()), live);
        }
        QCOMPARE(live, expected);
    }
    // A restart of the whole program resumes there.
    PlanProgram restarted(bank.path());
    QCOMPARE(standing(restarted.rounds->rules(), restarted.rounds->state()), expected);
}

void TestRounds::buzzKeysFollowThePlan_data()
{
    QTest::addColumn<QString>("script");
    // Left empty where the script does not end in a buzz-in round; the presses are then not tried
    // at all.
    QTest::addColumn<QString>("winners"); // each team pressing alone on a buzz-in question, if one is open
    QTest::addColumn<QString>("bars");
    const QString firstRound = "d y d n d y d y d n d y";
    // "-" after a name means that team is not barred; otherwise the reason follows the name.
    QTest::newRow("in turn: the others' keys do nothing") << "d"
                                                          << ""
                                                          << "红队- 黄队不是本队答题 蓝队不是本队答题";
    QTest::newRow("in turn: the turn moves on, and the bar with it") << "d y d"
                                                                     << ""
                                                                     << "红队不是本队答题 黄队- 蓝队不是本队答题";
    QTest::newRow("buzz-in: every team standing may press") << firstRound + " a d"
                                                            << "红队 黄队 蓝队"
                                                            << "红队- 黄队- 蓝队-";
    // 黄队 is out by the cut, and that reason is shown rather than "not your turn", which 蓝队 gets
    // while 红队 answers.
    QTest::newRow("out in the next round taken in turn") << firstRound + " a d b0 y a"
                                                         << ""
                                                         << "红队- 黄队已淘汰 蓝队不是本队答题";
}

void TestRounds::buzzKeysFollowThePlan()
{
    QFETCH(QString, script);
    QFETCH(QString, winners);
    QFETCH(QString, bars);
    Bank bank;
    PlanProgram p(bank.path());
    BuzzSession buzz(p.bank, p.contest, *p.scores);
    // Connects the session to the plan; the reasons checked below come from it.
    buzz.followPlan(*p.rounds);
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        QString error;
        QVERIFY2(p.step(step, &error), qPrintable(step + u' ' + error));
    }
    const ContestRules& rules = p.rounds->rules();
    QStringList shown;
    for (int team = 0; team < rules.teams.size() && !bars.isEmpty(); ++team) {
        const BuzzRecord::Why why = buzz.barred(team);
        // Filled in only to get the wording that whyText gives for the reason.
        BuzzRecord record;
        record.kind = BuzzRecord::Kind::Ignored;
        record.why = why;
        shown << rules.teams[team].name + (why == BuzzRecord::Why::None ? QStringLiteral("-") : record.whyText());
    }
    QCOMPARE(shown.join(u' '), bars);
    if (winners.isEmpty())
        return;
    // Each team alone on the question: a barred one neither wins nor leaves a row.
    QStringList won;
    // Each question opens 1000 after the one before and is pressed 50 after opening, so times only
    // go up.
    quint64 at = 1000;
    // A new question for every team: with one shared question, the first winner would hide whether
    // the others could win too.
    for (int team = 0; team < rules.teams.size(); ++team) {
        p.contest.pressDraw();
        p.contest.pressDraw();
        const qint64 rowsBefore = journalOf(bank.path()).size();
        buzz.open(at);
        // Counted after opening, which writes a row of its own, so that the check below sees only
        // what the press added.
        const qint64 opened = journalOf(bank.path()).size();
        buzz.press({team, QString(), at + 50, false});
        buzz.flush();
        if (buzz.round().winner() == team)
            won << rules.teams[team].name;
        else
            QCOMPARE(journalOf(bank.path()).size(), opened);
        QVERIFY(opened > rowsBefore);
        // The key is let go before the next team's question, so no press carries over into it.
        buzz.release(team);
        at += 1000;
    }
    QCOMPARE(won.join(u' '), winners);
}

void TestRounds::boardPicksUndoAndRestart()
{
    Bank bank;
    QString error;
    {
        PlanProgram p(bank.path());
        // Six right answers leave all teams at 20, so the buzz-in round is skipped without anyone
        // going out; three passes finish the stakes, and the last advance opens the board with 红队
        // to pick.
        for (const QString& step : QString("d y d y d y d y d y d y a a p p p a").split(u' '))
            QVERIFY2(p.step(step, &error), qPrintable(step + u' ' + error));
        QVERIFY2(p.rounds->pickTile(3, &error), qPrintable(error));
        // The tile's question is the one on screen: the group's third.
        QCOMPARE(p.contest.current()->number, QStringLiteral("选3"));
        QVERIFY(p.contest.current()->drawn);
        QVERIFY2(p.step("y", &error), qPrintable(error));
        QVERIFY2(p.rounds->pickTile(1, &error), qPrintable(error));
        QCOMPARE(p.contest.current()->number, QStringLiteral("选1"));
        QCOMPARE(p.rounds->state().picked, (QList<int>{3, 1}));
        QCOMPARE(p.rounds->undoLabel(), QStringLiteral("撤销：黄队 选 1 号"));
        // The newest action is 黄队's pick of tile 1. 红队's tile 3 has been picked and ruled on
        // before it and must stay.
        QVERIFY2(p.rounds->undoNewest(&error), qPrintable(error));
        QCOMPARE(p.rounds->state().picked, QList<int>{3});
        // Its question went back with the tile: off the screen, not drawn.
        QVERIFY(!p.contest.current());
        QVERIFY(!p.contest.store().questionAt(QStringLiteral("选答题"), 1)->drawn);
        QCOMPARE(p.rounds->state().turnTeam, 1); // 黄队 picks again
        QVERIFY(!p.rounds->pickTile(3, &error));
        QCOMPARE(error, QStringLiteral("3 号已经选过了，请选别的号。"));
        // The bank holds eight questions in this group, but the round asks four, so the board ends
        // at 4.
        QVERIFY(!p.rounds->pickTile(5, &error));
        QCOMPARE(error, QStringLiteral("题板上没有 5 号，请选 1 到 4 号。"));
        // A tile whose question the bank holds drawn already (an earlier contest) is refused, nothing kept.
        QString markError;
        // Marked in the store directly, past the plan, so neither the journal nor the board knows
        // that this question is used.
        QVERIFY2(p.contest.store().setDrawn(p.contest.store().questionAt(QStringLiteral("选答题"), 2)->id, true, &markError),
                 qPrintable(markError));
        const qsizetype rows = journalOf(bank.path()).size();
        QVERIFY(!p.rounds->pickTile(2, &error));
        QCOMPARE(error, QStringLiteral("2 号不能选：第选2题（选答题）已经抽过了。请选别的题，或在题库窗口里重设这一组。"));
        QCOMPARE(journalOf(bank.path()).size(), rows);
        QCOMPARE(p.rounds->state().picked, QList<int>{3});
        // Set back, so that the mark made here does not touch what follows.
        QVERIFY2(p.contest.store().setDrawn(p.contest.store().questionAt(QStringLiteral("选答题"), 2)->id, false, &markError),
                 qPrintable(markError));
        // The last pick before the restart: the board must come back with 3 and 4, without the
        // undone 1.
        QVERIFY2(p.rounds->pickTile(4, &error), qPrintable(error));
    }
    PlanProgram restarted(bank.path());
    QCOMPARE(restarted.rounds->state().picked, (QList<int>{3, 4}));
    QCOMPARE(restarted.rounds->positionText(), QStringLiteral("第四环节 选答题 2/4"));
    // What an earlier run did is not this run's to undo.
    QVERIFY(!restarted.rounds->undoNewest(&error));
    QCOMPARE(restarted.rounds->undoLabel(), QString());
    // The journal keeps the pick undone, flagged, and the record says so.
    int picks = 0, struck = 0;
    for (const JournalEntry& entry : journalOf(bank.path())) {
        if (entry.kind == JournalKind::BoardPick) {
            ++picks;
            struck += entry.undone ? 1 : 0;
        }
    }
    // Tiles 3, 1 and 4; the refused picks of 3, 5 and 2 left no row, and the one undone is tile 1.
    QCOMPARE(picks, 3);
    QCOMPARE(struck, 1);
    QFile record(contestRecordFileBeside(bank.path()));
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(record.readAll());
    QVERIFY2(text.contains(QStringLiteral(",选题,选答题,选1,单选题,黄队 选 1 号")), qPrintable(text.right(600)));
    // The undo adds a line of its own, and the line of the pick stays above it.
    QVERIFY2(text.contains(QStringLiteral(",撤销,选答题,选1,单选题,撤销选题：黄队 选 1 号")), qPrintable(text.right(600)));
}

void TestRounds::refusalsChangeNothing()
{
    Bank bank;
    PlanProgram p(bank.path());
    QString error;
    // One action and the exact message it must be refused with, so the same loop can check them
    // all.
    struct Refusal {
        std::function<bool(QString*)> act;
        QString message;
    };
    // All tried on a fresh contest: the in-turn round is on, no question is on the screen and
    // nothing has been done that could be undone.
    const QList<Refusal> refusals{
        {[&](QString* e) { return p.rounds->voidQuestion(e); }, QStringLiteral("大屏上没有正在答的题，没有可以作废的。")},
        {[&](QString* e) { return p.rounds->replaceQuestion(QStringLiteral("题目有误"), e); },
         QStringLiteral("大屏上没有正在答的题，没有可以换的。")},
        {[&](QString* e) { return p.rounds->pickTile(1, e); }, QStringLiteral("现在不是选答环节，没有题板可选。")},
        {[&](QString* e) {
             // Five marks in range for five judges, so the kind of round is the only thing left to
             // refuse.
             return p.rounds->judge({90, 90, 90, 90, 90}, e);
         },
         QStringLiteral("现在不是评委环节，不能录入评委打分。")},
        {[&](QString* e) { return p.rounds->undoNewest(e); },
         QStringLiteral("这次运行里没有可以撤销的环节操作（以前运行时的不能撤销）。")},
    };
    const qsizetype rows = journalOf(bank.path()).size();
    for (const Refusal& refusal : refusals) {
        QVERIFY(!refusal.act(&error));
        QCOMPARE(error, refusal.message);
    }
    QVERIFY(p.step("d", &error));
    // A reason of spaces alone counts as no reason, even with a question on the screen that could
    // be replaced.
    QVERIFY(!p.rounds->replaceQuestion(QStringLiteral("  "), &error));
    QCOMPARE(error, QStringLiteral("换题要写明原因，例如“题目有误”或“读错题”。"));
    QCOMPARE(journalOf(bank.path()).size(), rows + 1); // the draw alone
    // The judges' round wants one mark from each judge.
    for (const QString& step : QString("y d y d y d y d y d y a a p p p a p p p p a").split(u' '))
        QVERIFY2(p.step(step, &error), qPrintable(step + u' ' + error));
    QVERIFY(!p.rounds->judge({90, 90, 90}, &error));
    QCOMPARE(error, QStringLiteral("有 5 位评委，录入了 3 个分数。请每位评委录入一个分数。"));
    // Marks are in tenths: 1000 is the highest, and 1001 is the 100.1 in the message.
    QVERIFY(!p.rounds->judge({90, 90, 90, 90, 1001}, &error));
    QCOMPARE(error, QStringLiteral("评委打分 100.1 不在 0 到 100 之间。"));
    // The refused marks have counted for nothing, and the last round can still be ended without
    // any. After it there is no round left to move to.
    QVERIFY(p.rounds->advance(&error));
    QVERIFY(!p.rounds->advance(&error));
    QCOMPARE(error, QStringLiteral("比赛的环节已经全部结束了。"));
}

void TestRounds::judgesMarks_data()
{
    // Marks in tenths, in the order of the judges; dropped has a flag for each at the same
    // position.
    QTest::addColumn<QList<qint64>>("marks");
    QTest::addColumn<QList<bool>>("dropped");
    QTest::addColumn<QString>("result");
    QTest::newRow("3 judges: none dropped") << QList<qint64>{90, 85, 95} << QList<bool>{false, false, false} << "9.0";
    // 362/4 is 90.5 tenths, rounded up to 91.
    QTest::newRow("4 judges: none dropped, exact half rounds up")
        << QList<qint64>{90, 91, 90, 91} << QList<bool>{false, false, false, false} << "9.1";
    // Without 96 and 80 the sum is 284; 284/3 is 94.67 and rounds to 95.
    QTest::newRow("5 judges: highest and lowest dropped")
        << QList<qint64>{96, 94, 95, 95, 80} << QList<bool>{true, false, false, false, true} << "9.5";
    // Of equal marks the first one goes: positions 0 and 3. 98+90+85 is 273, and a third of it 91.
    QTest::newRow("5 judges: tie at the top drops one of them")
        << QList<qint64>{98, 98, 90, 85, 85} << QList<bool>{true, false, false, true, false} << "9.1";
    // Two different judges must be dropped even when all marks are equal, here the first and the
    // last; dropping one mark twice would leave four.
    QTest::newRow("5 judges: all equal") << QList<qint64>{90, 90, 90, 90, 90} << QList<bool>{true, false, false, false, true}
                                         << "9.0";
    // The second 100 and the second 70 still count: 85+100+70+85+90 is 430, a fifth of it 86.
    QTest::newRow("7 judges: one at each end, ties at both")
        << QList<qint64>{70, 100, 85, 100, 70, 85, 90} << QList<bool>{true, true, false, false, false, false, false} << "8.6";
    // 422/5 is 84.4 tenths, which rounds down to 84.
    QTest::newRow("7 judges: a mean of 8.44 rounds down")
        << QList<qint64>{0, 84, 85, 84, 85, 100, 84} << QList<bool>{true, false, false, false, false, true, false} << "8.4";
    // 330/4 is 82.5 tenths, and the half goes up to 83.
    QTest::newRow("6 judges: mean 8.25 rounds to 8.3")
        << QList<qint64>{100, 80, 85, 80, 85, 0} << QList<bool>{true, false, false, false, false, true} << "8.3";
}

void TestRounds::judgesMarks()
{
    QFETCH(QList<qint64>, marks);
    QFETCH(QList<bool>, dropped);
    QFETCH(QString, result);
    const JudgedMarks judged = judgeMarks(marks);
    QCOMPARE(judged.dropped, dropped);
    // tenthsText always shows the decimal here, so a whole result reads 9.0.
    QCOMPARE(tenthsText(judged.result), result);
}

void TestRounds::typedMarks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("tenths"); // -1: refused
    // The LL suffix matches the qint64 column; QtTest stops on a value of another type.
    QTest::newRow("whole") << "9" << 90LL;
    QTest::newRow("one decimal") << "9.5" << 95LL;
    QTest::newRow("full-width") << "９．５" << 95LL;
    QTest::newRow("the most") << "100" << 1000LL;
    QTest::newRow("over the most") << "100.5" << -1LL;
    QTest::newRow("two decimals") << "9.55" << -1LL;
    QTest::newRow("negative") << "-1" << -1LL;
    QTest::newRow("not a number") << "九" << -1LL;
    QTest::newRow("empty") << "" << -1LL;
}

void TestRounds::typedMarks()
{
    QFETCH(QString, typed);
    QFETCH(qint64, tenths);
    // -1 can stand for a refusal because no negative mark is accepted.
    QCOMPARE(parseMark(typed).value_or(-1), tenths);
}

void TestRounds::cutAtTheRoundsEnd_data()
{
    QTest::addColumn<QList<qint64>>("totals");
    // Indexes of the teams still in; totals has an entry for every team, and out gives indexes as
    // well.
    QTest::addColumn<QList<int>>("standing");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("out");
    QTest::addColumn<bool>("tied");
    QTest::newRow("the lowest two") << QList<qint64>{30, 10, 20, 0} << QList<int>{0, 1, 2, 3} << 2 << QList<int>{1, 3} << false;
    // The 0 goes. The second place in the cut would fall to one of two teams with 10, so both stay
    // and tied is set.
    QTest::newRow("a tie across the cut stays")
        << QList<qint64>{30, 10, 10, 0} << QList<int>{0, 1, 2, 3} << 2 << QList<int>{3} << true;
    // Equal points alone do not count as a tie here: both zeros fit into a cut of two, so nothing
    // has to be chosen.
    QTest::newRow("a tie below the cut goes together")
        << QList<qint64>{30, 20, 0, 0} << QList<int>{0, 1, 2, 3} << 2 << QList<int>{2, 3} << false;
    QTest::newRow("all tied: nobody out") << QList<qint64>{10, 10, 10} << QList<int>{0, 1, 2} << 1 << QList<int>{} << true;
    // Team 0 has the lowest total but is already out, so the cut takes team 3 with 5 points.
    QTest::newRow("only the standing teams count")
        << QList<qint64>{-50, 10, 20, 5} << QList<int>{1, 2, 3} << 1 << QList<int>{3} << false;
    // A cut of five among two teams takes one and leaves the leader.
    QTest::newRow("never the last team") << QList<qint64>{10, 20} << QList<int>{0, 1} << 5 << QList<int>{0} << false;
}

void TestRounds::cutAtTheRoundsEnd()
{
    QFETCH(QList<qint64>, totals);
    QFETCH(QList<int>, standing);
    QFETCH(int, count);
    QFETCH(QList<int>, out);
    QFETCH(bool, tied);
    // Starts as the opposite of what is expected, so the check fails if the function leaves it
    // unset.
    bool wasTied = !tied;
    QCOMPARE(teamsOutAtCut(totals, standing, count, &wasTied), out);
    QCOMPARE(wasTied, tied);
}

void TestRounds::finalRankingSharesRanks_data()
{
    QTest::addColumn<QList<qint64>>("tenths");
    QTest::addColumn<QList<int>>("outInRound");
    QTest::addColumn<QString>("ranking"); // best first: rank and name
    QTest::newRow("two tied first: 1, 1, 3") << QList<qint64>{300, 300, 100} << QList<int>{-1, -1, -1} << "1红队 1黄队 3蓝队";
    QTest::newRow("tied last: 1, 2, 2") << QList<qint64>{100, 300, 100} << QList<int>{-1, -1, -1} << "1黄队 2红队 2蓝队";
    // 红队 has the most points, but it went out in a round and so comes after both teams still
    // standing.
    QTest::newRow("a team out ranks below the standing, whatever its points")
        << QList<qint64>{500, 300, 100} << QList<int>{1, -1, -1} << "1黄队 2蓝队 3红队";
    // 绿队 went out a round later than the other two and ranks above them; those two left in the
    // same round with equal points and share third.
    QTest::newRow("out later ranks above out earlier; out together ties")
        << QList<qint64>{50, 300, 50, 80} << QList<int>{0, -1, 0, 1} << "1黄队 2绿队 3红队 3蓝队";
}

void TestRounds::finalRankingSharesRanks()
{
    QFETCH(QList<qint64>, tenths);
    QFETCH(QList<int>, outInRound);
    QFETCH(QString, ranking);
    ContestRules rules;
    for (const char* name : {"红队", "黄队", "蓝队", "绿队"})
        rules.teams << TeamSpec{QString::fromUtf8(name), {}};
    // As many teams as the row gives totals for, so the lists line up index by index.
    rules.teams.resize(tenths.size());
    // finalRanking gives nothing for rules without a plan, so one round has to be there, even an
    // empty one.
    rules.rounds << RoundPlan{};
    RoundsState state;
    state.round = 1;
    state.tenths = tenths;
    state.outInRound = outInRound;
    QStringList shown;
    for (const RankedTeam& team : finalRanking(rules, state))
        shown << QString::number(team.rank) + team.name;
    QCOMPARE(shown.join(u' '), ranking);
}

void TestRounds::killedAtEachStepLeavesTheRowWholeOrAbsent_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("position"); // after the restart
    // The row was written but its transaction not yet committed, so the restart finds the contest
    // as if nobody had passed.
    QTest::newRow("killed with the row written") << int(JournalStep::Journaled) << "第一环节 必答题 0/6";
    // The journal has the pass but the record file does not; the restart has to add the missing
    // line.
    QTest::newRow("killed after the commit") << int(JournalStep::Committed) << "第一环节 必答题 1/6";
    // Both have it, so the restart must not add the line a second time.
    QTest::newRow("killed after the record line") << int(JournalStep::Recorded) << "第一环节 必答题 1/6";
}

void TestRounds::killedAtEachStepLeavesTheRowWholeOrAbsent()
{
    QFETCH(int, step);
    QFETCH(QString, position);
    Bank bank;
    // Runs this same program again as a child, which main sends to runChild; the test object is
    // its parent and frees it.
    QProcess* child = startChild(kChildVariable, {QString::number(step), bank.path()}, this);
    QVERIFY(child->waitForFinished(30000));
    // Shows that the kill took place: a child that got through the pass would have ended normally.
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    PlanProgram restarted(bank.path());
    QCOMPARE(restarted.rounds->positionText(), position);
    // The restart caught the record up with the journal: the pass once, or not at all.
    // No line at all: killed before the first record line, the file was never made.
    QFile record(contestRecordFileBeside(bank.path()));
    // A missing file reads as empty, which is what is expected when the row was never committed.
    const QByteArray lines = record.open(QIODevice::ReadOnly) ? record.readAll() : QByteArray();
    // The pass is looked for in the record by its words; an exact count catches a lost line as
    // well as a doubled one.
    QCOMPARE(lines.count(QStringLiteral("红队 弃权").toUtf8()), position.endsWith("1/6") ? 1 : 0);
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Asked before any test runs, so that a child does its one pass and does not start the suite,
    // and more children, again.
    const QStringList child = childArguments(kChildVariable);
    if (!child.isEmpty()) {
        runChild(child);
        return 0;
    }
    TestRounds test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rounds.moc"
