#include "gui/stage/StagePicture.h"

#include "core/bank/Database.h"
#include "core/media/MediaStore.h"
#include "gui/stage/MediaPicture.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>

QRect fittedInside(const QSize& size, const QRect& area)
{
    if (size.isEmpty() || area.isEmpty())
        return {};
    const QSize fitted = size.scaled(area.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(area.x() + (area.width() - fitted.width()) / 2, area.y() + (area.height() - fitted.height()) / 2, fitted.width(),
                 fitted.height());
}

PictureSplit splitForPicture(const QRect& area, const QSize& pictureSize, int largest, int readable,
                             const std::function<int(const QRect&)>& textPixels)
{
    // Room between the text and the picture, so that neither touches the other.
    constexpr int kGap = 16;
    // A picture smaller than this is not worth the room it takes from the text.
    constexpr int kLeast = 48;
    struct Candidate {
        PictureSplit split;
        int text = 0;
        qint64 shown = 0;
    };
    QList<Candidate> candidates;
    const auto consider = [&](const QRect& text, const QRect& picture) {
        if (picture.width() < kLeast || picture.height() < kLeast || text.isEmpty())
            return;
        const QRect shown = fittedInside(pictureSize, picture);
        candidates.append({{text, picture}, textPixels(text), qint64(shown.width()) * shown.height()});
    };
    // The text above, the picture below across the whole width.
    for (const double share : {0.15, 0.2, 0.3, 0.4, 0.5, 0.6}) {
        const int textHeight = int(area.height() * share);
        consider(QRect(area.x(), area.y(), area.width(), textHeight),
                 QRect(area.x(), area.y() + textHeight + kGap, area.width(), area.height() - textHeight - kGap));
    }
    // The text on the left, the picture beside it over the whole height.
    for (const double share : {0.35, 0.4, 0.5, 0.6}) {
        const int textWidth = int(area.width() * share);
        consider(QRect(area.x(), area.y(), textWidth, area.height()),
                 QRect(area.x() + textWidth + kGap, area.y(), area.width() - textWidth - kGap, area.height()));
    }
    if (candidates.isEmpty())
        return {area, {}};
    // The largest picture among the splits that keep the text readable (the
    // settings' size counting as readable, should it be smaller); where none
    // does, the split that keeps the text largest.
    const int enough = std::min(largest, readable);
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates)
        if (c.text >= enough && (!best || c.shown > best->shown || (c.shown == best->shown && c.text > best->text)))
            best = &c;
    if (!best)
        for (const Candidate& c : candidates)
            if (!best || c.text > best->text || (c.text == best->text && c.shown > best->shown))
                best = &c;
    return best->split;
}

PictureView::PictureView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void PictureView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void PictureView::setBackground(const QColor& colour)
{
    background_ = colour;
    setAttribute(Qt::WA_OpaquePaintEvent, colour.isValid() && colour.alpha() == 255);
    update();
}

QRect PictureView::pictureRect() const
{
    return fittedInside(image_.size(), rect());
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (background_.isValid())
        painter.fillRect(rect(), background_);
    if (image_.isNull())
        return;
    // Decoded for the device pixels of this size already; smoothing only
    // covers the moment a resize waits for its own decoding.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), image_);
    ++painted_;
}

struct PictureDecoder::Reader {
    DatabaseConnection connection;
    QString path;
    int generation = -1;

    bool openFor(const PictureSource& source, QString* error)
    {
        if (connection.isOpen() && path == source.path && generation == source.generation)
            return true;
        connection.close();
        path = source.path;
        generation = source.generation;
        if (connection.open(source.path, source.password, error))
            return true;
        generation = -1;
        return false;
    }
};

PictureDecoder::PictureDecoder(QObject* parent)
    : QObject(parent)
    , reader_(std::make_shared<Reader>())
{
    reading_.setMaxThreadCount(1);
    // The connection stays open between pictures; the thread need not.
    reading_.setExpiryTimeout(-1);
    decoding_.setMaxThreadCount(1);
}

PictureDecoder::~PictureDecoder()
{
    // A decoding still held back is dropped: nothing waits for its result.
    held_.clear();
    // A read or a decoding under way ends before the reader goes; a decoding
    // ends once its read has.
    reading_.waitForDone();
    decoding_.waitForDone();
}

void PictureDecoder::deliver(int ticket, const QByteArray& bytes, const QImage& image, const QString& error)
{
    // Handed over on the application's thread, where this object lives; a
    // result after this object has gone is dropped there.
    const std::weak_ptr<char> alive = alive_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, ticket, bytes, image, error] {
            if (alive.lock())
                emit decoded(ticket, bytes, image, error);
        },
        Qt::QueuedConnection);
}

void PictureDecoder::prepare(const PictureSource& source)
{
    reading_.start([reader = reader_, source] {
        QString error;
        reader->openFor(source, &error); // a failure is told when a picture is read
    });
}

void PictureDecoder::load(int ticket, const PictureSource& source, const QSize& size, const QString& name)
{
    auto stream = std::make_shared<PictureStream>();
    auto read = [reader = reader_, source, stream] {
        QString error;
        // A picture larger than any screen is read from its stage copy,
        // which decodes in a fraction of the original's time.
        qint64 copy = 0;
        const bool whole = reader->openFor(source, &error) && stageCopyOf(reader->connection, source.content, &copy, &error)
                        && readMediaPieces(
                               reader->connection, copy ? copy : source.content, [&stream](qint64 n) { stream->reserve(n); },
                               [&stream](const char* data, qint64 count) { return stream->append(data, count); }, &error);
        stream->finish(whole ? QString() : error);
    };
    auto decoding = [this, ticket, stream, size, name] {
        QString error;
        const QImage image = decodeMediaPicture(*stream, size, name, &error);
        deliver(ticket, image.isNull() ? QByteArray() : stream->bytes(), image, error);
    };
    held_.append({std::move(read), std::move(decoding)});
}

void PictureDecoder::release()
{
    for (auto& [read, decoding] : held_) {
        reading_.start(std::move(read));
        decoding_.start(std::move(decoding));
    }
    held_.clear();
}

void PictureDecoder::decode(int ticket, const QByteArray& bytes, const QSize& size, const QString& name)
{
    decoding_.start([this, ticket, bytes, size, name] {
        QString error;
        const QImage image = decodeMediaPicture(bytes, size, name, &error);
        deliver(ticket, bytes, image, error);
    });
}
