// The stage copy of a large picture, made where a picture comes into the
// bank (the import, the 题库 window): a camera's 24-megapixel JPEG holds
// so many bytes that its decoding alone, at any scale, takes longer than
// the stage may wait after the stop; scaled to the largest screen, it
// decodes in a fraction of that. Qt Gui's image codecs, in memory only.
#pragma once

#include "core/media/MediaStore.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>

// The size a picture of size (upright) takes on the largest screen: itself
// when it fits within kStageCopyWidth × kStageCopyHeight, else scaled down
// to fit, proportions kept.
QSize stageCopySize(const QSize& size);

// The stage copy of a picture's bytes: scaled to stageCopySize, turned
// upright as its camera says, as JPEG of quality 90, or PNG when the
// picture has transparent pixels. Empty when the picture fits the largest
// screen already, is no JPEG, PNG, BMP or still WebP, or cannot be
// decoded: the bank then stores the original alone, checked as ever.
QByteArray makeStageCopy(const QByteArray& bytes);

// Gives each file its stageCopy, a few pictures at a time on threads of
// their own; a picture given to several files is decoded once.
void addStageCopies(const QList<MediaFile*>& files);

// For files that come one by one (a sheet's rows naming their files): each
// file's copy made on a few threads while the next rows are read, and the
// file handed to its put on the caller's thread, in the order given, once
// its copy is made. At most a few files wait at once, so that the memory
// stays that of a few pictures.
class StageCopyPipeline {
public:
    using Put = std::function<bool(const MediaFile&)>;
    StageCopyPipeline();
    ~StageCopyPipeline();
    // false when a put of an earlier file failed (its error is the put's).
    bool add(MediaFile file, Put put);
    // Puts every file still waiting; false when a put failed.
    bool finish();

private:
    struct Pending;
    bool putOldest();
    std::deque<std::unique_ptr<Pending>> pending_;
    std::unique_ptr<QThreadPool> pool_;
};
