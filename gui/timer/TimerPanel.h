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
