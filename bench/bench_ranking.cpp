// The final ranking's full repaint at 3840 × 2160 and 1920 × 1080: twelve
// teams, six rounds, the judges' tenths; once mid-way through the places
// and once complete, with the chart of the totals after every round.
// Target: at most 8 ms at 3840 × 2160.
#include "bench/GuiBench.h"
#include "gui/stage/RankingScreen.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

ContestResults twelveTeamsSixRounds()
{
    ContestResults results;
    results.plan = true;
    results.fractional = true;
    results.stages << QStringLiteral("开始");
    for (int round = 1; round <= 6; ++round)
        results.stages << QStringLiteral("第%1环节").arg(round);
    QList<qint64> totals(12, 1000);
    results.totals << totals;
    for (int round = 1; round <= 6; ++round) {
        for (int team = 0; team < 12; ++team)
            totals[team] += ((team * 7 + round * 3) % 11) * 10 + (round == 6 ? team % 10 : 0);
        results.totals << totals;
    }
    for (int team = 0; team < 12; ++team)
        results.teams << QStringLiteral("第%1代表队").arg(team + 1);
    QList<int> order(12);
    for (int team = 0; team < 12; ++team)
        order[team] = team;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return totals[a] > totals[b]; });
    const QList<int> ranks = [&] {
        QList<qint64> sorted;
        for (const int team : order)
            sorted << totals[team];
        QList<int> shared;
        for (int i = 0; i < sorted.size(); ++i)
            shared << (i > 0 && sorted[i] == sorted[i - 1] ? shared.last() : i + 1);
        return shared;
    }();
    for (int i = 0; i < 12; ++i)
        results.ranking << RankedTeam{order[i], results.teams[order[i]], totals[order[i]], ranks[i], -1};
    return results;
}

void BM_RankingRepaint(benchmark::State& state)
{
    const ContestResults results = twelveTeamsSixRounds();
    RankingScreen screen;
    screen.setFixedSize(int(state.range(0)), int(state.range(1)));
    // Half the places in view, or every place with the chart.
    const int presses = state.range(2) ? int(results.ranking.size()) : int(results.ranking.size()) / 2;
    screen.step(results);
    for (int press = 1; press < presses && !screen.complete(); ++press)
        screen.step(results);
    screen.show();
    QApplication::processEvents();
    for (auto _ : state)
        screen.repaint();
    state.counters["places_shown"] = screen.revealed();
}

// The first paint after the press that brings the winners and the chart:
// what the hall waits for once, the chart drawn anew.
void BM_RankingWinnersPress(benchmark::State& state)
{
    const ContestResults results = twelveTeamsSixRounds();
    RankingScreen screen;
    screen.setFixedSize(int(state.range(0)), int(state.range(1)));
    screen.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        // Hidden, then every place but the winners: the next press completes it.
        while (screen.isVisible())
            screen.step(results);
        screen.step(results);
        while (screen.revealed() < int(results.ranking.size()) - 1)
            screen.step(results);
        QApplication::processEvents();
        state.ResumeTiming();
        screen.step(results);
        screen.repaint();
    }
}

} // namespace

BENCHMARK(BM_RankingRepaint)
    ->ArgNames({"w", "h", "chart"})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RankingWinnersPress)
    ->ArgNames({"w", "h"})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

QUIZDRAW_GUI_BENCHMARK_MAIN()
