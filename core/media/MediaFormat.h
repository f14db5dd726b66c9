// What a picture, sound or video file is, told from its bytes alone (never
// from its name), with the size its header claims, and the limits a bank
// holds media to. Nothing here decodes a picture or a stream: a hostile file
// is judged by its headers before anything allocates for it.
#pragma once

#include <QByteArray>
#include <QString>

enum class MediaKind { Picture, Sound, Video };
// Where a question shows its media: with the stem, or with the answer.
enum class MediaRole { Stem, Answer };

enum class MediaFormat { Unknown, Png, Jpeg, Gif, Bmp, WebP, Svg, Wav, Mp3, Ogg, M4a, Mp4, WebM };

// The words the bank and the messages use: 图片/声音/视频, 题干/答案.
QString mediaKindName(MediaKind kind);
QString mediaRoleName(MediaRole role);
// PNG, JPEG, … as a presenter knows them.
QString mediaFormatName(MediaFormat format);
// The lower-case file extension the format is usually saved with.
QString mediaFormatExtension(MediaFormat format);
bool mediaKindFromName(const QString& name, MediaKind* kind);
bool mediaRoleFromName(const QString& name, MediaRole* role);
bool mediaFormatFromExtension(const QString& extension, MediaFormat* format);
MediaKind kindOfFormat(MediaFormat format);

namespace MediaLimits {
constexpr qint64 kMaxPictureBytes = 20ll << 20;
constexpr qint64 kMaxPicturePixels = 50'000'000; // decoded, width × height
constexpr qint64 kMaxSoundBytes = 50ll << 20;
constexpr qint64 kMaxVideoBytes = 300ll << 20;
// An animation is decoded frame by frame; ten thousand frames would keep the
// stage busy for minutes before the first one shows.
constexpr int kMaxPictureFrames = 1000;
// An SVG has no pixels of its own and is drawn at the size it is shown, but
// never larger than this, whatever size it claims: four times a 4K screen's
// pixels would still fit, at 64 MB.
constexpr qint64 kMaxSvgDrawnPixels = 4096ll * 4096;
} // namespace MediaLimits

struct MediaInfo {
    MediaFormat format = MediaFormat::Unknown;
    MediaKind kind = MediaKind::Picture;
    int width = 0; // pixels; 0 when the header does not say (a sound, an SVG without a size)
    int height = 0;
    qint64 durationMs = 0; // 0 when the header does not say, or for a picture
    int frames = 1;        // pictures: how many frames an animation has
};

// Reads what the bytes are and what their header claims. False with *problem
// (a short Chinese phrase, e.g. "文件不完整") when they are of no format the
// program plays or their header is damaged; the caller names the file.
bool inspectMedia(const QByteArray& bytes, MediaInfo* info, QString* problem);

// The format the bytes are in, from their signature alone (Unknown when none
// the program plays), without judging the rest of the file.
MediaFormat mediaFormatOfBytes(const QByteArray& bytes);

// The same for the first bytes of a JPEG whose rest is still arriving: true
// once its header, up to the picture's data, is there and sound. False with
// *needsMore when the bytes end inside the header (more may mend that), or
// with *problem when the header is damaged or the bytes are no JPEG. Whether
// the whole file arrived is for inspectMedia on all of it.
bool inspectJpegHead(const QByteArray& head, MediaInfo* info, QString* problem, bool* needsMore);

// inspectMedia and the limits together. question names the question in the
// message (e.g. "第 12 题"), fileName the file or the picture's place in a
// workbook. *error then says what is wrong and what to do.
bool checkMedia(const QByteArray& bytes, const QString& question, const QString& fileName, MediaInfo* info, QString* error);
// The largest file checkMedia takes of kind.
qint64 mediaByteLimit(MediaKind kind);
