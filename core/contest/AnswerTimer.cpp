#include "core/contest/AnswerTimer.h"

#include "core/contest/Contest.h"

#include <QTimer>

#include <algorithm>

AnswerTimer::AnswerTimer(const MonotonicClock& clock, SoundPlayer& sound, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , sound_(sound)
    , wakeUp_(new QTimer(this))
{
    wakeUp_->setObjectName(QStringLiteral("答题计时"));
    wakeUp_->setSingleShot(true);
    // A coarse timer may wake up to 5% late; the end must be on time.
    wakeUp_->setTimerType(Qt::PreciseTimer);
    connect(wakeUp_, &QTimer::timeout, this, &AnswerTimer::update);
}

void AnswerTimer::follow(Contest& contest)
{
    connect(&contest, &Contest::drawn, this, [this](const Question& question) { questionShown(question.subjective); });
    connect(&contest, &Contest::rollingStarted, this, &AnswerTimer::stopAndHide);
    connect(&contest, &Contest::nothingLeft, this, &AnswerTimer::stopAndHide);
    connect(&contest, &Contest::undone, this, &AnswerTimer::stopAndHide);
}

qint64 AnswerTimer::remainingMs() const
{
    switch (state_) {
    case State::Running:
        return std::max<qint64>(0, deadlineMs_ - clock_.nowMs());
    case State::Expired:
        return 0;
    case State::Hidden:
    case State::Paused:
        break;
    }
    return leftMs_;
}

int AnswerTimer::remainingSeconds() const
{
    return int((remainingMs() + 999) / 1000);
}

qint64 AnswerTimer::expiredForMs() const
{
    return state_ == State::Expired ? std::max<qint64>(0, clock_.nowMs() - expiredAtMs_) : -1;
}

bool AnswerTimer::digitsLit() const
{
    const qint64 since = expiredForMs();
    if (since < 0 || since >= kBlinkMs)
        return true;
    return (since / kBlinkHalfPeriodMs) % 2 == 1;
}

void AnswerTimer::questionShown(bool subjective)
{
    settings_ = settingsSource_ ? settingsSource_() : TimerSettings{};
    fullSeconds_ = settings_.secondsFor(subjective);
    leftMs_ = qint64(fullSeconds_) * 1000;
    expiredAtMs_ = -1;
    setState(State::Hidden);
    if (fullSeconds_ <= 0)
        return;
    if (!settings_.silent)
        sound_.prepare(settings_.soundFile);
    if (settings_.autoStart)
        run(leftMs_);
}

void AnswerTimer::stopAndHide()
{
    // Nothing on screen has a time any more: T and R do nothing until the next draw.
    fullSeconds_ = 0;
    leftMs_ = 0;
    expiredAtMs_ = -1;
    setState(State::Hidden);
}

void AnswerTimer::stopForRuling()
{
    if (state_ == State::Hidden && leftMs_ == qint64(fullSeconds_) * 1000)
        return;
    leftMs_ = qint64(fullSeconds_) * 1000;
    expiredAtMs_ = -1;
    setState(State::Hidden);
}

void AnswerTimer::startOrPause()
{
    switch (state_) {
    case State::Hidden:
        if (fullSeconds_ > 0)
            run(leftMs_);
        break;
    case State::Running:
        leftMs_ = remainingMs();
        if (leftMs_ == 0) {
            update(); // already up: pausing now would hold a countdown at zero
            break;
        }
        setState(State::Paused);
        break;
    case State::Paused:
        run(leftMs_);
        break;
    case State::Expired:
        break; // R starts again; T at zero would do nothing the audience can see
    }
}

void AnswerTimer::restart()
{
    if (fullSeconds_ <= 0)
        return;
    expiredAtMs_ = -1;
    run(qint64(fullSeconds_) * 1000);
}

void AnswerTimer::run(qint64 remaining)
{
    deadlineMs_ = clock_.nowMs() + remaining;
    setState(State::Running);
    update();
}

void AnswerTimer::setState(State state)
{
    state_ = state;
    shownSecond_ = remainingSeconds();
    shownLit_ = digitsLit();
    scheduleWakeUp();
    emit changed();
}

void AnswerTimer::update()
{
    if (state_ == State::Running && clock_.nowMs() >= deadlineMs_) {
        // Zero is when the time was up, not when this call came, so the
        // blink lasts its full time after a late wake-up too.
        expiredAtMs_ = deadlineMs_;
        setState(State::Expired);
        if (!settings_.silent)
            sound_.play(settings_.soundFile);
        emit expired();
        return;
    }
    const int second = remainingSeconds();
    const bool lit = digitsLit();
    if (second != shownSecond_ || lit != shownLit_) {
        shownSecond_ = second;
        shownLit_ = lit;
        emit changed();
    }
    scheduleWakeUp();
}

void AnswerTimer::scheduleWakeUp()
{
    // Woken exactly when the next thing on screen changes: the next whole
    // second, zero, or the next half of the blink.
    qint64 delay = -1;
    if (state_ == State::Running) {
        const qint64 remaining = remainingMs();
        const qint64 second = (remaining + 999) / 1000;
        delay = remaining - (second - 1) * 1000;
        if (second <= 1)
            delay = remaining;
    } else if (state_ == State::Expired) {
        const qint64 since = expiredForMs();
        if (since < kBlinkMs)
            delay = kBlinkHalfPeriodMs - since % kBlinkHalfPeriodMs;
    }
    if (delay < 0) {
        wakeUp_->stop();
        return;
    }
    wakeUp_->start(int(std::max<qint64>(delay, 0)));
}
