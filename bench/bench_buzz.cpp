// A storm of presses through the buzz-in round: 8 teams each pressing 50
// times a second for 10 s, with their releases, auto-repeats of held keys and
// a few presses delivered out of order, while the presenter rules 错, opens
// 补答 and moves on to the next question. One round serves every iteration,
// as one serves a whole contest: the time per press must stay far below a
// frame (16 ms), and the heap in use must not grow from one storm to the next.
// Also the winner's buzz: starting it must not hold up the frame that paints
// the winner.
#include "core/contest/BuzzRound.h"
#include "gui/common/Notices.h"
#include "gui/sound/BuzzSound.h"
#include "gui/sound/EffectSound.h"

#include <QApplication>
#include <QSoundEffect>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int kTeams = 8;
constexpr int kPressesPerSecond = 50;
constexpr int kSeconds = 10;

struct Event {
    enum Kind { Press, Repeat, Release, Question, Open, Wrong, Shown };
    quint64 at = 0;
    Kind kind = Press;
    int team = -1;
};

// The storm, in the order the program would handle it. A fixed generator:
// every run replays the same storm.
std::vector<Event> storm(quint64 start)
{
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    std::vector<Event> events;
    const quint64 periodMs = 1000 / kPressesPerSecond;
    for (int team = 0; team < kTeams; ++team) {
        for (int i = 0; i < kPressesPerSecond * kSeconds; ++i) {
            const quint64 at = start + quint64(i) * periodMs + next(periodMs / 2);
            events.push_back({at, Event::Press, team});
            // Now and then a key is held long enough for the window system to repeat it.
            if (next(10) == 0)
                events.push_back({at + 5, Event::Repeat, team});
            events.push_back({at + 6 + next(4), Event::Release, team});
        }
    }
    // Each second a new question; buzzing opens after 300 ms, the winner is
    // shown a frame later, is wrong after 400 ms, and 补答 opens 100 ms later.
    for (int second = 0; second < kSeconds; ++second) {
        const quint64 at = start + quint64(second) * 1000;
        events.push_back({at, Event::Question});
        events.push_back({at + 300, Event::Open});
        events.push_back({at + 316, Event::Shown});
        events.push_back({at + 700, Event::Wrong});
        events.push_back({at + 800, Event::Open});
        events.push_back({at + 816, Event::Shown});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    // Two keyboards are two devices: now and then their presses come a
    // little out of order.
    for (std::size_t i = 1; i < events.size(); ++i) {
        if (events[i].kind == Event::Press && events[i - 1].kind == Event::Press && next(8) == 0)
            std::swap(events[i], events[i - 1]);
    }
    return events;
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

long maxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_BuzzStorm(benchmark::State& state)
{
    QStringList keys;
    for (int team = 0; team < kTeams; ++team)
        keys << QString::number(team + 1);
    BuzzRound round(keys);
    // Near the top of the window system's 32-bit clock, so the storm wraps it.
    const std::vector<Event> events = storm(0xFFFFFFFFull - 4000);
    const auto presses = std::count_if(events.begin(), events.end(),
                                       [](const Event& e) { return e.kind == Event::Press || e.kind == Event::Repeat; });
    std::array<std::int64_t, 9> kinds{};

    const auto replay = [&] {
        for (const Event& event : events) {
            switch (event.kind) {
            case Event::Press:
            case Event::Repeat: {
                const BuzzRecord record = round.press(event.team, event.at, event.kind == Event::Repeat);
                ++kinds[std::size_t(record.kind)];
                benchmark::DoNotOptimize(record);
                break;
            }
            case Event::Release:
                round.release(event.team);
                break;
            case Event::Question:
                benchmark::DoNotOptimize(round.showQuestion(true, event.at));
                break;
            case Event::Open:
                benchmark::DoNotOptimize(round.open(event.at));
                break;
            case Event::Shown:
                round.settle();
                break;
            case Event::Wrong:
                benchmark::DoNotOptimize(round.ruleWrong());
                break;
            }
        }
    };
    replay(); // the first storm settles the heap
    const std::size_t heapBefore = heapInUse();
    for (auto _ : state)
        replay();
    const std::size_t heapAfter = heapInUse();

    state.SetItemsProcessed(state.iterations() * presses);
    state.counters["time_per_press"] = benchmark::Counter(double(state.iterations() * presses),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["presses_per_storm"] = double(presses);
    const double storms = double(state.iterations() + 1);
    const auto perStorm = [&](BuzzRecord::Kind kind) { return double(kinds[std::size_t(kind)]) / storms; };
    state.counters["winners"] = perStorm(BuzzRecord::Kind::Winner);
    state.counters["late"] = perStorm(BuzzRecord::Kind::Late);
    state.counters["fouls"] = perStorm(BuzzRecord::Kind::Foul);
    state.counters["ignored"] = perStorm(BuzzRecord::Kind::Ignored);
    state.counters["heap_growth_bytes"] = double(std::int64_t(heapAfter) - std::int64_t(heapBefore));
    state.counters["max_rss_kb"] = double(maxRssKb());
}
BENCHMARK(BM_BuzzStorm)->Unit(benchmark::kMillisecond);

class NoNotices : public Notices {
public:
    void notice(QWidget*, const QString&) override {}
    bool confirm(QWidget*, const QString&, bool) override { return false; }
};

// The buzz started through the program's player, prepared when the question
// showed. Without a sound device (as in CI) this measures the player's own
// work only.
void BM_BuzzSoundStart(benchmark::State& state)
{
    NoNotices notices;
    EffectSound player(notices, nullptr);
    BuzzSound buzz(player, [] { return TimerSettings(); });
    buzz.prepare();
    while (player.effect(BuzzSound::file())->status() == QSoundEffect::Loading)
        QCoreApplication::processEvents();
    for (auto _ : state) {
        buzz.play();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuzzSoundStart)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Without a sound device every play says so; the figures are what counts here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
