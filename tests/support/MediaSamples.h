// Small media files built in memory for the tests: real pictures drawn with
// QImage, and the headers of sounds and videos laid out field by field, so a
// test can claim any size or break any field it needs.
#pragma once

#include <QByteArray>
#include <QColor>

namespace MediaSamples {

// A picture of w × h pixels in one colour, saved by Qt in format ("PNG", "JPG", "BMP", "WEBP").
QByteArray picture(const char* format, int w, int h, QColor colour = Qt::red);
// A PNG signature and header that claims w × h pixels, followed by no picture data.
QByteArray pngHeader(quint32 w, quint32 h);
// A GIF of w × h pixels with frames frames of one pixel each.
QByteArray gif(int w, int h, int frames);
QByteArray svg(const QByteArray& inside, const QByteArray& rootAttributes = "width=\"40\" height=\"30\"");
// 16-bit mono PCM of milliseconds length at 8000 Hz.
QByteArray wav(int milliseconds);
// MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz, behind an ID3 tag when id3.
QByteArray mp3(int frames, bool id3 = false);
// An Ogg Vorbis stream's first and last pages: rate and the last granule position.
QByteArray oggVorbis(quint32 rate, quint64 lastGranule);
// An MP4 whose movie box holds one track: handler "vide" or "soun", codec
// "avc1", "hvc1", "mp4a"...; w × h for the track header; duration in ms.
QByteArray mp4(const char* handler, const char* codec, int w, int h, int milliseconds);
// A WebM (or with docType "matroska" an MKV) with a video track of w × h
// (none when w is 0) and a duration in ms.
QByteArray webm(int w, int h, int milliseconds, const QByteArray& docType = "webm");

} // namespace MediaSamples
