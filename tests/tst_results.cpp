// What a contest came to, read from its journal: the final ranking with
// shared places, each team's total after every stage (a round of the plan,
// or a run of rulings in one group without one), and the rulings with the
// question each was about.
#include "core/contest/ContestResults.h"
#include "core/contest/ContestRules.h"
#include "core/contest/RoundLog.h"
#include "core/contest/Scores.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes the text to a real file and reads it back through readContestRules, so the tests use the
// same parser as the program. The directory goes when dir leaves scope, so the rules are returned
// by value. A text that does not read aborts the whole run.
ContestRules rulesFrom(const QByteArray& text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("比赛.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    // Closing flushes QFile's buffer; read before that, the file could still be short.
    file.close();
    QStringList problems;
    const ContestRules rules = readContestRules(path, &problems);
    if (!problems.isEmpty())
        qFatal("the rules do not read: %s", qPrintable(problems.join(u'\n')));
    return rules;
}

// Ends in a blank line so that kPlan can be appended as a new section. Three judges, hence three
// marks after each j word.
const QByteArray kTeams = "[contest]\nstart=0\njudges=3\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n\n";
const QByteArray kPlan = "[rounds]\n第一环节=必答题,必答,每队1题,30秒,10,0\n第二环节=评委题,评委,每队1题,120秒\n";
// In the order of the letters in "rybg": a letter's index there is its team's index here, so the
// two must change together.
const QStringList kTeamNames = {QStringLiteral("红队"), QStringLiteral("黄队"), QStringLiteral("蓝队"), QStringLiteral("绿队")};

// A script of journal rows, one a word: team letter (r y b g) with +N or -N
// a ruling (in group), @group the group of those after it, dN a draw of
// question N of the group, a the next round, jT:marks the judges' marks of
// team T (tenths), nS a new contest from S, and a trailing ! strikes the row out.
QList<JournalEntry> journalOf(const QString& script)
{
    QList<JournalEntry> entries;
    QString group = QStringLiteral("必答题");
    qint64 id = 0;
    // Takes each word by value, because a trailing mark is chopped off it below.
    for (QString word : script.split(u' ', Qt::SkipEmptyParts)) {
        JournalEntry entry;
        // Counted for @ words too, though they leave no row, so ids rise but may skip a number.
        entry.id = ++id;
        // The id serves as the minute, which keeps the times in row order; a script must stay
        // under 60 words for them to be valid times.
        entry.time = QStringLiteral("2027-01-04T10:%1:00+08:00").arg(id, 2, 10, QLatin1Char('0'));
        entry.undone = word.endsWith(u'!');
        if (entry.undone)
            word.chop(1);
        // Set before an @ word is handled, so a switch of group reaches only the words after it.
        entry.group = group;
        const QChar head = word.front();
        const QString rest = word.mid(1);
        if (head == u'@') {
            group = rest;
            continue;
        } else if (head == u'd') {
            entry.kind = JournalKind::Draw;
            entry.number = rest;
            // The stem names both group and number, since numbers start again in each group;
            // rulingsNameTheirQuestion looks for this text.
            entry.text = QStringLiteral("%1的第%2题题干").arg(group, rest);
        } else if (head == u'a') {
            entry.kind = JournalKind::RoundAdvance;
        } else if (head == u'n') {
            entry.kind = JournalKind::NewContest;
            entry.total = rest.toLongLong();
        } else if (head == u'j') {
            entry.kind = JournalKind::JudgesMarks;
            entry.team = kTeamNames[QStringLiteral("rybg").indexOf(rest.front())];
            // Skips the team letter and the colon: "r:85,90,90" gives 85, 90 and 90.
            const QStringList marks = rest.mid(2).split(u',');
            qint64 sum = 0;
            for (const QString& mark : marks)
                sum += mark.toLongLong();
            // A plain mean in whole tenths, cut off and not rounded: 85+90+90 is 265, and 265/3
            // gives 88, shown as 8.8.
            entry.value = sum / marks.size();
            entry.text = marks.join(u' ');
            // Only a draw directly before gives its number; a second ruling on the same question
            // leaves it empty.
            if (!entries.isEmpty() && entries.last().kind == JournalKind::Draw)
                entry.number = entries.last().number;
        } else {
            entry.kind = JournalKind::Ruling;
            entry.team = kTeamNames[QStringLiteral("rybg").indexOf(head)];
            // Whole points here, while judges' marks are tenths: r+10 and a mean of 88 come to
            // 18.8.
            entry.value = rest.toLongLong();
            entry.text = entry.value > 0 ? QStringLiteral("答对") : QStringLiteral("答错");
            if (!entries.isEmpty() && entries.last().kind == JournalKind::Draw)
                entry.number = entries.last().number;
        }
        entries << entry;
    }
    return entries;
}

QString rankingText(const ContestResults& results)
{
    QStringList rows;
    for (int row = 0; row < results.ranking.size(); ++row)
        rows << placeText(results.ranking, row) + u' ' + results.ranking[row].name + u' '
                    + pointsText(results.ranking[row].tenths);
    return rows.join(QStringLiteral(" | "));
}

// One word per stage, "name:total,total,...", with the teams in the file's order. The first is 开始,
// the scores before anything was ruled.
QString stagesText(const ContestResults& results)
{
    QStringList stages;
    for (int stage = 0; stage < results.stages.size(); ++stage) {
        QStringList totals;
        for (const qint64 total : results.totals[stage])
            totals << pointsText(total);
        stages << results.stages[stage] + u':' + totals.join(u',');
    }
    return stages.join(u' ');
}

} // namespace

