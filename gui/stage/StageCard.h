// What lies over the stage in a room of its own: the plan's line, a round's
// title card, the 选答 board, the phones' join card. Each keeps its room in
// scene units as the window changes size, like every control of the stage.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

class QPainter;

class SceneOverlay : public QWidget {
    Q_OBJECT
public:
    // Hidden until shown; room is in scene pixels.
    SceneOverlay(QWidget& window, const QString& name, const QRect& room);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Takes its room again in the window's present size.
    void place();

private:
    QRect room_;
};

// A card over the question area, gold-edged on the header band's colour,
// that a click puts away.
class StageCard : public SceneOverlay {
    Q_OBJECT
public:
    // Under the header band and the score strip's room, above the control row.
    static QRect sceneRoom() { return QRect(32, 236, 960, 452); }
    StageCard(QWidget& window, const QString& name);

signals:
    // A click on the card: the presenter puts it away before any draw.
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The card's edge and ground, with antialiasing left on.
    void paintCard(QPainter& painter) const;
};

// The largest bold font of at most pixels that fits text in width.
QFont fittedBoldFont(const QFont& base, int pixels, const QString& text, int width);
