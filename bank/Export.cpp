/*
 * Reads the whole question table into memory, one QuestionRow for each record, in rowid order. The
 * table is verified first, then selected by explicit column names, and the caller's list is
 * replaced only once the last row has been read.
 */
#include "bank/Export.h"

#include "bank/Database.h"
#include "bank/Schema.h"

#include <sqlite3.h>

namespace {

QString columnText(sqlite3_stmt* s, int index)
{
    // The text is copied, because SQLite's buffer is valid only until the next step. A NULL column
    // has zero bytes and becomes an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, index)),
                             sqlite3_column_bytes(s, index));
}

} // namespace

bool readAllQuestions(DatabaseConnection& connection, QList<QuestionRow>* rows, QString* error)
{
    if (!verifyQuestionTable(connection, error))
        return false;
    // The indexes used below follow the order of questionColumns(): options at 5 to 8, the answer
    // at 9, drawn at 10, presets at 11 to 13. Reordering that list means changing them too.
    QByteArray sql = "SELECT ";
    const QStringList& names = questionColumns();
    for (int i = 0; i < names.size(); ++i)
        sql += (i ? ", \"" : "\"") + names[i].toUtf8() + "\"";
    sql += " FROM \"题库\" ORDER BY rowid";
    StatementHandle select = connection.prepare(sql, error);
    if (!select)
        return false;
    sqlite3_stmt* s = select.get();
    QList<QuestionRow> result;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        QuestionRow row;
        row.number = columnText(s, 0);
        row.group = columnText(s, 1);
        row.subjective = sqlite3_column_int(s, 2) != 0;
        row.type = columnText(s, 3);
        row.stem = columnText(s, 4);
        for (int k = 0; k < 4; ++k)
            row.options[k] = columnText(s, 5 + k);
        row.answer = columnText(s, 9);
        row.drawn = sqlite3_column_int(s, 10) != 0;
        for (int k = 0; k < 3; ++k)
            row.presets[k] = sqlite3_column_int(s, 11 + k) != 0;
        result.append(std::move(row));
    }
    // The loop also ends on an error, so anything but SQLITE_DONE fails the call instead of
    // passing off a partial list as complete.
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("读取题库文件 %1 的题目失败%2。")
                     .arg(connection.path(), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    *rows = std::move(result);
    return true;
}
