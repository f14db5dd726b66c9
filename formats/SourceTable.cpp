/*
 * Turns the cells a reader delivers into header and records, and holds the small steps the readers
 * share. placeCell fills a record and addRecord takes it: the first one becomes the header and
 * fixes namedWidth_, which placeCell then uses to turn away cells further right. The header must
 * therefore be added before cells of the next record are placed. Later records go to the sink if
 * one is set, else into the table, and foundHeader gives the closing verdict.
 */
#include "formats/SourceTable.h"

#include "core/bank/Schema.h"
#include "core/files/Files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cmath>

bool isBlank(const SourceCell& cell)
{
    return cell.kind == SourceCell::Kind::Empty || (cell.kind == SourceCell::Kind::Text && cell.text.isEmpty());
}

QString spreadsheetColumnName(int index)
{
    QString letters;
    // There is no zero digit in these letters, hence the minus one at each step: index 25 gives Z,
    // while index 26 starts at 27, yields A, carries 1 and yields A again, so AA.
    for (int i = index + 1; i > 0; i = (i - 1) / 26)
        letters.prepend(QChar(u'A' + (i - 1) % 26));
    return letters;
}

bool SourceRecord::isBlank() const
{
    return strayColumn < 0 && std::all_of(cells.begin(), cells.end(), [](const SourceCell& cell) { return ::isBlank(cell); });
}

bool SourceTable::addRecord(SourceRecord&& record)
{
    if (!hasHeader()) {
        header = std::move(record.cells);
        // The width ends after the last name that is not blank, so a gap between names stays a
        // column: names at 0 and 2 with blanks at 1 and 3 give 3.
        namedWidth_ = 0;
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
        // The first non-blank cell placed wins, so the noted column is the leftmost only when
        // cells come in column order.
        if (record.strayColumn < 0 && !isBlank(cell)) {
            record.strayColumn = column;
            record.strayText = std::move(cell.text);
        }
        return;
    }
    // Skipped columns are filled with Empty cells, so an index in cells is always the sheet's
    // column.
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
    // Below 1e15 a double holds whole numbers exactly and the cast to qint64 cannot overflow.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen digits drop the noise of binary fractions: 0.30000000000000004 becomes 0.3.
    return QString::number(value, 'g', 15);
}

QString cannotReadMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("无法读取文件 %1（%2）。请检查文件是否存在、是否有读取权限。").arg(shownPath(path), reason);
}

bool foundHeader(const SourceTable& table, QString* error)
{
    if (table.hasHeader())
        return true;
    *error = table.place.isEmpty()
               ? QStringLiteral("文件 %1 没有表头行：文件是空的。第一行应写列名，例如 题号,组别,题干,答案。")
                     .arg(shownPath(table.filePath))
               : QStringLiteral("文件 %1 的%2没有表头行：它是空的。第一行应写列名，例如 题号、组别、题干、答案。")
                     .arg(shownPath(table.filePath), table.place);
    return false;
}

QString damagedFileMessage(const QString& path, const QString& kind, const QString& detail, const QString& advice,
                           const QString& technical)
{
    const QString message = QStringLiteral("文件 %1 不是完整有效的 %2：%3。文件可能没有保存完整或已损坏，%4")
                                .arg(shownPath(path), kind, detail, advice);
    return technical.isEmpty() ? message : message + QStringLiteral("\n技术细节：") + technical;
}

bool readWholeFile(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = cannotReadMessage(path, file.errorString());
        return false;
    }
    *bytes = file.readAll();
    return true;
}
