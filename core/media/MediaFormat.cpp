/*
 * Recognises picture, sound and video files from their own bytes and reads size, duration and
 * frame count out of the headers without decoding the content. formatOfBytes picks a format by
 * signature, inspectMedia resets the MediaInfo and hands over to that format's inspector, and
 * checkMedia adds the limits and words the message for the user. The inspectors share one
 * contract: true with info filled in as far as the headers tell, or false with a reason in
 * *problem. The binary ones read through Bytes, whose reads give zero or empty past the end, so
 * only has() tells a missing field from a zero one.
 */
#include "core/media/MediaFormat.h"

#include "core/media/SvgCheck.h"

#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// One row per format. The lookups of name, extension and kind all go through this table, so a
// format without a row is treated like Unknown.
struct FormatName {
    MediaFormat format;
    const char* name;
    const char* extension;
    MediaKind kind;
};

// A new format needs a row here as well as a signature in formatOfBytes and a case in
// inspectMedia; without the row, kindOfFormat falls back to Picture.
const FormatName kFormats[] = {
    {MediaFormat::Png, "PNG", "png", MediaKind::Picture},    {MediaFormat::Jpeg, "JPEG", "jpg", MediaKind::Picture},
    {MediaFormat::Gif, "GIF", "gif", MediaKind::Picture},    {MediaFormat::Bmp, "BMP", "bmp", MediaKind::Picture},
    {MediaFormat::WebP, "WebP", "webp", MediaKind::Picture}, {MediaFormat::Svg, "SVG", "svg", MediaKind::Picture},
    {MediaFormat::Wav, "WAV", "wav", MediaKind::Sound},      {MediaFormat::Mp3, "MP3", "mp3", MediaKind::Sound},
    {MediaFormat::Ogg, "OGG", "ogg", MediaKind::Sound},      {MediaFormat::M4a, "M4A", "m4a", MediaKind::Sound},
    {MediaFormat::Mp4, "MP4", "mp4", MediaKind::Video},      {MediaFormat::WebM, "WebM", "webm", MediaKind::Video},
};

// Null for a format without a row, as Unknown is, so the callers test the result before using it.
const FormatName* formatEntry(MediaFormat format)
{
    for (const FormatName& f : kFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

// Bounds-checked reads: every header field is read through these, so a
// header that claims more than the file holds reads as missing, never past it.
class Bytes {
public:
    // Keeps a pointer into the array and not a copy: the array must outlive this object and stay
    // unchanged while it is in use.
    explicit Bytes(const QByteArray& bytes)
        : data_(reinterpret_cast<const uchar*>(bytes.constData()))
        , size_(bytes.size())
    {
    }
    qint64 size() const { return size_; }
    // Compares n with size_ - at because at + n could overflow when either comes from a 64-bit
    // field of the file. An empty range at the very end counts as present: has(size_, 0) is true.
    bool has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at <= size_ && n <= size_ - at; }
    bool is(qint64 at, const char* text) const
    {
        // strlen stops at the first zero byte, so a signature that contains one cannot be tested
        // with is().
        const qint64 n = qint64(std::strlen(text));
        return has(at, n) && std::memcmp(data_ + at, text, size_t(n)) == 0;
    }
    quint8 u8(qint64 at) const { return has(at, 1) ? data_[at] : 0; }
    quint16 be16(qint64 at) const { return has(at, 2) ? qFromBigEndian<quint16>(data_ + at) : 0; }
    quint32 be24(qint64 at) const
    {
        return has(at, 3) ? (quint32(data_[at]) << 16 | quint32(data_[at + 1]) << 8 | data_[at + 2]) : 0;
    }
    quint32 be32(qint64 at) const { return has(at, 4) ? qFromBigEndian<quint32>(data_ + at) : 0; }
    quint64 be64(qint64 at) const { return has(at, 8) ? qFromBigEndian<quint64>(data_ + at) : 0; }
    quint16 le16(qint64 at) const { return has(at, 2) ? qFromLittleEndian<quint16>(data_ + at) : 0; }
    quint32 le24(qint64 at) const
    {
        return has(at, 3) ? (quint32(data_[at + 2]) << 16 | quint32(data_[at + 1]) << 8 | data_[at]) : 0;
    }
    quint32 le32(qint64 at) const { return has(at, 4) ? qFromLittleEndian<quint32>(data_ + at) : 0; }
    quint64 le64(qint64 at) const { return has(at, 8) ? qFromLittleEndian<quint64>(data_ + at) : 0; }
    // Four letters of a box or chunk type; empty past the end.
    QByteArray fourcc(qint64 at) const
    {
        return has(at, 4) ? QByteArray(reinterpret_cast<const char*>(data_ + at), 4) : QByteArray();
    }
    // Copies the range, or gives an empty array when any part of it lies past the end; it never
    // returns a shortened piece.
    QByteArray text(qint64 at, qint64 n) const
    {
        return has(at, n) ? QByteArray(reinterpret_cast<const char*>(data_ + at), qsizetype(n)) : QByteArray();
    }

private:
    const uchar* data_;
    qint64 size_;
};

// inspectJpegHead compares *problem with this text to decide whether more bytes would help, so use
// it only where the data ends too early, and keep it different from kDamagedHeader.
const QString kIncomplete = QStringLiteral("文件不完整（可能没有下载或复制完）");
const QString kDamagedHeader = QStringLiteral("文件头已损坏");

// Returns false so that an inspector can set its reason and leave in one statement. problem is
// written without a test and must not be null.
bool fail(QString* problem, const QString& why)
{
    *problem = why;
    return false;
}

bool setSize(MediaInfo* info, qint64 width, qint64 height, QString* problem)
{
    // The values arrive as qint64 so that an unsigned 32-bit field is tested before it is
    // narrowed: a width of 0x80000000 is refused here, where a direct cast to int would turn it
    // negative.
    if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff)
        return fail(problem, QStringLiteral("文件头写的图片尺寸不对（%1 × %2）").arg(width).arg(height));
    info->width = int(width);
    info->height = int(height);
    return true;
}

