/*
 * Builds small media files in memory, by hand except for picture, which goes through Qt's image
 * writer. The helpers write fixed-width integers and wrap content behind its length; the container
 * formats nest these calls from the inside out, so an enclosing length is taken from finished
 * content. Audio and video payloads are zeros or one repeated byte.
 */
#include "tests/support/MediaSamples.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <cstring>

namespace {

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le64(quint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The length counts its own four bytes and the four of type, hence the 8: content of 4 bytes gives
// 12. type needs at least four characters.
QByteArray box(const char* type, const QByteArray& content)
{
    return be32(quint32(content.size() + 8)) + QByteArray(type, 4) + content;
}

// An EBML element with an eight-byte size, which every reader must accept.
QByteArray ebml(const QByteArray& id, const QByteArray& content)
{
    QByteArray size(8, '\0');
    // The leading 0x01 marks a length field eight bytes wide; the other seven hold the value,
    // highest byte first, so 300 ends in 01 2C.
    size[0] = 0x01;
    quint64 n = quint64(content.size());
    for (int i = 7; i >= 1; --i, n >>= 8)
        size[i] = char(n & 0xFF);
    return id + size + content;
}

// Keeps only the low bytes of v: 1000000 in 3 bytes is 0F 42 40, and a larger value than fits
// loses its top.
QByteArray ebmlUint(quint64 v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xFF);
    return b;
}

} // namespace

namespace MediaSamples {

QByteArray picture(const char* format, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot write a %s picture: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// Ends after IHDR without pixel data, so even a huge size takes 33 bytes.
QByteArray pngHeader(quint32 w, quint32 h)
{
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5)
         + be32(0);
}

QByteArray gif(int w, int h, int frames)
{
    QByteArray bytes = "GIF89a" + le16(quint16(w)) + le16(quint16(h)) + QByteArray("\x00\x00\x00", 3);
    // Each frame is a single pixel, whatever w and h say, and brings its own two-colour table
    // because the header declares no shared one.
    for (int i = 0; i < frames; ++i)
        bytes += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x80", 10) + QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6)
               + QByteArray("\x02\x02\x44\x01\x00", 5);
    return bytes + ';';
}

QByteArray svg(const QByteArray& inside, const QByteArray& rootAttributes)
{
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes + ">" + inside + "</svg>\n";
}

QByteArray wav(int milliseconds)
{
    // 8000 samples a second at 2 bytes each make 16 bytes a millisecond: 1000 ms gives 16000 data
    // bytes and a RIFF length of 16036.
    const quint32 data = quint32(milliseconds) * 16;
    return "RIFF" + le32(36 + data) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2)
         + le16(16) + "data" + le32(data) + QByteArray(int(data), '\0');
}

QByteArray mp3(int frames, bool id3)
{
    QByteArray bytes;
    if (id3)
        bytes = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x14", 10) + QByteArray(20, '\0');
    // 4 header bytes and 413 zeros make 417, the length of an unpadded 128 kbit/s frame at 44.1
    // kHz: 144 * 128000 / 44100, rounded down.
    for (int i = 0; i < frames; ++i)
        bytes += QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(413, '\0');
    return bytes;
}

QByteArray oggVorbis(quint32 rate, quint64 lastGranule)
{
    // The body is one segment with a one-byte length, so it must stay under 255 bytes.
    auto page = [](char type, quint64 granule, const QByteArray& body) {
        return "OggS" + QByteArray(1, '\0') + QByteArray(1, type) + le64(granule) + le32(1) + le32(0) + le32(0)
             + QByteArray(1, '\x01') + QByteArray(1, char(body.size())) + body;
    };
    const QByteArray id = QByteArray("\x01vorbis", 7) + le32(0) + QByteArray(1, '\x02') + le32(rate) + QByteArray(13, '\0');
    return page('\x02', 0, id) + page('\x04', lastGranule, QByteArray(20, '\x55'));
}

QByteArray mp4(const char* handler, const char* codec, int w, int h, int milliseconds)
{
    QByteArray tkhd(84, '\0');
    // Width and height are 16.16 fixed point: 640 is stored as 0x02800000.
    qToBigEndian(quint32(w) << 16, tkhd.data() + 76);
    qToBigEndian(quint32(h) << 16, tkhd.data() + 80);
    const QByteArray mvhd = QByteArray(12, '\0') + be32(1000) + be32(quint32(milliseconds)) + QByteArray(80, '\0');
    const QByteArray hdlr = QByteArray(8, '\0') + QByteArray(handler, 4) + QByteArray(13, '\0');
    const QByteArray stsd = QByteArray(4, '\0') + be32(1) + box(codec, QByteArray(8, '\0'));
    const QByteArray trak = box("tkhd", tkhd)
                          + box("mdia", box("mdhd", QByteArray(24, '\0')) + box("hdlr", hdlr)
                                            + box("minf", box("stbl", box("stsd", stsd))));
    return box("ftyp", "isom" + be32(0x200) + "isomavc1") + box("moov", box("mvhd", mvhd) + box("trak", trak))
         + box("mdat", QByteArray(64, '\x11'));
}

QByteArray webm(int w, int h, int milliseconds, const QByteArray& docType)
{
    float duration = float(milliseconds);
    quint32 bits;
    // Takes the float's bit pattern for be32 to write; a cast would convert the value to an
    // integer instead.
    std::memcpy(&bits, &duration, 4);
    const QByteArray header = ebml("\x1A\x45\xDF\xA3", ebml("\x42\x82", docType));
    const QByteArray info = ebml("\x15\x49\xA9\x66", ebml("\x2A\xD7\xB1", ebmlUint(1000000, 3)) + ebml("\x44\x89", be32(bits)));
    QByteArray entry = ebml("\xD7", ebmlUint(1, 1));
    // A zero w leaves out the video settings, h included, so the track states no picture size.
    if (w)
        entry += ebml("\xE0", ebml("\xB0", ebmlUint(quint64(w), 2)) + ebml("\xBA", ebmlUint(quint64(h), 2)));
    const QByteArray tracks = ebml("\x16\x54\xAE\x6B", ebml("\xAE", entry));
    const QByteArray cluster = ebml("\x1F\x43\xB6\x75", QByteArray(32, '\x22'));
    return header + ebml("\x18\x53\x80\x67", info + tracks + cluster);
}

} // namespace MediaSamples
