// Texts that must be read whole: they shrink a little rather than being cut
// off at their label's edge.
#pragma once

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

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
