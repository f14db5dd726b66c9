#include "core/text/TextCodec.h"

#include "core/text/Gb18030.h"

#include <QStringDecoder>

#include <algorithm>

namespace {
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
} // namespace

// GB18030 goes through the project's own table on every system. Qt's
// converter for it is ICU's where Qt has one at all (not on Windows without
// ICU), and opening it at the first settings file read cost every start
// about a megabyte of ICU's code and data.
bool decodeStrict(const QByteArray& bytes, TextEncoding encoding, QString* text)
{
    if (encoding == TextEncoding::Gb18030)
        return gb18030Decode(bytes, text);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QByteArrayView body = bytes.startsWith(kUtf8Bom) ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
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
    return gb18030Encode(text);
}
