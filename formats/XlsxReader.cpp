#include "formats/XlsxReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include "formats/CellDates.h"
#include "formats/XlsxScanner.h"
#include "formats/ZipPackage.h"

#include <algorithm>
#include <cmath>

namespace {

// A part larger than this is not a question sheet but a damaged or hostile
// file; reading stops instead of exhausting memory.
constexpr qint64 kMaxPartBytes = 512ll * 1024 * 1024;

QString shown(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString damaged(const QString& path, const QString& detail)
{
    return QStringLiteral("文件 %1 不是完整有效的 Excel 工作簿（.xlsx）：%2。文件可能没有保存完整或已损坏，"
                          "请用表格软件打开后重新保存为 .xlsx 再导入。")
        .arg(shown(path), detail);
}

class Package {
public:
    Package(const QByteArray& bytes, const QString& path) : zip_(bytes), path_(path) {}

    bool open(QString* error)
    {
        if (!zip_.open()) {
            *error = damaged(path_, QStringLiteral("无法打开其中的压缩包目录"));
            return false;
        }
        return true;
    }

    // A part's bytes; a missing part is not an error when optional.
    bool read(const QString& name, QByteArray* bytes, QString* error, bool optional = false)
    {
        switch (zip_.read(name, bytes, kMaxPartBytes)) {
        case ZipPackage::Read::Ok:
            return true;
        case ZipPackage::Read::Missing:
            if (optional)
                return true;
            *error = damaged(path_, name.isEmpty() ? QStringLiteral("工作表的位置是空的") : QStringLiteral("缺少 %1").arg(name));
            return false;
        case ZipPackage::Read::TooLarge:
            *error = damaged(path_, QStringLiteral("%1 大得不合常理").arg(name));
            return false;
        case ZipPackage::Read::Damaged:
            break;
        }
        *error = damaged(path_, QStringLiteral("%1 无法解压或校验失败").arg(name));
        return false;
    }

private:
    ZipPackage zip_;
    QString path_;
};

// Resolves a relationship target against the folder of the part that names it.
QString resolvePart(const QString& base, const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = base.split(u'/');
    parts.removeLast();
    for (const QString& piece : target.split(u'/')) {
        if (piece == QStringLiteral("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (piece != QStringLiteral(".") && !piece.isEmpty()) {
            parts << piece;
        }
    }
    return parts.join(u'/');
}

QString relsPathOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

bool xmlFailed(const QXmlStreamReader& xml, const QString& path, const QString& part, QString* error)
{
    if (!xml.hasError())
        return false;
    *error = damaged(path, QStringLiteral("%1 第 %2 行的 XML 有误（%3）")
                               .arg(part)
                               .arg(xml.lineNumber())
                               .arg(xml.errorString()));
    return true;
}

// The reader keeps every open element; a part nested millions deep would
// hold them all. No part of a workbook nests anywhere near this.
constexpr int kMaxXmlDepth = 256;

void readNextWithin(QXmlStreamReader& xml, int* depth)
{
    xml.readNext();
    if (xml.isStartElement() && ++*depth > kMaxXmlDepth)
        xml.raiseError(QStringLiteral("元素嵌套超过 %1 层").arg(kMaxXmlDepth));
    else if (xml.isEndElement())
        --*depth;
}

bool readRelationships(Package& package, const QString& path, const QString& part, QHash<QString, QString>* targets,
                       QString* error)
{
    QByteArray bytes;
    const QString rels = relsPathOf(part);
    if (!package.read(rels, &bytes, error, true))
        return false;
    if (bytes.isEmpty())
        return true;
    QXmlStreamReader xml(bytes);
    int depth = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        readNextWithin(xml, &depth);
        if (xml.isStartElement() && xml.name() == u"Relationship")
            targets->insert(xml.attributes().value(QLatin1String("Id")).toString(),
                            resolvePart(part, xml.attributes().value(QLatin1String("Target")).toString()));
    }
    return !xmlFailed(xml, path, rels, error);
}

struct SheetEntry {
    QString name;
    QString part;
};

// date1904: the workbook counts days from 1904 (older Mac workbooks do).
bool readWorkbook(Package& package, const QString& path, QString* workbookPart, QList<SheetEntry>* sheets,
                  QString* error, bool* date1904 = nullptr)
{
    // The package names its workbook part; the usual place serves when it does not.
    QHash<QString, QString> root;
    QByteArray rootRels;
    if (!package.read(QStringLiteral("_rels/.rels"), &rootRels, error, true))
        return false;
    *workbookPart = QStringLiteral("xl/workbook.xml");
    QXmlStreamReader rootXml(rootRels);
    int rootDepth = 0;
    while (!rootXml.atEnd() && !rootXml.hasError()) {
        readNextWithin(rootXml, &rootDepth);
        if (rootXml.isStartElement() && rootXml.name() == u"Relationship"
            && rootXml.attributes().value(QLatin1String("Type")).endsWith(u"/officeDocument"))
            *workbookPart = resolvePart(QString(), rootXml.attributes().value(QLatin1String("Target")).toString());
    }

    QHash<QString, QString> targets;
    if (!readRelationships(package, path, *workbookPart, &targets, error))
        return false;
    QByteArray bytes;
    if (!package.read(*workbookPart, &bytes, error))
        return false;
    QXmlStreamReader xml(bytes);
    int ordinal = 0;
    int depth = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        readNextWithin(xml, &depth);
        if (xml.isStartElement() && xml.name() == u"sheet") {
            ++ordinal;
            const QXmlStreamAttributes a = xml.attributes();
            QString id;
            for (const QXmlStreamAttribute& attribute : a)
                if (attribute.name() == u"id")
                    id = attribute.value().toString();
            QString part = targets.value(id);
            if (part.isEmpty())
                part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(ordinal);
            sheets->append(SheetEntry{a.value(QLatin1String("name")).toString(), part});
        } else if (xml.isStartElement() && xml.name() == u"workbookPr" && date1904) {
            const QStringView value = xml.attributes().value(QLatin1String("date1904"));
            *date1904 = value == u"1" || value == u"true";
        }
    }
    if (xmlFailed(xml, path, *workbookPart, error))
        return false;
    if (sheets->isEmpty()) {
        *error = damaged(path, QStringLiteral("里面没有工作表"));
        return false;
    }
    return true;
}

// Characters XML cannot carry are written as _xHHHH_, and a literal "_x"
// as _x005F_x; both read back as the text the presenter typed.
QString unescapeText(const QString& text)
{
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool scannerFailed(const XmlScanner& xml, const QString& path, const QString& part, QString* error)
{
    if (!xml.hasError())
        return false;
    *error = damaged(path, QStringLiteral("%1 第 %2 行的 XML 有误（%3）").arg(part).arg(xml.lineNumber()).arg(xml.errorString()));
    return true;
}

// After the start of a string item (<si> or <is>): its own <t>, or the <t>
// of each rich-text run, leaving out phonetic guides.
bool readStringItem(XmlScanner& xml, QString* text)
{
    int depth = 1;
    for (;;) {
        switch (xml.next()) {
        case XmlScanner::Token::StartElement:
            if (xml.name() == "rPh") {
                if (!xml.skipElement())
                    return false;
            } else if (xml.name() == "t") {
                QString run;
                if (!xml.readElementText(&run))
                    return false;
                *text += unescapeText(run);
            } else {
                ++depth;
            }
            break;
        case XmlScanner::Token::EndElement:
            if (--depth == 0)
                return true;
            break;
        case XmlScanner::Token::Text:
            break;
        case XmlScanner::Token::End:
        case XmlScanner::Token::Error:
            return false;
        }
    }
}

bool readSharedStrings(Package& package, const QString& path, const QString& part, QStringList* strings,
                       QString* error)
{
    QByteArray bytes;
    if (!package.read(part, &bytes, error, true))
        return false;
    XmlScanner xml(bytes);
    qint64 held = 0;
    for (;;) {
        const XmlScanner::Token token = xml.next();
        if (token == XmlScanner::Token::End || token == XmlScanner::Token::Error)
            break;
        if (token == XmlScanner::Token::StartElement && xml.name() == "si") {
            QString text;
            if (!readStringItem(xml, &text))
                break;
            // Counted by what they hold, not how many there are: a few huge
            // strings cost as much as millions of small ones.
            held += text.size() * qint64(sizeof(QChar));
            if (held > ImportLimits::kMaxTotalTextBytes) {
                *error = QStringLiteral("文件 %1 的共享文字（%2）合计超过了 %3 MB，不像是一份题库，没有导入。"
                                        "请检查这个工作簿；题目确实这么多时请分成几个工作簿导入。")
                             .arg(shown(path), part)
                             .arg(ImportLimits::kMaxTotalTextBytes >> 20);
                return false;
            }
            strings->append(text);
        }
    }
    return !scannerFailed(xml, path, part, error);
}

// For each cell style (the s attribute of a cell), whether its number
// format shows a date or time. Styles are optional: without them no
// number is a date.
bool readCellDateKinds(Package& package, const QString& path, const QString& part, QList<DateKind>* kinds,
                       QString* error)
{
    QByteArray bytes;
    if (!package.read(part, &bytes, error, true))
        return false;
    if (bytes.isEmpty())
        return true;
    QHash<int, DateKind> custom;
    QXmlStreamReader xml(bytes);
    bool inCellFormats = false;
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"numFmt") {
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                              dateKindOfFormatCode(a.value(QLatin1String("formatCode"))));
            } else if (xml.name() == u"cellXfs") {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == u"xf") {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                kinds->append(custom.contains(id) ? custom.value(id) : dateKindOfBuiltinFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellFormats = false;
        }
    }
    return !xmlFailed(xml, path, part, error);
}

