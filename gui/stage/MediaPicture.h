// A question's picture decoded from the bank's bytes in memory, at the size
// it is shown: never written to a file, never decoded larger than the screen
// needs, and refused before decoding when its header claims more pixels
// than the bank takes.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes bytes to fit within shown (keeping the proportions, never larger
// than the picture itself; an invalid shown gives its own size), turned
// upright as its camera says. A null image with *error when the picture
// cannot be decoded or claims too many pixels; name names it in the message.
QImage decodeMediaPicture(const QByteArray& bytes, const QSize& shown, const QString& name, QString* error);
