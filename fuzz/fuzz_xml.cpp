// libFuzzer target: raw XML as a worksheet (and, after a NUL byte, as the
// shared strings) of an otherwise valid workbook. Through the zip the
// workbook fuzzer seldom gets past the checksums to the sheet logic.
#include "formats/RecordConverter.h"
#include "formats/XlsxReader.h"
#include "formats/XlsxScanner.h"
#include "formats/ZipPackage.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray workbook(const QByteArray& sheet, const QByteArray& shared)
{
    const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QList<std::pair<QString, QByteArray>> parts = {
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"" + rels + "\"><sheets><sheet name=\"题库\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + rels
                                           + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                             "<Relationship Id=\"rId2\" Type=\""
                                           + rels + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", shared},
    };
    return ZipPackage::build(parts, true); // stored: cheap per run
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray sheet = split < 0 ? input : input.left(split);
    const QByteArray shared = split < 0 ? QByteArray() : input.mid(split + 1);

    XmlScanner scanner(sheet);
    QString text;
    for (;;) {
        const XmlScanner::Token token = scanner.next();
        if (token == XmlScanner::Token::End || token == XmlScanner::Token::Error)
            break;
        if (token == XmlScanner::Token::Text)
            scanner.text(&text);
    }

    SourceTable table;
    QString error;
    QList<Question> rows;
    if (parseXlsx(workbook(sheet, shared), QStringLiteral("fuzz.xlsx"), QString(), &table, &error))
        questionsFromTable(table, &rows, &error);
    return 0;
}
