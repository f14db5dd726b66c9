#include "formats/XlsxReader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include "core/files/Files.h"
#include "formats/CellDates.h"
#include "formats/XlsxScanner.h"
#include "formats/ZipPackage.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A part larger than this is not a question sheet but a damaged or hostile
// file; reading stops instead of exhausting memory.
constexpr qint64 kMaxPartBytes = 512ll * 1024 * 1024;

QString damaged(const QString& path, const QString& detail, const QString& technical = {})
{
    return damagedFileMessage(path, QStringLiteral("Excel 工作簿（.xlsx）"), detail,
                              QStringLiteral("请用表格软件打开后重新保存为 .xlsx 再导入。"), technical);
}

class Package {
public:
    Package(const QByteArray& bytes, const QString& path)
        : zip_(bytes)
        , path_(path)
    {
    }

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
        return succeeded(zip_.read(name, bytes, kMaxPartBytes), name, error, optional);
    }

    // A part to be read by slices, for the parts that can be huge.
    std::unique_ptr<ZipPackage::Entry> stream(const QString& name) { return zip_.openEntry(name, kMaxPartBytes); }

    // Whether reading name ended well; else *error says what failed.
    bool succeeded(ZipPackage::Read result, const QString& name, QString* error, bool optional = false)
    {
        if (result == ZipPackage::Read::Ok || (result == ZipPackage::Read::Missing && optional))
            return true;
        *error = damaged(path_, result == ZipPackage::Read::Missing && name.isEmpty() ? QStringLiteral("工作表的位置是空的")
                                                                                      : zipReadProblem(result, name));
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
    // A custom error is this reader's own Chinese sentence; the others are
    // Qt's English one, kept for the technical line.
    const bool own = xml.error() == QXmlStreamReader::CustomError;
    const QString reason = own                                                          ? xml.errorString()
                         : xml.error() == QXmlStreamReader::PrematureEndOfDocumentError ? QStringLiteral("文档没有完整结束")
                                                                                        : QStringLiteral("格式不对");
    *error = damaged(path, QStringLiteral("%1 第 %2 行的 XML 有误（%3）").arg(part).arg(xml.lineNumber()).arg(reason),
                     own ? QString() : xml.errorString());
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

struct Relationship {
    QString id;
    QString type;
    QString target; // the part it names, resolved against the naming part's folder
};

// The relationships of part (empty: of the package itself), from its
// optional .rels part. A list whose XML breaks is an error; when lenient,
// the relationships read up to the break are kept instead.
bool readRelationships(Package& package, const QString& path, const QString& part, QList<Relationship>* relationships,
                       QString* error, bool lenient = false)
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
        if (xml.isStartElement() && xml.name() == u"Relationship") {
            const QXmlStreamAttributes a = xml.attributes();
            relationships->append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                                   resolvePart(part, a.value(QLatin1String("Target")).toString())});
        }
    }
    return lenient || !xmlFailed(xml, path, rels, error);
}

// The target of the last relationship whose type ends with typeEnd; fallback when there is none.
QString targetOfType(const QList<Relationship>& relationships, QStringView typeEnd, const QString& fallback)
{
    QString target = fallback;
    for (const Relationship& relationship : relationships)
        if (relationship.type.endsWith(typeEnd))
            target = relationship.target;
    return target;
}

struct SheetEntry {
    QString name;
    QString part;
};

// date1904: the workbook counts days from 1904 (older Mac workbooks do).
// relationships: the workbook's own, which also name its shared strings and styles.
bool readWorkbook(Package& package, const QString& path, QString* workbookPart, QList<Relationship>* relationships,
                  QList<SheetEntry>* sheets, QString* error, bool* date1904 = nullptr)
{
    // The package names its workbook part; the usual place serves when it
    // does not, or when its list does not parse.
    QList<Relationship> packageRelationships;
    if (!readRelationships(package, path, QString(), &packageRelationships, error, true))
        return false;
    *workbookPart = targetOfType(packageRelationships, u"/officeDocument", QStringLiteral("xl/workbook.xml"));

    if (!readRelationships(package, path, *workbookPart, relationships, error))
        return false;
    QHash<QString, QString> targets;
    for (const Relationship& relationship : *relationships)
        targets.insert(relationship.id, relationship.target);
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
    *error = damaged(path, xml.faultIn(part), xml.technicalDetail());
    return true;
}

