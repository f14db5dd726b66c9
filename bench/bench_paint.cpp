// Painting the audience window full screen: one rolling tick (the next
// question put into the rolling label, then what changed painted, as the
// event loop does it; or, as the worst case, the whole window) at
// 1920 × 1080 and 3840 × 2160, with the longest stems of the sample bank,
// so that shrinking the text to fit is part of every tick.
#include "bench/GuiBench.h"
#include "core/contest/Contest.h"
#include "formats/Import.h"
#include "gui/common/Fonts.h"
#include "gui/common/Notices.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/QuestionText.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// The sample bank's questions, longest stem with its options first.
QList<Question> sampleQuestions()
{
    QList<Question> rows;
    QString error;
    if (!readQuestionFile(QStringLiteral(QUIZDRAW_SOURCE_DIR "/data/示例题库.csv"), {}, &rows, &error))
        qFatal("%s", qPrintable(error));
    std::sort(rows.begin(), rows.end(),
              [](const Question& a, const Question& b) { return composeStemText(a).size() > composeStemText(b).size(); });
    return rows;
}

enum class Shown { LongestTwo, EveryQuestion };

void paintRollingTick(benchmark::State& state, bool wholeWindow, Shown shown = Shown::LongestTwo)
{
    QTemporaryDir programDir;
    QuestionStore store;
    ContestBank bank(store);
    Contest contest(bank);
    FailingNotices notices;
    MainWindow window(contest, programWithShippedSettings(programDir), notices);
    window.setFixedSize(int(state.range(0)), int(state.range(1)));
    window.show();
    QApplication::processEvents();

    // Two questions in turn, so that every tick changes the text as rolling
    // does; or every question of the sample bank once, each showing letters
    // not drawn at that size before (the first ticks of a contest).
    const QList<Question> all = sampleQuestions();
    const QList<Question> questions = shown == Shown::LongestTwo ? all.mid(0, 2) : all;
    auto* rolling = window.findChild<QLabel*>(QStringLiteral("透明标签题干滚动"));
    rolling->show();
    qsizetype next = 0;
    for (auto _ : state) {
        window.presentQuestion(questions[next], *rolling);
        next = (next + 1) % questions.size();
        if (wholeWindow)
            window.repaint();
        else
            QApplication::processEvents(); // the update the labels asked for
    }
    state.counters["stem_chars"] = double(composeStemText(questions[0]).size());
    state.counters["stem_px"] = double(rolling->font().pixelSize());
}

void BM_PaintRollingTick(benchmark::State& state)
{
    paintRollingTick(state, false);
}

void BM_PaintRollingTickEveryQuestion(benchmark::State& state)
{
    paintRollingTick(state, false, Shown::EveryQuestion);
}

void BM_PaintRollingTickWholeWindow(benchmark::State& state)
{
    paintRollingTick(state, true);
}

void screens(benchmark::internal::Benchmark* b)
{
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

// First, while no letter has been drawn at these sizes yet.
BENCHMARK(BM_PaintRollingTickEveryQuestion)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK(BM_PaintRollingTick)->Apply(screens);
BENCHMARK(BM_PaintRollingTickWholeWindow)->Apply(screens);

QUIZDRAW_GUI_BENCHMARK_MAIN()
