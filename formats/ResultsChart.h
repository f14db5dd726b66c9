// The chart of each team's total after every stage of a contest, drawn the
// same on the stage's ranking screen and in the printed report: the stages
// along, the totals up, a line per team in its colour, its name at the
// line's end, a key of names.
#pragma once

#include "core/contest/ContestResults.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPolygonF>
#include <QRectF>

class QPainter;

// The colour of team's line in the chart, one of twelve apart from each other.
QColor teamColour(int team);
// Draws the chart in box. pixel is the size of one scene pixel in painter
// units (the texts are 13 of them); ink the texts' colour, grid the scale's
// lines'; face the font family the texts use.
// Where paintTotalsChart puts the lines and the names, for the same arguments.
struct TotalsChartLayout {
    QRectF plot;
    qreal pen = 0; // the lines' width
    // Per team, its line through its total at each stage. Teams with the
    // same total at a stage pass it side by side, a line's width apart, so
    // that no line hides another.
    QList<QPolygonF> lines;
    // Per team, its name by its line's end, in its colour; apart from each other.
    QList<QRectF> labels;
};
TotalsChartLayout totalsChartLayout(const QRectF& box, const ContestResults& results, qreal pixel, const QFont& face);

void paintTotalsChart(QPainter& painter, const QRectF& box, const ContestResults& results, qreal pixel, const QColor& ink,
                      const QColor& grid, const QFont& face);
