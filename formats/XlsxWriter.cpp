#include "formats/XlsxWriter.h"

#include "formats/Import.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <cstdio>
#include <functional>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRelationships = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRelationships = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// XML cannot carry most control characters, and "_xHHHH_" already means one;
// both are written in the escaped form spreadsheet programs read back.
QString cellText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        const bool control = (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
        const bool looksEscaped = c == u'_' && i + 6 < t.size() && t[i + 1] == u'x' && t[i + 6] == u'_';
        if (control || looksEscaped)
            out += QStringLiteral("_x%1_").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
        else
            out += t[i];
    }
    return out;
}

// Lone surrogates cannot be encoded in UTF-8; they become U+FFFD.
QString validUnicode(const QString& text)
{
    return text.isValidUtf16() ? text : QString::fromUtf8(text.toUtf8());
}

void writeContentTypes(QXmlStreamWriter& x)
{
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
    x.writeStartElement(QStringLiteral("Types"));
    auto byDefault = [&](const char* extension, const char* type) {
        x.writeEmptyElement(QStringLiteral("Default"));
        x.writeAttribute(QStringLiteral("Extension"), QLatin1String(extension));
        x.writeAttribute(QStringLiteral("ContentType"), QLatin1String(type));
    };
    auto part = [&](const char* name, const char* type) {
        x.writeEmptyElement(QStringLiteral("Override"));
        x.writeAttribute(QStringLiteral("PartName"), QLatin1String(name));
        x.writeAttribute(QStringLiteral("ContentType"), QLatin1String(type));
    };
    byDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
    byDefault("xml", "application/xml");
    part("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    part("/xl/worksheets/sheet1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    part("/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    x.writeEndElement();
    x.writeEndDocument();
}

void writeRelationships(QXmlStreamWriter& x, const QList<std::pair<QString, QString>>& targets)
{
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeDefaultNamespace(kPackageRelationships);
    x.writeStartElement(QStringLiteral("Relationships"));
    int id = 0;
    for (const auto& [type, target] : targets) {
        x.writeEmptyElement(QStringLiteral("Relationship"));
        x.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(++id));
        x.writeAttribute(QStringLiteral("Type"), type);
        x.writeAttribute(QStringLiteral("Target"), target);
    }
    x.writeEndElement();
    x.writeEndDocument();
}

void writeWorkbook(QXmlStreamWriter& x, const QString& sheetName)
{
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeDefaultNamespace(kMain);
    x.writeNamespace(kRelationships, QStringLiteral("r"));
    x.writeStartElement(kMain, QStringLiteral("workbook"));
    x.writeStartElement(kMain, QStringLiteral("sheets"));
    x.writeEmptyElement(kMain, QStringLiteral("sheet"));
    x.writeAttribute(QStringLiteral("name"), sheetName);
    x.writeAttribute(QStringLiteral("sheetId"), QStringLiteral("1"));
    x.writeAttribute(kRelationships, QStringLiteral("id"), QStringLiteral("rId1"));
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
}

// Style 1 wraps text and aligns it to the top, for cells with line breaks.
void writeStyles(QXmlStreamWriter& x)
{
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeDefaultNamespace(kMain);
    x.writeStartElement(QStringLiteral("styleSheet"));
    x.writeStartElement(QStringLiteral("fonts"));
    x.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    x.writeStartElement(QStringLiteral("font"));
    x.writeEmptyElement(QStringLiteral("sz"));
    x.writeAttribute(QStringLiteral("val"), QStringLiteral("11"));
    x.writeEmptyElement(QStringLiteral("name"));
    x.writeAttribute(QStringLiteral("val"), QStringLiteral("等线"));
    x.writeEndElement();
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("fills"));
    x.writeAttribute(QStringLiteral("count"), QStringLiteral("2"));
    for (const char* pattern : {"none", "gray125"}) {
        x.writeStartElement(QStringLiteral("fill"));
        x.writeEmptyElement(QStringLiteral("patternFill"));
        x.writeAttribute(QStringLiteral("patternType"), QLatin1String(pattern));
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("borders"));
    x.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    x.writeStartElement(QStringLiteral("border"));
    for (const char* side : {"left", "right", "top", "bottom", "diagonal"})
        x.writeEmptyElement(QLatin1String(side));
    x.writeEndElement();
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("cellStyleXfs"));
    x.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    x.writeEmptyElement(QStringLiteral("xf"));
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"})
        x.writeAttribute(QLatin1String(a), QStringLiteral("0"));
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("cellXfs"));
    x.writeAttribute(QStringLiteral("count"), QStringLiteral("2"));
    x.writeEmptyElement(QStringLiteral("xf"));
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId", "xfId"})
        x.writeAttribute(QLatin1String(a), QStringLiteral("0"));
    x.writeStartElement(QStringLiteral("xf"));
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId", "xfId"})
        x.writeAttribute(QLatin1String(a), QStringLiteral("0"));
    x.writeAttribute(QStringLiteral("applyAlignment"), QStringLiteral("1"));
    x.writeEmptyElement(QStringLiteral("alignment"));
    x.writeAttribute(QStringLiteral("wrapText"), QStringLiteral("1"));
    x.writeAttribute(QStringLiteral("vertical"), QStringLiteral("top"));
    x.writeEndElement();
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("cellStyles"));
    x.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    x.writeEmptyElement(QStringLiteral("cellStyle"));
    x.writeAttribute(QStringLiteral("name"), QStringLiteral("Normal"));
    x.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
    x.writeAttribute(QStringLiteral("builtinId"), QStringLiteral("0"));
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
}

