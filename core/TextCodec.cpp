#include "core/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#ifdef Q_OS_WIN
// Qt's own converters reach GB18030 only through ICU or the system, and
// Qt on Windows has neither for it (Wine's code page 54936 is missing
// too). Qt 5's codecs, kept in Core5Compat, carry their own GB18030 table,
// the same on Windows, under Wine and on Linux.
#include <QTextCodec>
#endif

namespace {
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

#ifdef Q_OS_WIN
QTextCodec* gb18030()
{
    return QTextCodec::codecForName("GB18030");
}

bool decodeGb18030(const QByteArray& bytes, QString* text)
{
    QTextCodec* codec = gb18030();
    if (!codec)
        return false;
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    *text = codec->toUnicode(bytes.constData(), int(bytes.size()), &state);
    // A sequence cut off at the end counts as invalid, as it does for Qt's own decoder.
    return state.invalidChars == 0 && state.remainingChars == 0;
}
#endif
} // namespace

bool decodeStrict(const QByteArray& bytes, TextEncoding encoding, QString* text)
{
#ifdef Q_OS_WIN
    if (encoding == TextEncoding::Gb18030)
        return decodeGb18030(bytes, text);
#endif
    QStringDecoder decoder = encoding == TextEncoding::Utf8
                               ? QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)
                               : QStringDecoder("GB18030", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return false;
    QByteArray body = bytes;
    if (encoding == TextEncoding::Utf8 && body.startsWith(kUtf8Bom))
        body.remove(0, 3);
    *text = decoder.decode(body);
    return !decoder.hasError();
}

DecodedText decodeText(const QByteArray& bytes)
{
    DecodedText result;
    // Plain ASCII reads the same either way; it stays in the Chinese code
    // page, the format the files had before UTF-8 editors came along.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii && decodeStrict(bytes, TextEncoding::Utf8, &result.text)) {
        result.encoding = TextEncoding::Utf8;
        result.hadBom = bytes.startsWith(kUtf8Bom);
        return result;
    }
    decodeStrict(bytes, TextEncoding::Gb18030, &result.text);
    result.encoding = TextEncoding::Gb18030;
    return result;
}

QByteArray encodeText(const QString& text, TextEncoding encoding, bool bom)
{
    if (encoding == TextEncoding::Utf8) {
        QByteArray out = bom ? QByteArray(kUtf8Bom) : QByteArray();
        return out + text.toUtf8();
    }
    // GB18030 covers all of Unicode, so a character outside GBK is kept, not lost.
#ifdef Q_OS_WIN
    if (QTextCodec* codec = gb18030())
        return codec->fromUnicode(text);
#endif
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}
