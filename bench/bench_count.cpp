// Counting a group's questions, which runs on every group choice and after
// every draw, on banks of contest size and far beyond.
#include "core/bank/QuestionStore.h"
#include "core/bank/Schema.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr int kGroups = 10;
const QString kCountedGroup = QStringLiteral("第3组");

QString groupName(int index)
{
    return QStringLiteral("第%1组").arg(index % kGroups);
}

// One prepared insert reused for every row inside one transaction: a million
// questions take seconds instead of the hours of one commit per row.
bool generateBank(const QString& path, int questions, QString* error)
{
    DatabaseConnection connection;
    if (!connection.open(path, bankPassword(), error, DatabaseConnection::OpenMode::CreateIfMissing)
        || !createQuestionTable(connection, error) || !connection.exec("BEGIN", error))
        return false;
    StatementHandle insert = connection.prepare(
        "INSERT INTO \"题库\" (\"题号\", \"组别\", \"题型\", \"题干\", \"选项一\", \"选项二\", \"答案\", \"是否抽过\")"
        " VALUES (?, ?, '单选题', ?, '正确', '错误', 'A', ?)",
        error);
    if (!insert)
        return false;
    const QByteArray stem = QStringLiteral("下列关于安全生产责任制的说法中，哪一项是正确的？").toUtf8();
    QByteArray groups[kGroups];
    for (int g = 0; g < kGroups; ++g)
        groups[g] = groupName(g).toUtf8();
    for (int i = 0; i < questions; ++i) {
        const QByteArray number = QByteArray::number(i + 1);
        sqlite3_bind_text(insert.get(), 1, number.constData(), int(number.size()), SQLITE_TRANSIENT);
        const QByteArray& group = groups[i % kGroups];
        sqlite3_bind_text(insert.get(), 2, group.constData(), int(group.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 3, stem.constData(), int(stem.size()), SQLITE_STATIC);
        // About a third drawn, spread over every group.
        sqlite3_bind_int(insert.get(), 4, (i / kGroups) % 3 == 0 ? 1 : 0);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            *error = sqliteErrorText(connection.handle(), sqlite3_errcode(connection.handle()));
            return false;
        }
        sqlite3_reset(insert.get());
    }
    return connection.exec("COMMIT", error);
}

int expectedUndrawn(int questions)
{
    int undrawn = 0;
    for (int i = 3; i < questions; i += kGroups)
        undrawn += (i / kGroups) % 3 == 0 ? 0 : 1;
    return undrawn;
}

QTemporaryDir& bankDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

// Each bank is generated once per run, on first use, outside any timing.
const QString& bankPath(int questions)
{
    static std::map<int, QString> paths;
    auto found = paths.find(questions);
    if (found != paths.end())
        return found->second;
    const QString path = bankDirectory().filePath(QStringLiteral("bank-%1.db").arg(questions));
    QString error;
    if (!generateBank(path, questions, &error)) {
        std::fprintf(stderr, "cannot generate a bank of %d questions: %s\n", questions, qPrintable(error));
        std::abort();
    }
    return paths.emplace(questions, path).first->second;
}

bool countsAreRight(benchmark::State& state, int questions, const GroupCounts& counts)
{
    if (counts.total == questions / kGroups && counts.undrawn == expectedUndrawn(questions))
        return true;
    state.SkipWithError("countGroup gave wrong counts");
    return false;
}

// The program's case: the connection has been open since start-up.
void BM_countGroup(benchmark::State& state)
{
    const int questions = int(state.range(0));
    QuestionStore store;
    QString error;
    if (!store.open(bankPath(questions), bankPassword(), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    if (!countsAreRight(state, questions, store.counts(kCountedGroup)))
        return;
    for (auto _ : state) {
        GroupCounts counts = store.counts(kCountedGroup);
        benchmark::DoNotOptimize(counts);
    }
    state.counters["questions"] = questions;
}

// The first count after connecting, before any page of the bank is decrypted
// into the connection's cache. Connecting derives the key, which takes far
// longer than the count, so the count alone is timed and the number of
// rounds is fixed.
void BM_countGroupFirstAfterConnect(benchmark::State& state)
{
    const int questions = int(state.range(0));
    const QString path = bankPath(questions);
    for (auto _ : state) {
        QuestionStore store;
        QString error;
        if (!store.open(path, bankPassword(), &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const GroupCounts counts = store.counts(kCountedGroup);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!countsAreRight(state, questions, counts))
            return;
    }
    state.counters["questions"] = questions;
}

} // namespace

BENCHMARK(BM_countGroup)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_countGroupFirstAfterConnect)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
