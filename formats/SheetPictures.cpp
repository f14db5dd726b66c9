/*
 * Collects the pictures of one worksheet in an xlsx or OpenDocument package, with their cell,
 * bytes and SHA-256. For xlsx, xlsxSheetPart turns a sheet name into the part that
 * readXlsxSheetPictures takes; that follows the sheet's relationships to its drawing, and reads
 * the cells only if the package has parts for pictures in cells. For OpenDocument,
 * readOdsSheetPictures makes a single pass over content.xml. These paths meet in addPicture, which
 * loads a package part once and shares it through SheetPictures::parts. A picture that cannot be
 * loaded becomes a warning and the rest go on; a false return with an error text is kept for a
 * sheet that cannot be read at all. Rows count from 1, with 0 for no cell, and columns from 0.
 */
#include "formats/SheetPictures.h"

#include "core/media/MediaFormat.h"
#include "formats/ZipPackage.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Attributes such as r:embed and r:id are looked up by this namespace, not by their prefix, since
// a document may bind the namespace to another prefix.
const QString kRelationships = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kXlink = QStringLiteral("http://www.w3.org/1999/xlink");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
// The sheet read when none is asked for, as the sheet readers choose it.
const QString kQuestionSheet = QStringLiteral("题库");
// Drawings, metadata and relationship parts are small; a larger one is no
// honest workbook's.
constexpr qint64 kMaxXmlPart = 64ll << 20;

QString shownFile(const QString& filePath)
{
    return QFileInfo(filePath).absoluteFilePath();
}

// QXmlStreamReader keeps every element still open: a part nested millions
// deep would take gigabytes. No drawing or relationship part of an honest
// workbook comes near this.
constexpr int kMaxXmlDepth = 256;

// Scans the raw bytes before QXmlStreamReader sees them, counting open elements without building
// anything. It is no validator: on a tag or comment that never ends it stops and returns false,
// which leaves the broken markup for the reader to report.
bool nestsTooDeep(const QByteArray& xml)
{
    const char* p = xml.constData();
    const char* const end = p + xml.size();
    // Returns the place just after the next marker, or end when there is none, so the loop below
    // stops on an unclosed section.
    auto skipPast = [&](const char* from, const QByteArray& marker) {
        const qsizetype at = xml.indexOf(marker, from - xml.constData());
        return at < 0 ? end : xml.constData() + at + marker.size();
    };
    int depth = 0;
    // Each round starts at a '<' and leaves p past what it opened, so a '<' inside a comment,
    // CDATA section or quoted attribute is not counted as a tag.
    while ((p = static_cast<const char*>(memchr(p, '<', size_t(end - p))))) {
        if (p + 1 >= end)
            break;
        if (p[1] == '/') {
            --depth;
            ++p;
        } else if (p[1] == '?') {
            p = skipPast(p, "?>");
        } else if (xml.mid(p - xml.constData(), 4) == "<!--") {
            p = skipPast(p, "-->");
        } else if (p[1] == '!') {
            p = skipPast(p, xml.mid(p - xml.constData(), 9) == "<![CDATA[" ? QByteArray("]]>") : QByteArray(">"));
        } else {
            // The tag's end, past any quoted attribute value that may hold a '>'.
            const char* q = p + 1;
            while (q < end && *q != '>') {
                if (*q == '"' || *q == '\'') {
                    // Jumps to the matching quote of the same kind; in a="x>y" the '>' is passed
                    // over. Without a closing quote q goes to end, and the increment below then
                    // puts it one past, hence the >= test after the loop.
                    const void* close = memchr(q + 1, *q, size_t(end - q - 1));
                    q = close ? static_cast<const char*>(close) : end;
                }
                ++q;
            }
            if (q >= end)
                break;
            // A self-closing tag such as <a/> has no end tag to lower the depth again, so it must
            // not raise it. With the limit at 256, the 257th element open at once is refused.
            if (q[-1] != '/' && ++depth > kMaxXmlDepth)
                return true;
            p = q;
        }
        if (p >= end)
            break;
    }
    return false;
}

// False stands alike for a missing, damaged, oversized or too deeply nested part. readDrawing
// warns about it; the other callers carry on as if the part held nothing.
bool readXml(const ZipPackage& package, const QString& part, QByteArray* bytes)
{
    return package.read(part, bytes, kMaxXmlPart) == ZipPackage::Read::Ok && !nestsTooDeep(*bytes);
}

