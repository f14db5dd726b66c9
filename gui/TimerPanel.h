// The answer timer for the presenter: the same digits the audience sees and
// the three actions as buttons (start or resume, pause, restart), each
// enabled only when it would do something. Self-contained, so a presenter's
// window can embed it.
#pragma once

#include <QWidget>

class AnswerTimer;
class QPushButton;
class TimerDisplay;

class TimerPanel : public QWidget {
    Q_OBJECT
public:
    explicit TimerPanel(AnswerTimer& timer, QWidget* parent = nullptr);

private:
    void refresh();

    AnswerTimer& timer_;
    TimerDisplay* digits_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* restartButton_ = nullptr;
};

// The timer's keys, wherever the focus is in a window: T starts, pauses and
// resumes, R restarts. They are taken before a control sees them: T would
// otherwise pick a group in a chooser. Ctrl+T and the like are left alone,
// and a held key acts once. Install it on every control that takes the focus.
class TimerKeys : public QObject {
public:
    TimerKeys(AnswerTimer& timer, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AnswerTimer& timer_;
};
