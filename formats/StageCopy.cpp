/*
 * Scales pictures too large for the screen down and encodes them again, wholly in memory.
 * makeStageCopy does this for one picture; addStageCopies spreads a complete list over a few
 * threads, and StageCopyPipeline does the same for files that arrive singly. In the pipeline a
 * pool thread fills in the copy and fulfils a promise, while the caller's thread waits for the
 * oldest file and puts it, which keeps the order. finish has to be called at the end, since the
 * destructor drops what still waits.
 */
#include "formats/StageCopy.h"

#include "core/media/MediaFormat.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

// Goes by the leading bytes, not by a file name; an empty result means that no copy is made.
QByteArray codecOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return "png";
    if (bytes.startsWith("BM"))
        return "bmp";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "webp";
    // A GIF is left as it is: most move, and a copy would be one frame.
    return {};
}

bool hasTransparentPixels(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return false;
    // An alpha channel alone proves nothing, so the pixels are looked at, in one known layout
    // whatever the picture's own.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

// Each picture decoded whole holds four bytes a pixel: three at once keep
// an import of 50-megapixel pictures within a few hundred megabytes.
constexpr unsigned kMostAtOnce = 3;

} // namespace

QSize stageCopySize(const QSize& size)
{
    if (size.width() <= kStageCopyWidth && size.height() <= kStageCopyHeight)
        return size;
    // A strip one pixel wide and twice the allowed height would scale to width 0; each side is
    // kept at 1 or more.
    return size.scaled(kStageCopyWidth, kStageCopyHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QByteArray makeStageCopy(const QByteArray& bytes)
{
    const QByteArray codec = codecOf(bytes);
    if (codec.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, codec);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // The limit counts megabytes at four bytes a pixel; the one added makes up for the division
    // rounding down.
    reader.setAllocationLimit(int(MediaLimits::kMaxPicturePixels * 4 / (1 << 20)) + 1);
    const QSize stored = reader.size();
    if (reader.imageCount() > 1)
        return {}; // a moving WebP
    // Checked before anything is decoded, and multiplied as qint64 because two large sides
    // overflow an int.
    if (!stored.isValid() || qint64(stored.width()) * stored.height() > MediaLimits::kMaxPicturePixels)
        return {};
    // A camera's quarter turn swaps what fits the screen; the reader scales
    // the picture as stored, before turning it.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? stored.transposed() : stored;
    const QSize fitted = stageCopySize(upright);
    if (fitted == upright)
        return {};
    reader.setScaledSize(turned ? fitted.transposed() : fitted);
    reader.setQuality(100); // the smooth scaling, not the fast one
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // For a decoder that returns another size than asked; fitted already has the right
    // proportions, so they need not be kept again.
    if (image.size() != fitted)
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool transparent = hasTransparentPixels(image);
    QByteArray copy;
    QBuffer out(&copy);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, transparent ? "png" : "jpeg");
    if (!transparent) {
        writer.setQuality(90);
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (!writer.write(image))
        return {};
    return copy;
}

void addStageCopies(const QList<MediaFile*>& files)
{
    // One job per distinct picture, by its hash.
    QHash<QByteArray, QList<MediaFile*>> byHash;
    std::vector<QByteArray> hashes;
    for (MediaFile* file : files) {
        if (codecOf(file->bytes).isEmpty())
            continue;
        // A hash the caller already worked out is trusted as the key, and a new one stays in the
        // file.
        if (file->sha256.isEmpty())
            file->sha256 = QCryptographicHash::hash(file->bytes, QCryptographicHash::Sha256);
        auto& same = byHash[file->sha256];
        if (same.isEmpty())
            hashes.push_back(file->sha256);
        same.append(file);
    }
    // One slot for each picture, made before the threads start, so that each writes its own
    // without a lock.
    std::vector<QByteArray> copies(hashes.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // fetch_add hands each index to one thread only. The hash is read through value, which
        // never detaches it as operator[] could.
        for (size_t i; (i = next.fetch_add(1)) < hashes.size();)
            copies[i] = makeStageCopy(byHash.value(hashes[i]).first()->bytes);
    };
    // hardware_concurrency may report 0, hence the max; with no pictures the result is 0 and the
    // loops below do nothing.
    const unsigned threads = std::min<unsigned>(
        {kMostAtOnce, std::max(1u, std::thread::hardware_concurrency()), unsigned(hashes.size())});
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread takes a share itself: three threads mean two
    // started here.
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& w : workers)
        w.join();
    for (size_t i = 0; i < hashes.size(); ++i)
        for (MediaFile* file : byHash.value(hashes[i]))
            file->stageCopy = copies[i];
}

// The files the pipeline holds: those being copied and the one waiting for
// the others before it.
constexpr size_t kMostWaiting = 2 * kMostAtOnce;

// One file on its way through the pipeline. made must stand before done, which is initialised from
// it.
struct StageCopyPipeline::Pending {
    MediaFile file;
    Put put;
    std::promise<void> made;
    std::future<void> done = made.get_future();
};

StageCopyPipeline::StageCopyPipeline()
    : pool_(std::make_unique<QThreadPool>())
{
    pool_->setMaxThreadCount(int(std::min<unsigned>(kMostAtOnce, std::max(1u, std::thread::hardware_concurrency()))));
}

// The jobs hold bare pointers to the entries of pending_, so none may still run when those are
// freed.
StageCopyPipeline::~StageCopyPipeline()
{
    // A stop half-way (an error, a cancel): the copies being made are waited
    // for, and dropped.
    pool_->waitForDone();
}

bool StageCopyPipeline::add(MediaFile file, Put put)
{
    // A full queue makes room first, so add may block on the oldest copy and run its put; if that
    // fails, the new file is not taken.
    if (pending_.size() >= kMostWaiting && !putOldest())
        return false;
    auto pending = std::make_unique<Pending>();
    pending->file = std::move(file);
    pending->put = std::move(put);
    Pending* job = pending.get();
    pending_.push_back(std::move(pending));
    // Nothing to make, but the file still queues behind earlier ones to keep its turn.
    if (!job->file.stageCopy.isEmpty() || codecOf(job->file.bytes).isEmpty()) {
        job->made.set_value();
        return true;
    }
    pool_->start([job] {
        // The copy is stored before the promise is fulfilled, so whoever waited on done sees it.
        job->file.stageCopy = makeStageCopy(job->file.bytes);
        job->made.set_value();
    });
    return true;
}

// Needs a non-empty queue, which both callers check. The entry leaves the queue before its put
// runs, so a failed put is not tried again.
bool StageCopyPipeline::putOldest()
{
    std::unique_ptr<Pending> oldest = std::move(pending_.front());
    pending_.pop_front();
    oldest->done.wait();
    return oldest->put(oldest->file);
}

// Stops at the first failed put; the files behind it stay queued and are not put.
bool StageCopyPipeline::finish()
{
    while (!pending_.empty())
        if (!putOldest())
            return false;
    return true;
}
