// A restart in the middle of a contest: opening the bank and building the
// contest, with the scores of 2,000 journaled score events replayed, against
// the same start with no teams.
#include "core/bank/Journal.h"
#include "core/bank/Schema.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRules.h"
#include "core/contest/Scores.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

QTemporaryDir* folder = nullptr;

ContestRules eightTeams()
{
    ContestRules rules;
    rules.start = 100;
    for (int i = 1; i <= 8; ++i)
        rules.teams << TeamSpec{QStringLiteral("第%1队").arg(i), {}};
    rules.groups.insert(QStringLiteral("抢答题"), GroupRule{GroupRule::Kind::BuzzIn, 10, -10, -10, {}});
    rules.groups.insert(QStringLiteral("风险题"), GroupRule{GroupRule::Kind::Stakes, 0, 0, 0, {10, 20, 30}});
    return rules;
}

// A bank of 1,000 questions whose journal holds events score events, one
// draw before every fourth of them, as a long contest leaves it.
QString bankWith(int events)
{
    const QString path = folder->path() + QStringLiteral("/bank-%1.db").arg(events);
    if (QFile::exists(path))
        return path;
    DatabaseConnection db;
    QString error;
    if (!db.open(path, bankPassword(), &error, DatabaseConnection::OpenMode::CreateIfMissing) || !createQuestionTable(db, &error)
        || !createJournalTable(db, &error) || !db.exec("BEGIN", &error))
        qFatal("%s", qPrintable(error));
    StatementHandle insert = db.prepare("INSERT INTO \"题库\" (\"题号\", \"组别\", \"题型\", \"题干\", \"答案\") "
                                        "VALUES (?1, '必答题', '单选题', '题干' || ?1, 'A')",
                                        &error);
    for (int i = 1; i <= 1000; ++i) {
        sqlite3_bind_int(insert.get(), 1, i);
        sqlite3_step(insert.get());
        sqlite3_reset(insert.get());
    }
    const ContestRules rules = eightTeams();
    const QString groups[] = {QStringLiteral("必答题"), QStringLiteral("抢答题"), QStringLiteral("风险题")};
    for (int i = 0; i < events; ++i) {
        JournalEntry entry;
        entry.time = QStringLiteral("2024-05-01T10:00:00+08:00");
        if (i % 4 == 0) {
            entry.kind = JournalKind::Draw;
            entry.group = groups[i % 3];
            entry.number = QString::number(i);
            if (!addJournalEntry(db, &entry, &error))
                qFatal("%s", qPrintable(error));
        }
        entry.kind = i % 10 == 9 ? JournalKind::Adjust : JournalKind::Ruling;
        entry.team = rules.teams[i % 8].name;
        entry.value = i % 3 == 0 ? -10 : 10;
        entry.undone = i % 50 == 0;
        if (!addJournalEntry(db, &entry, &error))
            qFatal("%s", qPrintable(error));
    }
    if (!db.exec("COMMIT", &error))
        qFatal("%s", qPrintable(error));
    return path;
}

// What a start does with the bank: open it, build the contest, and, with teams, resume their scores.
void BM_StartResumingScores(benchmark::State& state)
{
    const int events = int(state.range(0));
    const bool teams = state.range(1) != 0;
    const QString path = bankWith(events);
    const ContestRules rules = eightTeams();
    for (auto _ : state) {
        QuestionStore store;
        QString error;
        if (!store.open(path, bankPassword(), &error))
            qFatal("%s", qPrintable(error));
        ContestBank bank(store);
        Contest contest(bank);
        contest.refreshFromBank();
        if (teams) {
            Scores scores(bank, contest, rules);
            benchmark::DoNotOptimize(scores.totals());
        }
    }
}
BENCHMARK(BM_StartResumingScores)
    ->ArgNames({"events", "teams"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

// The part a start with teams adds: the journal read and replayed, on a bank already open.
void BM_ReplayOnly(benchmark::State& state)
{
    const QString path = bankWith(int(state.range(0)));
    const ContestRules rules = eightTeams();
    QuestionStore store;
    QString error;
    if (!store.open(path, bankPassword(), &error))
        qFatal("%s", qPrintable(error));
    ContestBank bank(store);
    Contest contest(bank);
    for (auto _ : state) {
        Scores scores(bank, contest, rules);
        benchmark::DoNotOptimize(scores.totals());
    }
}
BENCHMARK(BM_ReplayOnly)->ArgName("events")->Arg(2000)->Arg(0)->Unit(benchmark::kMillisecond);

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
