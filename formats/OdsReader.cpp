#include "formats/OdsReader.h"

#include "core/files/Files.h"
#include "formats/XlsxScanner.h"
#include "formats/ZipPackage.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr qint64 kMaxPartBytes = 512ll * 1024 * 1024;
// The largest sheet spreadsheet programs make; a repeat count past it is
// a damaged or hostile file, not a question sheet.
constexpr qint64 kMaxRows = ImportLimits::kMaxRows;
constexpr int kMaxColumns = ImportLimits::kMaxColumns;

QString damaged(const QString& path, const QString& detail, const QString& technical = {})
{
    return damagedFileMessage(path, QStringLiteral("OpenDocument 表格（.ods）"), detail,
                              QStringLiteral("请用表格软件打开后重新保存再导入。"), technical);
}

qint64 repeatCount(const XmlScanner& xml, QByteArrayView name)
{
    QByteArrayView raw;
    if (!xml.attribute(name, &raw))
        return 1;
    bool ok = false;
    const qint64 n = raw.trimmed().toLongLong(&ok);
    return ok && n >= 1 ? std::min<qint64>(n, 1ll << 30) : 1;
}

QString attributeText(const XmlScanner& xml, QByteArrayView name, bool* present = nullptr)
{
    QByteArrayView raw;
    const bool has = xml.attribute(name, &raw);
    if (present)
        *present = has;
    return has ? QString::fromUtf8(raw) : QString();
}

// "2024-01-01" or "2024-01-01T13:45:00.000" as the sheet shows it.
QString dateValueText(const QString& value)
{
    QString text = value;
    if (const qsizetype dot = text.indexOf(u'.'); dot > 0)
        text.truncate(dot);
    text.replace(u'T', u' ');
    return text;
}

// "PT13H45M00S" -> "13:45:00"; anything else is kept as written.
QString timeValueText(const QString& value)
{
    static const QRegularExpression duration(QStringLiteral("^-?PT(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+(?:\\.\\d+)?)S)?$"));
    const QRegularExpressionMatch m = duration.match(value.trimmed());
    if (!m.hasMatch())
        return value;
    const qint64 seconds = qint64(
        std::llround(m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble()));
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// After the start of a cell: its paragraphs joined by line breaks, with
// spaces, tabs and line breaks the markup stands for; comments left out.
bool readCellText(XmlScanner& xml, QString* text)
{
    using Child = XmlScanner::Child;
    int paragraphs = 0;
    bool inParagraph = false; // text between paragraphs is layout, not content
    XmlScanner::ChildStep atChild;
    const XmlScanner::TextStep atText = [&] {
        if (inParagraph)
            xml.text(text);
    };
    atChild = [&] {
        const QByteArrayView name = xml.name();
        if (name == "annotation")
            return Child::Skip;
        if (name == "p" || name == "h") {
            if (paragraphs++ > 0)
                *text += u'\n';
            // A paragraph inside a paragraph (a text box) ends the outer one's text with it.
            inParagraph = true;
            const bool read = xml.readChildren(atChild, atText);
            inParagraph = false;
            return read ? Child::Read : Child::Stop;
        }
        if (name == "s")
            *text += QString(int(std::min<qint64>(repeatCount(xml, "c"), 1024)), u' ');
        else if (name == "tab")
            *text += u'\t';
        else if (name == "line-break")
            *text += u'\n';
        return Child::Enter;
    };
    return xml.readChildren(atChild, atText);
}

struct SheetReader {
    XmlScanner& xml;
    const QString& filePath;
    SourceTable* table;
    QString* error;
    qint64 rowNumber = 0;
    bool stopped = false; // the table's sink stopped the reading; the import has its message

    bool fail(const QString& what)
    {
        *error = damaged(filePath, QStringLiteral("content.xml 第 %1 行%2").arg(rowNumber).arg(what));
        return false;
    }

    // After the start of a table-row.
    bool readRow(qint64 repeat)
    {
        using Child = XmlScanner::Child;
        SourceRecord record;
        int column = 0;
        const bool read = xml.readChildren([&] {
            if (xml.name() != "table-cell" && xml.name() != "covered-table-cell")
                return Child::Skip;
            const qint64 columns = repeatCount(xml, "number-columns-repeated");
            const QString type = attributeText(xml, "value-type");
            SourceCell cell;
            bool hasString = false;
            const QString stringValue = attributeText(xml, "string-value", &hasString);
            if (type == u"float" || type == u"percentage" || type == u"currency") {
                const QString value = attributeText(xml, "value");
                cell = SourceCell::fromText(value.isEmpty() ? QString() : wholeNumberText(value.trimmed()));
            } else if (type == u"date") {
                cell = SourceCell::fromText(dateValueText(attributeText(xml, "date-value")));
            } else if (type == u"time") {
                cell = SourceCell::fromText(timeValueText(attributeText(xml, "time-value")));
            } else if (type == u"boolean") {
                const QString value = attributeText(xml, "boolean-value");
                cell = SourceCell::fromBool(value == u"true" || value == u"1");
            }
            QString text;
            if (!readCellText(xml, &text))
                return Child::Stop;
            // A date or time comes in as the sheet shows it, which the file
            // keeps beside the value: "08:08:00 PM", "2024年1月1日". The value
            // serves where the writer left the shown text out.
            if ((type == u"date" || type == u"time") && !text.isEmpty())
                cell = SourceCell::fromText(text);
            if (cell.kind == SourceCell::Kind::Empty && !type.isEmpty() && type != u"string" && !text.isEmpty())
                cell = SourceCell::fromText(text); // a typed cell without its value: what it shows
            if (cell.kind == SourceCell::Kind::Empty && (type.isEmpty() || type == u"string"))
                cell = SourceCell::fromText(hasString ? stringValue : text);
            if (cell.kind == SourceCell::Kind::Empty) {
                // Empty cells may repeat to the sheet's edge; they only move the column on.
                column = int(std::min<qint64>(column + columns, kMaxColumns + 1));
                return Child::Read;
            }
            if (column + columns > kMaxColumns) {
                fail(QStringLiteral("的单元格超出了表格最多 %1 列").arg(kMaxColumns));
                return Child::Stop;
            }
            for (qint64 k = 0; k < columns; ++k)
                table->placeCell(record, column + int(k), SourceCell(cell));
            column += int(columns);
            return Child::Read;
        });
        if (!read)
            return false;
        if (record.isBlank()) {
            rowNumber += repeat;
            return true;
        }
        if (rowNumber + repeat > kMaxRows) {
            ++rowNumber;
            return fail(QStringLiteral("的行超出了表格最多 %1 行").arg(kMaxRows));
        }
        for (qint64 k = 0; k < repeat; ++k) {
            SourceRecord copy = record;
            copy.location = int(++rowNumber);
            if (!table->addRecord(std::move(copy))) {
                stopped = true;
                return false;
            }
        }
        return true;
    }

    // After the start of a table: rows, also inside header-rows and row groups.
    bool readTable()
    {
        using Child = XmlScanner::Child;
        return xml.readChildren([this] {
            const QByteArrayView name = xml.name();
            if (name == "table-row")
                return readRow(repeatCount(xml, "number-rows-repeated")) ? Child::Read : Child::Stop;
            if (name == "table-header-rows" || name == "table-row-group" || name == "table-rows")
                return Child::Enter;
            return Child::Skip;
        });
    }
};

enum class SheetStep { PassOver, Stop };

// Calls atSheet at the start of each sheet of content.xml, in order, with
// its index; a sheet passed over is skipped whole. Ends at the end of the
// document, at a Stop, or where the XML breaks (xml then has the error).
void forEachSheet(XmlScanner& xml, const std::function<SheetStep(int index)>& atSheet)
{
    using Child = XmlScanner::Child;
    int index = -1;
    xml.readDocument([&] {
        if (xml.name() != "table")
            return Child::Enter;
        return atSheet(++index) == SheetStep::Stop ? Child::Stop : Child::Skip;
    });
}

QString brokenXml(const QString& filePath, const XmlScanner& xml)
{
    return damaged(filePath, xml.faultIn(QStringLiteral("content.xml")), xml.technicalDetail());
}

} // namespace