// A relationship's target, from the part that names it: relative to that
// part's folder, or from the package's root when it starts with a slash.
QString resolveTarget(const QString& fromPart, const QString& target)
{
    // With "xl/worksheets/sheet1.xml" and "../drawings/drawing1.xml" the path starts as xl,
    // worksheets; ".." drops worksheets, and the result is "xl/drawings/drawing1.xml". An empty
    // fromPart resolves from the root. The result has no leading slash, the form in which parts
    // are named here.
    QStringList path;
    if (!target.startsWith(u'/'))
        path = fromPart.section(u'/', 0, -2).split(u'/', Qt::SkipEmptyParts);
    for (const QString& step : target.split(u'/', Qt::SkipEmptyParts)) {
        if (step == QLatin1String("..")) {
            // An empty result is how callers learn that the target names no part; addPicture and
            // readXlsxSheetPictures test for it.
            if (path.isEmpty())
                return {}; // above the package's root
            path.removeLast();
        } else if (step != QLatin1String(".")) {
            path << step;
        }
    }
    return path.join(u'/');
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part gives "_rels/.rels", the
// relationships of the package itself, because lastIndexOf returns -1 and both halves are empty;
// workbookPart relies on this.
QString relsPartOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// One entry of a .rels part. An empty target means that it was absent or climbed above the
// package's root.
struct Relation {
    QString target; // resolved part, or the outside address when external
    bool external = false;
    QString type;
};

// Maps relationship ids to their targets for the given part, not for the .rels part, whose name is
// worked out here. A part without relationships gives an empty hash, so a later lookup simply
// finds nothing. If an id occurs twice, the last one stands.
QHash<QString, Relation> readRelations(const ZipPackage& package, const QString& part)
{
    QHash<QString, Relation> relations;
    QByteArray bytes;
    if (!readXml(package, relsPartOf(part), &bytes))
        return relations;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // An external target is an address outside the package and is kept as written; resolving
        // it like a path would mangle it, for instance by dropping one of the slashes after
        // "http:".
        const bool external = a.value(QLatin1String("TargetMode")) == QLatin1String("External");
        const QString target = a.value(QLatin1String("Target")).toString();
        relations.insert(a.value(QLatin1String("Id")).toString(),
                         {external ? target : resolveTarget(part, target), external, a.value(QLatin1String("Type")).toString()});
    }
    return relations;
}

// "E12": row 12, column 4.
bool parseCellReference(QStringView reference, int* row, int* column)
{
    // The letters are a number in base 26 with digits 1 to 26 and no zero. For "AB7", A gives 1,
    // then B gives 1 * 26 + 2 = 28, so column 27 and row 7. Without letters or a row of at least 1
    // it returns false and leaves row and column untouched.
    int c = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        c = c * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
    bool ok = false;
    const int r = reference.mid(i).toInt(&ok);
    if (i == 0 || !ok || r < 1 || c < 1)
        return false;
    *row = r;
    *column = c - 1;
    return true;
}

