// Exporting a large bank: 100,000 questions to a workbook and to CSV. The
// aim is at most 5 s each; the peak memory of the whole export (at most
// 150 MB) is measured on the bank tool with /usr/bin/time -v, see
// bench/README.md.
#include "bench/GeneratedQuestions.h"
#include "formats/Export.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kQuestions = 100000;

const QList<Question>& rows()
{
    static const QList<Question> generated = generatedRows(kQuestions);
    return generated;
}

void exportTo(benchmark::State& state, const char* name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(name));
    rows();
    for (auto _ : state) {
        QString error;
        if (!exportQuestionsFile(rows(), path, &error)) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["questions/s"] = benchmark::Counter(double(kQuestions), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ExportXlsx100k(benchmark::State& state)
{
    exportTo(state, "十万题.xlsx");
}
void BM_ExportCsv100k(benchmark::State& state)
{
    exportTo(state, "十万题.csv");
}

} // namespace

BENCHMARK(BM_ExportXlsx100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportCsv100k)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
