// Two phones on simulated networks, for the clock estimate's test and its
// benchmark: pings every two seconds over random one-way delays, then a
// press on each. No sockets: delays, offsets and jitter are drawn from a
// seeded generator, so every run sees the same networks.
#pragma once

#include "core/phones/PhoneClock.h"

#include <random>

inline constexpr qint64 kMs = 1'000'000;

struct Network {
    qint64 shortest = 5 * kMs; // each way
    qint64 longest = 150 * kMs;
    // One message in ten is held up by this much more at most (a busy
    // access point, a phone waking its radio).
    qint64 jitter = 0;
};

struct PhoneSide {
    Network network;
    qint64 offset = 0;   // phone clock minus program clock at the start
    double driftPpm = 0; // how much faster the phone's clock runs
    qint64 stepAt = -1;  // the ping from which on the phone's clock has stepped
    qint64 step = 0;
    bool pausedAtStep = false; // the page answered no ping for 20 s before the step (a locked screen)
    qint64 claimShift = 0;     // the phone stamps its press this much earlier than it was
};

class Simulation {
public:
    explicit Simulation(quint32 seed)
        : random_(seed)
    {
    }

    qint64 delay(const Network& n)
    {
        qint64 d = n.shortest + qint64(uniform_(random_) * double(n.longest - n.shortest));
        if (n.jitter > 0 && uniform_(random_) < 0.1)
            d += qint64(uniform_(random_) * double(n.jitter));
        return d;
    }

    static qint64 phoneTime(const PhoneSide& p, qint64 programTime, bool stepped)
    {
        return programTime + p.offset + qint64(double(programTime) * p.driftPpm / 1e6) + (stepped ? p.step : 0);
    }

    // pings round trips ending at about start + 2 s × pings.
    PhoneClock pinged(const PhoneSide& p, int pings, qint64 start)
    {
        PhoneClock clock;
        for (int k = 0; k < pings; ++k) {
            PingSample s;
            s.sentAt = start + k * 2000 * kMs + (p.pausedAtStep && k >= p.stepAt ? 20'000 * kMs : 0);
            const qint64 there = s.sentAt + delay(p.network);
            s.phoneTime = phoneTime(p, there, p.stepAt >= 0 && k >= p.stepAt);
            s.receivedAt = there + delay(p.network);
            clock.addSample(s);
        }
        return clock;
    }

    // The press at program time pressedAt, as the program takes it.
    ConvertedPress press(const PhoneClock& clock, const PhoneSide& p, qint64 pressedAt)
    {
        const qint64 stamp = phoneTime(p, pressedAt, p.stepAt >= 0) - p.claimShift;
        return clock.convert(stamp, pressedAt + delay(p.network));
    }

private:
    std::mt19937 random_;
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
};