// ---- pictures ------------------------------------------------------------

bool inspectPng(const Bytes& b, MediaInfo* info, QString* problem)
{
    // The first chunk follows the 8-byte signature: 4 bytes of length, 4 of type, 13 of IHDR data
    // and 4 of checksum make 25.
    if (!b.has(8, 25))
        return fail(problem, kIncomplete);
    if (b.be32(8) != 13 || !b.is(12, "IHDR"))
        return fail(problem, kDamagedHeader);
    return setSize(info, b.be32(16), b.be32(20), problem);
}

// Walks a JPEG's markers up to its first scan, taking the frame's size;
// *scan is where the scan's header starts. Fails with kIncomplete when the
// bytes end before the scan.
bool inspectJpegMarkers(const Bytes& b, MediaInfo* info, QString* problem, qint64* scan)
{
    // Starts behind the two bytes of the start-of-image marker, which formatOfBytes has already
    // matched.
    qint64 at = 2;
    bool sized = false;
    while (true) {
        if (!b.has(at, 2))
            return fail(problem, kIncomplete);
        if (b.u8(at) != 0xFF)
            return fail(problem, kDamagedHeader);
        const quint8 marker = b.u8(at + 1);
        if (marker == 0xFF) { // fill byte before a marker
            // Steps one byte only, since the second FF may itself be the first byte of the real
            // marker.
            ++at;
            continue;
        }
        // TEM and the restart markers stand alone. Reading a length after them would take the next
        // marker for a size and lose the walk's place.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The image ends before any scan began, so there is no picture in it.
        if (marker == 0xD9)
            return fail(problem, kDamagedHeader);
        if (!b.has(at + 2, 2))
            return fail(problem, kIncomplete);
        // The length counts its own two bytes but not the marker's two, hence the lower bound of 2
        // and the step of 2 + length at the end of the loop.
        const qint64 length = b.be16(at + 2);
        if (length < 2)
            return fail(problem, kDamagedHeader);
        if (!b.has(at + 2, length))
            return fail(problem, kIncomplete);
        // C0 to CF are the frame headers except for C4, C8 and CC, which lie in the same range but
        // carry no picture size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !sized) {
            // The fields up to the component count need 8 bytes: length 2, precision 1, height 2,
            // width 2, count 1. Height comes before width, so width is read at at + 7 and height
            // at at + 5.
            if (length < 8)
                return fail(problem, kDamagedHeader);
            if (!setSize(info, b.be16(at + 7), b.be16(at + 5), problem))
                return false;
            sized = true;
        }
        if (marker == 0xDA) { // start of scan: the picture's data follows
            // A scan without a frame header before it has no size to report. Once the loop returns
            // true, info therefore holds a valid width and height.
            if (!sized)
                return fail(problem, kDamagedHeader);
            *scan = at;
            return true;
        }
        at += 2 + length;
    }
}

bool inspectJpeg(const Bytes& b, MediaInfo* info, QString* problem)
{
    qint64 at = 0;
    if (!inspectJpegMarkers(b, info, problem, &at))
        return false;
    // A JPEG cut off in its data still decodes, grey below the cut; the end
    // marker shows that the file arrived whole. Cameras may append data after
    // it, so it is looked for near the end rather than at the last two bytes.
    const qint64 scan = at;
    // Searches at most the last MiB, and never before the scan: a thumbnail embedded in the header
    // segments has an end marker of its own, which would make a cut-off file look whole.
    const qint64 from = std::max(scan, b.size() - (qint64(1) << 20));
    for (qint64 i = b.size() - 2; i >= from; --i)
        if (b.u8(i) == 0xFF && b.u8(i + 1) == 0xD9)
            return true;
    return fail(problem, kIncomplete);
}

// Walks the blocks of a GIF without decoding them, to count its frames.
bool inspectGif(const Bytes& b, MediaInfo* info, QString* problem)
{
    // Six bytes of signature and seven of screen descriptor; the first block or the global colour
    // table starts at 13.
    if (!b.has(0, 13))
        return fail(problem, kIncomplete);
    if (!setSize(info, b.le16(6), b.le16(8), problem))
        return false;
    qint64 at = 13;
    const quint8 flags = b.u8(10);
    // The low three bits give the table's size as a power of two, three bytes a colour: flags of
    // 0xF7 mean 2^(7+1) = 256 colours, so 768 bytes are skipped.
    if (flags & 0x80)
        at += 3 * (qint64(1) << ((flags & 7) + 1));
    // Moves at over a chain of sub-blocks, each a length byte and that many bytes, to just behind
    // the zero length that ends the chain. False when the bytes run out first. It changes the at
    // of the enclosing walk.
    auto skipSubBlocks = [&]() {
        while (b.has(at, 1)) {
            const quint8 n = b.u8(at);
            at += 1 + n;
            if (n == 0)
                return b.has(at, 0);
        }
        return false;
    };
    int frames = 0;
    while (true) {
        if (!b.has(at, 1))
            return fail(problem, kIncomplete);
        const quint8 block = b.u8(at);
        if (block == 0x3B) // trailer
            break;
        if (block == 0x21) {
            // The extension's introducer and its label. What follows is a chain of sub-blocks
            // whatever the label, so unknown extensions are skipped the same way.
            at += 2;
            if (!skipSubBlocks())
                return fail(problem, kIncomplete);
        } else if (block == 0x2C) {
            if (!b.has(at, 10))
                return fail(problem, kIncomplete);
            // An image descriptor is 10 bytes with its flags in the last; a local colour table,
            // sized like the global one, may follow it.
            const quint8 local = b.u8(at + 9);
            at += 10;
            if (local & 0x80)
                at += 3 * (qint64(1) << ((local & 7) + 1));
            at += 1; // the code size
            if (!skipSubBlocks())
                return fail(problem, kIncomplete);
            // Stops counting one past the limit, so a huge animation is not walked to its end. The
            // count reported is then kMaxPictureFrames + 1, which is enough for checkMedia's
            // comparison.
            if (++frames > MediaLimits::kMaxPictureFrames) {
                info->frames = frames;
                return true; // checkMedia says it is too many
            }
        } else {
            return fail(problem, kDamagedHeader);
        }
    }
    if (frames == 0)
        return fail(problem, kDamagedHeader);
    info->frames = frames;
    return true;
}

