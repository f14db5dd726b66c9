#include "gui/stage/MediaPicture.h"

#include "core/media/MediaFormat.h"
#include "gui/stage/SvgPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace {

QString unreadable(const QString& name, const QString& why)
{
    return QStringLiteral("图片“%1”读不出来（%2）。请在题库窗口里换一张图片。").arg(name, why);
}

// The header's claims against the bank's rules, before the decoder sees a byte.
bool acceptable(const MediaInfo& info, const QString& name, QString* error)
{
    if (info.kind != MediaKind::Picture) {
        *error = unreadable(name, QStringLiteral("不是图片"));
        return false;
    }
    if (qint64(info.width) * info.height > MediaLimits::kMaxPicturePixels) {
        *error = QStringLiteral("图片“%1”有 %2 × %3 像素，超过了 5000 万像素的上限，没有显示。请在题库窗口里换一张小一些的图片。")
                     .arg(name)
                     .arg(info.width)
                     .arg(info.height);
        return false;
    }
    return true;
}

// Decodes what device holds, of format (empty: told from the bytes), to fit shown.
QImage decodeFrom(QIODevice* device, const QByteArray& format, const QSize& shown, const QString& name, QString* error)
{
    QImageReader reader(device);
    readOnlyAs(reader, format);
    reader.setAutoTransform(true);
    // Four bytes a pixel at the bank's largest picture, and no more: a header
    // that lies about its size stops the decoder instead of the memory.
    reader.setAllocationLimit(int(MediaLimits::kMaxPicturePixels * 4 / (1 << 20)) + 1);
    const QSize size = reader.size();
    if (!size.isValid()) {
        *error = unreadable(name, reader.errorString());
        return {};
    }
    // The size to decode at is of the picture as stored; a camera's quarter
    // turn swaps what fits. A JPEG is decoded by its library at the eighth
    // of its size that is the smallest not below this (an upscaled picture
    // would be blurred), then scaled down smoothly.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QSize fit = shown.isValid() ? (turned ? shown.transposed() : shown) : size;
    if (size.width() > fit.width() || size.height() > fit.height())
        reader.setScaledSize(size.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) {
        *error = unreadable(name, reader.errorString());
        return {};
    }
    return image;
}

// The stream as a device the image reader pulls from: a read waits for the
// next piece rather than ending early.
class StreamDevice : public QIODevice {
public:
    explicit StreamDevice(PictureStream& stream)
        : stream_(stream)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = stream_.readAt(at_, data, max);
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    PictureStream& stream_;
    qint64 at_ = 0;
};

} // namespace

QByteArray pictureFormatOf(const QByteArray& bytes)
{
    const MediaFormat format = mediaFormatOfBytes(bytes);
    if (format == MediaFormat::Unknown || kindOfFormat(format) != MediaKind::Picture)
        return {};
    return mediaFormatExtension(format).toLatin1();
}

void readOnlyAs(QImageReader& reader, const QByteArray& format)
{
    if (format.isEmpty())
        return;
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
}

QImage decodeMediaPicture(const QByteArray& bytes, const QSize& shown, const QString& name, QString* error)
{
    // The header is judged first, by the same rules as when the picture
    // went into the bank, before the decoder sees a byte.
    MediaInfo info;
    QString problem;
    if (!inspectMedia(bytes, &info, &problem)) {
        *error = unreadable(name, problem);
        return {};
    }
    // A drawing, not pixels: drawn at the size it is shown.
    if (info.kind == MediaKind::Picture && info.format == MediaFormat::Svg)
        return drawSvgPicture(bytes, shown, name, error);
    if (!acceptable(info, name, error))
        return {};
    QByteArray data = bytes; // shared, not copied: the buffer only reads it
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return decodeFrom(&buffer, pictureFormatOf(bytes), shown, name, error);
}

void PictureStream::reserve(qint64 size)
{
    QMutexLocker lock(&mutex_);
    bytes_.reserve(qsizetype(size));
}

bool PictureStream::append(const char* data, qint64 count)
{
    QMutexLocker lock(&mutex_);
    if (abandoned_)
        return false;
    bytes_.append(data, qsizetype(count));
    grown_.wakeAll();
    return true;
}

void PictureStream::finish(const QString& error)
{
    QMutexLocker lock(&mutex_);
    ended_ = true;
    error_ = error;
    grown_.wakeAll();
}

void PictureStream::abandon()
{
    QMutexLocker lock(&mutex_);
    abandoned_ = true;
}

qint64 PictureStream::readAt(qint64 at, char* data, qint64 max)
{
    QMutexLocker lock(&mutex_);
    while (bytes_.size() <= at && !ended_)
        grown_.wait(&mutex_);
    const qint64 n = std::clamp<qint64>(bytes_.size() - at, 0, max);
    if (n > 0)
        std::memcpy(data, bytes_.constData() + at, size_t(n));
    return n;
}

QByteArray PictureStream::waitForBytes(qint64 count)
{
    QMutexLocker lock(&mutex_);
    while (bytes_.size() < count && !ended_)
        grown_.wait(&mutex_);
    // A copy of its own: sharing the growing array would make the next piece copy it all.
    return QByteArray(bytes_.constData(), std::min<qsizetype>(bytes_.size(), qsizetype(count)));
}

bool PictureStream::waitForEnd(QString* error)
{
    QMutexLocker lock(&mutex_);
    while (!ended_)
        grown_.wait(&mutex_);
    *error = error_;
    return error_.isEmpty();
}

QByteArray PictureStream::bytes() const
{
    QMutexLocker lock(&mutex_);
    return bytes_;
}

QImage decodeMediaPicture(PictureStream& stream, const QSize& shown, const QString& name, QString* error)
{
    // A failed read says more than what its bytes look like.
    const auto readFailed = [&stream, error] {
        QString readError;
        if (stream.waitForEnd(&readError))
            return false;
        *error = readError;
        return true;
    };
    if (!stream.waitForBytes(3).startsWith("\xFF\xD8\xFF")) {
        if (readFailed())
            return {};
        return decodeMediaPicture(stream.bytes(), shown, name, error);
    }
    // The header up to the picture's data, judged before the decoder sees a
    // byte; a large one (a camera's thumbnail and profiles) takes more pieces.
    MediaInfo info;
    QString problem;
    for (qint64 want = 64 * 1024;; want *= 4) {
        const QByteArray head = stream.waitForBytes(want);
        bool needsMore = false;
        if (inspectJpegHead(head, &info, &problem, &needsMore))
            break;
        if (!needsMore || head.size() < want) {
            stream.abandon();
            if (!readFailed())
                *error = unreadable(name, problem);
            return {};
        }
    }
    if (!acceptable(info, name, error)) {
        stream.abandon();
        return {};
    }
    StreamDevice device(stream);
    QImage image = decodeFrom(&device, "jpeg", shown, name, error);
    if (image.isNull())
        stream.abandon();
    if (readFailed())
        return {};
    if (image.isNull())
        return {};
    // Whole, by the same rule as the bytes at once: a JPEG cut short decodes
    // grey below the cut rather than failing.
    if (!inspectMedia(stream.bytes(), &info, &problem)) {
        *error = unreadable(name, problem);
        return {};
    }
    return image;
}