// After the start of a string item (<si> or <is>): its own <t>, or the <t>
// of each rich-text run, leaving out phonetic guides.
bool readStringItem(XmlScanner& xml, QString* text)
{
    using Child = XmlScanner::Child;
    return xml.readChildren([&] {
        if (xml.name() == "rPh")
            return Child::Skip;
        if (xml.name() != "t")
            return Child::Enter;
        QString run;
        if (!xml.readElementText(&run))
            return Child::Stop;
        *text += unescapeText(run);
        return Child::Read;
    });
}

// The shared strings a sheet uses, and only those: a workbook can list
// millions that no cell refers to.
class SharedStrings {
public:
    // The indices the sheet's cells refer to, sorted, each once.
    std::vector<int> wanted;
    // The text of each wanted index that the part holds, in the same order.
    std::vector<QString> texts;

    bool text(int index, QString* out) const
    {
        const auto at = std::lower_bound(wanted.begin(), wanted.end(), index);
        if (at == wanted.end() || *at != index || size_t(at - wanted.begin()) >= texts.size())
            return false;
        *out = texts[size_t(at - wanted.begin())];
        return true;
    }
};

// What the used shared strings may hold in all, counted as they sit in
// memory. Far more than any question bank needs, and far enough below what
// an import may use that the rows still have room.
constexpr qint64 kMaxSharedTextBytes = 128ll << 20;
// What each used string costs besides its characters: its index, its slot
// and the heap block its characters live in.
constexpr qint64 kSharedStringOverhead = sizeof(int) + sizeof(QString) + 32;

QString tooMuchSharedText(const QString& path, const SheetEntry& sheet)
{
    return QStringLiteral("文件 %1 的工作表“%2”用到的共享文字合计超过了 %3 MB，不像是一份题库，没有导入。"
                          "请检查这个工作表；题目确实这么多时请把它分成几个工作表或工作簿，分别导入。")
        .arg(shownPath(path), sheet.name)
        .arg(kMaxSharedTextBytes >> 20);
}

// The shared string index of every cell of the sheet that uses one, read
// from the sheet's part a slice at a time. Broken XML just ends the list:
// reading the rows reports it where it is. False when the sheet uses more
// strings than could ever be kept.
bool sharedStringReferences(const std::function<QByteArray()>& slices, std::vector<int>* indices)
{
    using Child = XmlScanner::Child;
    size_t distinct = 0;
    XmlScanner xml(slices);
    QString value;
    auto compact = [&] {
        std::sort(indices->begin(), indices->end());
        indices->erase(std::unique(indices->begin(), indices->end()), indices->end());
        distinct = indices->size();
        return qint64(distinct) * kSharedStringOverhead <= kMaxSharedTextBytes;
    };
    bool tooMany = false;
    xml.readDocument([&] {
        QByteArrayView type;
        if (xml.name() != "c" || !xml.attribute("t", &type) || type != "s")
            return Child::Enter;
        value.clear();
        // The cell's own <v>, as the rows read it; <f> and the rest are passed over.
        const bool read = xml.readChildren([&] {
            if (xml.name() != "v")
                return Child::Skip;
            value.clear();
            xml.readElementText(&value);
            return Child::Read;
        });
        if (!read)
            return Child::Stop;
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (ok && index >= 0)
            indices->push_back(index);
        // A sheet that uses the same few strings over and over stays small.
        tooMany = indices->size() >= 2 * distinct + 65536 && !compact();
        return tooMany ? Child::Stop : Child::Read;
    });
    return !tooMany && compact();
}