// The reverse of parseCellReference, for the warnings. As there is no zero digit, 1 is taken off
// before each division: column 27 starts with c = 28, which gives B, then c = 27 / 26 = 1 gives A,
// and c = 0 ends it, so row 7 yields "AB7".
QString cellName(int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// Reads the picture a relationship names into found, or says why not.
void addPicture(const ZipPackage& package, const QString& filePath, const QHash<QString, Relation>& relations, const QString& id,
                SheetPicture picture, const QString& where, SheetPictures* found)
{
    // The order of the checks matters: a relation must exist before its target is used, an
    // external one must never be read as a part, and a part already loaded is reused before the
    // size limit is looked at. Each way out adds either one picture or one warning to found.
    const auto relation = relations.constFind(id);
    if (relation == relations.constEnd() || relation->target.isEmpty()) {
        found->warnings << QStringLiteral("文件 %1 里%2的图片指向不存在的部件（%3），没有导入这张图片。"
                                          "请在表格软件里重新插入它，另存后再导入。")
                               .arg(shownFile(filePath), where, id);
        return;
    }
    if (relation->external) {
        found->warnings << QStringLiteral("文件 %1 里%2的图片只是链接到 %3，没有存在工作簿里，没有导入。"
                                          "请把图片插入（而不是链接）到表格里，或写在“图片”列里。")
                               .arg(shownFile(filePath), where, relation->target);
        return;
    }
    picture.part = relation->target;
    picture.name = relation->target.section(u'/', -1);
    // A picture used in several cells is read and hashed once; later uses take the bytes and hash
    // from parts. They add nothing to partBytes, so repeats still work when the total is used up.
    if (const auto read = found->parts.constFind(relation->target); read != found->parts.constEnd()) {
        picture.bytes = read->first;
        picture.sha256 = read->second;
        found->pictures << picture;
        return;
    }
    // Tested before reading, against what is already loaded, so the picture that carries the total
    // over the limit is still kept and the next new part is the first to be turned away.
    if (found->partBytes > kMaxWorkbookPictureBytes) {
        found->warnings << QStringLiteral("文件 %1 里%2的图片 %3 没有导入：这个工作簿的图片合计已超过 %4 MB。"
                                          "请把题目分成几个工作簿导入。")
                               .arg(shownFile(filePath), where, relation->target)
                               .arg(kMaxWorkbookPictureBytes >> 20);
        return;
    }
    // One byte over the largest picture is enough to tell it is too large.
    switch (package.read(relation->target, &picture.bytes, MediaLimits::kMaxPictureBytes + 1)) {
    case ZipPackage::Read::Ok:
        // The hash, the cache entry and the byte count are set together, and only after a full
        // read, so parts never holds a part that failed. A failed part is tried again, and warned
        // about again, at its next use.
        picture.sha256 = QCryptographicHash::hash(picture.bytes, QCryptographicHash::Sha256);
        found->parts.insert(relation->target, {picture.bytes, picture.sha256});
        found->partBytes += picture.bytes.size();
        found->pictures << picture;
        return;
    case ZipPackage::Read::TooLarge:
        found->warnings << QStringLiteral("文件 %1 里%2的图片 %3 超过 %4 MB，没有导入。请缩小图片后再导入。")
                               .arg(shownFile(filePath), where, relation->target)
                               .arg(MediaLimits::kMaxPictureBytes >> 20);
        return;
    case ZipPackage::Read::Missing:
        found->warnings << QStringLiteral("文件 %1 里%2的图片 %3 不在工作簿里（文件可能不完整），没有导入这张图片。")
                               .arg(shownFile(filePath), where, relation->target);
        return;
    case ZipPackage::Read::Damaged:
        found->warnings << QStringLiteral("文件 %1 里%2的图片 %3 已损坏，没有导入这张图片。")
                               .arg(shownFile(filePath), where, relation->target);
        return;
    }
}

QString rowPlace(int row, int column)
{
    // Row 0 is the mark for a picture tied to no cell, so cellName is never asked to name it.
    return row > 0 ? QStringLiteral("单元格 %1 处").arg(cellName(row, column)) : QStringLiteral("不在任何单元格上");
}

// ---- pictures over the cells: the sheet's drawing ---------------------------

void readDrawing(const ZipPackage& package, const QString& drawingPart, const QString& filePath, SheetPictures* found)
{
    // Walks the anchors of one drawing part. The cell and the picture ids are gathered while an
    // anchor is open and handed to addPicture when it closes, as one anchor may hold several
    // pictures, for example in a group.
    QByteArray bytes;
    if (!readXml(package, drawingPart, &bytes)) {
        found->warnings << QStringLiteral("文件 %1 的工作表指向的绘图部件 %2 读不出来，其中的图片没有导入。"
                                          "请用表格软件打开并另存后再导入。")
                               .arg(shownFile(filePath), drawingPart);
        return;
    }
    const QHash<QString, Relation> relations = readRelations(package, drawingPart);
    QXmlStreamReader xml(bytes);
    // depth counts the open elements and anchorDepth remembers the anchor's own level, -1 outside
    // any anchor. A branch that consumes an end tag itself must lower depth too, or the anchor's
    // end would no longer match anchorDepth and its pictures would be lost.
    int depth = 0;
    int anchorDepth = -1;
    bool inFrom = false;
    int row = 0;
    int column = 0;
    QStringList embeds;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = xml.name();
            if (name == QLatin1String("twoCellAnchor") || name == QLatin1String("oneCellAnchor")
                || name == QLatin1String("absoluteAnchor")) {
                anchorDepth = depth;
                // Cleared for each anchor so that none inherits the cell of the one before. An
                // absoluteAnchor has no from element, so its row stays 0, meaning on no cell.
                row = 0;
                column = 0;
                embeds.clear();
            } else if (anchorDepth < 0) {
                // Leaves the switch, not the loop. Elements outside an anchor are of no interest
                // but have been counted in depth already, to balance their end tags.
                break;
            } else if (name == QLatin1String("Fallback")) {
                // The same picture again for programs that cannot read the choice before it.
                xml.skipCurrentElement();
                // skipCurrentElement has read the end tag as well, so the EndElement case will not
                // see it.
                --depth;
            } else if (name == QLatin1String("from")) {
                // The to element of a twoCellAnchor also has row and col; this flag lets only
                // those of the top left corner through.
                inFrom = true;
            } else if (inFrom && name == QLatin1String("row")) {
                // The drawing counts rows and columns from 0, while SheetPicture counts rows from
                // 1: row 11 and col 4 become row 12 and column 4, cell E12. The depth is lowered
                // because readElementText reads up to and including the end tag.
                row = xml.readElementText().trimmed().toInt() + 1;
                --depth;
            } else if (inFrom && name == QLatin1String("col")) {
                column = xml.readElementText().trimmed().toInt();
                --depth;
            } else if (name == QLatin1String("blip")) {
                const QString id = xml.attributes().value(kRelationships, QLatin1String("embed")).toString();
                const QString link = xml.attributes().value(kRelationships, QLatin1String("link")).toString();
                // A blip may carry both an embedded copy and a link; the embedded one wins, since
                // its bytes are in the package. A link alone is still noted, so that addPicture
                // can tell the user it was not imported.
                if (!id.isEmpty() || !link.isEmpty())
                    embeds << (id.isEmpty() ? link : id);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (xml.name() == QLatin1String("from"))
                inFrom = false;
            // Here the anchor itself closes, not an element inside it, so its cell and ids are
            // complete.
            if (depth == anchorDepth) {
                for (const QString& id : embeds) {
                    SheetPicture picture;
                    picture.row = row;
                    picture.column = column;
                    addPicture(package, filePath, relations, id, picture, rowPlace(row, column), found);
                }
                anchorDepth = -1;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    // Pictures from anchors that closed before the break stay in found; the warning only says that
    // some may be missing.
    if (xml.hasError())
        found->warnings << QStringLiteral("文件 %1 的绘图部件 %2 已损坏（%3），其中的图片可能没有全部导入。")
                               .arg(shownFile(filePath), drawingPart, xml.errorString());
}

// ---- pictures in cells: WPS's DISPIMG and Excel's rich values ---------------

struct CellWithPicture {
    // Counted from 1 as in the cell reference, while column counts from 0.
    int row = 0;
    int column = 0;
    int valueMetadata = 0; // Excel: the cell's vm, 1 is the first; 0: none
    QString imageId;       // WPS: the ID_… that DISPIMG names
};

// The next token of a part read a slice at a time: the reader gets more of
// the part each time it runs out. Invalid or EndDocument: nothing more to read
// (xml.error() says whether the part was cut short or broken).
QXmlStreamReader::TokenType nextStreamed(QXmlStreamReader& xml, ZipPackage::Entry& entry)
{
    // A reader that has run out of data reports PrematureEndOfDocumentError, from which it can go
    // on after addData; other errors are final and are returned. The first call meets this case
    // too, as the reader starts empty, and so fetches the first slice. An empty slice means that
    // the entry has no more to give.
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token != QXmlStreamReader::Invalid || xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return token;
        const QByteArray slice = entry.next();
        if (slice.isEmpty())
            return QXmlStreamReader::Invalid;
        xml.addData(slice);
    }
}

// The cells of the sheet that hold a picture, streamed a slice at a time:
// the sheet is the one large part of a workbook.
QList<CellWithPicture> cellsWithPictures(const ZipPackage& package, const QString& sheetPart)
{
    // Returns the cells in the order of the sheet. A cell counts if its vm is above 0 or its
    // formula or value has a DISPIMG call, so a cell with a rich value of another kind is listed
    // too and sorted out later by RichValuePictures.
    QList<CellWithPicture> cells;
    std::unique_ptr<ZipPackage::Entry> entry = package.openEntry(sheetPart, qint64(4) << 30);
    QXmlStreamReader xml;
    // Found anywhere in the text, so a prefix before the function's name does no harm:
    // _xlfn.DISPIMG("ID_1",1) captures ID_1.
    static const QRegularExpression dispimg(QStringLiteral(R"re(DISPIMG\(\s*"([^"]+)")re"));
    CellWithPicture cell;
    bool inCell = false;
    bool inText = false;
    QString text;
    while (true) {
        const QXmlStreamReader::TokenType token = nextStreamed(xml, *entry);
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("c")) {
                cell = CellWithPicture();
                // A cell without a readable reference has no place to report, so inCell stays
                // false and its contents are passed over.
                inCell = parseCellReference(xml.attributes().value(QLatin1String("r")), &cell.row, &cell.column);
                cell.valueMetadata = xml.attributes().value(QLatin1String("vm")).toInt();
            } else if (inCell && (name == QLatin1String("f") || name == QLatin1String("v"))) {
                // Collected token by token: a slice may end inside the text.
                inText = true;
                // The formula and the value of a cell are matched one after the other, each on its
                // own text. imageId changes only on a match, so a value without DISPIMG does not
                // wipe the id found in the formula.
                text.clear();
            }
        } else if (token == QXmlStreamReader::Characters && inText) {
            text += xml.text();
        } else if (token == QXmlStreamReader::EndElement && inText) {
            inText = false;
            const QRegularExpressionMatch m = dispimg.match(text);
            if (m.hasMatch())
                cell.imageId = m.captured(1);
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c")) {
            if (inCell && (cell.valueMetadata > 0 || !cell.imageId.isEmpty()))
                cells << cell;
            inCell = false;
        }
    }
    return cells;
}

// WPS: ID_… → the relationship of its picture in cellimages.xml.
QHash<QString, QString> wpsCellImages(const ZipPackage& package, const QString& part)
{
    // Within a cellImage, the name on cNvPr comes before the blip with the relationship id, so the
    // name is held until the blip turns up. It is cleared at each cellImage, so that a picture
    // without a name is left out and not filed under the one before.
    QHash<QString, QString> ids;
    QByteArray bytes;
    if (!readXml(package, part, &bytes))
        return ids;
    QXmlStreamReader xml(bytes);
    QString name;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("cellImage"))
            name.clear();
        else if (xml.name() == QLatin1String("cNvPr"))
            name = xml.attributes().value(QLatin1String("name")).toString();
        else if (xml.name() == QLatin1String("blip") && !name.isEmpty())
            ids.insert(name, xml.attributes().value(kRelationships, QLatin1String("embed")).toString());
    }
    return ids;
}

// Excel: a cell's value metadata → its rich value → the relationship of its
// picture, through xl/metadata.xml and the parts of xl/richData/.
class RichValuePictures {
public:
    // Each reader fills its own list and none needs another's, so their order is free. A missing
    // part leaves its list empty, and the range checks in relationFor then return an empty id.
    explicit RichValuePictures(const ZipPackage& package)
    {
        readMetadata(package);
        readStructures(package);
        readValues(package);
        readRelationIds(package);
        relations_ = readRelations(package, kRelPart);
    }
    bool present() const { return !cellValues_.isEmpty(); }
    const QHash<QString, Relation>& relations() const { return relations_; }

    // The relationship id of the cell's picture; empty when the chain breaks.
    QString relationFor(int valueMetadata) const
    {
        // Each step is an index taken from the file, so each is checked before use. With vm 1:
        // cellValues_[0] is, say, 2; values_[2] has structure 0; if that structure lists the
        // picture key second, key is 1; values[1] of the rich value, say "0", selects
        // relationIds_[0], such as "rId1". Only vm counts from 1.
        if (valueMetadata < 1 || valueMetadata > cellValues_.size())
            return {};
        const int value = cellValues_[valueMetadata - 1];
        if (value < 0 || value >= values_.size())
            return {};
        const RichValue& rv = values_[value];
        if (rv.structure < 0 || rv.structure >= structures_.size())
            return {};
        // The structure holds the names of the fields and the rich value their contents in the
        // same order, so the name's position finds the content. A rich value without this field is
        // no local picture and gives an empty id.
        const int key = int(structures_[rv.structure].indexOf(QStringLiteral("_rvRel:LocalImageIdentifier")));
        if (key < 0 || key >= rv.values.size())
            return {};
        bool ok = false;
        const int rel = rv.values[key].toInt(&ok);
        return ok && rel >= 0 && rel < relationIds_.size() ? relationIds_[rel] : QString();
    }

private:
    inline static const QString kRelPart = QStringLiteral("xl/richData/richValueRel.xml");
    struct RichValue {
        int structure = -1;
        QStringList values;
    };

    void readMetadata(const ZipPackage& package)
    {
        QByteArray bytes;
        if (!readXml(package, QStringLiteral("xl/metadata.xml"), &bytes))
            return;
        QXmlStreamReader xml(bytes);
        QStringList types;
        // The two kinds of block are only collected during the loop and joined after it, so the
        // result does not depend on which section comes first in the part.
        QList<int> futureValues;               // futureMetadata XLRICHVALUE: block → rich value
        QList<std::pair<int, int>> cellBlocks; // valueMetadata: block → (type, index)
        enum { None, Future, Value } section = None;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement
                && (xml.name() == QLatin1String("futureMetadata") || xml.name() == QLatin1String("valueMetadata")))
                section = None;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = xml.name();
            const QXmlStreamAttributes a = xml.attributes();
            if (name == QLatin1String("metadataType"))
                types << a.value(QLatin1String("name")).toString();
            else if (name == QLatin1String("futureMetadata"))
                section = a.value(QLatin1String("name")) == QLatin1String("XLRICHVALUE") ? Future : None;
            else if (name == QLatin1String("valueMetadata"))
                section = Value;
            else if (section == Future && name == QLatin1String("rvb"))
                futureValues << a.value(QLatin1String("i")).toInt();
            else if (section == Value && name == QLatin1String("rc"))
                cellBlocks << std::pair(a.value(QLatin1String("t")).toInt(), a.value(QLatin1String("v")).toInt());
        }
        // type counts from 1 and index from 0: (1, 0) means types[0] and futureValues[0]. A block
        // of another type, or one that points nowhere, still gets an entry, -1, so that the
        // entries after it keep their position for vm.
        for (const auto& [type, index] : cellBlocks) {
            const bool rich = type >= 1 && type <= types.size() && types[type - 1] == QLatin1String("XLRICHVALUE");
            cellValues_ << (rich && index >= 0 && index < futureValues.size() ? futureValues[index] : -1);
        }
    }

    void readStructures(const ZipPackage& package)
    {
        QByteArray bytes;
        if (!readXml(package, QStringLiteral("xl/richData/rdrichvaluestructure.xml"), &bytes))
            return;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // An s element opens a structure and its k elements add their names in document order;
            // that order is what relationFor relies on.
            if (xml.name() == QLatin1String("s"))
                structures_.append(QStringList());
            else if (xml.name() == QLatin1String("k") && !structures_.isEmpty())
                structures_.last() << xml.attributes().value(QLatin1String("n")).toString();
        }
    }

    void readValues(const ZipPackage& package)
    {
        QByteArray bytes;
        if (!readXml(package, QStringLiteral("xl/richData/rdrichvalue.xml"), &bytes))
            return;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // Rich values are referred to by position, so one is appended for each rv even if it
            // turns out to have no contents.
            if (xml.name() == QLatin1String("rv"))
                values_.append(RichValue{xml.attributes().value(QLatin1String("s")).toInt(), {}});
            else if (xml.name() == QLatin1String("v") && !values_.isEmpty())
                values_.last().values << xml.readElementText().trimmed();
        }
    }

    void readRelationIds(const ZipPackage& package)
    {
        QByteArray bytes;
        if (!readXml(package, kRelPart, &bytes))
            return;
        QXmlStreamReader xml(bytes);
        // The ids are kept in document order, as rich values name them by position and not by id.
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rel"))
                relationIds_ << xml.attributes().value(kRelationships, QLatin1String("id")).toString();
    }

    // Indexed by vm - 1: the position in values_, or -1 for a cell block that leads to no rich
    // value.
    QList<int> cellValues_;
    // Per structure, the names of its fields in order; RichValue::structure is an index into it.
    QList<QStringList> structures_;
    QList<RichValue> values_;
    // Relationship ids in the order of richValueRel.xml, to be looked up in relations_.
    QStringList relationIds_;
    QHash<QString, Relation> relations_;
};

