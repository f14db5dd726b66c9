#include "gui/stage/MediaPicture.h"

#include "core/media/MediaFormat.h"
#include "gui/stage/SvgPicture.h"

#include <QBuffer>
#include <QImageReader>

QImage decodeMediaPicture(const QByteArray& bytes, const QSize& shown, const QString& name, QString* error)
{
    // The header is judged first, by the same rules as when the picture
    // went into the bank, before the decoder sees a byte.
    MediaInfo info;
    QString problem;
    if (!inspectMedia(bytes, &info, &problem) || info.kind != MediaKind::Picture) {
        *error = QStringLiteral("图片“%1”读不出来（%2）。请在题库窗口里换一张图片。")
                     .arg(name, problem.isEmpty() ? QStringLiteral("不是图片") : problem);
        return {};
    }
    // A drawing, not pixels: drawn at the size it is shown.
    if (info.format == MediaFormat::Svg)
        return drawSvgPicture(bytes, shown, name, error);
    if (qint64(info.width) * info.height > MediaLimits::kMaxPicturePixels) {
        *error = QStringLiteral("图片“%1”有 %2 × %3 像素，超过了 5000 万像素的上限，没有显示。请在题库窗口里换一张小一些的图片。")
                     .arg(name)
                     .arg(info.width)
                     .arg(info.height);
        return {};
    }
    QByteArray data = bytes; // shared, not copied: the buffer only reads it
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Told which decoder, from the header already read, and not to ask the
    // others: left to itself, the reader loads every image plugin to ask
    // whether it reads the bytes, Qt SVG's among them.
    QImageReader reader(&buffer, mediaFormatExtension(info.format).toLatin1());
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // Four bytes a pixel at the bank's largest picture, and no more: a header
    // that lies about its size stops the decoder instead of the memory.
    reader.setAllocationLimit(int(MediaLimits::kMaxPicturePixels * 4 / (1 << 20)) + 1);
    const QSize size = reader.size();
    if (!size.isValid()) {
        *error = QStringLiteral("图片“%1”读不出来（%2）。请在题库窗口里换一张图片。").arg(name, reader.errorString());
        return {};
    }
    // The size to decode at is of the picture as stored; a camera's quarter
    // turn swaps what fits.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QSize fit = shown.isValid() ? (turned ? shown.transposed() : shown) : size;
    if (size.width() > fit.width() || size.height() > fit.height())
        reader.setScaledSize(size.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) {
        *error = QStringLiteral("图片“%1”读不出来（%2）。请在题库窗口里换一张图片。").arg(name, reader.errorString());
        return {};
    }
    return image;
}
