/*
 * Builds the inputs of the tests, runs the bank tool inside the test process and reads the
 * resulting bank back. Inputs are fixture files, question rows that makeBank writes, or XML
 * fragments that workbookWith wraps into parts and passes to zipParts. runTool collects the tool's
 * lines in a Run, and bankRows then opens the bank through a connection of its own, so a test can
 * compare what is stored with what was printed. The helpers keep no state between calls, but
 * relative paths and runTool depend on the process's current directory.
 */
#include "ToolTestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include "core/Database.h"
#include "formats/Export.h"

#include "formats/ZipPackage.h"

#include <QFile>
#include <QTest>

#include <random>

QString fixturePath(const QString& relative)
{
    return QStringLiteral(QUIZDRAW_FIXTURES "/") + relative;
}

QString sourcePath(const QString& relative)
{
    return QStringLiteral(QUIZDRAW_SOURCE_DIR "/") + relative;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file; a test that
    // must tell the two apart also asks QFileInfo::exists.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QFile creates the file but not its folder, so a caller writing into data/ makes that folder
    // first.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The questions are read only once the open has succeeded. *ok is written on every call, so ok
// must point to a real bool.
QList<Question> bankRows(const QString& path, const QString& password, bool* ok)
{
    DatabaseConnection connection;
    QString error;
    QList<Question> rows;
    *ok = connection.open(path, password, &error) && readAllQuestions(connection, &rows, &error);
    if (!*ok)
        qWarning("%s", qPrintable(error));
    return rows;
}

QMap<QString, int> countByGroup(const QList<Question>& rows)
{
    QMap<QString, int> counts;
    // operator[] inserts a 0 for a group met for the first time: rows of 甲, 甲, 乙 give 甲 2 and 乙 1.
    for (const Question& row : rows)
        ++counts[row.group];
    return counts;
}

// The first match wins, since a number may occur in several groups. The pointer leads into rows
// itself, so it is valid only while that list lives unchanged.
const Question* findNumber(const QList<Question>& rows, const QString& number)
{
    for (const Question& row : rows)
        if (row.number == number)
            return &row;
    return nullptr;
}

bool makeBank(const QString& path, const QString& password, const QList<Question>& rows)
{
    DatabaseConnection connection;
    QString error;
    const bool ok = connection.open(path, password, &error, DatabaseConnection::OpenMode::CreateIfMissing)
                 && importQuestions(connection, rows, ImportMode::Replace, &error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok;
}

Question sampleRow(const QString& number, const QString& group)
{
    Question row;
    row.number = number;
    row.group = group;
    row.stem = QStringLiteral("题干") + number;
    row.answer = QStringLiteral("A");
    return row;
}

QByteArray zipParts(const QList<std::pair<QString, QByteArray>>& parts)
{
    return ZipPackage::build(parts);
}

// rId1 ties the sheet in the workbook part to its worksheet part. The fragments and the sheet name
// go in as they are, so the caller escapes characters such as & or a quote.
QByteArray workbookWith(const QByteArray& sheetXml, const QByteArray& sharedStrings, const QString& sheetName,
                        const QByteArray& styles, bool date1904)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QList<std::pair<QString, QByteArray>> parts = {
        {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + rels + "\">" + (date1904 ? "<workbookPr date1904=\"1\"/>" : "")
                                + "<sheets><sheet name=\"" + sheetName.toUtf8()
                                + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                       "<Relationship Id=\"rId1\" Type=\""
                                           + rels
                                           + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                             "<Relationship Id=\"rId2\" Type=\""
                                           + rels
                                           + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                             "<Relationship Id=\"rId3\" Type=\""
                                           + rels
                                           + "/styles\" Target=\"styles.xml\"/>"
                                             "</Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + sheetXml + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml", "<sst " + ns + ">" + sharedStrings + "</sst>"});
    if (!styles.isEmpty())
        parts.append({"xl/styles.xml", "<styleSheet " + ns + ">" + styles + "</styleSheet>"});
    return zipParts(parts);
}

QString toolText(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes).remove(u'\r');
#else
    return QString::fromLocal8Bit(bytes);
#endif
}

Run runTool(const QStringList& args, const ToolOutput& extra, const QString& programDir)
{
    Run run;
    // The callbacks of extra are kept except out and err, which are replaced so that the lines
    // land in run.
    ToolOutput output = extra;
    output.out = [&](const QString& s) { run.out << s; };
    output.err = [&](const QString& s) { run.err << s; };
    const ProgramPaths paths = ProgramPaths::at(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir,
                                                QDir::currentPath());
    run.status = runBankTool(args, paths, output);
    return run;
}

QByteArray damagedCopy(const QByteArray& bytes, quint32 seed)
{
    QByteArray damaged = bytes;
    // With at most 4096 bytes there is nothing after the spared start, and the span used as a
    // divisor below would not be positive.
    if (damaged.size() <= 4096)
        return damaged;
    // mt19937's sequence is fixed by the standard; the distributions are not.
    std::mt19937 generator(seed);
    const quint32 span = quint32(damaged.size() - 4096);
    // One write per 50 bytes of span: 104096 bytes give a span of 100000 and 2000 writes.
    // Positions may repeat, so the number of changed bytes can be lower.
    for (quint32 i = 0; i < span / 50; ++i) {
        // The position is drawn before the value, in separate statements. Swapping them would
        // change the damage a seed stands for, and the endless-read test depends on one particular
        // seed.
        const quint32 at = 4096 + generator() % span;
        damaged[at] = char(generator() & 0xff);
    }
    return damaged;
}
