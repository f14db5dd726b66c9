/*
 * Builds a printable A4 PDF by hand, six cells to a page, each with a name, the QR code of its
 * link and the link in small type. writePhoneSheet draws each page as a string of PDF operators
 * and stores it in a PdfFile, whose object numbers tie pages, fonts and contents together. Only
 * when all pages are drawn are the bytes assembled and written, so a link that cannot be encoded
 * stops the work before the file is opened. qrModules stands apart and returns the same kind of
 * code as a plain grid of booleans.
 */
#include "formats/PhoneSheet.h"

#include "core/files/Files.h"

#include <QSaveFile>

#include <qrencode.h>

#include <memory>

namespace {

constexpr double kPageWidth = 595.28; // A4 in points
constexpr double kPageHeight = 841.89;
constexpr int kColumns = 2;
constexpr int kRows = 3;
constexpr double kMargin = 40;
constexpr double kQrSide = 150;

// libqrencode allocates the code, so it has to go back through QRcode_free rather than delete.
struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

QByteArray number(double value)
{
    // Fixed notation, because PDF numbers may not carry an exponent; the decimal point does not
    // depend on the locale.
    return QByteArray::number(value, 'f', 2);
}

// Text in the Chinese font: UTF-16 code units, as the font's encoding takes them.
QByteArray chineseString(const QString& text)
{
    QByteArray hex = "<";
    // Each unit must fill exactly four digits, since the reader cuts the string by length: "A中"
    // becomes <00414e2d>. A character beyond the BMP goes out as its two surrogates.
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return hex + '>';
}

// Text in Helvetica: a link is ASCII; anything else is left out rather than garbled.
QByteArray latinString(const QString& text)
{
    QByteArray out = "(";
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u < 32 || u > 126)
            continue;
        // Brackets and the backslash have meaning inside a PDF literal string, so they are
        // escaped.
        if (c == u'(' || c == u')' || c == u'\\')
            out += '\\';
        out += char(u);
    }
    return out + ')';
}

// Each dark module a filled square, the code's quiet zone left white.
bool qrDrawing(const QString& link, double x, double y, QByteArray* drawing)
{
    const QByteArray text = link.toUtf8();
    // Version 0 lets the library choose the smallest size that holds the text; null comes back
    // when the text does not fit in any.
    std::unique_ptr<QRcode, QrFree> code(QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M));
    if (!code)
        return false;
    const int width = code->width;
    // Four white modules on each side make the 8: a code 21 modules wide gets 150 / 29, about 5.17
    // points a module.
    const double module = kQrSide / (width + 8);
    QByteArray out = "0 g\n";
    // Rows count down from the top while PDF's y grows upwards, and a rectangle starts at its
    // lower left corner. Row 0 therefore sits at row + 5 modules below the top edge: four of
    // margin and its own height. Only the lowest bit of a data byte says dark; the others hold the
    // library's own marks. All squares form one path, filled by the single f at the end.
    for (int row = 0; row < width; ++row)
        for (int column = 0; column < width; ++column)
            if (code->data[row * width + column] & 1)
                out += number(x + (column + 4) * module) + ' ' + number(y + kQrSide - (row + 5) * module) + ' ' + number(module)
                     + ' ' + number(module) + " re\n";
    *drawing += out + "f\n";
    return true;
}

