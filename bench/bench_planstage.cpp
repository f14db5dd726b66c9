// Painting the plan's pictures on the audience window full screen, at
// 1920 × 1080 and 3840 × 2160: the title card between rounds (the round's
// name large, its rule in one line) and the 选答 board of 60 tiles, a third
// of them picked. Each must paint in at most 8 ms at 3840 × 2160. The first
// iterations draw glyphs not drawn at that size before; the steady figure is
// the one to read.
#include "bench/GuiBench.h"
#include "core/contest/Contest.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/PlanStage.h"

#include <QApplication>

namespace {

struct Stage {
    QTemporaryDir programDir;
    QuestionStore store;
    ContestBank bank{store};
    Contest contest{bank};
    FailingNotices notices;
    MainWindow window{contest, programWithShippedSettings(programDir), notices};

    explicit Stage(const benchmark::State& state)
    {
        window.setFixedSize(int(state.range(0)), int(state.range(1)));
        window.show();
        QApplication::processEvents();
    }
};

void BM_PaintTitleCard(benchmark::State& state)
{
    Stage stage(state);
    RoundTitleCard card(stage.window);
    card.showRound(QStringLiteral("第二环节 抢答题"),
                   QStringLiteral("抢答 共10题，每题20秒；答对 10 分，答错 -10 分，犯规 -10 分；结束时淘汰 2 队"));
    card.show();
    QApplication::processEvents();
    for (auto _ : state)
        card.repaint();
    state.counters["card_px"] = double(card.width());
}

void BM_PaintBoardOf60(benchmark::State& state)
{
    Stage stage(state);
    QuestionBoard board(stage.window);
    QList<int> picked;
    for (int tile = 3; tile <= 60; tile += 3)
        picked << tile;
    board.showBoard(60, picked);
    board.show();
    QApplication::processEvents();
    for (auto _ : state)
        board.repaint();
    state.counters["tile_px"] = double(board.tileRect(1).height());
}

void screens(benchmark::internal::Benchmark* b)
{
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_PaintTitleCard)->Apply(screens);
BENCHMARK(BM_PaintBoardOf60)->Apply(screens);

QUIZDRAW_GUI_BENCHMARK_MAIN()
