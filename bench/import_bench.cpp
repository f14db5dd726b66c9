// Importing a large bank: 100,000 questions from CSV and from a workbook,
// read and written in one transaction. The aim is at most 5 s each.
#include "core/Database.h"
#include "formats/Export.h"
#include "formats/Import.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kQuestions = 100000;

// Contest-like rows: three groups, four options, some flags and line breaks.
QList<QuestionRow> generatedRows()
{
    const QStringList groups = {QStringLiteral("必答题"), QStringLiteral("抢答题"), QStringLiteral("风险题")};
    QList<QuestionRow> rows;
    rows.reserve(kQuestions);
    for (int i = 0; i < kQuestions; ++i) {
        QuestionRow row;
        row.number = QString::number(i + 1);
        row.group = groups[i % 3];
        row.type = QStringLiteral("单选题");
        row.stem = QStringLiteral("第%1题：下列关于安全生产责任制的说法中，哪一项是正确的？").arg(i + 1);
        if (i % 10 == 0)
            row.stem += QStringLiteral("\r\n（请说明理由，含“引号”, 和逗号）");
        row.options = {QStringLiteral("生产经营单位的主要负责人对本单位安全生产工作全面负责"),
                       QStringLiteral("安全生产只是安全管理部门的事"), QStringLiteral("员工无需参加安全培训"),
                       QStringLiteral("以上都不对")};
        row.answer = QStringLiteral("A");
        row.drawn = i % 7 == 0;
        row.presets[i % 3] = i % 1000 == 0;
        rows.append(std::move(row));
    }
    return rows;
}

struct Inputs {
    QTemporaryDir dir;
    QString csv;
    QString xlsx;
    bool ok = false;

    Inputs()
    {
        const QList<QuestionRow> rows = generatedRows();
        QString error;
        csv = dir.filePath("十万题.csv");
        xlsx = dir.filePath("十万题.xlsx");
        ok = exportCsv(rows, csv, &error) && exportXlsx(rows, xlsx, &error);
        if (!ok)
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    }
};

Inputs& inputs()
{
    static Inputs generated;
    return generated;
}

void importInto(benchmark::State& state, const QString& source)
{
    if (!inputs().ok) {
        state.SkipWithError("could not generate the input files");
        return;
    }
    const QString bank = inputs().dir.filePath("bench.db");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(bank);
        state.ResumeTiming();
        QString error;
        int imported = 0;
        if (!importFileIntoBank(source, {}, bank, bankPassword(), ImportMode::Refuse, &imported, &error)
            || imported != kQuestions) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
    }
    state.counters["questions/s"] = benchmark::Counter(double(kQuestions), benchmark::Counter::kIsIterationInvariantRate);
}

void readOnly(benchmark::State& state, const QString& source)
{
    if (!inputs().ok) {
        state.SkipWithError("could not generate the input files");
        return;
    }
    for (auto _ : state) {
        QList<QuestionRow> rows;
        QString error;
        if (!readQuestionFile(source, {}, &rows, &error) || rows.size() != kQuestions) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
        benchmark::DoNotOptimize(rows);
    }
}

void BM_ImportCsv100k(benchmark::State& state) { importInto(state, inputs().csv); }
void BM_ImportXlsx100k(benchmark::State& state) { importInto(state, inputs().xlsx); }
// The reading alone, to tell a slow reader from a slow write.
void BM_ReadCsv100k(benchmark::State& state) { readOnly(state, inputs().csv); }
void BM_ReadXlsx100k(benchmark::State& state) { readOnly(state, inputs().xlsx); }

} // namespace

BENCHMARK(BM_ImportCsv100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportXlsx100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadCsv100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadXlsx100k)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