// Reads the shared strings part a slice at a time, keeping the texts of
// shared->wanted only; the part itself is never held whole.
bool readSharedStrings(Package& package, const QString& path, const SheetEntry& sheet, const QString& part, SharedStrings* shared,
                       QString* error)
{
    const std::unique_ptr<ZipPackage::Entry> entry = package.stream(part);
    XmlScanner xml([&entry] { return entry->next(); });
    // The count of used strings was checked against the cap as they were
    // collected, so their slots can be set aside at once.
    shared->texts.reserve(shared->wanted.size());
    qint64 held = qint64(shared->wanted.size()) * kSharedStringOverhead;
    qint64 index = 0;
    // Read to its end even when every wanted text is in: a part cut short
    // or failing its checksum is a damaged file all the same.
    using Child = XmlScanner::Child;
    bool tooMuch = false;
    xml.readDocument([&] {
        if (xml.name() != "si")
            return Child::Enter;
        const size_t next = shared->texts.size();
        if (next >= shared->wanted.size() || shared->wanted[next] != index++)
            return Child::Skip;
        QString text;
        if (!readStringItem(xml, &text))
            return Child::Stop;
        // Counted by what they hold, not how many there are: a few huge
        // strings cost as much as millions of small ones.
        held += text.size() * qint64(sizeof(QChar));
        if (held > kMaxSharedTextBytes) {
            tooMuch = true;
            return Child::Stop;
        }
        shared->texts.push_back(std::move(text));
        return Child::Read;
    });
    if (tooMuch) {
        *error = tooMuchSharedText(path, sheet);
        return false;
    }
    return package.succeeded(entry->result(), part, error, true) && !scannerFailed(xml, path, part, error);
}

