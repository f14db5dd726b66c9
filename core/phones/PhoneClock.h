// Where a phone's clock stands against the program's, from the pings the
// program sends it, and a press's time on the program's clock.
//
// Every time here is in nanoseconds: the program's on its steady clock
// (programClockNs()), the phone's on whatever monotonic clock its page keeps.
// A ping leaves the program at sentAt, the phone stamps it with its own time
// on receipt, and the answer is back at receivedAt. Whatever the network did,
// the phone's stamp was taken between the two, so each round trip bounds the
// offset (phone time minus program time) from both sides: from below by the
// answer's way back, from above by the ping's way out. The fastest legs of
// the recent round trips set the tightest bounds; the estimate is the middle
// of what every recent round trip allows, and the accuracy is half its width.
//
// A press carries the phone's time. Converted, it is trusted only as far as
// the phone could have sent it: no later than its arrival and no earlier
// than the slowest recent round trip before it. A time outside that (a phone
// whose clock jumped, or one that claims to have pressed long before) is
// replaced by the arrival time minus the phone's shortest one-way delay,
// and its accuracy is then the whole span its way here may have taken.
#pragma once

#include <QtGlobal>

#include <deque>
#include <optional>

// The program's clock: the steady clock, which never steps with the wall
// clock. QElapsedTimer reads the same clock.
qint64 programClockNs();

struct PingSample {
    qint64 sentAt = 0;     // program time the ping left
    qint64 phoneTime = 0;  // the phone's time when it answered
    qint64 receivedAt = 0; // program time the answer arrived
    qint64 roundTrip() const { return receivedAt - sentAt; }
};

struct ConvertedPress {
    qint64 at = 0;              // program time of the press
    qint64 accuracy = 0;        // how far at may be from the truth, either way
    bool fromPhoneTime = false; // false: from the arrival time
};

class PhoneClock {
public:
    // How many of the newest round trips the estimate uses: with a ping
    // every two seconds a minute's worth, short enough that two clocks
    // drifting apart by 50 parts in a million move a few milliseconds.
    static constexpr int kWindow = 30;

    // Adds a round trip; after seven seconds without one the earlier ones
    // are forgotten (the phone may have slept). An answer that came back before it was sent, or a
    // round trip longer than ten seconds, is dropped. False when dropped.
    bool addSample(const PingSample& sample);
    int sampleCount() const { return int(samples_.size()); }

    // Phone time minus program time; none before the first round trip.
    std::optional<qint64> offset() const { return estimate_ ? std::optional<qint64>(estimate_->offset) : std::nullopt; }
    // Half the width of the offset's bounds; none before the first round trip.
    std::optional<qint64> accuracy() const { return estimate_ ? std::optional<qint64>(estimate_->halfWidth) : std::nullopt; }
    // The shortest way from the phone to the program seen lately; 0 before
    // the first round trip.
    qint64 shortestOneWay() const { return estimate_ ? estimate_->shortestBack : 0; }
    // The shortest and longest of the recent round trips; 0 before the first.
    qint64 shortestRoundTrip() const { return estimate_ ? estimate_->shortestTrip : 0; }
    qint64 longestRoundTrip() const { return estimate_ ? estimate_->longestTrip : 0; }

    // A press stamped phoneTime by the phone, arrived at program time arrivedAt.
    ConvertedPress convert(qint64 phoneTime, qint64 arrivedAt) const;

private:
    struct Estimate {
        qint64 offset = 0;
        qint64 halfWidth = 0;
        qint64 shortestBack = 0;
        qint64 shortestTrip = 0;
        qint64 longestTrip = 0;
    };
    void update();

    std::deque<PingSample> samples_; // oldest first
    std::optional<Estimate> estimate_;
};

// The window system's clock against the program's. Key events carry the
// window system's milliseconds (32 bits on X11 and Windows); every event the
// program handles was stamped before it was handled, so the smallest lag
// between an event's stamp and the program's clock when handling it is the
// best guess of where the two clocks stand. A phone's press, on the
// program's clock, is then given in the keys' milliseconds, so that the buzz
// round judges keys and phones by one clock.
class EventClock {
public:
    // An input event stamped eventMs, handled at program time programNs.
    void heard(quint64 eventMs, qint64 programNs);
    // programNs in the window system's milliseconds, modulo 2^32. Before the
    // first event it assumes the window system counts the same steady clock
    // (as X11 and Wayland on Linux do).
    quint64 toEventMs(qint64 programNs) const;

private:
    std::optional<qint64> lag() const;

    // Program ms minus event ms, the smallest seen in this minute and in the
    // one before: an old smallest lag gives way (two clocks drifting apart,
    // a window system whose clock was reset), one late event does not.
    std::optional<qint64> thisMinute_;
    std::optional<qint64> lastMinute_;
    qint64 minuteStart_ = 0;
};
