/*
 * Lets users of QIODevice read one media item from the bank piece by piece. Devices can share a
 * MediaReader, whose mutex admits one call at a time to its connection. The reader must be opened
 * first, or a device's reads fail. A device keeps the last piece it fetched and goes back to the
 * bank when the position leaves that piece.
 */
#include "core/media/MediaDevice.h"

#include "core/media/MediaStore.h"

#include <algorithm>
#include <cstring>

bool MediaReader::open(const QString& path, const QString& password, QString* error)
{
    std::lock_guard lock(mutex_);
    // An open connection is kept, and path and password are then not looked at.
    if (connection_.isOpen())
        return true;
    return connection_.open(path, password, error);
}

bool MediaReader::isOpen()
{
    std::lock_guard lock(mutex_);
    return connection_.isOpen();
}

bool MediaReader::read(qint64 content, qint64 offset, qint64 length, QByteArray* bytes, QString* error)
{
    std::lock_guard lock(mutex_);
    if (!connection_.isOpen()) {
        *error = QStringLiteral("题库还没有为播放打开。");
        return false;
    }
    return readMediaSlice(connection_, content, offset, length, bytes, error);
}

MediaDevice::MediaDevice(std::shared_ptr<MediaReader> reader, qint64 content, qint64 size, QObject* parent)
    : QIODevice(parent)
    , reader_(std::move(reader))
    , content_(content)
    , size_(std::max<qint64>(0, size))
{
}

bool MediaDevice::open(OpenMode mode)
{
    if ((mode & QIODevice::WriteOnly) || !(mode & QIODevice::ReadOnly)) {
        setErrorString(QStringLiteral("题目的媒体只能读，不能写。"));
        return false;
    }
    // Unbuffered, because piece_ already serves as the buffer.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

qint64 MediaDevice::readData(char* data, qint64 maxSize)
{
    const qint64 at = pos();
    if (at >= size_ || maxSize <= 0)
        return 0;
    // One bank read at most per call: the caller may be the GUI thread, and
    // one piece takes a few milliseconds.
    const qint64 index = at / kMediaPieceBytes;
    if (index != pieceIndex_) {
        QString error;
        QByteArray piece;
        if (!reader_->read(content_, index * kMediaPieceBytes, kMediaPieceBytes, &piece, &error)) {
            failure_ = error;
            setErrorString(error);
            return -1;
        }
        piece_ = std::move(piece);
        // Set only after a successful read, so a failure leaves the old piece and its index
        // matching.
        pieceIndex_ = index;
        ++piecesRead_;
    }
    const qint64 from = at - index * kMediaPieceBytes;
    // A request stops at the end of the piece, and the short count makes the caller ask again. At
    // kMediaPieceBytes + 10, index is 1 and from is 10.
    const qint64 n = std::min<qint64>(maxSize, piece_.size() - from);
    if (n <= 0) {
        // The bank holds fewer bytes than it lists: cut short.
        failure_ = QStringLiteral("题库里的这个媒体文件不完整。");
        setErrorString(failure_);
        return -1;
    }
    std::memcpy(data, piece_.constData() + from, size_t(n));
    return n;
}