// For each cell style (the s attribute of a cell), whether its number
// format shows a date or time, and how. Styles are optional: without them no
// number is a date.
bool readCellDateFormats(Package& package, const QString& path, const QString& part, QList<CellDateFormat>* kinds, QString* error)
{
    QByteArray bytes;
    if (!package.read(part, &bytes, error, true))
        return false;
    if (bytes.isEmpty())
        return true;
    QHash<int, CellDateFormat> custom;
    QXmlStreamReader xml(bytes);
    bool inCellFormats = false;
    int depth = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        readNextWithin(xml, &depth);
        if (xml.isStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"numFmt") {
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(), dateFormatOfCode(a.value(QLatin1String("formatCode"))));
            } else if (xml.name() == u"cellXfs") {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == u"xf") {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                kinds->append(custom.contains(id) ? custom.value(id) : builtinDateFormat(id));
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

// What a cell holds as the sheet's XML gives it, before it is typed.
struct RawCell {
    QByteArray type; // the t attribute: s, inlineStr, b, str, e, d, or none for a number
    CellDateFormat dateFormat;
    QString value; // <v>
    bool haveValue = false;
    QString inlineText; // <is>
    bool haveInline = false;
};

// Reads the chosen sheet's rows into a table, one level of the XML at a
// time: the rows, a row's cells, a cell's value. Each step returns false
// when the reading must stop: *error then says why, or the scanner has an
// XML error, which read() reports, or the table's sink stopped it.
class SheetRows {
public:
    SheetRows(std::function<QByteArray()> slices, const QString& filePath, const SheetEntry& sheet, const SharedStrings& shared,
              const QList<CellDateFormat>& dateKinds, bool date1904, SourceTable* table, QString* error)
        : xml_(std::move(slices))
        , filePath_(filePath)
        , sheet_(sheet)
        , shared_(shared)
        , dateKinds_(dateKinds)
        , date1904_(date1904)
        , table_(table)
        , error_(error)
    {
    }

    bool read()
    {
        using Child = XmlScanner::Child;
        bool stopped = false;
        xml_.readDocument([&] {
            if (xml_.name() != "row")
                return Child::Enter;
            stopped = !readRow();
            return stopped ? Child::Stop : Child::Read;
        });
        return !scannerFailed(xml_, filePath_, sheet_.part, error_) && !stopped;
    }

private:
    // After <row>: its cells, then the record into the table unless blank.
    bool readRow()
    {
        QByteArrayView r;
        if (xml_.attribute("r", &r)) {
            bool ok = false;
            rowNumber_ = r.toInt(&ok);
            if (!ok || rowNumber_ <= 0)
                return badCell(QStringLiteral("的行号无效"));
        } else {
            ++rowNumber_;
        }
        if (rowNumber_ > ImportLimits::kMaxRows) {
            *error_ = QStringLiteral("文件 %1 的工作表“%2”超过了 %3 行，本工具不导入这么长的表。请检查工作簿，"
                                     "题目确实这么多时请分成几个工作簿导入。")
                          .arg(shownPath(filePath_), sheet_.name)
                          .arg(ImportLimits::kMaxRows);
            return false;
        }

        using Child = XmlScanner::Child;
        SourceRecord record;
        record.location = rowNumber_;
        int column = -1;
        const bool read = xml_.readChildren([&] {
            if (xml_.name() != "c")
                return Child::Skip;
            return readCell(&record, &column) ? Child::Read : Child::Stop;
        });
        if (!read)
            return false;

        return record.isBlank() || table_->addRecord(std::move(record));
    }

    // After <c>: where the cell sits, what it holds, and the cell into the
    // record. *column is the previous cell's, for a cell without a reference.
    bool readCell(SourceRecord* record, int* column)
    {
        QByteArrayView ref;
        *column = xml_.attribute("r", &ref) ? columnOf(ref) : *column + 1;
        // Four letters are past XFD as surely as XFE is.
        if (*column >= kMaxColumns || (*column < 0 && ref.size() > 3 && columnOf(ref.first(3)) >= 0)) {
            *error_ = QStringLiteral("文件 %1 的工作表“%2”第 %3 行的单元格超出了 XFD 列（一行最多 %4 列）。"
                                     "请删去这一行右边多余的内容后重新保存、导入。")
                          .arg(shownPath(filePath_), sheet_.name)
                          .arg(rowNumber_)
                          .arg(kMaxColumns);
            return false;
        }
        if (*column < 0)
            return badCell(QStringLiteral("有位置无效的单元格"));

        RawCell raw;
        QByteArrayView typeView;
        xml_.attribute("t", &typeView);
        raw.type = typeView.toByteArray();
        QByteArrayView styleView;
        if (xml_.attribute("s", &styleView)) {
            const int style = styleView.toInt();
            if (style >= 0 && style < dateKinds_.size())
                raw.dateFormat = dateKinds_[style];
        }
        using Child = XmlScanner::Child;
        const bool read = xml_.readChildren([&] {
            if (xml_.name() == "v") {
                raw.value.clear();
                raw.haveValue = xml_.readElementText(&raw.value);
            } else if (xml_.name() == "is") {
                raw.haveInline = readStringItem(xml_, &raw.inlineText);
            } else {
                // <f> holds the formula; the cached value in <v> is what counts.
                return Child::Skip;
            }
            return Child::Read;
        });
        if (!read)
            return false;

        SourceCell cell;
        if (!cellValue(raw, &cell))
            return false;
        if (cell.kind == SourceCell::Kind::Empty)
            return true;
        if (cell.text.size() > ImportLimits::kMaxCellChars) {
            *error_ = QStringLiteral("文件 %1 的工作表“%2”第 %3 行 %4 列的内容超过了 %5 个字符（约 1 MB），"
                                     "不像是一道题，没有导入。请检查这一格。")
                          .arg(shownPath(filePath_), sheet_.name)
                          .arg(rowNumber_)
                          .arg(spreadsheetColumnName(*column))
                          .arg(ImportLimits::kMaxCellChars);
            return false;
        }
        table_->placeCell(*record, *column, std::move(cell));
        return true;
    }

    // A cell's value as its type says to read it: a shared string, inline
    // text, a boolean, text, or a number, shown as a date where its style
    // formats one.
    bool cellValue(const RawCell& raw, SourceCell* cell)
    {
        if (raw.type == "s") {
            bool ok = false;
            const int index = raw.value.trimmed().toInt(&ok);
            QString text;
            if (!ok || !shared_.text(index, &text))
                return badCell(QStringLiteral("引用了不存在的共享文字"));
            *cell = SourceCell::fromText(text);
        } else if (raw.type == "inlineStr") {
            *cell = SourceCell::fromText(raw.haveInline ? raw.inlineText : raw.value);
        } else if (raw.type == "b") {
            *cell = raw.haveValue ? SourceCell::fromBool(raw.value.trimmed() == u"1") : SourceCell{};
        } else if (raw.type == "str" || raw.type == "e" || raw.type == "d") {
            *cell = SourceCell::fromText(unescapeText(raw.value));
        } else if (raw.haveValue) {
            bool isNumber = false;
            const double number = raw.value.trimmed().toDouble(&isNumber);
            const QString date = isNumber ? cellDateText(number, raw.dateFormat, date1904_) : QString();
            *cell = SourceCell::fromText(date.isEmpty() ? wholeNumberText(raw.value.trimmed()) : date);
        }
        return true;
    }

    bool badCell(const QString& what)
    {
        *error_ = damaged(filePath_, QStringLiteral("%1 第 %2 行%3").arg(sheet_.part).arg(rowNumber_).arg(what));
        return false;
    }

    XmlScanner xml_;
    const QString& filePath_;
    const SheetEntry& sheet_;
    const SharedStrings& shared_;
    const QList<CellDateFormat>& dateKinds_;
    const bool date1904_;
    SourceTable* table_;
    QString* error_;
    int rowNumber_ = 0;
};

} // namespace

