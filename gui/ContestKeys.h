// The keys every contest window answers, so that the audience window and the
// presenter's console drive the same contest the same way.
#pragma once

#include <QObject>

class Contest;
class Notices;
class QPushButton;
class QWidget;

// Key presses on a window's controls: the preset keys are the presenter's own
// and go no further (a letter would otherwise pick a group in a chooser);
// Enter on a button presses it, as a remote clicker expects. Install it on
// every control that takes the focus.
class ContestKeys : public QObject {
public:
    ContestKeys(Contest& contest, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Contest& contest_;
};

// The window-wide keys of one window: PageDown presses draw and PageUp
// answer (a clicker's two keys), Ctrl+Z undoes the last draw.
void bindWindowKeys(QWidget& window, QPushButton& draw, QPushButton& answer, QPushButton* undo,
                    Contest& contest, Notices& notices);

// Asks "撤销上一次抽题：第N题（组别）？" with 确定 as the default and undoes the
// draw when the presenter confirms. Nothing to undo (none this run, or the
// preview rolling): nothing is asked.
void askAndUndo(Contest& contest, Notices& notices, QWidget* parent);
