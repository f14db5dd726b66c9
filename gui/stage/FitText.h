// Texts that must be read whole: they shrink a little rather than being cut
// off at their label's edge.
#pragma once

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

// Gives a label the largest pixel size, up to the default font's and down
// to 8, at which its text fits its box, on one line or wrapped as the label
// wraps.
inline void fitLabelFont(QLabel& label)
{
    QFont font = label.font();
    const QRect box = label.contentsRect();
    const int flags = label.wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    int size = QFontInfo(QApplication::font(&label)).pixelSize();
    for (; size > 8; --size) {
        font.setPixelSize(size);
        const QRect needed = QFontMetrics(font).boundingRect(box, flags, label.text());
        if (needed.width() <= box.width() && needed.height() <= box.height())
            break;
    }
    font.setPixelSize(size);
    label.setFont(font);
}

// The largest pixel size, from largest down to smallest, at which text fits
// box in font's face; smallest when none does. Larger sizes never fit where
// a smaller one does not, so a halving search finds it in a few layouts.
inline int fittingPixelSize(QFont font, const QRect& box, int flags, const QString& text, int largest, int smallest)
{
    const auto fits = [&](int size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        const QRect needed = metrics.boundingRect(box, flags, text);
        // One line is read whole when its letters are inside the box, even
        // where the face's line spacing would reach past it.
        const int height = (flags & Qt::TextSingleLine) ? metrics.tightBoundingRect(text).height() : needed.height();
        return needed.width() <= box.width() && height <= box.height();
    };
    smallest = std::max(1, std::min(smallest, largest));
    if (text.isEmpty() || fits(largest))
        return largest;
    int low = smallest, high = largest - 1; // the answer lies in [low, high], low when nothing fits
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}