// "BC12" -> column 54 (0-based); -1 when the reference has no letters.
int columnOf(QByteArrayView reference)
{
    int column = 0;
    int letters = 0;
    for (char c : reference) {
        const char u = c;
        if (u >= 'A' && u <= 'Z')
            column = column * 26 + (u - 'A' + 1);
        else if (u >= 'a' && u <= 'z')
            column = column * 26 + (u - 'a' + 1);
        else
            break;
        if (++letters > 3)
            return -1;
    }
    return letters ? column - 1 : -1;
}

constexpr int kMaxColumns = 16384; // the format's own limit, XFD

} // namespace

bool parseXlsx(const QByteArray& bytes, const QString& filePath, const QString& sheet, SourceTable* table,
               QString* error)
{
    Package package(bytes, filePath);
    QString workbookPart;
    QList<SheetEntry> sheets;
    bool date1904 = false;
    if (!package.open(error) || !readWorkbook(package, filePath, &workbookPart, &sheets, error, &date1904))
        return false;

    QStringList names;
    for (const SheetEntry& s : sheets)
        names << s.name;
    const int chosenIndex = chooseSheet(names, sheet, filePath, error);
    if (chosenIndex < 0)
        return false;
    const SheetEntry* chosen = &sheets[chosenIndex];

    QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
    QString stylesPart = QStringLiteral("xl/styles.xml");
    {
        QByteArray rels;
        if (!package.read(relsPathOf(workbookPart), &rels, error, true))
            return false;
        QXmlStreamReader xml(rels);
        int depth = 0;
        while (!xml.atEnd() && !xml.hasError()) {
            readNextWithin(xml, &depth);
            if (xml.isStartElement() && xml.name() == u"Relationship"
                && xml.attributes().value(QLatin1String("Type")).endsWith(u"/sharedStrings"))
                sharedPart = resolvePart(workbookPart, xml.attributes().value(QLatin1String("Target")).toString());
            if (xml.isStartElement() && xml.name() == u"Relationship"
                && xml.attributes().value(QLatin1String("Type")).endsWith(u"/styles"))
                stylesPart = resolvePart(workbookPart, xml.attributes().value(QLatin1String("Target")).toString());
        }
    }
    QList<DateKind> dateKinds;
    if (!readCellDateKinds(package, filePath, stylesPart, &dateKinds, error))
        return false;
    QStringList shared;
    if (!readSharedStrings(package, filePath, sharedPart, &shared, error))
        return false;

    QByteArray sheetBytes;
    if (!package.read(chosen->part, &sheetBytes, error))
        return false;

    table->filePath = filePath;
    table->place = QStringLiteral("工作表“%1”").arg(chosen->name);
    table->locationUnit = QStringLiteral("行");
    table->header.clear();
    table->records.clear();

    XmlScanner xml(sheetBytes);
    int rowNumber = 0;
    auto badCell = [&](const QString& what) {
        *error = damaged(filePath, QStringLiteral("%1 第 %2 行%3").arg(chosen->part).arg(rowNumber).arg(what));
        return false;
    };
    for (;;) {
        const XmlScanner::Token token = xml.next();
        if (token == XmlScanner::Token::End || token == XmlScanner::Token::Error)
            break;
        if (token != XmlScanner::Token::StartElement || xml.name() != "row")
            continue;
        QByteArrayView r;
        if (xml.attribute("r", &r)) {
            bool ok = false;
            rowNumber = r.toInt(&ok);
            if (!ok || rowNumber <= 0)
                return badCell(QStringLiteral("的行号无效"));
        } else {
            ++rowNumber;
        }
        if (rowNumber > ImportLimits::kMaxRows) {
            *error = QStringLiteral("文件 %1 的工作表“%2”超过了 %3 行，本工具不导入这么长的表。请检查工作簿，"
                                    "题目确实这么多时请分成几个工作簿导入。")
                         .arg(shown(filePath), chosen->name)
                         .arg(ImportLimits::kMaxRows);
            return false;
        }

        SourceRecord record;
        record.location = rowNumber;
        int column = -1;
        for (;;) {
            const XmlScanner::Token inRow = xml.next();
            if (inRow == XmlScanner::Token::End || inRow == XmlScanner::Token::Error)
                break;
            if (inRow == XmlScanner::Token::EndElement && xml.name() == "row")
                break;
            if (inRow != XmlScanner::Token::StartElement)
                continue;
            if (xml.name() != "c") {
                if (!xml.skipElement())
                    break;
                continue;
            }
            QByteArrayView ref;
            column = xml.attribute("r", &ref) ? columnOf(ref) : column + 1;
            // Four letters are past XFD as surely as XFE is.
            if (column >= kMaxColumns || (column < 0 && ref.size() > 3 && columnOf(ref.first(3)) >= 0)) {
                *error = QStringLiteral("文件 %1 的工作表“%2”第 %3 行的单元格超出了 XFD 列（一行最多 %4 列）。"
                                        "请删去这一行右边多余的内容后重新保存、导入。")
                             .arg(shown(filePath), chosen->name)
                             .arg(rowNumber)
                             .arg(kMaxColumns);
                return false;
            }
            if (column < 0)
                return badCell(QStringLiteral("有位置无效的单元格"));
            QByteArrayView typeView;
            xml.attribute("t", &typeView);
            const QByteArray type = typeView.toByteArray();
            QByteArrayView styleView;
            DateKind dateKind = DateKind::None;
            if (xml.attribute("s", &styleView)) {
                const int style = styleView.toInt();
                if (style >= 0 && style < dateKinds.size())
                    dateKind = dateKinds[style];
            }
            QString value;
            bool haveValue = false;
            QString inlineText;
            bool haveInline = false;
            for (;;) {
                const XmlScanner::Token inCell = xml.next();
                if (inCell == XmlScanner::Token::End || inCell == XmlScanner::Token::Error)
                    break;
                if (inCell == XmlScanner::Token::EndElement && xml.name() == "c")
                    break;
                if (inCell != XmlScanner::Token::StartElement)
                    continue;
                if (xml.name() == "v") {
                    value.clear();
                    haveValue = xml.readElementText(&value);
                } else if (xml.name() == "is") {
                    haveInline = readStringItem(xml, &inlineText);
                } else {
                    // <f> holds the formula; the cached value in <v> is what counts.
                    xml.skipElement();
                }
            }
            if (xml.hasError())
                break;

            SourceCell cell;
            if (type == "s") {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    return badCell(QStringLiteral("引用了不存在的共享文字"));
                cell = SourceCell::fromText(shared[index]);
            } else if (type == "inlineStr") {
                cell = SourceCell::fromText(haveInline ? inlineText : value);
            } else if (type == "b") {
                cell = haveValue ? SourceCell::fromBool(value.trimmed() == u"1") : SourceCell{};
            } else if (type == "str" || type == "e" || type == "d") {
                cell = SourceCell::fromText(unescapeText(value));
            } else if (haveValue) {
                bool isNumber = false;
                const double number = value.trimmed().toDouble(&isNumber);
                const QString date = isNumber ? serialDateText(number, dateKind, date1904) : QString();
                cell = SourceCell::fromText(date.isEmpty() ? wholeNumberText(value.trimmed()) : date);
            }
            if (cell.kind == SourceCell::Kind::Empty)
                continue;
            if (cell.text.size() > ImportLimits::kMaxCellChars) {
                *error = QStringLiteral("文件 %1 的工作表“%2”第 %3 行 %4 列的内容超过了 %5 个字符（约 1 MB），"
                                        "不像是一道题，没有导入。请检查这一格。")
                             .arg(shown(filePath), chosen->name)
                             .arg(rowNumber)
                             .arg(spreadsheetColumnName(column))
                             .arg(ImportLimits::kMaxCellChars);
                return false;
            }
            if (table->hasHeader())
                table->placeCell(record, column, std::move(cell));
            else {
                if (record.cells.size() <= column)
                    record.cells.resize(column + 1);
                record.cells[column] = cell;
            }
        }
        if (xml.hasError())
            break;

        const bool blank = record.strayColumn < 0
            && std::all_of(record.cells.begin(), record.cells.end(), [](const SourceCell& c) {
                   return c.kind == SourceCell::Kind::Empty || (c.kind == SourceCell::Kind::Text && c.text.isEmpty());
               });
        if (blank)
            continue;
        if (!table->addRecord(std::move(record)))
            return false;
    }
    if (scannerFailed(xml, filePath, chosen->part, error))
        return false;
    if (!table->hasHeader()) {
        *error = QStringLiteral("文件 %1 的工作表“%2”没有表头行：它是空的。第一行应写列名，例如 题号、组别、题干、答案。")
                     .arg(shown(filePath), chosen->name);
        return false;
    }
    return true;
}

bool readXlsxFile(const QString& path, const QString& sheet, SourceTable* table, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件 %1（%2）。请检查文件是否存在、是否有读取权限。")
                     .arg(shown(path), file.errorString());
        return false;
    }
    return parseXlsx(file.readAll(), path, sheet, table, error);
}