QString workbookPart(const ZipPackage& package)
{
    // The package's own relationships name the workbook; xl/workbook.xml otherwise.
    for (const Relation& r : readRelations(package, QString()))
        if (r.target.endsWith(QLatin1String("workbook.xml"), Qt::CaseInsensitive))
            return r.target;
    return QStringLiteral("xl/workbook.xml");
}

} // namespace

// Finds the package part of the named sheet. With an empty name it takes the sheet called by
// kQuestionSheet, or else the first one listed. The result is empty when the workbook cannot be
// read, a named sheet is not there, or its relationship does not resolve.
QString xlsxSheetPart(const ZipPackage& package, const QString& sheet)
{
    const QString workbook = workbookPart(package);
    QByteArray bytes;
    if (!readXml(package, workbook, &bytes))
        return {};
    QXmlStreamReader xml(bytes);
    QString first;
    QString chosen;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("sheet"))
            continue;
        const QStringView name = xml.attributes().value(QLatin1String("name"));
        const QString id = xml.attributes().value(kRelationships, QLatin1String("id")).toString();
        // The workbook lists its sheets in order, so the first id seen is the fallback. It is used
        // only when no name was asked for: a wrong name must not quietly give another sheet.
        if (first.isEmpty())
            first = id;
        if (name == (sheet.isEmpty() ? kQuestionSheet : sheet)) {
            chosen = id;
            break;
        }
    }
    if (chosen.isEmpty() && sheet.isEmpty())
        chosen = first;
    return chosen.isEmpty() ? QString() : readRelations(package, workbook).value(chosen).target;
}

