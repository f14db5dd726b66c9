// The teams' phones, measured. Fairness: two phones on networks of random
// 5-150 ms one-way delays with jitter, 1,000 pairs of presses 20, 10 and
// 5 ms apart, simulated (no sockets): the share put in the right order.
// Then 40 simulated phones joined over the loopback network (127.0.0.1):
// a press until its outcome is back on the phone, the CPU the program and
// the phones spend while the phones sit idle answering pings, and the memory
// each connected phone takes (server and its client together: an upper
// bound for the server's share).
#include "core/phones/PhoneClock.h"
#include "core/phones/PhoneTokens.h"
#include "gui/phones/Phones.h"
#include "tests/support/FakePhone.h"
#include "tests/support/SimulatedPhones.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kPhones = 40;

void BM_Fairness(benchmark::State& state)
{
    const qint64 gap = state.range(0) * kMs;
    PhoneSide phone;
    phone.network = Network{5 * kMs, 150 * kMs, 80 * kMs};
    PhoneSide other = phone;
    phone.offset = 3600'000 * kMs;
    other.offset = -7200'000 * kMs;
    int right = 0;
    int trials = 0;
    for (auto _ : state) {
        Simulation simulation(20270104);
        right = 0;
        for (trials = 0; trials < 1000; ++trials) {
            const qint64 start = (1000 + trials) * 1000 * kMs;
            const PhoneClock a = simulation.pinged(phone, 30, start);
            const PhoneClock b = simulation.pinged(other, 30, start + 700 * kMs);
            const qint64 at = start + 61'000 * kMs;
            right += simulation.press(a, phone, at).at < simulation.press(b, other, at + gap).at ? 1 : 0;
        }
    }
    state.counters["right_order_pct"] = 100.0 * right / trials;
}
BENCHMARK(BM_Fairness)->Arg(20)->Arg(10)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Hall {
    Phones phones;
    QStringList tokens;
    std::vector<std::unique_ptr<FakePhone>> joined;
    bool ready = false;

    Hall()
    {
        PhoneServerOptions options;
        options.listenAddress = QStringLiteral("127.0.0.1");
        options.port = 0;
        for (int i = 0; i < kPhones; ++i) {
            tokens << newPhoneToken();
            options.teamsByToken.insert(tokens.last(), QStringLiteral("第%1队").arg(i + 1));
        }
        QString error;
        if (!phones.start(options, &error))
            return;
        // Each press is answered at once, as the program answers a press.
        QObject::connect(&phones, &Phones::pressed, &phones,
                         [this](const QString&, qint64, qint64, quint64 phone) { phones.tell(phone, QStringLiteral("抢到了")); });
        ready = true;
    }
    bool join(int count)
    {
        for (int i = 0; i < count; ++i) {
            joined.push_back(std::make_unique<FakePhone>(phones.port()));
            FakePhone& phone = *joined.back();
            if (!phone.waitOpen())
                return false;
            phone.send({{"t", "hello"}, {"token", tokens[int(joined.size()) - 1]}});
            if (phone.wait("welcome").isEmpty())
                return false;
        }
        return true;
    }
};

void BM_PressToOutcome(benchmark::State& state)
{
    Hall hall;
    if (!hall.ready || !hall.join(kPhones)) {
        state.SkipWithError("the phones did not join over 127.0.0.1");
        return;
    }
    std::vector<double> times;
    int next = 0;
    for (auto _ : state) {
        FakePhone& phone = *hall.joined[size_t(next++ % kPhones)];
        phone.received.clear();
        // Waits in the event loop itself: a polling wait would add its own sleeps.
        QEventLoop loop;
        bool told = false;
        const auto answered = QObject::connect(&phone.socket, &QWebSocket::textMessageReceived, &loop, [&](const QString& text) {
            if (text.contains(QStringLiteral("\"outcome\""))) {
                told = true;
                loop.quit();
            }
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        const qint64 start = programClockNs();
        phone.send({{"t", "press"}, {"clock", phone.clock()}});
        loop.exec();
        QObject::disconnect(answered);
        if (!told) {
            state.SkipWithError("no outcome within 5 s");
            return;
        }
        times.push_back(double(programClockNs() - start) / 1e6);
        // Within the phone's allowance of messages.
        QTest::qWait(100);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["slowest_ms"] = times.back();
}
BENCHMARK(BM_PressToOutcome)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_IdlePhones(benchmark::State& state)
{
    Hall hall;
    if (!hall.ready) {
        state.SkipWithError("the server did not listen on 127.0.0.1");
        return;
    }
    QTest::qWait(200);
    const long before = residentKiB();
    if (!hall.join(kPhones)) {
        state.SkipWithError("the phones did not join over 127.0.0.1");
        return;
    }
    // Past the first quick pings (15, a tick apart), into the
    // every-two-seconds rhythm.
    QTest::qWait(4500);
    const long after = residentKiB();
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = cpuSeconds();
        const qint64 start = programClockNs();
        QTest::qWait(10'000);
        cpu = (cpuSeconds() - cpuStart) / (double(programClockNs() - start) / 1e9);
    }
    state.counters["cpu_pct_server_and_phones"] = 100.0 * cpu;
    state.counters["kib_per_phone_server_and_client"] = double(after - before) / kPhones;
}
BENCHMARK(BM_IdlePhones)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
