/*
 * Shows a timer readout above three buttons and turns clicks into calls on the AnswerTimer passed
 * in. The panel copies no timer state: the timer's changed signal runs refresh, which reads the
 * state again to enable and label the buttons. The timer is held by reference and has to outlive
 * the panel.
 */
#include "gui/timer/TimerPanel.h"

#include "core/contest/AnswerTimer.h"
#include "gui/console/ControlTable.h"
#include "gui/timer/TimerDisplay.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TimerPanel::TimerPanel(AnswerTimer& timer, QWidget* parent)
    : QWidget(parent)
    , timer_(timer)
{
    setObjectName(QStringLiteral("计时面板"));
    digits_ = named(new TimerDisplay(timer, this), u"计时数字");
    digits_->setLook(TimerDisplay::Look::OnLightGround);
    // Digits of 60 px at 96 dpi (they take 0.8 of the height), more where the
    // desktop scales its fonts up: read from arm's length.
    const int height = std::max(76, QFontMetrics(font()).height() * 5);
    digits_->setMinimumSize(200, height);
    // Integer arithmetic: the least height of 76 gives a ceiling of 114, so spare room in the
    // window cannot stretch the digits without limit.
    digits_->setMaximumHeight(height * 3 / 2);

    auto button = [this](const char16_t* name, const QString& text) {
        auto* b = named(new QPushButton(text, this), name);
        b->setFocusPolicy(Qt::NoFocus); // T and R stay the keys
        return b;
    };
    startButton_ = button(u"按钮开始计时", QStringLiteral("开始计时 (T)"));
    pauseButton_ = button(u"按钮暂停计时", QStringLiteral("暂停 (T)"));
    restartButton_ = button(u"按钮重新计时", QStringLiteral("重新计时 (R)"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton_);
    buttons->addWidget(pauseButton_);
    buttons->addWidget(restartButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(digits_);
    layout->addLayout(buttons);

    // startOrPause serves both buttons, so each handler checks the state first: without the test,
    // a start click that arrives while the timer runs would pause it.
    connect(startButton_, &QPushButton::clicked, this, [this] {
        if (timer_.state() == AnswerTimer::State::Hidden || timer_.state() == AnswerTimer::State::Paused)
            timer_.startOrPause();
    });
    connect(pauseButton_, &QPushButton::clicked, this, [this] {
        if (timer_.state() == AnswerTimer::State::Running)
            timer_.startOrPause();
    });
    connect(restartButton_, &QPushButton::clicked, &timer_, &AnswerTimer::restart);
    connect(&timer_, &AnswerTimer::changed, this, &TimerPanel::refresh);
    refresh();
}

void TimerPanel::refresh()
{
    using S = AnswerTimer::State;
    // With fullSeconds at 0 or below, start and restart stay disabled; pause depends on the
    // running state alone.
    const bool timed = timer_.fullSeconds() > 0;
    const S state = timer_.state();
    startButton_->setEnabled(timed && (state == S::Hidden || state == S::Paused));
    startButton_->setText(state == S::Paused ? QStringLiteral("继续 (T)") : QStringLiteral("开始计时 (T)"));
    pauseButton_->setEnabled(state == S::Running);
    restartButton_->setEnabled(timed);
}
