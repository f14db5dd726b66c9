// A restart in the middle of a contest run by a plan: 6 rounds, 8 teams and
// 300 rulings journaled (with their draws, passes and round advances). What
// the plan adds to a start is the journal read once more and folded; against
// the scores alone, and the fold by itself.
#include "core/bank/ContestBank.h"
#include "core/bank/Journal.h"
#include "core/bank/Schema.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRules.h"
#include "core/contest/RoundLog.h"
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

QTemporaryDir* folder = nullptr;

ContestRules sixRounds()
{
    ContestRules rules;
    for (int i = 1; i <= 8; ++i)
        rules.teams << TeamSpec{QStringLiteral("第%1队").arg(i), {}};
    const RoundPlan::Kind kinds[] = {RoundPlan::Kind::InTurn, RoundPlan::Kind::BuzzIn, RoundPlan::Kind::Stakes,
                                     RoundPlan::Kind::Board,  RoundPlan::Kind::InTurn, RoundPlan::Kind::BuzzIn};
    for (int i = 0; i < 6; ++i) {
        RoundPlan round;
        round.name = QStringLiteral("第%1环节").arg(i + 1);
        round.group = QStringLiteral("组%1").arg(i + 1);
        round.kind = kinds[i];
        round.perTeam = false;
        round.count = 60;
        round.eliminate = i == 2 ? 2 : 0;
        rules.rounds << round;
        rules.groups.insert(round.group, round.rule);
    }
    return rules;
}

// 300 rulings, each after its draw (a pick on the board), a pass every
// tenth, and a round advance after every 50.
QList<JournalEntry> contestEntries(const ContestRules& rules)
{
    QList<JournalEntry> entries;
    int round = 0;
    for (int i = 0; i < 300; ++i) {
        JournalEntry entry;
        entry.time = QStringLiteral("2024-05-01T10:00:00+08:00");
        entry.group = rules.rounds[round].group;
        entry.kind = rules.rounds[round].kind == RoundPlan::Kind::Board ? JournalKind::BoardPick : JournalKind::Draw;
        entry.value = i % 50 + 1;
        entries << entry;
        entry.kind = i % 10 == 9 ? JournalKind::Pass : JournalKind::Ruling;
        entry.team = rules.teams[i % 8].name;
        entry.value = i % 3 == 0 ? -10 : 10;
        entry.text = i % 3 == 0 ? QStringLiteral("答错") : QStringLiteral("答对");
        entries << entry;
        if (i % 50 == 49 && round < 5) {
            JournalEntry advance;
            advance.time = entry.time;
            advance.kind = JournalKind::RoundAdvance;
            advance.value = ++round + 1;
            entries << advance;
        }
    }
    return entries;
}

QString bankWithContest()
{
    const QString path = folder->path() + QStringLiteral("/plan.db");
    if (QFile::exists(path))
        return path;
    DatabaseConnection db;
    QString error;
    if (!db.open(path, bankPassword(), &error, DatabaseConnection::OpenMode::CreateIfMissing) || !createQuestionTable(db, &error)
        || !createJournalTable(db, &error) || !db.exec("BEGIN", &error))
        qFatal("%s", qPrintable(error));
    for (JournalEntry entry : contestEntries(sixRounds()))
        if (!addJournalEntry(db, &entry, &error))
            qFatal("%s", qPrintable(error));
    if (!db.exec("COMMIT", &error))
        qFatal("%s", qPrintable(error));
    return path;
}

// On a bank already open: the scores resumed, and with the plan the rounds too.
void BM_ResumeOnOpenBank(benchmark::State& state)
{
    const bool plan = state.range(0) != 0;
    const ContestRules rules = sixRounds();
    QuestionStore store;
    QString error;
    if (!store.open(bankWithContest(), bankPassword(), &error))
        qFatal("%s", qPrintable(error));
    ContestBank bank(store);
    Contest contest(bank);
    for (auto _ : state) {
        Scores scores(bank, contest, rules);
        if (plan) {
            Rounds rounds(bank, contest, scores);
            benchmark::DoNotOptimize(rounds.state().round);
        }
        benchmark::DoNotOptimize(scores.totals());
    }
}
BENCHMARK(BM_ResumeOnOpenBank)->ArgName("plan")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The fold alone, over the entries in memory.
void BM_FoldOnly(benchmark::State& state)
{
    const ContestRules rules = sixRounds();
    const QList<JournalEntry> entries = contestEntries(rules);
    for (auto _ : state)
        benchmark::DoNotOptimize(replayRounds(rules, entries).round);
}
BENCHMARK(BM_FoldOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
