// libFuzzer target: any bytes as an OpenDocument spreadsheet, through the
// package, content and cell readers and the import's checks.
#include "formats/OdsReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    SourceTable table;
    QString error;
    QList<QuestionRow> rows;
    if (parseOds(bytes, QStringLiteral("fuzz.ods"), QString(), &table, &error))
        questionsFromTable(table, &rows, &error);
    return 0;
}
