// The long question paper the paper benchmarks read: a 200-page .docx of
// 2,000 automatically numbered questions with 100 pictures of about 40 KB
// (real PNGs of noise, which neither compress nor decode to nothing) and a
// key at the end.
#pragma once

#include "formats/ZipPackage.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <array>
#include <utility>

namespace LongPaper {

// Both counts feed the modulo in docx(): 2000 / 100 = 20, so questions 20, 40 and so on up to 2000
// carry a picture. Keep kPictures a divisor of kQuestions and no larger than it, or the number of
// pictures no longer matches and the step may become 0.
constexpr int kQuestions = 2000;
constexpr int kPictures = 100;

// The checksum that ends a PNG chunk. The table holds the result of eight bit steps for each byte
// value, is built on the first call and is then reused, so the loop below needs one lookup per
// byte.
inline quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// PNG stores its integers with the highest byte first, whatever the machine's own order: the
// shifts are 24, 16, 8 and 0, so 118 becomes 00 00 00 76 in hex.
inline QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int k = 0; k < 4; ++k)
        b[k] = char(v >> (24 - 8 * k));
    return b;
}

// The length counts data alone, while the checksum covers the four letters of kind as well. Empty
// data is valid and gives length 0, as for IEND.
inline QByteArray chunk(const char* kind, const QByteArray& data)
{
    const QByteArray body = QByteArray(kind, 4) + data;
    return be32(quint32(data.size())) + body + be32(crc32(body));
}

// An RGB PNG of w × h pixels of noise.
inline QByteArray noisePng(int w, int h)
{
    QByteArray raw;
    raw.reserve(qsizetype(h) * (1 + 3 * w));
    for (int y = 0; y < h; ++y) {
        // Each row starts with its filter byte, 0 for unfiltered; a decoder would otherwise take
        // the first colour byte for it.
        raw += '\0';
        for (int x = 0; x < 3 * w; ++x)
            raw += char(QRandomGenerator::global()->generate());
    }
    // qCompress puts the length in front of the zlib stream PNG wants.
    const QByteArray zlib = qCompress(raw).mid(4);
    // After width and height come 8 bits per channel, colour type 2 (RGB) and zeros for
    // compression, filter and interlace. The explicit length 5 keeps the zero bytes, at which a
    // plain C string would end.
    const QByteArray header = be32(quint32(w)) + be32(quint32(h)) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", {});
}

// The text goes into the XML as it is, so it must not hold a bare & or <. The preserve attribute
// keeps leading and trailing spaces.
inline QByteArray run(const QByteArray& text, bool underline = false)
{
    return "<w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"宋体\"/><w:sz w:val=\"24\"/>"
         + QByteArray(underline ? "<w:u w:val=\"single\"/>" : "") + "</w:rPr><w:t xml:space=\"preserve\">" + text
         + "</w:t></w:r>";
}

// A numbered paragraph only points to list 1, level 0, which docx() defines in word/numbering.xml;
// the number itself is not in the paragraph's text.
inline QByteArray paragraph(const QByteArray& runs, bool numbered = false)
{
    return "<w:p><w:pPr>" + QByteArray(numbered ? "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>" : "")
         + "<w:spacing w:line=\"360\"/></w:pPr>" + runs + "</w:p>";
}

// The paper's bytes; every (kQuestions / kPictures)th question has a picture in its stem.
inline QByteArray docx()
{
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
    QByteArray body = paragraph(run("一、单项选择题（每题 1 分）"));
    QByteArray key = paragraph(run("参考答案"));
    QByteArray rels;
    QList<std::pair<QString, QByteArray>> parts;
    for (int i = 1; i <= kQuestions; ++i) {
        QByteArray stem = run("下列关于安全生产的说法中，第 " + QByteArray::number(i)
                              + " 题要求选出正确的一项，请仔细阅读后作答（　）");
        if (i % (kQuestions / kPictures) == 0) {
            // The same id must stand in the stem and in the relationship. For question 20 it is
            // rIdP20, whose target media/image20.png is relative to word/, where the part is
            // stored.
            const QByteArray id = "rIdP" + QByteArray::number(i);
            stem += "<w:r><w:drawing><a:blip r:embed=\"" + id + "\"/></w:drawing></w:r>";
            rels += "<Relationship Id=\"" + id + "\" Target=\"media/image" + QByteArray::number(i) + ".png\"/>";
            // Uncompressed this is 115 rows of 1 + 3 × 118 = 355 bytes, 40,825 in all, and noise
            // hardly shrinks.
            parts.append({QStringLiteral("word/media/image%1.png").arg(i), noisePng(118, 115)});
        }
        body += paragraph(stem, true);
        body += paragraph(run("A．选项甲的内容") + "<w:r><w:tab/></w:r>" + run("B．选项乙的内容"));
        body += paragraph(run("C．选项丙的内容") + "<w:r><w:tab/></w:r>" + run("D．选项丁的内容"));
        // One key line serves five questions: 1 gives "1-5 ABCDA" and 1996 gives "1996-2000
        // ABCDA". The question count must stay a multiple of 5, or the last range runs past the
        // end.
        if (i % 5 == 1)
            key += paragraph(run(QByteArray::number(i) + "-" + QByteArray::number(i + 4) + " ABCDA"));
    }
    // Added only after the loop, once rels is complete. Each prepend goes in front of the last, so
    // the package starts with the document, then numbering, relationships and pictures.
    parts.prepend(
        {"word/_rels/document.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels + "</Relationships>"});
    parts.prepend({"word/numbering.xml", "<w:numbering " + ns
                                             + "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                                               "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
                                               "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>"});
    parts.prepend({"word/document.xml", "<w:document " + ns + "><w:body>" + body + key + "</w:body></w:document>"});
    return ZipPackage::build(parts);
}

} // namespace LongPaper
