// The audience window's scene is always the 1024 × 768 layout; on a larger
// or smaller window it is scaled uniformly to the largest size that fits and
// centred. Controls are real widgets placed at their scaled rectangles, so
// text is drawn at the screen's own resolution and automation sees where
// each control really is.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

inline constexpr QSize kSceneSize(1024, 768);

struct SceneScale {
    double factor = 1.0;
    // Where the scene's top-left corner lies in the window.
    QPoint offset;

    // The largest uniform scale of the scene that fits area, centred in it;
    // the odd pixel of a margin goes to the right or bottom.
    static SceneScale fitting(const QSize& area);

    // A scene length in window pixels: scaled and rounded to the nearest
    // pixel, a half going down. Positions and sizes are rounded separately,
    // so equal scene sizes stay equal on screen.
    int length(int sceneLength) const;
    QPoint map(const QPoint& scenePoint) const;
    QRect map(const QRect& sceneRect) const;
    // The scene's own rectangle in the window.
    QRect sceneRect() const { return map(QRect(QPoint(0, 0), kSceneSize)); }

    bool operator==(const SceneScale&) const = default;
};
