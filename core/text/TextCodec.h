// Texts on disk: the Chinese code page (GB18030, byte-identical to GBK for
// every GBK character) or UTF-8, which newer editors save.
#pragma once

#include <QByteArray>
#include <QString>

enum class TextEncoding { Gb18030, Utf8 };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Gb18030;
    bool hadBom = false;
};

// UTF-8 when the bytes hold non-ASCII text that is valid UTF-8 (a BOM is
// dropped), GB18030 otherwise.
DecodedText decodeText(const QByteArray& bytes);
// Strict decoding of one encoding; false when the bytes are not valid in it.
bool decodeStrict(const QByteArray& bytes, TextEncoding encoding, QString* text);
QByteArray encodeText(const QString& text, TextEncoding encoding, bool bom = false);
