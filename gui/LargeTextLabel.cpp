/*
 * Draws a label's text at large sizes from cached images of its glyphs. paintEvent passes to
 * QLabel what this path does not cover. For the rest, drawTextFromGlyphImages lets Qt lay the text
 * out on a device that merely records the runs, turns each run into glyphs again, and paints each
 * glyph's image at its place. The images sit in one cache shared by the labels and held without a
 * lock, so the drawing belongs on a single thread.
 */
#include "gui/LargeTextLabel.h"

#include <QCache>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

#include <climits>
#include <cmath>

namespace {

// Where drawText puts each run of text, with its font: the layout is Qt's
// own, so that the text breaks into lines exactly where the fitting of the
// text to its box measured it.
struct TextRun {
    QPointF baseline;
    QString text;
    QFont font;
};

// Paints nothing and notes text runs. It claims all features so that QPainter hands the text over
// directly instead of emulating something the engine lacks.
class RunRecorder : public QPaintEngine {
public:
    RunRecorder()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    QList<TextRun> runs;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& baseline, const QTextItem& item) override
    {
        runs.push_back({baseline, item.text(), item.font()});
    }
    Type type() const override { return QPaintEngine::User; }
};

class RecordingDevice : public QPaintDevice {
public:
    // The resolution is that of the real target, so that fonts measure, and lines break, as they
    // would there.
    RecordingDevice(QSize size, int dpiX, int dpiY)
        : size_(size)
        , dpiX_(dpiX)
        , dpiY_(dpiY)
    {
    }
    QPaintEngine* paintEngine() const override { return &recorder_; }
    const QList<TextRun>& runs() const { return recorder_.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            // 25.4 mm to the inch: 960 pixels at 96 dots per inch are 254 mm.
            return int(size_.width() * 25.4 / dpiX_);
        case PdmHeightMM:
            return int(size_.height() * 25.4 / dpiY_);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return dpiX_;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return dpiY_;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt reads this metric as the ratio times this scale, so the bare scale means a ratio
            // of 1.
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    int dpiX_;
    int dpiY_;
    // Mutable because paintEngine() is const but must return an engine that can be changed.
    mutable RunRecorder recorder_;
};

struct GlyphImage {
    QImage image;  // premultiplied, in the text's colour
    QPoint offset; // of its top left from the glyph's origin
};

// A question bank uses a few thousand letters; at 90 px each image is about
// 30 KB. The least recently drawn go first beyond this many bytes.
constexpr int kCacheBytes = 96 * 1024 * 1024;

QCache<QString, GlyphImage>& glyphCache()
{
    static QCache<QString, GlyphImage> cache(kCacheBytes);
    return cache;
}

// Returns null when the font gives no 8-bit alpha map for the glyph; the caller then skips it. The
// image belongs to the cache and may be deleted by a later insert, so use it before asking for the
// next one.
const GlyphImage* glyphImage(const QRawFont& font, quint32 glyph, const QColor& colour)
{
    // The colour is part of the key because it is baked into the image: the same letter in two
    // colours takes two entries.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(font.familyName(), font.styleName())
                            .arg(font.pixelSize())
                            .arg(font.weight())
                            .arg(int(font.style()))
                            .arg(glyph)
                            .arg(colour.rgba());
    QCache<QString, GlyphImage>& cache = glyphCache();
    if (const GlyphImage* cached = cache.object(key))
        return cached;
    const QImage alpha = font.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
    if (alpha.isNull() || alpha.format() != QImage::Format_Alpha8)
        return nullptr;
    QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb ink = colour.rgba();
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* coverage = alpha.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        // Coverage 128 with an opaque ink gives alpha 128; with an ink of alpha 128 it gives 128 *
        // 128 / 255 = 64. The colours are then multiplied by that alpha, as the image format
        // requires.
        for (int x = 0; x < alpha.width(); ++x)
            out[x] = qPremultiply(qRgba(qRed(ink), qGreen(ink), qBlue(ink), coverage[x] * qAlpha(ink) / 255));
    }
    const QRectF bounds = font.boundingRect(glyph);
    // floor, because these are often negative: -0.5 must become -1, while a plain cast would give
    // 0 and shift the glyph by a pixel.
    auto* entry = new GlyphImage{tinted, QPoint(int(std::floor(bounds.x())), int(std::floor(bounds.y())))};
    const qsizetype bytes = tinted.sizeInBytes();
    if (!cache.insert(key, entry, int(std::min<qsizetype>(bytes, kCacheBytes))))
        return nullptr; // larger than the whole cache: QCache has deleted it
    return cache.object(key);
}

} // namespace

void drawTextFromGlyphImages(QPainter& painter, const QRect& box, int flags, const QString& text, const QFont& font,
                             const QColor& colour)
{
    const QPaintDevice* target = painter.device();
    // Reaches from 0 to the box's far edges, so the box's coordinates serve unshifted. An empty
    // box still gets a device of at least 1 by 1.
    RecordingDevice recording(QSize(box.right() + 1, box.bottom() + 1).expandedTo(QSize(1, 1)),
                              target ? target->logicalDpiX() : 96, target ? target->logicalDpiY() : 96);
    {
        // Scoped so that the recording is finished before the runs are read.
        QPainter recorder(&recording);
        recorder.setFont(font);
        recorder.drawText(box, flags, text);
    }
    for (const TextRun& run : recording.runs()) {
        QTextLayout layout(run.text, run.font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // A run is already a piece of one line: the huge width keeps it from being broken again.
        line.setLineWidth(1e9);
        layout.endLayout();
        // Glyph positions are on the line's baseline, the run's origin.
        const QPointF origin = run.baseline - QPointF(0, line.ascent());
        for (const QGlyphRun& glyphs : line.glyphRuns()) {
            const QRawFont rawFont = glyphs.rawFont();
            const QList<quint32> indexes = glyphs.glyphIndexes();
            const QList<QPointF> positions = glyphs.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                const GlyphImage* image = glyphImage(rawFont, indexes[i], colour);
                if (!image)
                    continue;
                const QPointF at = origin + positions[i];
                // Whole pixels, so that one image serves wherever the glyph stands. An origin of
                // (10.6, 50.2) with offset (1, -40) puts the image at (12, 10).
                painter.drawImage(QPoint(qRound(at.x()), qRound(at.y())) + image->offset, image->image);
            }
        }
    }
}

void LargeTextLabel::paintEvent(QPaintEvent* event)
{
    // A frame, a style sheet, rich text, or a screen that scales pixels
    // (whose glyphs would have to be made at its own resolution) is QLabel's
    // to draw.
    if (font().pixelSize() <= kLargestCachedByQt || textFormat() != Qt::PlainText || frameWidth() != 0 || margin() != 0
        || indent() > 0 || !styleSheet().isEmpty() || devicePixelRatioF() != 1.0 || text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // visualAlignment swaps left and right for a right-to-left layout, and the forced direction
    // keeps the text's own letters from deciding it.
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) | (wordWrap() ? int(Qt::TextWordWrap) : 0)
                    | (layoutDirection() == Qt::LeftToRight ? int(Qt::TextForceLeftToRight) : int(Qt::TextForceRightToLeft));
    // The active colours are used even when the window is not active, so losing the focus does not
    // call for a second set of images.
    const QColor colour = isEnabled() ? palette().color(QPalette::Active, foregroundRole())
                                      : palette().color(QPalette::Disabled, foregroundRole());
    drawTextFromGlyphImages(painter, contentsRect(), flags, text(), font(), colour);
}