bool inspectBmp(const Bytes& b, MediaInfo* info, QString* problem)
{
    // 26 bytes hold the 14-byte file header and the size fields of either kind of info header that
    // is read below.
    if (!b.has(0, 26))
        return fail(problem, kIncomplete);
    const quint32 header = b.le32(14);
    // The old 12-byte header stores width and height as 16-bit numbers; the longer ones use signed
    // 32-bit numbers from the same offset 18.
    if (header == 12)
        return setSize(info, b.le16(18), b.le16(20), problem);
    if (header < 40 || header > 256)
        return fail(problem, kDamagedHeader);
    // A negative height means the rows run top to bottom.
    const qint64 height = qint32(b.le32(22));
    // The height was widened to 64 bits before the sign is turned, so even the lowest 32-bit value
    // can be negated; setSize then refuses it as too large. A negative width is refused there as
    // well.
    return setSize(info, qint32(b.le32(18)), height < 0 ? -height : height, problem);
}

bool inspectWebP(const Bytes& b, MediaInfo* info, QString* problem)
{
    // The type of the first chunk is at 12 and its content at 20. That type decides which of three
    // layouts holds the size.
    if (!b.has(12, 8))
        return fail(problem, kIncomplete);
    if (b.is(12, "VP8 ")) {
        if (!b.has(20, 10))
            return fail(problem, kIncomplete);
        // A lossy frame has a 3-byte tag and then this start code. The sizes behind it are 14 bits
        // wide; the top two bits are a scaling hint and are masked off.
        if (b.u8(23) != 0x9D || b.u8(24) != 0x01 || b.u8(25) != 0x2A)
            return fail(problem, kDamagedHeader);
        return setSize(info, b.le16(26) & 0x3FFF, b.le16(28) & 0x3FFF, problem);
    }
    if (b.is(12, "VP8L")) {
        if (!b.has(20, 5))
            return fail(problem, kIncomplete);
        if (b.u8(20) != 0x2F)
            return fail(problem, kDamagedHeader);
        // Lossless packs width - 1 and height - 1 into 14 bits each, lowest bits first: bits of
        // 0x000C8063 give 0x63 + 1 = 100 wide and 0x32 + 1... read the same way from bit 14 up.
        const quint32 bits = b.le32(21);
        return setSize(info, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1, problem);
    }
    if (b.is(12, "VP8X")) {
        if (!b.has(20, 10))
            return fail(problem, kIncomplete);
        // The extended header has 4 bytes of flags and reserved space, then the canvas width and
        // height, each less one, in 24 bits.
        return setSize(info, qint64(b.le24(24)) + 1, qint64(b.le24(27)) + 1, problem);
    }
    return fail(problem, kDamagedHeader);
}

// An SVG is text; its root element says it is one. A size in pixels or the
// view box gives the proportions; SvgCheck refuses a reference outside the
// file, since drawing it would read another file or the network.
bool looksLikeSvg(const QByteArray& bytes)
{
    // Only the first 4096 bytes are searched, so other large files are turned down cheaply; the
    // root element has to begin within them.
    const QByteArray head = bytes.left(4096);
    qsizetype root = head.indexOf("<svg");
    if (root < 0)
        return false;
    // Only a prologue, processing instructions (a style sheet's, which
    // SvgCheck refuses), comments and a doctype come before the root.
    const QByteArray before = head.left(root);
    // Matched against the bytes read as Latin-1, one character a byte, which is why the UTF-8 byte
    // order mark appears as three characters. The dot must match line breaks, as comments and
    // doctypes span lines.
    static const QRegularExpression prologue(
        QStringLiteral(R"(^(\xEF\xBB\xBF)?\s*((<\?[^>]*\?>|<!--.*?-->|<!DOCTYPE[^\[>]*(\[.*?\])?\s*>)\s*)*$)"),
        QRegularExpression::DotMatchesEverythingOption);
    return prologue.match(QString::fromLatin1(before)).hasMatch();
}

bool inspectSvg(const QByteArray& bytes, MediaInfo* info, QString* problem)
{
    SvgFacts facts;
    if (!inspectSvgText(bytes, &facts, problem))
        return false;
    // An SVG that gives no usable size is still accepted, with width and height left as MediaInfo
    // sets them. A size such as 0.3 would round to 0, so it is raised to 1.
    if (facts.width > 0 && facts.height > 0) {
        info->width = std::max(1, int(std::lround(facts.width)));
        info->height = std::max(1, int(std::lround(facts.height)));
    }
    return true;
}

// ---- sounds --------------------------------------------------------------

bool inspectWav(const Bytes& b, MediaInfo* info, QString* problem)
{
    // Chunks begin behind "RIFF", the file's size and "WAVE". The size in that header is not used.
    qint64 at = 12;
    quint32 byteRate = 0;
    while (b.has(at, 8)) {
        const qint64 size = b.le32(at + 4);
        if (b.is(at, "fmt ")) {
            if (size < 16 || !b.has(at + 8, 16))
                return fail(problem, kDamagedHeader);
            // Within the format chunk the channel count is at 2 and the byte rate at 8, here 8
            // more for the chunk's own header. The rate divides below, so zero is refused.
            byteRate = b.le32(at + 16);
            if (byteRate == 0 || b.le16(at + 10) == 0)
                return fail(problem, kDamagedHeader);
        } else if (b.is(at, "data")) {
            // The format has to come before the data, since without the byte rate there is no way
            // to tell how long the data plays.
            if (byteRate == 0)
                return fail(problem, kDamagedHeader);
            // Recorders that stream leave the size unset; the file then ends the data.
            const qint64 data = (size == 0 || size == 0xFFFFFFFF || !b.has(at + 8, size)) ? b.size() - at - 8 : size;
            // Bytes over bytes a second: 1764000 bytes at 176400 a second give 10000 ms.
            info->durationMs = data * 1000 / byteRate;
            return true;
        }
        // Chunks are padded to an even length and the pad byte is not counted in size: a chunk of
        // 5 bytes takes 8 + 5 + 1.
        at += 8 + size + (size & 1);
    }
    // A format chunk without data suggests a file that was cut short; with no format chunk either,
    // the header itself is wrong.
    return fail(problem, byteRate ? kIncomplete : kDamagedHeader);
}

