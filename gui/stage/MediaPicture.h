// A question's picture decoded from the bank's bytes in memory, at the size
// it is shown: never written to a file, never decoded larger than the screen
// needs, and refused before decoding when its header claims more pixels
// than the bank takes.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWaitCondition>

// The image reader's name for the picture format of bytes ("png", "jpg", …),
// told from their first bytes; empty for none the program shows.
QByteArray pictureFormatOf(const QByteArray& bytes);
// Sets reader to read format alone (a pictureFormatOf; empty leaves the
// reader to tell the format itself). Told a format but left to check it,
// the reader loads every image plugin installed and asks each in turn
// whether it reads that format, which for JPEG is the last one asked.
void readOnlyAs(QImageReader& reader, const QByteArray& format);

// Decodes bytes to fit within shown (keeping the proportions, never larger
// than the picture itself; an invalid shown gives its own size), turned
// upright as its camera says. A null image with *error when the picture
// cannot be decoded or claims too many pixels; name names it in the message.
QImage decodeMediaPicture(const QByteArray& bytes, const QSize& shown, const QString& name, QString* error);

// A picture's bytes as they arrive from the bank, a piece at a time, on one
// thread, for a decoder on another to start on the first pieces while the
// rest are still read and decrypted. Safe to use from both threads.
class PictureStream {
public:
    // The whole file's size, when the reader knows it: the bytes then never move.
    void reserve(qint64 size);
    // Adds the next piece; false once the decoder has given up, so that the
    // reader can stop.
    bool append(const char* data, qint64 count);
    // No more pieces: the file is whole (error empty), or the read failed.
    void finish(const QString& error);
    // The decoder wants nothing more.
    void abandon();

    // Waits until more than at bytes are there or the file has ended; copies
    // up to max of them from at and returns how many (0 at the end).
    qint64 readAt(qint64 at, char* data, qint64 max);
    // Waits until at least count bytes are there or the file has ended, and
    // returns the bytes there are then.
    QByteArray waitForBytes(qint64 count);
    // Waits for the end; false with *error when the read failed.
    bool waitForEnd(QString* error);
    // The bytes so far (all of them after a whole end), shared, not copied.
    QByteArray bytes() const;

private:
    mutable QMutex mutex_;
    QWaitCondition grown_;
    QByteArray bytes_;
    bool ended_ = false;
    bool abandoned_ = false;
    QString error_;
};

// decodeMediaPicture for bytes still arriving: a JPEG is decoded as its
// pieces come, the header judged first by the same rules once its bytes are
// there; any other picture waits for its whole file. The file must have
// arrived whole before a picture is given: a failed read gives the read's
// error, a file cut short the same message as decodeMediaPicture's.
QImage decodeMediaPicture(PictureStream& stream, const QSize& shown, const QString& name, QString* error);
