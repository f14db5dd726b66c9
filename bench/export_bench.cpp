// Exporting a large bank: 100,000 questions to a workbook and to CSV. The
// aim is at most 5 s each; the peak memory of the whole export (at most
// 150 MB) is measured on the bank tool with /usr/bin/time -v, see
// bench/README.md.
#include "formats/Export.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kQuestions = 100000;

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

const QList<QuestionRow>& rows()
{
    static const QList<QuestionRow> generated = generatedRows();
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

void BM_ExportXlsx100k(benchmark::State& state) { exportTo(state, "十万题.xlsx"); }
void BM_ExportCsv100k(benchmark::State& state) { exportTo(state, "十万题.csv"); }

} // namespace

BENCHMARK(BM_ExportXlsx100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportCsv100k)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
