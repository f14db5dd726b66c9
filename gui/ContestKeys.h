// The presenter's keys, the same in every window that shows the contest, so
// that the audience window and the presenter's console drive the same
// contest the same way: the preset keys, Enter on a focused button, F11 and
// Ctrl+Q. A window hands its focusable controls (and itself) to watch(); keys
// that belong to the contest go no further.
#pragma once

#include "core/QuestionStore.h"

#include <QObject>
#include <optional>

class Contest;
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

// The window-wide keys of one window: PageDown presses draw and PageUp
// answer (a clicker's two keys), Ctrl+Z undoes the last draw.
void bindWindowKeys(QWidget& window, QPushButton& draw, QPushButton& answer, QPushButton* undo, Contest& contest,
                    Notices& notices);

// Asks "撤销上一次抽题：第N题（组别）？" with 确定 as the default and undoes the
// draw when the presenter confirms; with teams (the contest's Scores child)
// the newest entry of this run instead, a draw or a score event. Nothing to
// undo (none this run, or the preview rolling): nothing is asked.
void askAndUndo(Contest& contest, Notices& notices, QWidget* parent);
