// Two phones on simulated networks: pings every two seconds, then a press on
// each, the second some milliseconds after the first. Whatever the delays
// and the phones' clocks, the press converted to the program's clock must
// put them in the order they were pressed, as often as the network allows.
#include "core/phones/PhoneClock.h"
#include "tests/support/SimulatedPhones.h"

#include <QtTest>

Q_DECLARE_METATYPE(PhoneSide)
using EventTimes = QList<std::pair<quint64, qint64>>; // (event ms, program ms when handled)
Q_DECLARE_METATYPE(EventTimes)

class TestPhoneClock : public QObject {
    Q_OBJECT

private slots:
    void orderOfTwoPresses_data();
    void orderOfTwoPresses();
    void droppedSamples();
    void keysClock_data();
    void keysClock();
};

void TestPhoneClock::orderOfTwoPresses_data()
{
    QTest::addColumn<PhoneSide>("first");
    QTest::addColumn<PhoneSide>("second");
    QTest::addColumn<int>("pings");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("trials");
    // The share of trials the press made first must be decided first in,
    // at least and at most.
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("most");

    const Network hall{5 * kMs, 150 * kMs, 0};
    const Network jittery{5 * kMs, 150 * kMs, 80 * kMs};
    const auto fixed = [](int ms) { return Network{ms * kMs, ms * kMs, 0}; };
    const auto phone = [](Network n, qint64 offset = 0) {
        PhoneSide p;
        p.network = n;
        p.offset = offset;
        return p;
    };
    const qint64 hour = 3600'000 * kMs;

    QTest::newRow("same fixed delay") << phone(fixed(50)) << phone(fixed(50)) << 10 << 20 << 20 << 1.0 << 1.0;
    // Arrival order would give the fast phone the win every time.
    QTest::newRow("first on a slow network, second on a fast one")
        << phone(fixed(140), 7 * hour) << phone(fixed(6), -3 * hour) << 10 << 20 << 20 << 1.0 << 1.0;
    QTest::newRow("20 ms apart, 5-150 ms each way")
        << phone(hall, 2 * hour) << phone(hall, -5 * 24 * hour) << 30 << 20 << 1000 << 0.99 << 1.0;
    QTest::newRow("20 ms apart, 5-150 ms with jitter")
        << phone(jittery, 123 * kMs) << phone(jittery, -hour) << 30 << 20 << 1000 << 0.99 << 1.0;
    QTest::newRow("10 ms apart, 5-150 ms with jitter")
        << phone(jittery, 123 * kMs) << phone(jittery, -hour) << 30 << 10 << 1000 << 0.95 << 1.0;
    QTest::newRow("5 ms apart, 5-150 ms with jitter")
        << phone(jittery, 123 * kMs) << phone(jittery, -hour) << 30 << 5 << 1000 << 0.8 << 1.0;
    // Arrival order would be right only a little more often than not.
    QTest::newRow("20 ms apart, only three pings yet")
        << phone(hall, hour) << phone(hall, -hour) << 3 << 20 << 1000 << 0.75 << 1.0;
    // Without a round trip there is nothing but the arrival.
    QTest::newRow("no pings: arrival order") << phone(fixed(100)) << phone(fixed(10)) << 0 << 20 << 20 << 0.0 << 0.0;

    PhoneSide drifting = phone(jittery, hour);
    drifting.driftPpm = 80;
    QTest::newRow("a clock 80 ppm fast") << drifting << phone(jittery) << 30 << 20 << 1000 << 0.99 << 1.0;

    PhoneSide stepped = phone(jittery, hour);
    stepped.stepAt = 15;
    stepped.step = -1500 * kMs;
    QTest::newRow("a clock set back 1.5 s halfway") << stepped << phone(jittery) << 30 << 20 << 1000 << 0.99 << 1.0;
    // So small a step cannot be told from the network's delays; the page's
    // clock steps only when the phone slept, and then it answered no ping.
    stepped.step = 40 * kMs;
    stepped.pausedAtStep = true;
    QTest::newRow("a clock 40 ms on after a locked screen") << stepped << phone(jittery) << 30 << 20 << 1000 << 0.99 << 1.0;

    // A phone that stamps its press a second early is not believed: it is
    // judged by its arrival, and so is one stamped after it arrived.
    PhoneSide early = phone(hall);
    early.claimShift = 1000 * kMs;
    QTest::newRow("second claims a second early") << phone(hall) << early << 30 << 20 << 1000 << 0.99 << 1.0;
    early.claimShift = 300 * kMs;
    QTest::newRow("second claims 300 ms early") << phone(hall) << early << 30 << 20 << 1000 << 0.99 << 1.0;
    PhoneSide late = phone(fixed(50));
    late.claimShift = -400 * kMs;
    QTest::newRow("first claims a time after its arrival") << late << phone(fixed(100)) << 30 << 20 << 200 << 1.0 << 1.0;
}

