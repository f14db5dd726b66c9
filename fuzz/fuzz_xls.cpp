// libFuzzer target: any bytes as an Excel 97-2003 workbook. FreeXL reads
// from a path, so each input is written to one file first.
#include "formats/XlsReader.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("quizdraw-fuzz-%1.xls").arg(getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    SourceTable table;
    QString error;
    QList<QuestionRow> rows;
    if (readXlsFile(path, QString(), &table, &error))
        questionsFromTable(table, &rows, &error);
    return 0;
}
