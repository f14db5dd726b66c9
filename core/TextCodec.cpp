#include "core/TextCodec.h"

#include "core/Gb18030.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Qt converts GB18030 through ICU or the system; a Qt with neither (Windows
// without ICU) gets the project's own table.
bool qtHasGb18030()
{
    static const bool has = QStringDecoder("GB18030").isValid();
    return has;
}

} // namespace

bool decodeStrict(const QByteArray& bytes, TextEncoding encoding, QString* text)
{
    if (encoding == TextEncoding::Gb18030 && !qtHasGb18030())
        return gb18030Decode(bytes, text);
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
    if (!qtHasGb18030())
        return gb18030Encode(text);
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}
