#include "gui/stage/SvgPicture.h"

#include "core/media/MediaFormat.h"
#include "core/media/SvgCheck.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace {

QString unreadable(const QString& name, const QString& why)
{
    return QStringLiteral("SVG 图片“%1”画不出来（%2）。请在题库窗口里换一张图片，或把它另存为 PNG 后再加入。").arg(name, why);
}

} // namespace

QSize svgDrawnSize(const QSize& own, const QSize& shown)
{
    const bool hasOwn = own.isValid() && !own.isEmpty();
    const bool hasShown = shown.isValid() && !shown.isEmpty();
    // Without a size of its own it takes the place it is shown in.
    QSize size = hasOwn ? (hasShown ? own.scaled(shown, Qt::KeepAspectRatio) : own) : (hasShown ? shown : QSize(512, 512));
    const double pixels = double(size.width()) * size.height();
    if (pixels > double(MediaLimits::kMaxSvgDrawnPixels)) {
        const double shrink = std::sqrt(double(MediaLimits::kMaxSvgDrawnPixels) / pixels);
        size = QSize(int(size.width() * shrink), int(size.height() * shrink));
    }
    return size.expandedTo(QSize(1, 1));
}

QImage drawSvgPicture(const QByteArray& bytes, const QSize& shown, const QString& name, QString* error)
{
    // Checked again here, not only when it went into the bank: a bank from
    // elsewhere, or an older program's, may hold any SVG.
    SvgFacts facts;
    QString problem;
    if (!inspectSvgText(bytes, &facts, &problem)) {
        *error = unreadable(name, problem);
        return {};
    }
    if (!QImageReader::supportedImageFormats().contains("svg")) {
        *error = QStringLiteral("SVG 图片“%1”画不出来：本程序的 Qt 缺少 SVG 图片插件（imageformats 文件夹里的 qsvg）。"
                                "请重新安装本程序，或在题库窗口里把图片换成 PNG。")
                     .arg(name);
        return {};
    }
    QByteArray data = bytes; // shared, not copied: the buffer only reads it
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Named, so that no other plugin is asked what the bytes are.
    QImageReader reader(&buffer, "svg");
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(int(MediaLimits::kMaxSvgDrawnPixels * 4 / (1 << 20)) + 1);
    reader.setScaledSize(svgDrawnSize(reader.size(), shown));
    QImage image = reader.read();
    if (image.isNull()) {
        *error = unreadable(name, reader.errorString());
        return {};
    }
    return image;
}
