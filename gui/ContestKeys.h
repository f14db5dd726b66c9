// The presenter's keys, the same in every window that shows the contest, so
// that the audience window and the presenter's console drive the same
// contest the same way. Where ContestWindows owns the windows, the contest's
// actions (contestActionSpecs) take their keys first, in both windows alike;
// this filter presses a focused button on Enter, and keeps the preset keys,
// F11 and Ctrl+Q for a window used on its own. A window hands its focusable
// controls (and itself) to watch(); keys that belong to the contest go no further.
#pragma once

#include "core/QuestionStore.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class Contest;
class Scores;
class Notices;
class QKeyEvent;
class QPushButton;
class QWidget;

class ContestKeys : public QObject {
    Q_OBJECT
public:
    explicit ContestKeys(Contest& contest, QObject* parent = nullptr);

    void watch(QWidget* widget);
    // True when key was one of the contest's keys and has been acted on.
    bool handleKey(QWidget* target, QKeyEvent* key);

signals:
    // F11: the audience window goes full screen or back to its window.
    void fullScreenToggleRequested();
    // Ctrl+Q or a window's close: the program ends without asking, since
    // every drawn mark is already on disk.
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Contest& contest_;
};

// A, S and D arm a preset for the next draw and F disarms it; nothing for
// any other key code.
std::optional<Preset> presetForKey(int keyCode);

// Asks "撤销上一次抽题：第N题（组别）？" with 确定 as the default and undoes the
// draw when the presenter confirms; with teams (scores, when given) the
// newest entry of this run instead, a draw or a score event. Nothing to
// undo (none this run, or the preview rolling): nothing is asked. The
// windows' keys (PageDown, PageUp, Ctrl+Z and the rest) are the contest's
// actions, which ContestWindows binds in both windows from contestActionSpecs().
void askAndUndo(Contest& contest, Scores* scores, Notices& notices, QWidget* parent);

// One of the presenter's actions as both windows offer it: by its key and in
// the right-click menu, and as the F1 page lists it. The one table of them is
// what keeps a key from working in one window and not in the other.
struct ContestActionSpec {
    // The action's object name, which the tests find it by.
    QString id;
    QString text;
    // Empty: the menu offers it without a key.
    QKeySequence key;
    // Only while the rules file names teams; otherwise its key stays free.
    bool teamsOnly = false;
    // Where the menu puts a separator before it.
    bool startsSection = false;
};

// Every action, in the menu's order.
const QList<ContestActionSpec>& contestActionSpecs();
// The stakes go by their place in the group's menu: Ctrl+1 is the first.
constexpr int kStakeKeys = 9;
QString stakeActionId(int index);

// A key that is only a modifier or a lock (Shift, Ctrl, Caps Lock …), or one
// the window system could not name: never a team's buzz key.
bool isModifierKey(int key);
