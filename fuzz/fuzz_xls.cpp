// libFuzzer target: any bytes as an Excel 97-2003 workbook: our reading of
// formula results in this process, FreeXL's reading of the rest in the
// child process the reader starts. FreeXL reads from a path, so each input
// is written to one file first. A crash of the child fails the run, unless
// it is one of FreeXL's own faults (see IsolatedChildren.h and corpus/xls.md).
#include "formats/RecordConverter.h"
#include "formats/XlsFormulas.h"
#include "formats/XlsReader.h"
#include "fuzz/IsolatedChildren.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    isolated_children::failOnCrashingChildren("libfreexl.so");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("quizdraw-fuzz-%1.xls").arg(getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // The sheet of the seed workbook; other names stop at the sheet list.
    xlsFormulaResults(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("presenter"));
    SourceTable table;
    QString error;
    QList<Question> rows;
    if (readXlsFile(path, QString(), &table, &error))
        questionsFromTable(table, &rows, &error);
    return 0;
}