// What one frame header tells: length is in bytes including the header, samples are per channel.
struct Mp3Frame {
    int length = 0;
    int bitrate = 0; // kbit/s
    int sampleRate = 0;
    int samples = 0;
};

// Decodes the four header bytes at at; false when they are no valid header. FF FB 90 reads as
// version 1, layer III, bitrate index 9 (128 kbit/s) at 44100 Hz, so without padding the length is
// 144 * 128000 / 44100 = 417 bytes.
bool mp3Frame(const Bytes& b, qint64 at, Mp3Frame* f)
{
    if (!b.has(at, 4) || b.u8(at) != 0xFF || (b.u8(at + 1) & 0xE0) != 0xE0)
        return false;
    const int version = (b.u8(at + 1) >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = (b.u8(at + 1) >> 1) & 3;   // 1: III, 2: II, 3: I
    const int bitrateIndex = b.u8(at + 2) >> 4;
    const int rateIndex = (b.u8(at + 2) >> 2) & 3;
    const int padding = (b.u8(at + 2) >> 1) & 1;
    // Refuses the reserved version, layer and rate, and bitrate index 15. Index 0 means a free
    // bitrate, from which no frame length can be computed. These tests also keep the table lookups
    // below within bounds.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static const int v1[3][15] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                  {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                  {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const int v2[3][15] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    static const int rates[3] = {44100, 48000, 32000};
    const int layerIndex = 3 - layer; // 0: I, 1: II, 2: III
    f->bitrate = version == 3 ? v1[layerIndex][bitrateIndex] : v2[layerIndex][bitrateIndex];
    // The rates are those of version 1; version 2 has half of each and 2.5 a quarter: 44100,
    // 22050, 11025.
    f->sampleRate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (layerIndex == 0) {
        f->samples = 384;
        f->length = (12 * f->bitrate * 1000 / f->sampleRate + padding) * 4;
    } else {
        f->samples = (layerIndex == 2 && version != 3) ? 576 : 1152;
        f->length = f->samples / 8 * f->bitrate * 1000 / f->sampleRate + padding;
    }
    return f->length >= 4;
}

bool inspectMp3(const Bytes& b, MediaInfo* info, QString* problem)
{
    qint64 at = 0;
    if (b.is(0, "ID3")) {
        if (!b.has(0, 10))
            return fail(problem, kIncomplete);
        // The tag's size is stored with seven bits in each byte: 00 00 02 01 is 2 * 128 + 1 = 257.
        // It leaves out the 10-byte header and, when flag 0x10 is set, a footer of 10 more.
        const qint64 tag = (qint64(b.u8(6) & 0x7F) << 21) | (qint64(b.u8(7) & 0x7F) << 14) | (qint64(b.u8(8) & 0x7F) << 7)
                         | (b.u8(9) & 0x7F);
        at = 10 + tag + ((b.u8(5) & 0x10) ? 10 : 0);
        if (!b.has(at, 4))
            return fail(problem, kIncomplete);
    }
    // Two frames in a row: a single sync pattern turns up in any file.
    Mp3Frame first;
    Mp3Frame second;
    // The second header is looked for exactly where the first frame's length says the frame ends.
    if (!mp3Frame(b, at, &first) || !mp3Frame(b, at + first.length, &second))
        return fail(problem, QStringLiteral("里面找不到 MP3 声音数据"));
    // A variable bit rate file says its frame count in a Xing or Info frame.
    const int sideInfo = ((b.u8(at + 1) >> 3) & 3) == 3 ? ((b.u8(at + 3) >> 6) == 3 ? 17 : 32)
                                                        : ((b.u8(at + 3) >> 6) == 3 ? 9 : 17);
    // The Xing header sits behind the frame header and the side information, whose size depends on
    // the version and on mono or stereo. Bit 0 of its flags says that the frame count is present,
    // in the four bytes after them.
    const qint64 xing = at + 4 + sideInfo;
    if ((b.is(xing, "Xing") || b.is(xing, "Info")) && (b.be32(xing + 4) & 1)) {
        info->durationMs = qint64(b.be32(xing + 8)) * first.samples * 1000 / first.sampleRate;
        return true;
    }
    // Without a frame count the bitrate is taken as constant. Bits divided by kbit/s are
    // milliseconds: 1600000 bytes at 128 kbit/s give 100000.
    info->durationMs = (b.size() - at) * 8 / first.bitrate;
    return true;
}

bool inspectOgg(const Bytes& b, MediaInfo* info, QString* problem)
{
    // Byte 26 counts the entries of the segment table that follows the 27-byte page header; the
    // first packet starts behind that table and names the codec.
    if (!b.has(0, 27) || !b.has(27, b.u8(26)))
        return fail(problem, kIncomplete);
    const qint64 body = 27 + b.u8(26);
    qint64 rate = 0;
    qint64 preSkip = 0;
    if (b.is(body, "\x01vorbis")) {
        rate = b.le32(body + 12);
    } else if (b.is(body, "OpusHead")) {
        // Opus positions count at 48 kHz whatever rate was recorded, and they include the pre-skip
        // samples, which are not played.
        rate = 48000;
        preSkip = b.le16(body + 10);
    } else if (b.is(body, "\x7F"
                          "FLAC")) {
        // STREAMINFO's 20-bit sample rate starts here; the lowest 4 bits of the three bytes belong
        // to the next fields. The literal above is split because F is a hex digit and would be
        // read into the escape.
        rate = b.be24(body + 27) >> 4;
    } else if (b.is(body, "\x80theora")) {
        return fail(problem, QStringLiteral("是 Ogg 视频（Theora），放映只支持 MP4 和 WebM 视频"));
    } else {
        return fail(problem, QStringLiteral("里面找不到 Ogg 声音数据"));
    }
    if (rate <= 0)
        return fail(problem, kDamagedHeader);
    // The last page's position counts the samples before its end.
    const qint64 from = std::max<qint64>(0, b.size() - 65536 - 27);
    for (qint64 i = b.size() - 27; i >= from; --i)
        if (b.is(i, "OggS")) {
            // With a pre-skip of 312, a position of 480312 leaves 480000 samples, 10000 ms at 48
            // kHz. A position of -1, which marks a page where no packet ends, fails the test below
            // and leaves the duration unset.
            const qint64 samples = qint64(b.le64(i + 6)) - preSkip;
            if (samples > 0)
                info->durationMs = samples * 1000 / rate;
            break;
        }
    return true;
}

// ---- MP4 and M4A (ISO base media files) -------------------------------------

struct Box {
    // Offsets into the whole file; end is exclusive. The box's header lies before start.
    qint64 start = 0; // where its content starts
    qint64 end = 0;   // where it ends
    QByteArray type;
};

// The boxes directly inside [from, to); false when a size runs outside it.
bool boxes(const Bytes& b, qint64 from, qint64 to, QList<Box>* out)
{
    qint64 at = from;
    while (at < to) {
        if (!b.has(at, 8) || to - at < 8)
            return false;
        // A size counts the box's header too. 1 means that the real size follows as a 64-bit
        // number, 0 that the box reaches to the end of what encloses it.
        qint64 size = b.be32(at);
        qint64 header = 8;
        if (size == 1) {
            if (!b.has(at, 16))
                return false;
            size = qint64(b.be64(at + 8));
            header = 16;
        } else if (size == 0) {
            size = to - at;
        }
        // A size below the header's would keep the walk from moving on; this also catches a 64-bit
        // size that turned negative in the cast. On failure the boxes found so far stay in *out.
        if (size < header || size > to - at)
            return false;
        out->append({at + header, at + size, b.fourcc(at + 4)});
        at += size;
    }
    return true;
}

// The first box of that type, or null. The pointer is into list, so it holds only while the list
// exists unchanged.
const Box* child(const QList<Box>& list, const char* type)
{
    for (const Box& box : list)
        if (box.type == type)
            return &box;
    return nullptr;
}

struct Track {
    QByteArray handler; // vide, soun
    QByteArray codec;   // avc1, mp4a, …
    qint64 width = 0;
    qint64 height = 0;
};

// Follows trak, mdia, minf, stbl and stsd down to the codec's name. False when one of the
// enclosing boxes is missing or does not divide into boxes; a missing hdlr or stsd only leaves
// handler or codec empty.
bool readTrack(const Bytes& b, const Box& trak, Track* track)
{
    QList<Box> parts;
    if (!boxes(b, trak.start, trak.end, &parts))
        return false;
    // Measured from the end because the time fields before it differ in length between versions.
    // 0x07800000 >> 16 is 1920.
    if (const Box* tkhd = child(parts, "tkhd")) {
        // Width and height, 16.16 fixed point, end the track header.
        track->width = b.be32(tkhd->end - 8) >> 16;
        track->height = b.be32(tkhd->end - 4) >> 16;
    }
    const Box* mdia = child(parts, "mdia");
    QList<Box> media;
    if (!mdia || !boxes(b, mdia->start, mdia->end, &media))
        return false;
    // The handler type comes behind version and flags and a 4-byte field.
    if (const Box* hdlr = child(media, "hdlr"))
        track->handler = b.fourcc(hdlr->start + 8);
    const Box* minf = child(media, "minf");
    QList<Box> info;
    if (!minf || !boxes(b, minf->start, minf->end, &info))
        return false;
    const Box* stbl = child(info, "stbl");
    QList<Box> table;
    if (!stbl || !boxes(b, stbl->start, stbl->end, &table))
        return false;
    // Version and flags, the entry count and the first entry's size take 12 bytes; then comes the
    // first entry's type, which names the codec.
    if (const Box* stsd = child(table, "stsd"); stsd && b.has(stsd->start + 12, 8))
        track->codec = b.fourcc(stsd->start + 12);
    return true;
}

bool inspectIso(const Bytes& b, MediaInfo* info, QString* problem)
{
    QList<Box> top;
    if (!boxes(b, 0, b.size(), &top)) {
        // A file cut off in its last box still says what it is when the movie box came first.
        top.clear();
        // Collects the whole boxes up to the one that does not fit. The minimum of 8 makes each
        // step move forward.
        qint64 at = 0;
        while (b.has(at, 8) && b.be32(at) >= 8 && b.has(at, b.be32(at))) {
            top.append({at + 8, at + b.be32(at), b.fourcc(at + 4)});
            at += b.be32(at);
        }
        if (!child(top, "moov")) {
            // A valid size that reaches past the end means the file was cut; anything else that
            // stopped the walk is damage.
            const bool cut = b.has(at, 8) && b.be32(at) >= 8 && !b.has(at, b.be32(at));
            return fail(problem, cut ? kIncomplete : kDamagedHeader);
        }
    }
    const Box* moov = child(top, "moov");
    QList<Box> movie;
    if (!moov || !boxes(b, moov->start, moov->end, &movie))
        return fail(problem, kDamagedHeader);
    if (const Box* mvhd = child(movie, "mvhd")) {
        // Version 1 stores its times in 64 bits, which moves the time scale from 12 to 20 and the
        // duration from 16 to 24.
        const bool wide = b.u8(mvhd->start) == 1;
        const qint64 scale = b.be32(mvhd->start + (wide ? 20 : 12));
        const qint64 duration = wide ? qint64(b.be64(mvhd->start + 24)) : b.be32(mvhd->start + 16);
        // Computed in double because duration * 1000 could overflow 64 bits. 90000 units at 600 a
        // second give 150000 ms.
        if (scale > 0 && duration > 0)
            info->durationMs = qint64(double(duration) * 1000 / double(scale));
    }
    Track video;
    Track sound;
    for (const Box& box : movie) {
        if (box.type != "trak")
            continue;
        Track track;
        if (!readTrack(b, box, &track))
            return fail(problem, kDamagedHeader);
        // The first track of each sort counts; an empty handler marks that none has been found
        // yet. Tracks of other sorts, such as subtitles, are passed over.
        if (track.handler == "vide" && video.handler.isEmpty())
            video = track;
        else if (track.handler == "soun" && sound.handler.isEmpty())
            sound = track;
    }
    // A video track decides before a sound track does, so a file with both is a video. The format
    // set here replaces the provisional Mp4 from formatOfBytes.
    if (!video.handler.isEmpty()) {
        if (video.codec != "avc1" && video.codec != "avc3")
            return fail(problem, QStringLiteral("视频编码是 %1，放映只支持 H.264 编码的 MP4")
                                     .arg(QString::fromLatin1(video.codec.isEmpty() ? "未知" : video.codec)));
        info->format = MediaFormat::Mp4;
        info->kind = MediaKind::Video;
        return setSize(info, video.width, video.height, problem);
    }
    if (!sound.handler.isEmpty()) {
        if (sound.codec != "mp4a")
            return fail(problem, QStringLiteral("声音编码是 %1，放映只支持 AAC 编码的 M4A")
                                     .arg(QString::fromLatin1(sound.codec.isEmpty() ? "未知" : sound.codec)));
        info->format = MediaFormat::M4a;
        info->kind = MediaKind::Sound;
        return true;
    }
    return fail(problem, QStringLiteral("里面没有声音或视频"));
}

// ---- WebM (EBML) -----------------------------------------------------------

// A variable-length number; *length 0 when there is none at at.
quint64 vint(const Bytes& b, qint64 at, int* length, bool keepMarker)
{
    *length = 0;
    // The zero bits before the first 1 give the length: 0x42 0x86 has one, so two bytes. Without
    // the marker bit the value is 0x0286 = 646. Identifiers keep the marker, as in 0x1A45DFA3. A
    // first byte of 0 is refused, which also lets the search for the 1 bit end.
    const quint8 first = b.u8(at);
    if (!b.has(at, 1) || first == 0)
        return 0;
    int n = 1;
    while (!(first & (0x80 >> (n - 1))))
        ++n;
    if (!b.has(at, n))
        return 0;
    quint64 value = keepMarker ? first : (first & (0xFF >> n));
    for (int i = 1; i < n; ++i)
        value = (value << 8) | b.u8(at + i);
    *length = n;
    return value;
}

struct Element {
    quint64 id = 0;
    qint64 start = 0;
    qint64 end = 0; // -1: unknown size, to the end of its parent
};

// Reads the identifier and size at at and works out where the content lies. True with e->end at -1
// means the header was readable but the declared size passes parentEnd, so callers test end as
// well as the result.
bool element(const Bytes& b, qint64 at, qint64 parentEnd, Element* e)
{
    int idLength = 0;
    int sizeLength = 0;
    e->id = vint(b, at, &idLength, true);
    if (!idLength || idLength > 4)
        return false;
    const quint64 size = vint(b, at + idLength, &sizeLength, false);
    if (!sizeLength)
        return false;
    e->start = at + idLength + sizeLength;
    // All value bits set means the size is unknown, as live streams write it: for one byte, 0xFF
    // gives 127 = 2^7 - 1. The element is then taken to reach to its parent's end.
    const bool unknown = size == (quint64(1) << (7 * sizeLength)) - 1;
    if (unknown)
        e->end = parentEnd;
    else if (size > quint64(parentEnd - e->start))
        e->end = -1; // runs past its parent: cut off or damaged
    else
        e->end = e->start + qint64(size);
    return true;
}

// EBML floats are 4 or 8 bytes, big-endian; any other length gives 0, which inspectWebM takes as
// no duration. be32 and be64 have put the bits in the machine's order, so copying them is enough.
double ebmlFloat(const Bytes& b, const Element& e)
{
    if (e.end - e.start == 4) {
        const quint32 bits = b.be32(e.start);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    if (e.end - e.start == 8) {
        const quint64 bits = b.be64(e.start);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    return 0;
}

// Big-endian with leading zeros left out, so any length up to 8 is valid: 03 20 is 800. An empty
// element gives 0.
quint64 ebmlUint(const Bytes& b, const Element& e)
{
    quint64 value = 0;
    for (qint64 i = e.start; i < e.end && i < e.start + 8; ++i)
        value = (value << 8) | b.u8(i);
    return value;
}

bool inspectWebM(const Bytes& b, MediaInfo* info, QString* problem)
{
    Element header;
    if (!element(b, 0, b.size(), &header) || header.end < 0)
        return fail(problem, kDamagedHeader);
    QByteArray docType;
    for (qint64 at = header.start; at < header.end;) {
        Element e;
        if (!element(b, at, header.end, &e) || e.end < 0)
            return fail(problem, kDamagedHeader);
        // The signature is shared by all EBML files; the document type is what separates WebM from
        // Matroska.
        if (e.id == 0x4282)
            docType = b.text(e.start, e.end - e.start);
        at = e.end;
    }
    if (docType != "webm")
        return fail(problem, QStringLiteral("是 %1 文件，放映只支持 MP4 和 WebM 视频")
                                 .arg(docType == "matroska" ? QStringLiteral("MKV") : QStringLiteral("未知的 EBML")));
    Element segment;
    if (!element(b, header.end, b.size(), &segment) || segment.id != 0x18538067)
        return fail(problem, b.has(header.end, 1) ? kDamagedHeader : kIncomplete);
    // A segment that runs past the file is read as far as the file goes, since the size and tracks
    // are near its start.
    const qint64 segmentEnd = segment.end < 0 ? b.size() : segment.end;
    // The scale that applies when the file gives none: one tick is a millisecond.
    double scale = 1000000; // nanoseconds per tick
    double duration = 0;
    bool tracks = false;
    bool hasVideo = false;
    qint64 width = 0;
    qint64 height = 0;
    // Info and Tracks come before the first cluster, where the stream starts.
    for (qint64 at = segment.start; at < segmentEnd && !tracks;) {
        Element e;
        if (!element(b, at, segmentEnd, &e))
            return fail(problem, kDamagedHeader);
        if (e.end < 0)
            return fail(problem, kIncomplete);
        if (e.id == 0x1F43B675) // cluster
            break;
        if (e.id == 0x1549A966) { // info
            for (qint64 i = e.start; i < e.end;) {
                Element f;
                if (!element(b, i, e.end, &f) || f.end < 0)
                    return fail(problem, kDamagedHeader);
                if (f.id == 0x2AD7B1)
                    scale = double(ebmlUint(b, f));
                else if (f.id == 0x4489)
                    duration = ebmlFloat(b, f);
                i = f.end;
            }
        } else if (e.id == 0x1654AE6B) { // tracks
            tracks = true;
            for (qint64 i = e.start; i < e.end;) {
                Element entry;
                if (!element(b, i, e.end, &entry) || entry.end < 0)
                    return fail(problem, kDamagedHeader);
                // Only a track entry is opened; for other elements the condition is false at once
                // and the loop is passed over.
                for (qint64 j = entry.start; entry.id == 0xAE && j < entry.end;) {
                    Element f;
                    if (!element(b, j, entry.end, &f) || f.end < 0)
                        return fail(problem, kDamagedHeader);
                    // The first track with video settings gives the size, and its presence is what
                    // makes the file a video.
                    if (f.id == 0xE0 && !hasVideo) { // video settings
                        hasVideo = true;
                        for (qint64 k = f.start; k < f.end;) {
                            Element g;
                            if (!element(b, k, f.end, &g) || g.end < 0)
                                return fail(problem, kDamagedHeader);
                            if (g.id == 0xB0)
                                width = qint64(ebmlUint(b, g));
                            else if (g.id == 0xBA)
                                height = qint64(ebmlUint(b, g));
                            k = g.end;
                        }
                    }
                    j = f.end;
                }
                i = entry.end;
            }
        }
        at = e.end;
    }
    if (!tracks)
        return fail(problem, kDamagedHeader);
    // Ticks times nanoseconds a tick, over a million: 12500 ticks of 1000000 ns are 12500 ms. An
    // infinite duration must not reach the cast, whose result would be undefined.
    if (duration > 0 && std::isfinite(duration) && scale > 0)
        info->durationMs = qint64(duration * scale / 1e6);
    // The format stays WebM while the kind becomes Sound, so callers must take the kind from info
    // and not from kindOfFormat.
    if (!hasVideo) {
        info->kind = MediaKind::Sound;
        return true;
    }
    return setSize(info, width, height, problem);
}

// Tests fixed signatures first and the two loosest, MP3's sync bits and SVG's text search, last.
// It looks at the beginning only; whether the rest holds together is for the inspectors to find.
MediaFormat formatOfBytes(const Bytes& b, const QByteArray& bytes)
{
    if (b.is(0, "\x89PNG\r\n\x1A\n"))
        return MediaFormat::Png;
    if (b.is(0, "\xFF\xD8\xFF"))
        return MediaFormat::Jpeg;
    if (b.is(0, "GIF87a") || b.is(0, "GIF89a"))
        return MediaFormat::Gif;
    // Two letters alone are a weak sign; 18 bytes are the least that hold the info header's size
    // at 14, which inspectBmp checks.
    if (b.is(0, "BM") && b.has(0, 18))
        return MediaFormat::Bmp;
    if (b.is(0, "RIFF") && b.is(8, "WEBP"))
        return MediaFormat::WebP;
    if (b.is(0, "RIFF") && b.is(8, "WAVE"))
        return MediaFormat::Wav;
    if (b.is(0, "OggS"))
        return MediaFormat::Ogg;
    // An ISO file starts with its first box's size, so the type is at 4.
    if (b.is(4, "ftyp"))
        return MediaFormat::Mp4; // or M4A: the tracks tell
    if (b.is(0, "\x1A\x45\xDF\xA3"))
        return MediaFormat::WebM;
    if (b.is(0, "ID3") || (b.u8(0) == 0xFF && (b.u8(1) & 0xE0) == 0xE0))
        return MediaFormat::Mp3;
    if (looksLikeSvg(bytes))
        return MediaFormat::Svg;
    return MediaFormat::Unknown;
}

} // namespace

// mediaKindFromName compares with these same words, so changing one changes what that lookup
// accepts.
QString mediaKindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Picture:
        return QStringLiteral("图片");
    case MediaKind::Sound:
        return QStringLiteral("声音");
    case MediaKind::Video:
        return QStringLiteral("视频");
    }
    return {};
}