bool readXlsxSheetPictures(const ZipPackage& package, const QString& sheetPart, const QString& filePath, SheetPictures* found,
                           QString* error)
{
    *found = SheetPictures();
    // The only failure that returns false. Trouble with a drawing or a single picture goes into
    // found->warnings and the result is still true. found is emptied beforehand, so nothing of an
    // earlier call remains.
    if (!package.contains(sheetPart)) {
        *error = QStringLiteral("文件 %1 里没有工作表部件 %2，读不出其中的图片。请用表格软件打开并另存后再导入。")
                     .arg(shownFile(filePath), sheetPart);
        return false;
    }
    // The sheet's drawing is named by its relationships, so the sheet's
    // cells, by far the largest part, are read again only when the workbook
    // has pictures in cells at all.
    const QHash<QString, Relation> sheetRelations = readRelations(package, sheetPart);
    for (auto it = sheetRelations.cbegin(); it != sheetRelations.cend(); ++it) {
        // Only the end of the type is compared, as what comes before it is a long namespace
        // address. Links, comments and other relations of the sheet are passed over.
        if (!it->type.endsWith(QLatin1String("/drawing")))
            continue;
        if (it->target.isEmpty() || it->external)
            found->warnings << QStringLiteral("文件 %1 的工作表指向不存在的绘图部件（%2），其中的图片没有导入。")
                                   .arg(shownFile(filePath), it.key());
        else
            readDrawing(package, it->target, filePath, found);
    }
    // Resolved against the workbook's own folder: for "xl/workbook.xml" this is
    // "xl/cellimages.xml". If neither this part nor xl/metadata.xml exists, no cell can lead to a
    // picture and the sheet need not be streamed.
    const QString wpsPart = resolveTarget(workbookPart(package), QStringLiteral("cellimages.xml"));
    if (!package.contains(wpsPart) && !package.contains(QStringLiteral("xl/metadata.xml")))
        return true;
    const QList<CellWithPicture> cells = cellsWithPictures(package, sheetPart);
    if (cells.isEmpty())
        return true;

    // WPS keeps its cell images in cellimages.xml beside the workbook.
    const QHash<QString, QString> wpsIds = wpsCellImages(package, wpsPart);
    const QHash<QString, Relation> wpsRelations = readRelations(package, wpsPart);
    const RichValuePictures rich(package);
    for (const CellWithPicture& cell : cells) {
        SheetPicture picture;
        picture.row = cell.row;
        picture.column = cell.column;
        picture.inCell = true;
        const QString where = QStringLiteral("单元格 %1 里").arg(cellName(cell.row, cell.column));
        // A DISPIMG id goes before value metadata, so a cell with both yields one picture.
        if (!cell.imageId.isEmpty()) {
            // An id that cellimages.xml does not list is passed on as it is; it then normally
            // matches no relationship, and addPicture's warning shows the user the id from the
            // formula.
            addPicture(package, filePath, wpsRelations, wpsIds.value(cell.imageId, cell.imageId), picture, where, found);
        } else if (rich.present()) {
            const QString id = rich.relationFor(cell.valueMetadata);
            // A rich value that is no picture (a stock, a map) is no business of ours.
            if (!id.isEmpty())
                addPicture(package, filePath, rich.relations(), id, picture, where, found);
        }
    }
    return true;
}

