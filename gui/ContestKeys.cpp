#include "gui/ContestKeys.h"

#include "core/Contest.h"
#include "gui/Notices.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

ContestKeys::ContestKeys(Contest& contest, QObject* parent)
    : QObject(parent)
    , contest_(contest)
{
}

bool ContestKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+A and the like are not presets.
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && contest_.pressPresetKey(key->key()))
        return true;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button && !key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        button->click();
        return true;
    }
    return false;
}

void askAndUndo(Contest& contest, Notices& notices, QWidget* parent)
{
    const std::optional<Question> last = contest.undoableDraw();
    if (!last)
        return;
    if (!notices.confirm(parent, QStringLiteral("撤销上一次抽题：第%1题（%2）？").arg(last->number, last->group), true))
        return;
    // The contest may have moved on while the question was open.
    if (contest.undoableDraw() == last)
        contest.undoLastDraw();
}

void bindWindowKeys(QWidget& window, QPushButton& draw, QPushButton& answer, QPushButton* undo,
                    Contest& contest, Notices& notices)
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
