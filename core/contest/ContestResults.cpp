/*
 * Folds the whole journal, oldest first, into the totals after each stage, the list of rulings and
 * the final ranking. One forward pass keeps two sets of totals, both in tenths: one starts at the
 * newest standing new contest and feeds the stages, the other runs through every contest and gives
 * a ruling the total it left. With a plan the ranking comes from replaying its rounds; without one
 * it is worked out here from the stage totals. The text helpers at the end turn tenths and ranks
 * into words.
 */
#include "core/contest/ContestResults.h"

#include "core/contest/RoundLog.h"
#include "core/contest/Scores.h"

#include <QHash>

#include <algorithm>

namespace {

// An exact match; -1, for a name the rules do not hold, keeps an entry out of both sets of totals.
int teamNamed(const ContestRules& rules, const QString& name)
{
    for (int i = 0; i < rules.teams.size(); ++i)
        if (rules.teams[i].name == name)
            return i;
    return -1;
}

QString questionKey(const QString& group, const QString& number)
{
    // The separator keeps group 1, number 23 apart from group 12, number 3.
    return group + u'\x1f' + number;
}

// The rows of the list of rulings: what changed a total, a stake chosen, a new contest.
bool listed(const QString& kind)
{
    return kind == JournalKind::Ruling || kind == JournalKind::Adjust || kind == JournalKind::JudgesMarks
        || kind == JournalKind::Stake || kind == JournalKind::NewContest;
}

} // namespace

ContestResults contestResults(const ContestRules& rules, const QList<JournalEntry>& entries)
{
    ContestResults results;
    results.plan = !rules.rounds.isEmpty();
    for (const TeamSpec& team : rules.teams)
        results.teams << team.name;
    // Read by the same index as entries below, so the two lists must stay in step.
    const QStringList names = currentTeamNames(entries);

    // The contest is what followed the newest standing 新比赛.
    qsizetype first = 0;
    qint64 start = rules.start;
    // An undone new contest is passed over, so the contest before it goes on.
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (entries[i].kind == JournalKind::NewContest && !entries[i].undone) {
            first = i + 1;
            start = entries[i].total;
            break;
        }

    QList<qint64> totals(rules.teams.size(), start * 10);
    results.stages << QStringLiteral("开始");
    results.totals << totals;
    // The stage under way: with a plan the round (by its place), else the group of the run of rulings.
    int round = 0;
    QString group;
    bool stageHasPoints = false;
    // Names and totals grow together, since pointsIn subtracts neighbouring rows of totals by the
    // stage's index.
    const auto closeStage = [&](const QString& name) {
        results.stages << name;
        results.totals << totals;
        stageHasPoints = false;
    };
    QHash<QString, QString> drawn; // the stem each question was drawn with
    // The totals as the journal went, across every contest it holds, for the list of rulings.
    QList<qint64> running(rules.teams.size(), rules.start * 10);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const JournalEntry& entry = entries[i];
        if (entry.kind == JournalKind::Draw)
            drawn.insert(questionKey(entry.group, entry.number), entry.text);
        // A round closes here even without points, so the stages keep step with the plan; an
        // advance past the last round adds no stage.
        if (i >= first && results.plan && entry.kind == JournalKind::RoundAdvance && !entry.undone) {
            if (round < rules.rounds.size())
                closeStage(rules.rounds[round].name);
            ++round;
            continue;
        }
        if (!listed(entry.kind))
            continue;
        const int team = teamNamed(rules, names[i]);
        // An undone ruling is still listed, but moves neither set of totals.
        const bool counts = changesTeamTotal(entry.kind) && !entry.undone && team >= 0;
        const qint64 change = entryTenths(entry);
        if (entry.kind == JournalKind::NewContest && !entry.undone)
            running = QList<qint64>(rules.teams.size(), entry.total * 10);
        else if (counts)
            running[team] += change;
        ContestRuling ruling;
        ruling.time = entry.time;
        ruling.kind = entry.kind;
        ruling.team = entry.kind == JournalKind::NewContest ? QString() : names[i];
        ruling.group = entry.group;
        ruling.number = entry.number;
        ruling.question = entry.number.isEmpty() ? QString() : drawn.value(questionKey(entry.group, entry.number));
        ruling.change = changesTeamTotal(entry.kind) ? change : 0;
        ruling.stake = entry.kind == JournalKind::Stake ? entry.value : 0;
        ruling.total = entry.kind == JournalKind::NewContest ? entry.total * 10 : team >= 0 ? running[team] : 0;
        ruling.note = entry.kind == JournalKind::Stake || entry.kind == JournalKind::NewContest ? QString() : entry.text;
        ruling.undone = entry.undone;
        results.rulings << ruling;
        if (i < first || !counts)
            continue;
        // Must come before the change is added, or the new group's points would fall in the old
        // stage. Points in groups A, A, B, A make three stages: A, B, A.
        if (!results.plan && stageHasPoints && entry.group != group)
            closeStage(group);
        totals[team] += change;
        group = entry.group;
        stageHasPoints = true;
    }
    if (results.plan) {
        // The round under way, once it has brought any points.
        if (stageHasPoints && round < rules.rounds.size())
            closeStage(rules.rounds[round].name);
        results.ranking = finalRanking(rules, replayRounds(rules, entries));
    } else {
        if (stageHasPoints)
            closeStage(group);
        const QList<int> ranks = sharedRanks(totals);
        for (int team = 0; team < rules.teams.size(); ++team)
            results.ranking << RankedTeam{team, rules.teams[team].name, totals[team], ranks[team], -1};
        // Stable, so teams sharing a rank stay in the order of the rules.
        std::stable_sort(results.ranking.begin(), results.ranking.end(),
                         [](const RankedTeam& a, const RankedTeam& b) { return a.rank < b.rank; });
    }
    // The same rule as the score strip's: a plan with judges' marks shows every total with its decimal.
    results.fractional = totalsInTenths(rules);
    return results;
}