QString mediaRoleName(MediaRole role)
{
    return role == MediaRole::Answer ? QStringLiteral("答案") : QStringLiteral("题干");
}

QString mediaFormatName(MediaFormat format)
{
    const FormatName* f = formatEntry(format);
    return f ? QString::fromLatin1(f->name) : QStringLiteral("未知格式");
}

QString mediaFormatExtension(MediaFormat format)
{
    const FormatName* f = formatEntry(format);
    return f ? QString::fromLatin1(f->extension) : QString();
}

// Compares with the exact words of mediaKindName; *kind is left alone when none matches.
bool mediaKindFromName(const QString& name, MediaKind* kind)
{
    for (MediaKind k : {MediaKind::Picture, MediaKind::Sound, MediaKind::Video})
        if (mediaKindName(k) == name) {
            *kind = k;
            return true;
        }
    return false;
}

bool mediaRoleFromName(const QString& name, MediaRole* role)
{
    for (MediaRole r : {MediaRole::Stem, MediaRole::Answer})
        if (mediaRoleName(r) == name) {
            *role = r;
            return true;
        }
    return false;
}

// Expects the table's spelling, lower case and without a dot: "jpg" is found, ".jpg" and "JPG" are
// not. *format is left alone when nothing matches.
bool mediaFormatFromExtension(const QString& extension, MediaFormat* format)
{
    for (const FormatName& f : kFormats)
        if (extension == QLatin1String(f.extension)) {
            *format = f.format;
            return true;
        }
    return false;
}

