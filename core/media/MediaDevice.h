// A question's sound or video as a player reads it: straight from the bank,
// piece by piece as the player asks, never written to a file in the clear.
// The player seeks (an MP4's index may sit at the end), so the device is
// random access and knows its size.
#pragma once

#include "core/bank/Database.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <mutex>

// A connection of its own to the bank for the players: opening it derives
// the key, which takes long enough that it is done off the GUI thread, and a
// player's reads then never wait on the contest's own connection. Reads are
// serialised, so the devices of one bank may share it from any thread.
class MediaReader {
public:
    // Slow (the key's derivation): for a worker thread. *error names the bank.
    bool open(const QString& path, const QString& password, QString* error);
    bool isOpen();
    // Up to length bytes of content from offset (fewer at its end).
    bool read(qint64 content, qint64 offset, qint64 length, QByteArray* bytes, QString* error);

private:
    std::mutex mutex_;
    DatabaseConnection connection_;
};

class MediaDevice : public QIODevice {
    Q_OBJECT
public:
    // size: the content's size as the bank lists it.
    MediaDevice(std::shared_ptr<MediaReader> reader, qint64 content, qint64 size, QObject* parent = nullptr);

    // Read only; the device is opened unbuffered, its own piece being the buffer.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }
    // How many pieces were read from the bank so far.
    int piecesRead() const { return piecesRead_; }
    // Why the last read failed (names the bank); empty while none has.
    QString failure() const { return failure_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<MediaReader> reader_;
    qint64 content_ = 0;
    qint64 size_ = 0;
    // The piece last read, kept whole: a player reads a few KB at a time.
    qint64 pieceIndex_ = -1;
    QByteArray piece_;
    int piecesRead_ = 0;
    QString failure_;
};
