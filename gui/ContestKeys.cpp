#include "gui/ContestKeys.h"

#include "core/Contest.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

ContestKeys::ContestKeys(Contest& contest, QObject* parent)
    : QObject(parent)
    , contest_(contest)
{
}

void ContestKeys::watch(QWidget* widget)
{
    widget->installEventFilter(this);
}

bool ContestKeys::handleKey(QWidget* target, QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_F11 && modifiers == Qt::NoModifier) {
        if (!key->isAutoRepeat())
            emit fullScreenToggleRequested();
        return true;
    }
    if (key->key() == Qt::Key_Q && modifiers == Qt::ControlModifier) {
        emit quitRequested();
        return true;
    }
    // The preset keys are the presenter's own: a letter would otherwise pick
    // a group in the chooser.
    // They are keys of the controls that take the focus, not of the window itself.
    if (!target->isWindow() && contest_.pressPresetKey(key->key()))
        return true;
    // Enter on a button presses it, as a remote clicker expects.
    auto* button = qobject_cast<QPushButton*>(target);
    if (button && !key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        button->click();
        return true;
    }
    return false;
}

bool ContestKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    return handleKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
}