// Goes by the table alone, and gives Picture for Unknown. For a WebM or an MP4 with only sound,
// the kind from inspectMedia is the right one.
MediaKind kindOfFormat(MediaFormat format)
{
    const FormatName* f = formatEntry(format);
    return f ? f->kind : MediaKind::Picture;
}

// Format and kind are set before the inspector runs and stay set when it fails, which checkMedia
// relies on to word its message for an SVG.
bool inspectMedia(const QByteArray& bytes, MediaInfo* info, QString* problem)
{
    *info = MediaInfo();
    const Bytes b(bytes);
    info->format = formatOfBytes(b, bytes);
    info->kind = kindOfFormat(info->format);
    switch (info->format) {
    case MediaFormat::Png:
        return inspectPng(b, info, problem);
    case MediaFormat::Jpeg:
        return inspectJpeg(b, info, problem);
    case MediaFormat::Gif:
        return inspectGif(b, info, problem);
    case MediaFormat::Bmp:
        return inspectBmp(b, info, problem);
    case MediaFormat::WebP:
        return inspectWebP(b, info, problem);
    case MediaFormat::Svg:
        return inspectSvg(bytes, info, problem);
    case MediaFormat::Wav:
        return inspectWav(b, info, problem);
    case MediaFormat::Mp3:
        return inspectMp3(b, info, problem);
    case MediaFormat::Ogg:
        return inspectOgg(b, info, problem);
    case MediaFormat::Mp4:
    case MediaFormat::M4a:
        return inspectIso(b, info, problem);
    case MediaFormat::WebM:
        return inspectWebM(b, info, problem);
    case MediaFormat::Unknown:
        break;
    }
    return fail(problem, bytes.isEmpty() ? QStringLiteral("是空文件") : QStringLiteral("不是本程序认识的图片、声音或视频"));
}