bool readOdsSheetPictures(const ZipPackage& package, const QString& sheet, const QString& filePath, SheetPictures* found,
                          QString* error)
{
    *found = SheetPictures();
    // Pictures are gathered for each table that may be the wanted one, and the choice is made
    // after the loop, because with no name given the preferred table may come after others. A
    // named sheet that does not exist leaves found empty and still returns true.
    std::unique_ptr<ZipPackage::Entry> entry = package.openEntry(QStringLiteral("content.xml"), qint64(4) << 30);
    QXmlStreamReader xml;
    // Every table's pictures, until it is known which table is the sheet asked for.
    QList<std::pair<QString, SheetPictures>> tables;
    bool inSheet = false;
    int row = 0; // the row being read, 1 is the first
    int rowRepeat = 1;
    int column = 0;     // the next cell's column
    int cellColumn = 0; // the column of the cell being read
    int columnRepeat = 1;
    bool inCell = false;
    int shapesDepth = 0;
    while (true) {
        const QXmlStreamReader::TokenType token = nextStreamed(xml, *entry);
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            break;
        const QStringView name = xml.name();
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes a = xml.attributes();
            // The namespace is checked as well as the name, since an element called table in
            // another namespace must not start a new sheet.
            if (name == QLatin1String("table") && xml.namespaceUri() == kTable) {
                const QString tableName = a.value(kTable, QLatin1String("name")).toString();
                // From here on inSheet implies that tables has an entry for this sheet, which is
                // what lets the image branch use tables.last().
                inSheet = sheet.isEmpty() || tableName == sheet;
                if (inSheet)
                    tables.append({tableName, SheetPictures()});
                row = 0;
            } else if (!inSheet) {
                continue;
            } else if (name == QLatin1String("shapes")) {
                // Pictures in shapes belong to the sheet and not to a cell, so while this is above
                // 0 they get row 0.
                ++shapesDepth;
            } else if (name == QLatin1String("table-row")) {
                ++row;
                // Without the attribute toInt gives 0, and max turns that into the single row it
                // stands for. Columns are treated the same way below.
                rowRepeat = std::max(1, a.value(kTable, QLatin1String("number-rows-repeated")).toInt());
                column = 0;
            } else if (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) {
                inCell = true;
                // Covered cells, those hidden under a merged one, take up a column too and must be
                // counted, or the cells after them would slip to the left.
                cellColumn = column;
                columnRepeat = std::max(1, a.value(kTable, QLatin1String("number-columns-repeated")).toInt());
            } else if (name == QLatin1String("image")) {
                const QString href = a.value(kXlink, QLatin1String("href")).toString();
                // In a repeated row or cell the picture is reported once, at the first position,
                // because the counters move on only at the end tags.
                const int at = inCell && !shapesDepth ? row : 0;
                SheetPicture picture;
                picture.row = at;
                picture.column = at ? cellColumn : 0;
                const QString where = rowPlace(at, picture.column);
                // A picture kept in the package is named from its root; a link leaves it.
                const bool outside = href.startsWith(QLatin1String("../")) || href.startsWith(u'/') || href.contains(u':');
                QHash<QString, Relation> relations;
                // OpenDocument names the file directly, without relationship ids. A table of one
                // entry, with the href as its own id, lets addPicture serve this format too, with
                // the same limits, cache and warnings.
                relations.insert(href, {outside ? href : resolveTarget(QString(), href), outside});
                addPicture(package, filePath, relations, href, picture, where, &tables.last().second);
            }
        } else if (token == QXmlStreamReader::EndElement && inSheet) {
            if (name == QLatin1String("table")) {
                inSheet = false;
            } else if (name == QLatin1String("shapes")) {
                --shapesDepth;
            } else if (name == QLatin1String("table-row")) {
                // The start tag has already counted one row. Row 5 repeated 3 times ends here as
                // 7, and the next row becomes 8.
                row += rowRepeat - 1;
            } else if (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) {
                // Column 2 repeated 4 times makes the next cell column 6.
                column += columnRepeat;
                inCell = false;
            }
        }
    }
    // A missing content.xml gives no data at all, which the reader also reports as a premature
    // end; that error is let through here so that the check below can give its own message.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        *error = QStringLiteral("文件 %1 的 content.xml 已损坏（%2），读不出其中的图片。请用表格软件打开并另存后再导入。")
                     .arg(shownFile(filePath), xml.errorString());
        return false;
    }
    if (entry->result() == ZipPackage::Read::Missing) {
        *error = QStringLiteral("文件 %1 里没有 content.xml，它不是完整的 OpenDocument 表格。").arg(shownFile(filePath));
        return false;
    }
    const QString wanted = sheet.isEmpty() ? kQuestionSheet : sheet;
    for (const auto& [name, pictures] : tables)
        if (name == wanted) {
            *found = pictures;
            return true;
        }
    // No table has the preferred name, so the first one is taken, as in xlsxSheetPart.
    if (sheet.isEmpty() && !tables.isEmpty())
        *found = tables.first().second;
    return true;
}
