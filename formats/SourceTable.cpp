/*
 * Builds a SourceTable record by record and holds the rules for reading its cells. Cells enter a
 * record through placeCell, and the finished record goes to addRecord. The first one becomes the
 * header, whose last named column then limits what placeCell stores, so the header must be added
 * before later records are filled. Those go to sink if one is set, otherwise into records.
 */
#include "formats/ImportSteps.h"

#include "core/Schema.h"

#include <QFileInfo>

#include <cmath>

// A text of spaces is not blank, nor is a Boolean false.
bool isBlank(const SourceCell& cell)
{
    return cell.kind == SourceCell::Kind::Empty || (cell.kind == SourceCell::Kind::Text && cell.text.isEmpty());
}

QString spreadsheetColumnName(int index)
{
    QString letters;
    // There is no letter for zero, hence the i - 1: index 27 starts as 28, gives B, then 1 gives
    // A, making AB.
    for (int i = index + 1; i > 0; i = (i - 1) / 26)
        letters.prepend(QChar(u'A' + (i - 1) % 26));
    return letters;
}

// An empty cell means no. On false, *value is left unchanged.
bool parseYesNo(const SourceCell& cell, bool* value)
{
    if (cell.kind == SourceCell::Kind::Boolean) {
        *value = cell.boolean;
        return true;
    }
    const QString t = cell.text.trimmed();
    if (t.isEmpty() || t == u"否" || t == u"0" || t.compare(u"FALSE", Qt::CaseInsensitive) == 0
        || t.compare(u"N", Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    if (t == u"是" || t == u"1" || t.compare(u"TRUE", Qt::CaseInsensitive) == 0 || t.compare(u"Y", Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    return false;
}

QString normalizeLineBreaks(const QString& text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            // Skips the \n of a pair, so text that already uses \r\n comes out unchanged.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

bool SourceTable::addRecord(SourceRecord&& record)
{
    if (!hasHeader()) {
        header = std::move(record.cells);
        namedWidth_ = 0;
        // Unnamed columns at the end do not count: 题干, empty, 答案, empty gives a width of 3.
        for (int i = 0; i < header.size(); ++i)
            if (!header[i].text.trimmed().isEmpty())
                namedWidth_ = i + 1;
        return true;
    }
    if (sink)
        return sink(*this, std::move(record));
    records.append(std::move(record));
    return true;
}

void SourceTable::placeCell(SourceRecord& record, int column, SourceCell&& cell) const
{
    if (hasHeader() && column >= namedWidth_) {
        // Only the first stray value is kept, enough for convert to report it, and a far-off
        // column never enlarges the record.
        if (record.strayColumn < 0 && !isBlank(cell)) {
            record.strayColumn = column;
            record.strayText = std::move(cell.text);
        }
        return;
    }
    if (column >= record.cells.size())
        record.cells.resize(column + 1);
    record.cells[column] = std::move(cell);
}

int chooseSheet(const QStringList& names, const QString& requested, const QString& filePath, QString* error)
{
    const QString wanted = requested.isEmpty() ? kQuestionTable : requested;
    const qsizetype found = names.indexOf(wanted);
    if (found >= 0)
        return int(found);
    // Falls back to the first sheet only when none was asked for by name.
    if (requested.isEmpty() && !names.isEmpty())
        return 0;
    QStringList quoted;
    for (const QString& name : names)
        quoted << QStringLiteral("“%1”").arg(name);
    *error = QStringLiteral("文件 %1 里没有名为“%2”的工作表，只有 %3。请用 --sheet 指定其中一个。")
                 .arg(QFileInfo(filePath).absoluteFilePath(), requested, quoted.join(QStringLiteral("、")));
    return -1;
}

QString wholeNumberText(const QString& raw)
{
    bool ok = false;
    const double value = raw.toDouble(&ok);
    if (!ok)
        return raw;
    // Below 1e15 a whole double converts to qint64 exactly, so "3.0" becomes "3".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen digits drop binary rounding noise: 0.30000000000000004 becomes 0.3.
    return QString::number(value, 'g', 15);
}