class TestResults : public QObject {
    Q_OBJECT
private slots:
    void ranking_data();
    void ranking();
    void stages_data();
    void stages();
    void rulingsNameTheirQuestion();
};

void TestResults::ranking_data()
{
    QTest::addColumn<bool>("plan");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("ranking");
    QTest::newRow("all apart") << false << "r+30 y+20 b+10"
                               << "第一 红队 30 | 第二 黄队 20 | 第三 蓝队 10 | 第四 绿队 0";
    // Two teams share first, so second place is left out and 蓝队 is third.
    QTest::newRow("a tie at the top skips the next place") << false << "r+20 y+20 b+10"
                                                           << "并列第一 红队 20 | 并列第一 黄队 20 | 第三 蓝队 10 | 第四 绿队 0";
    QTest::newRow("a tie in the middle") << false << "r+30 y+20 b+20 g+10"
                                         << "第一 红队 30 | 并列第二 黄队 20 | 并列第二 蓝队 20 | 第四 绿队 10";
    QTest::newRow("a tie at the bottom keeps the file's order")
        << false << "g+30 b+20"
        << "第一 绿队 30 | 第二 蓝队 20 | 并列第三 红队 0 | 并列第三 黄队 0";
    QTest::newRow("every team tied") << false << ""
                                     << "并列第一 红队 0 | 并列第一 黄队 0 | 并列第一 蓝队 0 | 并列第一 绿队 0";
    QTest::newRow("a ruling struck out counts for nothing")
        << false << "r+30! y+20"
        << "第一 黄队 20 | 并列第二 红队 0 | 并列第二 蓝队 0 | 并列第二 绿队 0";
    // Every team starts again from 100 and the 30 points before it are gone, so 黄队 has 120 and the
    // others 100.
    QTest::newRow("only what followed the newest new contest")
        << false << "r+30 n100 y+20"
        << "第一 黄队 120 | 并列第二 红队 100 | 并列第二 蓝队 100 | 并列第二 绿队 100";
    // 红队 has 10 points and a mean of 8.8, 黄队 270/3 = 90 tenths and 蓝队 8.8: the tenths alone put 黄队
    // ahead of 蓝队.
    QTest::newRow("judges' tenths part a tie of whole points")
        << true << "d1 r+10 d2 y+0 d3 b+0 d4 g+0 a @评委题 d1 jr:85,90,90 d2 jy:90,90,90 d3 jb:85,90,90"
        << "第一 红队 18.8 | 第二 黄队 9 | 第三 蓝队 8.8 | 第四 绿队 0";
    QTest::newRow("judges' equal tenths share a place")
        << true << "a @评委题 d1 jr:85,90,90 d2 jy:90,85,90"
        << "并列第一 红队 8.8 | 并列第一 黄队 8.8 | 并列第三 蓝队 0 | 并列第三 绿队 0";
}

void TestResults::ranking()
{
    QFETCH(bool, plan);
    QFETCH(QString, script);
    QFETCH(QString, ranking);
    const ContestRules rules = rulesFrom(kTeams + (plan ? kPlan : QByteArray()));
    QCOMPARE(rankingText(contestResults(rules, journalOf(script))), ranking);
}

