// The presenter's keys, the same in every window that shows the contest:
// the preset keys, Enter on a focused button, F11 and Ctrl+Q. A window
// hands its focusable controls (and itself) to watch(); keys that belong to
// the contest go no further.
#pragma once

#include <QObject>

class Contest;
class QKeyEvent;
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