bool parseXlsx(const QByteArray& bytes, const QString& filePath, const QString& sheet, SourceTable* table, QString* error)
{
    Package package(bytes, filePath);
    QString workbookPart;
    QList<Relationship> relationships;
    QList<SheetEntry> sheets;
    bool date1904 = false;
    if (!package.open(error) || !readWorkbook(package, filePath, &workbookPart, &relationships, &sheets, error, &date1904))
        return false;

    QStringList names;
    for (const SheetEntry& s : sheets)
        names << s.name;
    const int chosenIndex = chooseSheet(names, sheet, filePath, error);
    if (chosenIndex < 0)
        return false;
    const SheetEntry& chosen = sheets[chosenIndex];

    QList<CellDateFormat> dateKinds;
    const QString stylesPart = targetOfType(relationships, u"/styles", QStringLiteral("xl/styles.xml"));
    if (!readCellDateFormats(package, filePath, stylesPart, &dateKinds, error))
        return false;
    // The sheet first: it says which shared strings are worth keeping. Its
    // part is read twice, a slice at a time each, so that a sheet unpacking
    // to hundreds of megabytes costs no more memory than its rows keep.
    SharedStrings shared;
    {
        const std::unique_ptr<ZipPackage::Entry> entry = package.stream(chosen.part);
        if (!package.succeeded(entry->result(), chosen.part, error))
            return false;
        if (!sharedStringReferences([&entry] { return entry->next(); }, &shared.wanted)) {
            *error = tooMuchSharedText(filePath, chosen);
            return false;
        }
    }
    const QString sharedPart = targetOfType(relationships, u"/sharedStrings", QStringLiteral("xl/sharedStrings.xml"));
    if (!readSharedStrings(package, filePath, chosen, sharedPart, &shared, error))
        return false;

    table->filePath = filePath;
    table->place = QStringLiteral("工作表“%1”").arg(chosen.name);
    table->locationUnit = QStringLiteral("行");
    table->header.clear();
    table->records.clear();
    const std::unique_ptr<ZipPackage::Entry> entry = package.stream(chosen.part);
    const bool read = SheetRows([&entry] { return entry->next(); }, filePath, chosen, shared, dateKinds, date1904, table, error)
                          .read();
    // A part cut short or failing its checksum shows as broken XML too;
    // the damage is what the presenter can act on.
    if (!package.succeeded(entry->result(), chosen.part, error) || !read)
        return false;
    return foundHeader(*table, error);
}