void writeWorksheet(QXmlStreamWriter& x, const XlsxSheet& sheet)
{
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeDefaultNamespace(kMain);
    x.writeStartElement(QStringLiteral("worksheet"));
    bool anyWidth = false;
    for (int c = 0; c < sheet.columnWidths.size(); ++c) {
        if (sheet.columnWidths[c] <= 0)
            continue;
        if (!anyWidth)
            x.writeStartElement(QStringLiteral("cols"));
        anyWidth = true;
        x.writeEmptyElement(QStringLiteral("col"));
        x.writeAttribute(QStringLiteral("min"), QString::number(c + 1));
        x.writeAttribute(QStringLiteral("max"), QString::number(c + 1));
        x.writeAttribute(QStringLiteral("width"), QString::number(sheet.columnWidths[c]));
        x.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
    }
    if (anyWidth)
        x.writeEndElement();
    x.writeStartElement(QStringLiteral("sheetData"));
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QString rowNumber = QString::number(r + 1);
        x.writeStartElement(QStringLiteral("row"));
        x.writeAttribute(QStringLiteral("r"), rowNumber);
        const QList<XlsxCell>& cells = sheet.rows[r];
        for (int c = 0; c < cells.size(); ++c) {
            const XlsxCell& cell = cells[c];
            if (cell.kind == XlsxCell::Kind::Empty)
                continue;
            x.writeStartElement(QStringLiteral("c"));
            x.writeAttribute(QStringLiteral("r"), spreadsheetColumnName(c) + rowNumber);
            switch (cell.kind) {
            case XlsxCell::Kind::Text: {
                x.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
                if (cell.text.contains(u'\n'))
                    x.writeAttribute(QStringLiteral("s"), QStringLiteral("1"));
                x.writeStartElement(QStringLiteral("is"));
                x.writeStartElement(QStringLiteral("t"));
                x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                x.writeCharacters(cellText(validUnicode(cell.text)));
                x.writeEndElement();
                x.writeEndElement();
                break;
            }
            case XlsxCell::Kind::Number:
                x.writeTextElement(QStringLiteral("v"), QString::number(cell.number, 'g', 17));
                break;
            case XlsxCell::Kind::Boolean:
                x.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
                x.writeTextElement(QStringLiteral("v"), cell.boolean ? QStringLiteral("1") : QStringLiteral("0"));
                break;
            case XlsxCell::Kind::Empty:
                break;
            }
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
}

bool addPart(QuaZip& zip, const QString& name, const std::function<void(QXmlStreamWriter&)>& write)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        return false;
    QXmlStreamWriter x(&file);
    write(x);
    file.close();
    return !x.hasError() && file.getZipError() == ZIP_OK;
}

} // namespace

bool writeXlsxFile(const XlsxSheet& sheet, const QString& path, QString* error)
{
    const QFileInfo info(path);
    const QString shown = info.absoluteFilePath();
    const QString temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    bool ok = false;
    {
        QuaZip zip(temporary);
        if (zip.open(QuaZip::mdCreate)) {
            const QString officeDocument = kRelationships + QStringLiteral("/officeDocument");
            ok = addPart(zip, QStringLiteral("[Content_Types].xml"), writeContentTypes)
                && addPart(zip, QStringLiteral("_rels/.rels"),
                           [&](QXmlStreamWriter& x) { writeRelationships(x, {{officeDocument, QStringLiteral("xl/workbook.xml")}}); })
                && addPart(zip, QStringLiteral("xl/workbook.xml"), [&](QXmlStreamWriter& x) { writeWorkbook(x, sheet.name); })
                && addPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"),
                           [&](QXmlStreamWriter& x) {
                               writeRelationships(x, {{kRelationships + QStringLiteral("/worksheet"), QStringLiteral("worksheets/sheet1.xml")},
                                                      {kRelationships + QStringLiteral("/styles"), QStringLiteral("styles.xml")}});
                           })
                && addPart(zip, QStringLiteral("xl/styles.xml"), writeStyles)
                && addPart(zip, QStringLiteral("xl/worksheets/sheet1.xml"), [&](QXmlStreamWriter& x) { writeWorksheet(x, sheet); });
            zip.close();
            ok = ok && zip.getZipError() == ZIP_OK;
        }
    }
    // rename() replaces the old file in one step: at every moment the path
    // holds either the old workbook or the whole new one.
    ok = ok && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        QFile::remove(temporary);
        *error = QStringLiteral("无法写入文件 %1。请检查文件夹是否存在、文件是否被别的程序打开、磁盘空间和写入权限。").arg(shown);
    }
    return ok;
}
