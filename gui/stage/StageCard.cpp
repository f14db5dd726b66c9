/*
 * Keeps a child widget at a fixed scene rectangle of its window by watching the window's resize
 * events and mapping the rectangle afresh each time. The card builds on this with a click signal
 * and a painted ground.
 */
#include "gui/stage/StageCard.h"

#include "gui/scores/ScoreColours.h"
#include "gui/stage/SceneScale.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

SceneOverlay::SceneOverlay(QWidget& window, const QString& name, const QRect& room)
    : QWidget(&window)
    , room_(room)
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // A child gets no resize event of its own when its parent changes size, so the parent is
    // watched.
    window.installEventFilter(this);
    place();
}

bool SceneOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    // False passes the event on, so the window still handles its own resize.
    return false;
}

void SceneOverlay::place()
{
    setGeometry(SceneScale::fitting(parentWidget()->size()).map(room_));
}

StageCard::StageCard(QWidget& window, const QString& name)
    : SceneOverlay(window, name, sceneRoom())
{
}

void StageCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void StageCard::paintCard(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal edge = std::max(2.0, height() / 90.0);
    const qreal corner = height() / 20.0;
    painter.setPen(QPen(ScoreColours::gold(), edge));
    painter.setBrush(ScoreColours::deepBand());
    // The pen straddles the outline, so half its width is taken off each side; otherwise the outer
    // half would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), corner, corner);
}

QFont fittedBoldFont(const QFont& base, int pixels, const QString& text, int width)
{
    QFont font = base;
    font.setBold(true);
    font.setPixelSize(std::max(8, pixels));
    const int wide = QFontMetrics(font).horizontalAdvance(text);
    // Width is taken as proportional to pixel size: 40 pixels measuring 500 in a room of 400
    // become 32.
    if (wide > width && wide > 0)
        font.setPixelSize(std::max(8, int(qint64(font.pixelSize()) * width / wide)));
    return font;
}
