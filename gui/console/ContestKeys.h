// The presenter's keys, the same in every window that shows the contest, so
// that the audience window and the presenter's console drive the same
// contest the same way: one table of the contest's actions
// (contestActionSpecs), which ContestWindows binds in both windows alike.
// Outside the table only Enter on a focused button, which belongs to the
// button rather than to the contest.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class Contest;
class Scores;
class Notices;
class QPushButton;
class QWidget;

// Enter (or Return) on the focused button presses it, as a remote clicker
// expects; Space does so already. A held key presses it once.
void pressOnEnter(QPushButton& button);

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
    // Only while the rules file holds a plan of rounds ([rounds]).
    bool planOnly = false;
};

// Every action, in the menu's order.
const QList<ContestActionSpec>& contestActionSpecs();
// The stakes go by their place in the group's menu: Ctrl+1 is the first.
constexpr int kStakeKeys = 9;
QString stakeActionId(int index);

// A key that is only a modifier or a lock (Shift, Ctrl, Caps Lock …), or one
// the window system could not name: never a team's buzz key.
bool isModifierKey(int key);
