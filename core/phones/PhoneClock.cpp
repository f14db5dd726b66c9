#include "core/phones/PhoneClock.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr qint64 kLongestRoundTrip = 10'000'000'000; // 10 s: an answer that late says nothing of the clock
// Three pings unanswered.
constexpr qint64 kSilence = 7'000'000'000;
// A press from a phone never heard from yet: its way here is unknown, and
// half a second covers every network the hall may have.
constexpr qint64 kUnknownAccuracy = 500'000'000;

} // namespace

qint64 programClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool PhoneClock::addSample(const PingSample& sample)
{
    if (sample.roundTrip() < 0 || sample.roundTrip() > kLongestRoundTrip)
        return false;
    // A phone that answered nothing for a while may have slept, and a
    // sleeping page's clock may have stood still: what it said before
    // counts no more.
    if (!samples_.empty() && sample.sentAt - samples_.back().sentAt > kSilence)
        samples_.clear();
    samples_.push_back(sample);
    while (samples_.size() > size_t(kWindow))
        samples_.pop_front();
    update();
    return true;
}

void PhoneClock::update()
{
    // From the newest round trip back, as long as each still agrees with
    // the newer ones: a phone whose clock stepped (a reload, a clock set by
    // hand) is then judged by what it has said since.
    qint64 low = 0;
    qint64 high = 0;
    auto oldestUsed = samples_.rbegin();
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
        const qint64 itsLow = it->phoneTime - it->receivedAt;
        const qint64 itsHigh = it->phoneTime - it->sentAt;
        if (it == samples_.rbegin()) {
            low = itsLow;
            high = itsHigh;
        } else {
            if (std::max(low, itsLow) > std::min(high, itsHigh))
                break;
            low = std::max(low, itsLow);
            high = std::min(high, itsHigh);
        }
        oldestUsed = it;
    }
    // Once a phone has stepped, the round trips before the step only mislead.
    samples_.erase(samples_.begin(), oldestUsed.base() - 1);

    Estimate estimate;
    estimate.offset = low + (high - low) / 2;
    estimate.halfWidth = (high - low + 1) / 2;
    estimate.shortestBack = kLongestRoundTrip;
    estimate.shortestTrip = kLongestRoundTrip;
    for (const PingSample& s : samples_) {
        const qint64 back = s.receivedAt - (s.phoneTime - estimate.offset);
        estimate.shortestBack = std::min(estimate.shortestBack, std::max<qint64>(0, back));
        estimate.shortestTrip = std::min(estimate.shortestTrip, s.roundTrip());
        estimate.longestTrip = std::max(estimate.longestTrip, s.roundTrip());
    }
    estimate_ = estimate;
}

ConvertedPress PhoneClock::convert(qint64 phoneTime, qint64 arrivedAt) const
{
    if (!estimate_)
        return {arrivedAt, kUnknownAccuracy, false};
    const Estimate& e = *estimate_;
    const qint64 converted = phoneTime - e.offset;
    const qint64 way = arrivedAt - converted;
    if (way >= -e.halfWidth && way <= e.longestTrip + e.halfWidth)
        return {std::min(converted, arrivedAt), e.halfWidth, true};
    // Its way here was anything from the shortest seen to the slowest round
    // trip, or to the way its own time gives when that is longer (a slow
    // moment of the network, seen before a round trip as slow; as far off as
    // the offset may be), up to half a second. The time given is the latest
    // of these, so the accuracy is the whole span, not half of it.
    const qint64 slowest = std::max(e.longestTrip, std::min(way + e.halfWidth, kUnknownAccuracy));
    return {arrivedAt - e.shortestBack, std::max(e.halfWidth, slowest - e.shortestBack), false};
}

void EventClock::heard(quint64 eventMs, qint64 programNs)
{
    const qint64 programMs = programNs / 1'000'000;
    // The lag modulo 2^32, as the smallest difference either way.
    const qint64 lag = qint32(quint32(quint64(programMs) - eventMs));
    if (!thisMinute_ || programNs - minuteStart_ > 60'000'000'000) {
        lastMinute_ = thisMinute_;
        thisMinute_.reset();
        minuteStart_ = programNs;
    }
    thisMinute_ = std::min(thisMinute_.value_or(lag), lag);
}

std::optional<qint64> EventClock::lag() const
{
    if (thisMinute_ && lastMinute_)
        return std::min(*thisMinute_, *lastMinute_);
    return thisMinute_ ? thisMinute_ : lastMinute_;
}

quint64 EventClock::toEventMs(qint64 programNs) const
{
    return quint32(quint64(programNs / 1'000'000 - lag().value_or(0)));
}