void TestPhoneClock::orderOfTwoPresses()
{
    QFETCH(PhoneSide, first);
    QFETCH(PhoneSide, second);
    QFETCH(int, pings);
    QFETCH(int, gapMs);
    QFETCH(int, trials);
    QFETCH(double, least);
    QFETCH(double, most);

    Simulation simulation(20270104);
    int right = 0;
    int trusted = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const qint64 start = (1000 + trial) * 1000 * kMs;
        // The phones joined at different moments.
        const PhoneClock a = simulation.pinged(first, pings, start);
        const PhoneClock b = simulation.pinged(second, pings, start + 700 * kMs);
        const qint64 pressedAt = start + pings * 2000 * kMs + 20'900 * kMs;
        const ConvertedPress pa = simulation.press(a, first, pressedAt);
        const ConvertedPress pb = simulation.press(b, second, pressedAt + gapMs * kMs);
        right += pa.at < pb.at ? 1 : 0;
        trusted += (pa.fromPhoneTime ? 1 : 0) + (pb.fromPhoneTime ? 1 : 0);

        // On a steady clock the true offset lies within the bounds every round trip sets.
        if (pings > 0 && first.driftPpm == 0 && first.stepAt < 0 && first.claimShift == 0) {
            const qint64 error = *a.offset() - first.offset;
            QVERIFY2(
                qAbs(error) <= *a.accuracy(),
                qPrintable(
                    QStringLiteral("trial %1: offset off by %2 ns, accuracy %3 ns").arg(trial).arg(error).arg(*a.accuracy())));
        }
        // Every press within the accuracy it is given, whether by its own
        // time or by its arrival: a press judged by arrival may have taken
        // any way from the shortest seen to the slowest round trip. A step
        // smaller than the bounds' width cannot be told from the network,
        // and a phone that lies about its time is only held to its arrival.
        for (const auto& [press, side, truth] :
             {std::tuple(pa, first, pressedAt), std::tuple(pb, second, pressedAt + gapMs * kMs)}) {
            if (side.stepAt >= 0 || (press.fromPhoneTime && side.claimShift != 0))
                continue;
            const qint64 error = press.at - truth;
            QVERIFY2(qAbs(error) <= press.accuracy + qint64(double(truth) * side.driftPpm / 1e6),
                     qPrintable(QStringLiteral("trial %1: a press by its %2 off by %3 ns, accuracy %4 ns")
                                    .arg(trial)
                                    .arg(press.fromPhoneTime ? QStringLiteral("time") : QStringLiteral("arrival"))
                                    .arg(error)
                                    .arg(press.accuracy)));
        }
    }
    const double share = double(right) / trials;
    qInfo("%s: %d of %d in the right order (%.1f %%), %d of %d presses by the phone's time", QTest::currentDataTag(), right,
          trials, 100.0 * share, trusted, 2 * trials);
    QVERIFY2(share >= least && share <= most, qPrintable(QStringLiteral("%1 of %2 in the right order").arg(right).arg(trials)));
}

void TestPhoneClock::droppedSamples()
{
    PhoneClock clock;
    QVERIFY(!clock.addSample({100, 5, 90}));           // back before it left
    QVERIFY(!clock.addSample({0, 5, 11'000'000'000})); // over ten seconds
    QCOMPARE(clock.sampleCount(), 0);
    QVERIFY(!clock.offset());
    QVERIFY(clock.addSample({0, 1000 + 40 * kMs, 60 * kMs}));
    QCOMPARE(clock.sampleCount(), 1);
    QVERIFY(clock.offset());
    for (int k = 0; k < 2 * PhoneClock::kWindow; ++k)
        clock.addSample({k * kMs, 1000 + k * kMs, k * kMs + 2 * kMs});
    QCOMPARE(clock.sampleCount(), PhoneClock::kWindow);
}

void TestPhoneClock::keysClock_data()
{
    QTest::addColumn<EventTimes>("events");
    QTest::addColumn<qint64>("programMs");
    QTest::addColumn<quint64>("eventMs"); // what the program time is in the keys' clock

    const qint64 past32 = (qint64(1) << 33) + 100;
    QTest::newRow("no key yet: the same steady clock") << EventTimes{} << qint64(5000) << quint64(5000);
    QTest::newRow("no key yet, past 32 bits") << EventTimes{} << past32 << quint64(100);
    QTest::newRow("one key handled 3 ms late") << EventTimes{{1000, 1003}} << qint64(2003) << quint64(2000);
    QTest::newRow("the promptest key sets it")
        << EventTimes{{1000, 1010}, {2000, 2003}, {3000, 3020}} << qint64(4003) << quint64(4000);
    QTest::newRow("keys' clock ahead of the program's") << EventTimes{{90'000, 1000}} << qint64(1500) << quint64(90'500);
    QTest::newRow("keys' clock wrapped") << EventTimes{{4294967290u, 10}} << qint64(20) << quint64(4);
    QTest::newRow("program clock past 32 bits") << EventTimes{{100, past32}} << past32 + 100 << quint64(200);
    // A window system whose clock was set back: within two minutes the new lag holds.
    QTest::newRow("an old lag gives way") << EventTimes{{1000, 1002}, {10, 70'000}, {70'010, 140'000}} << qint64(150'000)
                                          << quint64(80'010);
    // One key handled late (a long repaint) moves nothing.
    QTest::newRow("one late key does not move it")
        << EventTimes{{1000, 1002}, {62'000, 62'300}} << qint64(70'002) << quint64(70'000);
}

void TestPhoneClock::keysClock()
{
    QFETCH(EventTimes, events);
    QFETCH(qint64, programMs);
    QFETCH(quint64, eventMs);
    EventClock clock;
    for (const auto& [event, program] : events)
        clock.heard(event, program * kMs);
    QCOMPARE(clock.toEventMs(programMs * kMs), eventMs);
}

QTEST_GUILESS_MAIN(TestPhoneClock)
#include "tst_phoneclock.moc"
