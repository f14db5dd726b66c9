// The phones' fairness over real sockets: every phone reaches the phone
// server through a proxy on 127.0.0.1 that delays each chunk, each way, by
// 5–150 ms at random (one in ten up to 80 ms more), as a busy hall's Wi-Fi
// might. Forty phones, each with a clock hours off the program's, answer
// the server's pings for a minute; then each round pairs them at random, and
// in each trial the two phones of a pair press a set gap apart on the
// program's clock, the trial right when the server puts the presses in that
// order. 1,000 trials for each of 20, 10 and 5 ms, the
// twenty pairs of a round pressing at once so that the whole run stays near two
// minutes; the gap actually kept is measured, not assumed.
#include "core/phones/PhoneClock.h"
#include "core/phones/PhoneTokens.h"
#include "gui/phones/Phones.h"
#include "tests/support/DelayingProxy.h"
#include "tests/support/FakePhone.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPairs = 20;
constexpr int kTrials = 1000;
constexpr int kWarmUpMs = 60'000;
constexpr qint64 kMs = 1'000'000;

// Runs the event loop as the program does: asleep until a socket or a timer
// wakes it, so that the server and the phones take their times when the
// bytes arrive. QTest::qWait and qWaitFor look for events only every 10 ms
// and would stamp pings, pongs and presses up to 10 ms late.
template <typename Done> void runEvents(int ms, Done done)
{
    QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done() && !deadline.hasExpired()) {
        wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

struct Pair {
    std::unique_ptr<FakePhone> first;
    std::unique_ptr<FakePhone> second;
    QString firstTeam;
    QString secondTeam;
};

struct Hall {
    Phones phones;
    std::unique_ptr<DelayingProxy> proxy;
    std::vector<Pair> pairs;
    QHash<QString, qint64> pressedAt;  // team → the program time the server gave its press
    QHash<QString, qint64> accuracyOf; // team → how far off the server says that time may be
    bool ready = false;
    QString why;

    Hall()
    {
        PhoneServerOptions options;
        options.listenAddress = QStringLiteral("127.0.0.1");
        options.port = 0;
        QStringList tokens;
        for (int i = 0; i < 2 * kPairs; ++i) {
            tokens << newPhoneToken();
            options.teamsByToken.insert(tokens.last(), QStringLiteral("第%1队").arg(i + 1));
        }
        QString error;
        if (!phones.start(options, &error)) {
            why = error;
            return;
        }
        QObject::connect(&phones, &Phones::pressed, &phones, [this](const QString& team, qint64 at, qint64 accuracy, quint64) {
            pressedAt.insert(team, at);
            accuracyOf.insert(team, accuracy);
        });
        proxy = std::make_unique<DelayingProxy>(quint16(phones.port()), DelayingProxy::Delays{}, 20270104);
        const quint16 port = proxy->start();
        if (port == 0) {
            why = QStringLiteral("the proxy did not listen on 127.0.0.1");
            return;
        }
        std::mt19937 random(7);
        // Ahead of the program's clock, as a phone's wall clock since 1970 is of a clock since the boot.
        std::uniform_int_distribution<qint64> hours(1, 96);
        for (int i = 0; i < kPairs; ++i) {
            Pair pair;
            pair.first = std::make_unique<FakePhone>(port);
            pair.second = std::make_unique<FakePhone>(port);
            pair.firstTeam = QStringLiteral("第%1队").arg(2 * i + 1);
            pair.secondTeam = QStringLiteral("第%1队").arg(2 * i + 2);
            // Clocks set by hand, hours and a few odd milliseconds apart.
            pair.first->offsetMs = hours(random) * kHourMs + 137 * i;
            pair.second->offsetMs = hours(random) * kHourMs - 211 * i;
            pairs.push_back(std::move(pair));
        }
        for (int i = 0; i < kPairs; ++i) {
            for (auto* phone : {pairs[size_t(i)].first.get(), pairs[size_t(i)].second.get()}) {
                if (!phone->waitOpen()) {
                    why = QStringLiteral("a phone did not connect through the proxy");
                    return;
                }
            }
            pairs[size_t(i)].first->send({{"t", "hello"}, {"token", tokens[2 * i]}});
            pairs[size_t(i)].second->send({{"t", "hello"}, {"token", tokens[2 * i + 1]}});
        }
        for (const Pair& pair : pairs)
            if (pair.first->wait("welcome").isEmpty() || pair.second->wait("welcome").isEmpty()) {
                why = QStringLiteral("a phone was not welcomed through the proxy");
                return;
            }
        // A hall's phones have been connected a while before the first buzz.
        runEvents(kWarmUpMs, [] { return false; });
        ready = true;
    }
};

Hall& hall()
{
    static Hall built;
    return built;
}

void BM_FairnessThroughProxy(benchmark::State& state)
{
    Hall& h = hall();
    if (!h.ready) {
        state.SkipWithError(qPrintable(h.why));
        return;
    }
    const int gapMs = int(state.range(0));
    std::mt19937 random{quint32(gapMs)};
    int right = 0;
    int trials = 0;
    int unanswered = 0;
    double keptGapMs = 0;
    std::vector<double> errorsMs; // each press: the server's time less the true one
    int withinAccuracy = 0;
    QElapsedTimer spent;
    spent.start();
    for (auto _ : state) {
        // Bounded in time as well as in count.
        while (trials < kTrials && spent.elapsed() < 150'000) {
            h.pressedAt.clear();
            h.accuracyOf.clear();
            // Pairs drawn anew each round, the first of each leading: a
            // phone's clock estimate is off by much the same for a while, so
            // fixed pairs would measure twenty differences over and over.
            std::vector<std::pair<FakePhone*, QString>> order;
            for (const Pair& pair : h.pairs) {
                order.emplace_back(pair.first.get(), pair.firstTeam);
                order.emplace_back(pair.second.get(), pair.secondTeam);
            }
            std::shuffle(order.begin(), order.end(), random);
            std::vector<qint64> leadAt(kPairs);
            std::vector<qint64> followAt(kPairs);
            for (int i = 0; i < kPairs; ++i) {
                FakePhone& lead = *order[size_t(2 * i)].first;
                leadAt[size_t(i)] = programClockNs();
                lead.send({{"t", "press"}, {"clock", double(leadAt[size_t(i)]) / 1e6 + double(lead.offsetMs)}});
                lead.socket.flush(); // a phone sends its press at once
            }
            // The other phone of each pair, gap later by the program's clock.
            for (int i = 0; i < kPairs; ++i) {
                const qint64 due = leadAt[size_t(i)] + gapMs * kMs;
                // A spin, not the event loop: one pass of it may take longer
                // than the gap. The proxy's thread goes on delaying meanwhile.
                while (programClockNs() < due) {
                }
                FakePhone& follow = *order[size_t(2 * i + 1)].first;
                followAt[size_t(i)] = programClockNs();
                follow.send({{"t", "press"}, {"clock", double(followAt[size_t(i)]) / 1e6 + double(follow.offsetMs)}});
                follow.socket.flush();
            }
            runEvents(3000, [&] { return h.pressedAt.size() == 2 * kPairs; });
            for (int i = 0; i < kPairs && trials < kTrials; ++i) {
                const QString lead = order[size_t(2 * i)].second;
                const QString follow = order[size_t(2 * i + 1)].second;
                ++trials;
                keptGapMs += double(followAt[size_t(i)] - leadAt[size_t(i)]) / 1e6;
                if (!h.pressedAt.contains(lead) || !h.pressedAt.contains(follow)) {
                    ++unanswered;
                    continue;
                }
                right += h.pressedAt.value(lead) < h.pressedAt.value(follow) ? 1 : 0;
                for (const auto& [team, truth] : {std::pair(lead, leadAt[size_t(i)]), std::pair(follow, followAt[size_t(i)])}) {
                    const qint64 error = h.pressedAt.value(team) - truth;
                    errorsMs.push_back(double(std::abs(error)) / 1e6);
                    withinAccuracy += std::abs(error) <= h.accuracyOf.value(team) ? 1 : 0;
                }
            }
            // Within every phone's allowance of messages.
            runEvents(150, [] { return false; });
        }
    }
    state.counters["trials"] = trials;
    state.counters["right_order_pct"] = 100.0 * right / std::max(1, trials);
    state.counters["kept_gap_ms"] = keptGapMs / std::max(1, trials);
    state.counters["unanswered"] = unanswered;
    if (!errorsMs.empty()) {
        std::sort(errorsMs.begin(), errorsMs.end());
        state.counters["press_error_median_ms"] = errorsMs[errorsMs.size() / 2];
        state.counters["press_error_p90_ms"] = errorsMs[errorsMs.size() * 9 / 10];
        state.counters["within_accuracy_pct"] = 100.0 * withinAccuracy / double(errorsMs.size());
    }
}
BENCHMARK(BM_FairnessThroughProxy)->Arg(20)->Arg(10)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
