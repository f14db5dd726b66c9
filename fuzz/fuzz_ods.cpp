// libFuzzer target: raw XML as the content.xml of an otherwise valid
// OpenDocument spreadsheet, stored uncompressed so that the fuzzer reaches
// the sheet, row and cell logic instead of stopping at the zip's checksums.
#include "formats/OdsReader.h"
#include "formats/RecordConverter.h"
#include "formats/ZipPackage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray package = ZipPackage::build(
        {{QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.spreadsheet")},
         {QStringLiteral("content.xml"), content}},
        true);
    SourceTable table;
    QString error;
    QList<Question> rows;
    if (parseOds(package, QStringLiteral("fuzz.ods"), QString(), &table, &error))
        questionsFromTable(table, &rows, &error);
    return 0;
}
