// A question's SVG drawn to an image through Qt's SVG image plugin, which is
// loaded the first time an SVG is drawn and never before: a contest without
// SVG pictures starts and runs without Qt SVG.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Draws bytes, an SVG that inspectMedia has taken (it refers to nothing
// outside itself), to fit within shown keeping its proportions, larger than
// its own size if shown is, never over MediaLimits::kMaxSvgDrawnPixels. An
// invalid shown draws it at its own size, within the same cap. A null image
// with *error naming name when it cannot be drawn.
QImage drawSvgPicture(const QByteArray& bytes, const QSize& shown, const QString& name, QString* error);

// The size drawSvgPicture draws at, for an SVG of size own (invalid when it
// gives none) shown within shown.
QSize svgDrawnSize(const QSize& own, const QSize& shown);
