/*
 * Shows the answer timer to the presenter and turns clicks and the keys T and R into calls on the
 * same AnswerTimer. Neither class keeps timer state of its own: the panel reads the timer again
 * when it signals a change, and the key filter just forwards the key. Start, pause and resume
 * share one timer call, so the buttons check the state before using it.
 */
#include "gui/TimerPanel.h"

#include "core/AnswerTimer.h"
#include "gui/TimerDisplay.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TimerPanel::TimerPanel(AnswerTimer& timer, QWidget* parent)
    : QWidget(parent)
    , timer_(timer)
{
    setObjectName(QStringLiteral("计时面板"));
    计时数字 = new TimerDisplay(timer, this);
    计时数字->setObjectName(QStringLiteral("计时数字"));
    计时数字->setMinimumSize(240, 64);
    // The digits come and go with the timer; the panel keeps its place.
    QSizePolicy keep = 计时数字->sizePolicy();
    // The display hides itself while the timer is not shown; without this the layout would close
    // up and move the buttons.
    keep.setRetainSizeWhenHidden(true);
    计时数字->setSizePolicy(keep);

    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus); // T and R stay the keys
        return b;
    };
    按钮开始计时 = button(QStringLiteral("按钮开始计时"), QStringLiteral("开始计时 (T)"));
    按钮暂停计时 = button(QStringLiteral("按钮暂停计时"), QStringLiteral("暂停 (T)"));
    按钮重新计时 = button(QStringLiteral("按钮重新计时"), QStringLiteral("重新计时 (R)"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(按钮开始计时);
    buttons->addWidget(按钮暂停计时);
    buttons->addWidget(按钮重新计时);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(计时数字);
    layout->addLayout(buttons);

    connect(按钮开始计时, &QPushButton::clicked, this, [this] {
        // startOrPause toggles, so a click that arrives while the timer runs must not reach it, or
        // this button would pause.
        if (timer_.state() == AnswerTimer::State::Hidden || timer_.state() == AnswerTimer::State::Paused)
            timer_.startOrPause();
    });
    connect(按钮暂停计时, &QPushButton::clicked, this, [this] {
        if (timer_.state() == AnswerTimer::State::Running)
            timer_.startOrPause();
    });
    connect(按钮重新计时, &QPushButton::clicked, &timer_, &AnswerTimer::restart);
    connect(&timer_, &AnswerTimer::changed, this, &TimerPanel::refresh);
    refresh();
}

void TimerPanel::refresh()
{
    using S = AnswerTimer::State;
    // With a full time of 0, start and restart stay grey.
    const bool timed = timer_.fullSeconds() > 0;
    const S state = timer_.state();
    按钮开始计时->setEnabled(timed && (state == S::Hidden || state == S::Paused));
    按钮开始计时->setText(state == S::Paused ? QStringLiteral("继续 (T)") : QStringLiteral("开始计时 (T)"));
    按钮暂停计时->setEnabled(state == S::Running);
    按钮重新计时->setEnabled(timed);
}

TimerKeys::TimerKeys(AnswerTimer& timer, QObject* parent)
    : QObject(parent)
    , timer_(timer)
{
}

bool TimerKeys::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift is not in this mask, so Shift+T works too.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (key->key() != Qt::Key_T && key->key() != Qt::Key_R)
        return false;
    if (!key->isAutoRepeat()) {
        if (key->key() == Qt::Key_T)
            timer_.startOrPause();
        else
            timer_.restart();
    }
    // A repeat of a held key is swallowed as well, so it reaches no control.
    return true;
}