bool readContestResults(DatabaseConnection& connection, const ContestRules& rules, ContestResults* results, QString* error)
{
    // Gathered apart, so a failed read leaves *results as it was.
    QList<JournalEntry> entries;
    if (!forEachJournalEntry(
            connection,
            [&entries](const JournalEntry& entry) {
                entries << entry;
                return true;
            },
            error))
        return false;
    *results = contestResults(rules, entries);
    return true;
}

QString resultTotalText(qint64 tenths, bool fractional)
{
    // Whole points drop the last digit toward zero: 125 tenths show as 12.
    return fractional ? tenthsText(tenths) : QString::number(tenths / 10);
}

QString placeText(const QList<RankedTeam>& ranking, int row)
{
    const int rank = ranking.at(row).rank;
    // The row counts itself, so a place is shared from two teams up.
    const bool shared = std::count_if(ranking.cbegin(), ranking.cend(),
                                      [rank](const RankedTeam& team) { return team.rank == rank; })
                      > 1;
    return placeName(rank, shared);
}

QString placeName(int rank, bool shared)
{
    static const QString kDigits = QStringLiteral("零一二三四五六七八九");
    QString number = QString::number(rank);
    // 12 becomes 十二, 20 二十 and 35 三十五: the one of 10 to 19 is not spoken and a final zero is left
    // out. Numbers from 100 keep their digits.
    if (rank >= 0 && rank < 10) {
        number = kDigits.at(rank);
    } else if (rank >= 10 && rank < 100) {
        const QString tens = rank / 10 == 1 ? QString() : QString(kDigits.at(rank / 10));
        const QString ones = rank % 10 == 0 ? QString() : QString(kDigits.at(rank % 10));
        number = tens + QStringLiteral("十") + ones;
    }
    return (shared ? QStringLiteral("并列第") : QStringLiteral("第")) + number;
}
