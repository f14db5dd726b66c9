// A label for the question's large texts. Qt keeps glyph images only up to
// 64 px and fills the outline of every larger glyph at every paint: at
// 3840 × 2160 the stem is 90 px, and a rolling tick spent 9 ms filling
// outlines. Above that size this label draws the same layout from glyph
// images of its own, made once per glyph; at 64 px and below it is a plain
// QLabel.
#pragma once

#include <QLabel>

class QPainter;

class LargeTextLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The largest pixel size that Qt draws from its own glyph images.
    static constexpr int kLargestCachedByQt = 64;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws text as QPainter::drawText(box, flags, text) lays it out, in font and
// colour, each glyph from an image kept between calls.
void drawTextFromGlyphImages(QPainter& painter, const QRect& box, int flags, const QString& text, const QFont& font,
                             const QColor& colour);
