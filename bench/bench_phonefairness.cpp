// The phones' fairness over real sockets: every phone reaches the phone
// server through a proxy on 127.0.0.1 that delays each chunk, each way, by
// 5–150 ms at random (one in ten up to 80 ms more), as a busy hall's Wi-Fi
// might. Twenty pairs of phones, each phone with a clock hours off the
// program's, answer the server's pings for a minute; then in each trial the
// two phones of a pair press a set gap apart on the program's clock (which
// of the two first, at random), and the trial is right when the server puts
// the presses in that order. 1,000 trials for each of 20, 10 and 5 ms, the
// twenty pairs pressing at once so that the whole run stays near two
// minutes; the gap actually kept is measured, not assumed.
#include "core/phones/PhoneClock.h"
#include "core/phones/PhoneTokens.h"
#include "gui/phones/Phones.h"
#include "tests/support/DelayingProxy.h"
#include "tests/support/FakePhone.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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
    QHash<QString, qint64> pressedAt; // team → the program time the server gave its press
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
        QObject::connect(&phones, &Phones::pressed, &phones,
                         [this](const QString& team, qint64 at, qint64, quint64) { pressedAt.insert(team, at); });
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
        QTest::qWait(kWarmUpMs);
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
    QElapsedTimer spent;
    spent.start();
    for (auto _ : state) {
        // Bounded in time as well as in count.
        while (trials < kTrials && spent.elapsed() < 150'000) {
            h.pressedAt.clear();
            std::vector<bool> firstLeads(kPairs);
            std::vector<qint64> leadAt(kPairs);
            std::vector<qint64> followAt(kPairs);
            for (int i = 0; i < kPairs; ++i) {
                firstLeads[size_t(i)] = random() % 2 == 0;
                Pair& pair = h.pairs[size_t(i)];
                FakePhone& lead = firstLeads[size_t(i)] ? *pair.first : *pair.second;
                leadAt[size_t(i)] = programClockNs();
                lead.send({{"t", "press"}, {"clock", double(leadAt[size_t(i)]) / 1e6 + double(lead.offsetMs)}});
            }
            // The other phone of each pair, gap later by the program's clock.
            for (int i = 0; i < kPairs; ++i) {
                const qint64 due = leadAt[size_t(i)] + gapMs * kMs;
                while (programClockNs() < due - 2 * kMs)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                while (programClockNs() < due) {
                }
                Pair& pair = h.pairs[size_t(i)];
                FakePhone& follow = firstLeads[size_t(i)] ? *pair.second : *pair.first;
                followAt[size_t(i)] = programClockNs();
                follow.send({{"t", "press"}, {"clock", double(followAt[size_t(i)]) / 1e6 + double(follow.offsetMs)}});
            }
            (void)QTest::qWaitFor([&] { return h.pressedAt.size() == 2 * kPairs; }, 3000);
            for (int i = 0; i < kPairs && trials < kTrials; ++i) {
                const Pair& pair = h.pairs[size_t(i)];
                const QString lead = firstLeads[size_t(i)] ? pair.firstTeam : pair.secondTeam;
                const QString follow = firstLeads[size_t(i)] ? pair.secondTeam : pair.firstTeam;
                ++trials;
                keptGapMs += double(followAt[size_t(i)] - leadAt[size_t(i)]) / 1e6;
                if (!h.pressedAt.contains(lead) || !h.pressedAt.contains(follow)) {
                    ++unanswered;
                    continue;
                }
                right += h.pressedAt.value(lead) < h.pressedAt.value(follow) ? 1 : 0;
            }
            // Within every phone's allowance of messages.
            QTest::qWait(150);
        }
    }
    state.counters["trials"] = trials;
    state.counters["right_order_pct"] = 100.0 * right / std::max(1, trials);
    state.counters["kept_gap_ms"] = keptGapMs / std::max(1, trials);
    state.counters["unanswered"] = unanswered;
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
