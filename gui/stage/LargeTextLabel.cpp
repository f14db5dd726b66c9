#include "gui/stage/LargeTextLabel.h"

#include <QCache>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <climits>

namespace {

// Where drawText puts each run of text, with its font: the layout is Qt's
// own, so that the text breaks into lines exactly where the fitting of the
// text to its box measured it.
struct TextRun {
    QPointF baseline;
    QString text;
    QFont font;
};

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
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    int dpiX_;
    int dpiY_;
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

// Made from the glyph's outline, filled as Qt fills the outlines of glyphs
// this large, at the glyph's position to a quarter of a pixel. The font
// engine's own glyph images are hinted (FreeType's full hinting, and GDI's,
// move a Latin letter's stems by a pixel), so they would not match what a
// plain label draws.
const GlyphImage* glyphImage(const QRawFont& font, quint32 glyph, QPoint quarters, const QColor& colour)
{
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                            .arg(font.familyName(), font.styleName())
                            .arg(font.pixelSize())
                            .arg(font.weight())
                            .arg(int(font.style()))
                            .arg(glyph)
                            .arg(quarters.x())
                            .arg(quarters.y())
                            .arg(colour.rgba());
    QCache<QString, GlyphImage>& cache = glyphCache();
    if (const GlyphImage* cached = cache.object(key))
        return cached;
    QPainterPath outline = font.pathForGlyph(glyph);
    if (outline.isEmpty())
        return nullptr; // a space
    outline.translate(quarters.x() / 4.0, quarters.y() / 4.0);
    const QRect box = outline.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    QImage tinted(box.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter painter(&tinted);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-box.topLeft());
        painter.fillPath(outline, colour);
    }
    auto* entry = new GlyphImage{tinted, box.topLeft()};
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
    RecordingDevice recording(QSize(box.right() + 1, box.bottom() + 1).expandedTo(QSize(1, 1)),
                              target ? target->logicalDpiX() : 96, target ? target->logicalDpiY() : 96);
    {
        QPainter recorder(&recording);
        recorder.setFont(font);
        recorder.drawText(box, flags, text);
    }
    for (const TextRun& run : recording.runs()) {
        QTextLayout layout(run.text, run.font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e9);
        layout.endLayout();
        // Glyph positions are on the line's baseline, the run's origin.
        const QPointF origin = run.baseline - QPointF(0, line.ascent());
        for (const QGlyphRun& glyphs : line.glyphRuns()) {
            const QRawFont rawFont = glyphs.rawFont();
            const QList<quint32> indexes = glyphs.glyphIndexes();
            const QList<QPointF> positions = glyphs.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                const QPointF at = origin + positions[i];
                const QPoint quarters(qRound(at.x() * 4), qRound(at.y() * 4));
                const QPoint whole(quarters.x() >> 2, quarters.y() >> 2);
                const GlyphImage* image = glyphImage(rawFont, indexes[i], quarters - whole * 4, colour);
                if (!image)
                    continue;
                painter.drawImage(whole + image->offset, image->image);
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
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) | (wordWrap() ? int(Qt::TextWordWrap) : 0)
                    | (layoutDirection() == Qt::LeftToRight ? int(Qt::TextForceLeftToRight) : int(Qt::TextForceRightToLeft));
    const QColor colour = isEnabled() ? palette().color(QPalette::Active, foregroundRole())
                                      : palette().color(QPalette::Disabled, foregroundRole());
    drawTextFromGlyphImages(painter, contentsRect(), flags, text(), font(), colour);
}