// A ToUnicode map from the font's codes (UTF-16 units) to themselves, so
// that a reader copying or searching the text gets the names back.
QByteArray toUnicodeMap()
{
    QByteArray map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /QuizdrawUtf16 def /CMapType 2 def\n"
                     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    // A CMap block may hold at most 100 ranges, and a range may vary only in its last byte. So
    // there are 256 ranges, one per high byte, in four blocks of 64; for 4e the line is <4e00>
    // <4eff> <4e00>.
    for (int block = 0; block < 256; block += 64) {
        map += "64 beginbfrange\n";
        for (int high = block; high < block + 64; ++high) {
            const QByteArray h = QByteArray::number(high, 16).rightJustified(2, '0');
            map += '<' + h + "00> <" + h + "ff> <" + h + "00>\n";
        }
        map += "endbfrange\n";
    }
    return map + "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Collects object bodies in order; an object's number is its position counted from 1, so nothing
// may be removed or reordered once a number has been handed out.
class PdfFile {
public:
    int add(const QByteArray& body)
    {
        objects_ << body;
        return int(objects_.size());
    }
    // Replaces a body added earlier; id must be one that add returned.
    void set(int id, const QByteArray& body) { objects_[id - 1] = body; }
    static QByteArray stream(const QByteArray& data, const QByteArray& extra = {})
    {
        // Length counts the data alone, not the line break before endstream.
        return "<< /Length " + QByteArray::number(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
    }
    QByteArray bytes(int catalog) const
    {
        // The four bytes above 127 in the second line mark the file as binary for programs that
        // would otherwise treat it as text.
        QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        QList<qsizetype> offsets;
        for (qsizetype i = 0; i < objects_.size(); ++i) {
            // Taken before the object is appended, as the cross-reference table needs the byte
            // where "N 0 obj" begins.
            offsets << out.size();
            out += QByteArray::number(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        // Entry 0 is the mandatory head of the free list, hence size + 1 here and in the trailer.
        // Every entry must be exactly 20 bytes, which is why a space precedes each line break.
        out += "xref\n0 " + QByteArray::number(objects_.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(objects_.size() + 1) + " /Root " + QByteArray::number(catalog)
             + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    QList<QByteArray> objects_;
};

} // namespace

std::vector<std::vector<bool>> qrModules(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::unique_ptr<QRcode, QrFree> code(QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M));
    std::vector<std::vector<bool>> rows;
    // No rows at all means the text could not be encoded; otherwise the grid is square and has no
    // white margin around it.
    if (!code)
        return rows;
    const int width = code->width;
    for (int row = 0; row < width; ++row) {
        std::vector<bool> line(static_cast<std::size_t>(width), false);
        for (int column = 0; column < width; ++column)
            line[std::size_t(column)] = code->data[row * width + column] & 1;
        rows.push_back(std::move(line));
    }
    return rows;
}

bool writePhoneSheet(const QString& path, const QString& title, const QList<std::pair<QString, QString>>& teams, QString* error)
{
    PdfFile pdf;
    // Each page names its parent, so the page tree needs its number before its list of pages
    // exists.
    const int pagesId = pdf.add({}); // filled in once the pages are known
    const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 "
                                   "/FontBBox [-25 -254 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 "
                                   "/CapHeight 880 /StemV 93 >>");
    // No font program is embedded: the reader supplies STSong-Light or a substitute, and
    // UniGB-UTF16-H below turns UTF-16 units into its glyphs.
    const int cidFont = pdf.add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light "
                                "/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> /DW 1000 "
                                "/FontDescriptor "
                                + QByteArray::number(descriptor) + " 0 R >>");
    const int unicode = pdf.add(PdfFile::stream(toUnicodeMap()));
    const int chinese = pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UTF16-H "
                                "/DescendantFonts ["
                                + QByteArray::number(cidFont) + " 0 R] /ToUnicode " + QByteArray::number(unicode) + " 0 R >>");
    const int latin = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const QByteArray resources = "<< /Font << /C " + QByteArray::number(chinese) + " 0 R /L " + QByteArray::number(latin)
                               + " 0 R >> >>";

    QList<int> pages;
    const int perPage = kColumns * kRows;
    const double cellWidth = (kPageWidth - 2 * kMargin) / kColumns;
    const double cellHeight = (kPageHeight - 2 * kMargin - 40) / kRows;
    // The second condition gives an empty list one page with just the title. Seven teams give two
    // pages, starting at 0 and 6.
    for (qsizetype first = 0; first < teams.size() || first == 0; first += perPage) {
        QByteArray content = "BT /C 18 Tf " + number(kMargin) + ' ' + number(kPageHeight - kMargin - 18) + " Td "
                           + chineseString(title) + " Tj ET\n";
        for (qsizetype i = first; i < teams.size() && i < first + perPage; ++i) {
            // Cells fill left to right, then down. Cell 3 is column 1, row 1: x = 40 + 257.64 =
            // 297.64 and top = 761.89 - 240.63 = 521.26.
            const int cell = int(i - first);
            const double x = kMargin + (cell % kColumns) * cellWidth;
            const double top = kPageHeight - kMargin - 40 - (cell / kColumns) * cellHeight;
            content += "BT /C 26 Tf " + number(x + 10) + ' ' + number(top - 34) + " Td " + chineseString(teams[i].first)
                     + " Tj ET\n";
            // qrDrawing takes the lower left corner, so the code's full side is subtracted from
            // the top.
            if (!qrDrawing(teams[i].second, x + 10, top - 44 - kQrSide, &content)) {
                *error = QStringLiteral("无法为“%1”的链接生成二维码。").arg(teams[i].first);
                return false;
            }
            content += "BT /L 8 Tf " + number(x + 10) + ' ' + number(top - 58 - kQrSide) + " Td " + latinString(teams[i].second)
                     + " Tj ET\n";
            // Cut lines between the cells.
            content += "0.7 G 0.5 w " + number(x) + ' ' + number(top - cellHeight) + ' ' + number(cellWidth) + ' '
                     + number(cellHeight) + " re S\n";
        }
        const int contents = pdf.add(PdfFile::stream(content));
        pages << pdf.add("<< /Type /Page /Parent " + QByteArray::number(pagesId) + " 0 R /MediaBox [0 0 " + number(kPageWidth)
                         + ' ' + number(kPageHeight) + "] /Resources " + resources + " /Contents " + QByteArray::number(contents)
                         + " 0 R >>");
        if (teams.isEmpty())
            break;
    }
    QByteArray kids;
    for (int page : pages)
        kids += QByteArray::number(page) + " 0 R ";
    pdf.set(pagesId, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    const int catalog = pdf.add("<< /Type /Catalog /Pages " + QByteArray::number(pagesId) + " 0 R >>");

    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failure
    // leaves an existing file at this path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf.bytes(catalog)) < 0 || !file.commit()) {
        *error = QStringLiteral("无法写入 %1：%2。请换一个可以写入的位置。").arg(shownPath(path), file.errorString());
        return false;
    }
    return true;
}