// Goes by the signature alone, so an M4A comes back as Mp4; only inspectMedia reads the tracks
// that tell them apart.
MediaFormat mediaFormatOfBytes(const QByteArray& bytes)
{
    return formatOfBytes(Bytes(bytes), bytes);
}

// For the beginning of a file: it asks for the size alone and does not look for the end marker.
// *needsMore is set when the walk ran out of bytes before the scan, so the caller can try again
// with a longer head. The first three bytes must be there, as a shorter head is reported as no
// JPEG.
bool inspectJpegHead(const QByteArray& head, MediaInfo* info, QString* problem, bool* needsMore)
{
    *info = MediaInfo();
    *needsMore = false;
    const Bytes b(head);
    if (formatOfBytes(b, head) != MediaFormat::Jpeg)
        return fail(problem, QStringLiteral("不是 JPEG 图片"));
    info->format = MediaFormat::Jpeg;
    info->kind = MediaKind::Picture;
    qint64 scan = 0;
    if (inspectJpegMarkers(b, info, problem, &scan))
        return true;
    *needsMore = *problem == kIncomplete;
    return false;
}

qint64 mediaByteLimit(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Picture:
        return MediaLimits::kMaxPictureBytes;
    case MediaKind::Sound:
        return MediaLimits::kMaxSoundBytes;
    case MediaKind::Video:
        return MediaLimits::kMaxVideoBytes;
    }
    return 0;
}

