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

    TimerDisplay* 计时数字 = nullptr;
    QPushButton* 按钮开始计时 = nullptr;
    QPushButton* 按钮暂停计时 = nullptr;
    QPushButton* 按钮重新计时 = nullptr;

private:
    void refresh();

    AnswerTimer& timer_;
};
