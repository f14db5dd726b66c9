#include "gui/ContestKeys.h"

#include "core/Contest.h"
#include "core/Scores.h"
#include "gui/Notices.h"
#include "gui/ScoreWindows.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

// Keeps only a reference, so the contest must outlive this object.
ContestKeys::ContestKeys(Contest& contest, QObject* parent)
    : QObject(parent)
    , contest_(contest)
{
}

// Preset::None and nullopt are different answers: F is a contest key and gets swallowed, while
// nullopt leaves the key to the widget.
std::optional<Preset> presetForKey(int keyCode)
{
    switch (keyCode) {
    case Qt::Key_A:
        return Preset::One;
    case Qt::Key_S:
        return Preset::Two;
    case Qt::Key_D:
        return Preset::Three;
    case Qt::Key_F:
        return Preset::None;
    default:
        return std::nullopt;
    }
}

void ContestKeys::watch(QWidget* widget)
{
    // The filter sees this widget's events only, not those of its children, so each control has to
    // be handed over by itself.
    widget->installEventFilter(this);
}

bool ContestKeys::handleKey(QWidget* target, QKeyEvent* key)
{
    // The keypad flag says where a key sits, not that a modifier is held; left in, it would make
    // the exact comparisons below fail.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_F11 && modifiers == Qt::NoModifier) {
        // A held F11 would flip the screen back and forth, so its repeats are swallowed without a
        // signal.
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
    // Ctrl+A and the like are not presets.
    if (!target->isWindow() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Shift is not among the excluded modifiers, so Shift+A arms the same preset as A.
        if (const std::optional<Preset> preset = presetForKey(key->key())) {
            contest_.armPreset(*preset);
            return true;
        }
    }
    // Enter on a button presses it, as a remote clicker expects.
    auto* button = qobject_cast<QPushButton*>(target);
    // Repeats are left out so that holding Enter clicks the button once.
    if (button && !key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        button->click();
        return true;
    }
    return false;
}

bool ContestKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Both casts below rest on this test: the event type makes it a QKeyEvent, and isWidgetType()
    // makes the target a QWidget.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    return handleKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
}

void askAndUndo(Contest& contest, Notices& notices, QWidget* parent)
{
    // With teams the newest entry of this run goes back first, a draw or a score event.
    if (auto* scores = contest.findChild<Scores*>(QString(), Qt::FindDirectChildrenOnly)) {
        askAndUndoNewest(*scores, notices, parent);
        return;
    }
    // Held as a copy for the comparison after the question: if another draw has become the newest
    // by then, the two differ and neither is undone.
    const std::optional<Question> last = contest.undoableDraw();
    if (!last)
        return;
    if (!notices.confirm(parent, QStringLiteral("撤销上一次抽题：第%1题（%2）？").arg(last->number, last->group), true))
        return;
    // The contest may have moved on while the question was open.
    if (contest.undoableDraw() == last)
        contest.undoLastDraw();
}

void bindWindowKeys(QWidget& window, QPushButton& draw, QPushButton& answer, QPushButton* undo, Contest& contest,
                    Notices& notices)
{
    auto press = [&window](QKeySequence keys, QPushButton* button) {
        auto* shortcut = new QShortcut(keys, &window);
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    };
    press(QKeySequence(Qt::Key_PageDown), &draw);
    press(QKeySequence(Qt::Key_PageUp), &answer);
    auto* undoKeys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), &window);
    undoKeys->setAutoRepeat(false);
    QObject::connect(undoKeys, &QShortcut::activated, &window,
                     [&contest, &notices, &window] { askAndUndo(contest, notices, &window); });
    if (undo)
        QObject::connect(undo, &QPushButton::clicked, &window,
                         [&contest, &notices, &window] { askAndUndo(contest, notices, &window); });
}