// Inspects first, since the kind decides which byte limit applies, then tests bytes, pixels and
// frames. The first failure sets *error and ends the check; a value exactly at its limit passes.
bool checkMedia(const QByteArray& bytes, const QString& question, const QString& fileName, MediaInfo* info, QString* error)
{
    const QString what = QStringLiteral("%1的文件“%2”").arg(question, fileName);
    QString problem;
    if (!inspectMedia(bytes, info, &problem)) {
        // An SVG is a picture of a known format: what to do is to make it draw from itself.
        if (info->format == MediaFormat::Svg) {
            *error = QStringLiteral(
                         "%1：%2，没有加入。请在绘图软件里把它用到的图片嵌入进去、另存为普通 SVG，或另存为 PNG 后再加入。")
                         .arg(what, problem);
            return false;
        }
        *error = QStringLiteral("%1%2，没有加入。图片请用 PNG、JPEG、GIF、BMP、WebP 或 SVG，声音请用 WAV、MP3、OGG 或 M4A，"
                                "视频请用 MP4（H.264）或 WebM。")
                     .arg(what, problem);
        return false;
    }
    const QString kind = mediaKindName(info->kind);
    const qint64 limit = mediaByteLimit(info->kind);
    if (bytes.size() > limit) {
        *error = QStringLiteral("%1是 %2 MB 的%3，超过了%3的上限 %4 MB，没有加入。请压缩或剪短后再加入。")
                     .arg(what)
                     .arg(double(bytes.size()) / (1 << 20), 0, 'f', 1)
                     .arg(kind)
                     .arg(limit >> 20);
        return false;
    }
    // An SVG has no pixels of its own, so its size is not limited here. The product is taken in 64
    // bits: 50000 × 50000 is already too large for an int. The message spells the limit out, so it
    // has to be changed together with kMaxPicturePixels.
    if (info->kind == MediaKind::Picture && info->format != MediaFormat::Svg
        && qint64(info->width) * info->height > MediaLimits::kMaxPicturePixels) {
        *error = QStringLiteral("%1是 %2 × %3 像素的图片，超过了 5000 万像素的上限，没有加入。请缩小图片后再加入。")
                     .arg(what)
                     .arg(info->width)
                     .arg(info->height);
        return false;
    }
    // For a GIF the count may be where inspectGif stopped and not the real total, so the message
    // names the limit instead.
    if (info->frames > MediaLimits::kMaxPictureFrames) {
        *error = QStringLiteral("%1是超过 %2 帧的动画，没有加入。请减少帧数，或改成视频后再加入。")
                     .arg(what)
                     .arg(MediaLimits::kMaxPictureFrames);
        return false;
    }
    return true;
}
