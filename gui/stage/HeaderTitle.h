// The contest's title, drawn over the header band: centred, white with a soft
// shadow, in the program's sans face at the window's own resolution. It keeps
// clear of the answer timer at the band's right end, moving left and then
// shrinking as a long title needs. An empty title draws nothing.
#pragma once

#include "core/files/Settings.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class TimerDisplay;

class HeaderTitle : public QWidget {
    Q_OBJECT
public:
    // sceneWidth: the band's width in scene pixels, against which the
    // title's scene size is scaled.
    HeaderTitle(int sceneWidth, QWidget* parent = nullptr);

    void setTitle(const ContestTitle& title);
    ContestTitle title() const { return title_; }
    // The title keeps left of the widest text timer can show, shown or not,
    // so that it does not jump when the timer starts.
    void keepClearOf(TimerDisplay* timer);

    // Where the title's text lies in this widget, and its pixel size; an
    // empty rectangle for an empty title.
    QRectF textRect() const;
    int pixelSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Placement {
        QFont font;
        QRectF text;
        qreal baseline = 0;
    };
    Placement place() const;

    int sceneWidth_;
    ContestTitle title_;
    QPointer<TimerDisplay> timer_;
};
