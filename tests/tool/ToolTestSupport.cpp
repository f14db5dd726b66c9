/*
 * Builds the inputs of the import and tool tests and reads their results back. The spreadsheet
 * builders wrap small XML fragments into named parts and end in zipParts(), so a test spells out
 * little more than the rows it cares about. Files and banks come back as bytes or Question rows,
 * with a failure shown by an empty result or a flag rather than an assertion. runTool() calls the
 * tool inside the test process and gathers its lines, so its result depends on the process's
 * current directory and environment.
 */
#include "ToolTestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include "core/bank/Database.h"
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

// A file that cannot be opened gives the same empty array as an empty file. A test that compares
// bytes before and after therefore needs an existence check as well where the file may be missing.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces the whole content. A failed open is silent and a missing parent folder is not created,
// so tests make the folder first.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The && reads the questions only after the bank has opened. ok must point to a bool; on failure
// the reason goes to the test log and the rows returned mean nothing.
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

// operator[] inserts 0 for a group not met before, so its first question counts as 1.
QMap<QString, int> countByGroup(const QList<Question>& rows)
{
    QMap<QString, int> counts;
    for (const Question& row : rows)
        ++counts[row.group];
    return counts;
}

// The pointer leads into rows: it dangles once that list is changed or destroyed, so do not pass a
// temporary. Numbers may repeat across groups, and the first match wins.
const Question* findNumber(const QList<Question>& rows, const QString& number)
{
    for (const Question& row : rows)
        if (row.number == number)
            return &row;
    return nullptr;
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

// sheetXml, sharedStrings and styles are spliced in as they stand, and sheetName is just turned
// into UTF-8. Text with &, < or a quote must be escaped by the caller.
QByteArray workbookWith(const QByteArray& sheetXml, const QByteArray& sharedStrings, const QString& sheetName,
                        const QByteArray& styles, bool date1904)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The relationships name the shared strings and the styles even when those parts are left out
    // below.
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

QByteArray workbookWithPicture(const QByteArray& sheetXml, const QByteArray& picture, const QString& partName, int places,
                               const QByteArray& drawingPart)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    auto relationships = [&](const QByteArray& type, const QByteArray& target) {
        return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
               "Type=\""
             + r + "/" + type + "\" Target=\"" + target + "\"/></Relationships>";
    };
    QByteArray drawing = "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\""
                       + r + "\">";
    // Anchor rows and columns count from 0, so column 1 and row 1 are cell B2; places = 3 covers
    // B2, B3 and B4. The anchors share rId1 and so one image part.
    for (int place = 1; place <= places; ++place)
        drawing += "<xdr:oneCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:row>" + QByteArray::number(place)
                 + "</xdr:row></xdr:from><xdr:pic><xdr:blipFill><a:blip r:embed=\"rId1\"/></xdr:blipFill></xdr:pic>"
                   "</xdr:oneCellAnchor>";
    drawing += "</xdr:wsDr>";
    // Targets are relative to the folder of the part that owns them. For xl/media/image1.png the
    // last section is image1.png, and the drawing in xl/drawings points to ../media/image1.png.
    QList<std::pair<QString, QByteArray>> parts = {
        {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + r
                                + "\"><sheets><sheet name=\"题库\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", relationships("worksheet", "worksheets/sheet1.xml")},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns + " xmlns:r=\"" + r + "\"><sheetData>" + sheetXml
                                         + "</sheetData><drawing r:id=\"rId1\"/></worksheet>"},
        {"xl/worksheets/_rels/sheet1.xml.rels", relationships("drawing", "../drawings/drawing1.xml")},
        {"xl/drawings/drawing1.xml", drawingPart.isEmpty() ? drawing : drawingPart},
        {"xl/drawings/_rels/drawing1.xml.rels", relationships("image", "../media/" + partName.section(u'/', -1).toUtf8())},
    };
    if (!picture.isEmpty())
        parts.append({partName, picture});
    return zipParts(parts);
}

// Inline strings keep the header independent of the shared-string part, so a test can give that
// part any content or none.
const QByteArray kHeaderRow =
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>组别</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>题干</t></is></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><t>答案</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t>题号</t></is></c>"
    "<c r=\"E1\" t=\"inlineStr\"><is><t>是否抽过</t></is></c></row>";

// The cells land in row 2, below the header, so their references should be A2, B2 and so on.
QByteArray oneRow(const QByteArray& cells, const QByteArray& sharedStrings)
{
    return workbookWith(kHeaderRow + "<row r=\"2\">" + cells + "</row>", sharedStrings);
}

const QByteArray kOdsHead = "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>";
const QByteArray kOdsTail = "</office:spreadsheet></office:body></office:document-content>";

QByteArray odsCell(const QByteArray& text)
{
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
}

// Built at start-up from literals and odsCell() alone, so it does not depend on the order in which
// other global objects are initialised.
const QByteArray kOdsHeader = "<table:table-row>" + odsCell("组别") + odsCell("题干") + odsCell("答案") + odsCell("题号")
                            + odsCell("是否抽过") + "</table:table-row>";

QByteArray odsPackage(const QByteArray& tables)
{
    return zipParts(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", kOdsHead + tables + kOdsTail}});
}

QByteArray odsSheet(const QByteArray& name, const QByteArray& rows)
{
    return "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
}

// With the carriage returns gone, a test can count line feeds and compare line starts in the same
// way on every platform.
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
    // The copy keeps the other callbacks of extra, such as readSecret and progress; its out and
    // err are replaced by the collectors below.
    ToolOutput output = extra;
    output.out = [&](const QString& s) { run.out << s; };
    output.err = [&](const QString& s) { run.err << s; };
    const ProgramPaths paths = ProgramPaths::at(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir,
                                                QDir::currentPath());
    run.status = runBankTool(args, paths, output);
    return run;
}

// Input of 4096 bytes or fewer comes back unchanged, which also keeps the subtraction below from
// wrapping and the modulo from dividing by zero.
QByteArray damagedCopy(const QByteArray& bytes, quint32 seed)
{
    QByteArray damaged = bytes;
    if (damaged.size() <= 4096)
        return damaged;
    // mt19937's sequence is fixed by the standard; the distributions are not.
    std::mt19937 generator(seed);
    // For 104096 bytes the span is 100000 and the loop writes 2000 times. A position can be drawn
    // twice, and a new byte can equal the old one, so slightly fewer bytes may differ.
    const quint32 span = quint32(damaged.size() - 4096);
    for (quint32 i = 0; i < span / 50; ++i) {
        // Position and value are drawn in separate statements, which fixes the order of the two
        // generator calls. Swapping or merging them would change the damage a given seed stands
        // for.
        const quint32 at = 4096 + generator() % span;
        damaged[at] = char(generator() & 0xff);
    }
    return damaged;
}