bool parseOds(const QByteArray& bytes, const QString& filePath, const QString& sheet, SourceTable* table, QString* error)
{
    ZipPackage package(bytes);
    if (!package.open()) {
        *error = damaged(filePath, QStringLiteral("无法打开其中的压缩包目录"));
        return false;
    }
    QByteArray manifest;
    if (package.read(QStringLiteral("META-INF/manifest.xml"), &manifest, kMaxPartBytes) == ZipPackage::Read::Ok
        && manifest.contains("encryption-data")) {
        *error = QStringLiteral("文件 %1 是加密的表格，读不出里面的题目：请在表格软件中取消密码后另存为 .xlsx 再导入。")
                     .arg(shownPath(filePath));
        return false;
    }
    QByteArray content;
    const QString contentPart = QStringLiteral("content.xml");
    if (const ZipPackage::Read read = package.read(contentPart, &content, kMaxPartBytes); read != ZipPackage::Read::Ok) {
        *error = damaged(filePath, zipReadProblem(read, contentPart));
        return false;
    }

    // The sheets' names first, to choose one as for .xlsx; then the chosen
    // sheet is read straight into the table.
    QStringList names;
    {
        XmlScanner xml(content);
        forEachSheet(xml, [&](int) {
            names << attributeText(xml, "name");
            return SheetStep::PassOver;
        });
        if (xml.hasError()) {
            *error = brokenXml(filePath, xml);
            return false;
        }
    }
    if (names.isEmpty()) {
        *error = damaged(filePath, QStringLiteral("里面没有工作表"));
        return false;
    }
    const int chosen = chooseSheet(names, sheet, filePath, error);
    if (chosen < 0)
        return false;

    table->filePath = filePath;
    table->place = QStringLiteral("工作表“%1”").arg(names[chosen]);
    table->locationUnit = QStringLiteral("行");
    XmlScanner xml(content);
    bool stoppedByTable = false;
    forEachSheet(xml, [&](int index) {
        if (index != chosen)
            return SheetStep::PassOver;
        SheetReader reader{xml, filePath, table, error};
        // A cap or the sink: *error is set or the import has its own.
        stoppedByTable = !reader.readTable() && !xml.hasError();
        return SheetStep::Stop;
    });
    if (stoppedByTable)
        return false;
    if (xml.hasError()) {
        *error = brokenXml(filePath, xml);
        return false;
    }
    return foundHeader(*table, error);
}
