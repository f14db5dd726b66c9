// libFuzzer target: any bytes as a workbook, through the package, sheet and
// shared-string readers and the import's checks.
#include "formats/RecordConverter.h"
#include "formats/XlsxReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    SourceTable table;
    QString error;
    QList<Question> rows;
    if (parseXlsx(bytes, QStringLiteral("fuzz.xlsx"), QString(), &table, &error))
        questionsFromTable(table, &rows, &error);
    return 0;
}
