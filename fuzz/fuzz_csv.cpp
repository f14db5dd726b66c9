// libFuzzer target: any bytes through the CSV reader and the header and
// row checks of the import. Failing is fine; crashing or hanging is not.
#include "formats/CsvReader.h"
#include "formats/RecordConverter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    SourceTable table;
    QString error;
    QList<Question> rows;
    if (parseCsv(bytes, QStringLiteral("fuzz.csv"), &table, &error))
        questionsFromTable(table, &rows, &error);
    return 0;
}