void TestResults::stages_data()
{
    QTest::addColumn<bool>("plan");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("stages");
    // With a round of judges in the plan every total shows its decimal, whole or not.
    QTest::addColumn<bool>("fractional");
    QTest::newRow("nothing ruled: the start alone") << false << "d1"
                                                    << "开始:0,0,0,0" << false;
    // 抢答题 adds 10 and takes 10 away, and is a stage all the same: rulings make the stage, not a
    // change in the totals.
    QTest::newRow("a stage per run of one group, a group again a stage again")
        << false << "d1 r+10 d2 y+10 @抢答题 d1 b+10 b-10 @必答题 d3 g+10"
        << "开始:0,0,0,0 必答题:10,10,0,0 抢答题:10,10,0,0 必答题:10,10,0,10" << false;
    // If the struck ruling counted, it would split 必答题 into two stages.
    QTest::newRow("a struck ruling in another group makes no stage") << false << "r+10 @抢答题 b+10! @必答题 y+10"
                                                                     << "开始:0,0,0,0 必答题:10,10,0,0" << false;
    QTest::newRow("rounds of the plan, the one under way once it has points")
        << true << "d1 r+10 d2 y+0 d3 b+10 d4 g+0 a @评委题 d1 jr:85,90,90"
        << "开始:0,0,0,0 第一环节:10,0,10,0 第二环节:18.8,0,10,0" << true;
    // The round ended by the move on is listed, while the second, under way without points, is
    // not.
    QTest::newRow("a round ended without points is a stage still") << true << "a"
                                                                   << "开始:0,0,0,0 第一环节:0,0,0,0" << true;
    QTest::newRow("a move on struck out is no stage") << true << "r+10 a! y+10"
                                                      << "开始:0,0,0,0 第一环节:10,10,0,0" << true;
    // The plan starts over too: the ruling after n50 falls in 第一环节 again, although a move on came
    // before it.
    QTest::newRow("a new contest starts the stages over") << true << "r+10 a n50 y+10"
                                                          << "开始:50,50,50,50 第一环节:50,60,50,50" << true;
}

void TestResults::stages()
{
    QFETCH(bool, plan);
    QFETCH(QString, script);
    QFETCH(QString, stages);
    QFETCH(bool, fractional);
    const ContestRules rules = rulesFrom(kTeams + (plan ? kPlan : QByteArray()));
    const ContestResults results = contestResults(rules, journalOf(script));
    QCOMPARE(stagesText(results), stages);
    QCOMPARE(results.fractional, fractional);
    // totals holds one row more than there are stages, the start being row 0, so stage k leads
    // from row k to row k + 1. In the new contest case 黄队 goes from 500 to 600 tenths.
    for (int stage = 0; stage < results.stageCount(); ++stage)
        for (int team = 0; team < results.teams.size(); ++team)
            QCOMPARE(results.totals[stage][team] + results.pointsIn(stage, team), results.totals[stage + 1][team]);
}

void TestResults::rulingsNameTheirQuestion()
{
    const ContestRules rules = rulesFrom(kTeams + kPlan);
    const ContestResults results = contestResults(rules, journalOf("d1 r+10 d2 y-10! y+0 a @评委题 d1 jb:80,90,100"));
    // The struck ruling stays in the list, so there are four: three in the first round and the
    // judges' marks.
    QCOMPARE(results.rulings.size(), 4);
    QCOMPARE(results.rulings[0].question, QStringLiteral("必答题的第1题题干"));
    // In tenths: 10 points from a start of 0.
    QCOMPARE(results.rulings[0].total, 100);
    QVERIFY(results.rulings[1].undone);
    QCOMPARE(results.rulings[1].total, 0); // struck: the total stands as it was
    QCOMPARE(results.rulings[3].kind, JournalKind::JudgesMarks);
    // Both groups have a question 1, so the number alone would not find this one; the group has to
    // match as well.
    QCOMPARE(results.rulings[3].question, QStringLiteral("评委题的第1题题干"));
    QCOMPARE(results.rulings[3].note, QStringLiteral("80 90 100"));
    // (80+90+100)/3 is 90 tenths, 9 points.
    QCOMPARE(results.rulings[3].change, 90);
}

QTEST_GUILESS_MAIN(TestResults)
#include "tst_results.moc"
