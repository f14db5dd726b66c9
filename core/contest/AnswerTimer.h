// The answer timer: the seconds a team has left to answer the question on
// screen. The remaining time is always worked out from a monotonic clock, so
// a busy machine or a dragged window cannot stretch it; the timer that wakes
// it up only decides when the views are told.
#pragma once

#include "core/files/Settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class Contest;
class QTimer;

// Milliseconds since some fixed start that only moves forward.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual qint64 nowMs() const = 0;
};

class SteadyClock : public MonotonicClock {
public:
    SteadyClock() { elapsed_.start(); }
    qint64 nowMs() const override { return elapsed_.elapsed(); }

private:
    QElapsedTimer elapsed_;
};

// The sound at zero. The program's own plays through the sound device;
// tests record what was asked of it.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Called when a countdown is armed, long before zero, so that a file that
    // cannot be played is found out while there is time to say so. file is
    // empty for the program's own sound.
    virtual void prepare(const QString& file) = 0;
    virtual void play(const QString& file) = 0;
};

class AnswerTimer : public QObject {
    Q_OBJECT
public:
    enum class State {
        Hidden, // nothing to show: no question, no time for its kind, or not started
        Running,
        Paused,
        Expired, // at zero, until the next draw
    };
    Q_ENUM(State)

    // How long the digits blink after zero, and how fast.
    static constexpr qint64 kBlinkMs = 3000;
    static constexpr qint64 kBlinkHalfPeriodMs = 250;
    // The last seconds shown in red.
    static constexpr int kWarningSeconds = 5;

    AnswerTimer(const MonotonicClock& clock, SoundPlayer& sound, QObject* parent = nullptr);

    // Where the settings come from; read again at every question, so an
    // edited file counts from the next draw.
    void setSettingsSource(std::function<TimerSettings()> source) { settingsSource_ = std::move(source); }
    // A draw arms the timer for the drawn question; a new draw, the rolling
    // preview, an undo and a draw that found nothing stop and hide it.
    void follow(Contest& contest);

    State state() const { return state_; }
    bool isShown() const { return state_ != State::Hidden; }
    // The full time of the question on screen; 0 when it has none.
    int fullSeconds() const { return fullSeconds_; }
    qint64 remainingMs() const;
    // Whole seconds, rounded up, so that "1" is on screen until the very end.
    int remainingSeconds() const;
    bool isWarning() const { return isShown() && state_ != State::Expired && remainingSeconds() <= kWarningSeconds; }
    // Milliseconds since zero was reached; -1 before.
    qint64 expiredForMs() const;
    // False during the dark halves of the blink after zero.
    bool digitsLit() const;

public slots:
    // The question now on screen; subjective picks the key. Hides what ran
    // before and, with auto on, starts at once.
    void questionShown(bool subjective);
    // A new draw, an undo or the rolling preview: the timer stops and goes.
    void stopAndHide();
    // A ruling: the team's time is over, so the timer stops and goes, but
    // the question keeps its time: T, R or the next buzz-in winner starts it
    // again from the full time.
    void stopForRuling();
    // Key T: start, pause while running, resume while paused.
    void startOrPause();
    // Key R: from the full time again, running.
    void restart();
    // Catches up with the clock: reaches zero when its time is up. The
    // wake-up timer calls it; tests call it after moving their clock.
    void update();

signals:
    // Anything shown changed: the state, a second, or the blink.
    void changed();
    void expired();

private:
    void setState(State state);
    void run(qint64 remainingMs);
    void scheduleWakeUp();

    const MonotonicClock& clock_;
    SoundPlayer& sound_;
    std::function<TimerSettings()> settingsSource_;
    TimerSettings settings_;
    QTimer* wakeUp_;
    State state_ = State::Hidden;
    int fullSeconds_ = 0;
    qint64 deadlineMs_ = 0; // on the clock, while running
    qint64 leftMs_ = 0;     // while paused or hidden
    qint64 expiredAtMs_ = -1;
    int shownSecond_ = -1;
    bool shownLit_ = true;
};
