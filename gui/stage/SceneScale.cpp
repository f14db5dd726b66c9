/*
 * Derives one factor and one offset from the window's size, then maps scene points and rectangles
 * through them, with every length rounded the same way.
 */
#include "gui/stage/SceneScale.h"

#include <algorithm>
#include <cmath>

namespace {

int roundHalfDown(double value)
{
    // 2.5 gives 2, 2.6 gives 3.
    return int(std::ceil(value - 0.5));
}

} // namespace

SceneScale SceneScale::fitting(const QSize& area)
{
    SceneScale scale;
    if (area.isEmpty())
        return scale;
    // The tighter side decides: 1920 × 1080 gives min(1.875, 1.40625), so the scene is 1440 × 1080
    // with 240 pixels left of it.
    scale.factor = std::min(double(area.width()) / kSceneSize.width(), double(area.height()) / kSceneSize.height());
    const QSize scaled(scale.length(kSceneSize.width()), scale.length(kSceneSize.height()));
    scale.offset = QPoint(std::max(0, (area.width() - scaled.width()) / 2), std::max(0, (area.height() - scaled.height()) / 2));
    return scale;
}

int SceneScale::length(int sceneLength) const
{
    return roundHalfDown(sceneLength * factor);
}

QPoint SceneScale::map(const QPoint& scenePoint) const
{
    return offset + QPoint(length(scenePoint.x()), length(scenePoint.y()));
}

QRect SceneScale::map(const QRect& sceneRect) const
{
    return QRect(map(sceneRect.topLeft()), QSize(length(sceneRect.width()), length(sceneRect.height())));
}
