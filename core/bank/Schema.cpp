/*
 * Fixes the layout of the question table and moves questions between it and Question values. One
 * ordered column list drives the CREATE TABLE text, the SELECT list and the check of an opened
 * bank, while bindQuestion and readQuestion follow the same order by fixed offsets. A new bank
 * goes through createQuestionTable, which adds the indexes too; an existing one goes through
 * verifyQuestionTable before its store relies on it.
 */
#include "core/bank/Schema.h"

#include "core/bank/Database.h"

#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

// The order is a contract: the offsets in bindQuestion and readQuestion are positions in this
// list. 题干 stands fifth, so both use offset 4; moving or inserting a name means changing both
// functions as well.
const QStringList& questionColumns()
{
    static const QStringList columns = {
        QStringLiteral("题号"),       QStringLiteral("组别"),       QStringLiteral("是否主观题"), QStringLiteral("题型"),
        QStringLiteral("题干"),       QStringLiteral("选项一"),     QStringLiteral("选项二"),     QStringLiteral("选项三"),
        QStringLiteral("选项四"),     QStringLiteral("答案"),       QStringLiteral("是否抽过"),   QStringLiteral("是否作弊一"),
        QStringLiteral("是否作弊二"), QStringLiteral("是否作弊三"),
    };
    return columns;
}

bool isQuestionColumn(const QString& name)
{
    return questionColumns().contains(name);
}

// The list is checked first, so a foreign name that merely starts with 是否 is no flag. 是否主观题 counts
// as one and gets the same 0 or 1 constraint as the marks.
bool isFlagColumn(const QString& name)
{
    return isQuestionColumn(name) && name.startsWith(QStringLiteral("是否"));
}

QByteArray questionColumnList()
{
    QByteArray list;
    for (const QString& c : questionColumns())
        list += (list.isEmpty() ? "\"" : ", \"") + c.toUtf8() + '"';
    return list;
}

namespace {

// SQLITE_TRANSIENT makes SQLite copy the text, since bytes is gone when this returns. textBytes,
// when given, is a running total in UTF-8 bytes that the caller must initialize.
bool bindText(sqlite3_stmt* statement, int index, const QString& text, qint64* textBytes)
{
    const QByteArray bytes = text.toUtf8();
    if (textBytes)
        *textBytes += bytes.size();
    return sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool bindFlag(sqlite3_stmt* statement, int index, bool value)
{
    return sqlite3_bind_int(statement, index, value ? 1 : 0) == SQLITE_OK;
}

} // namespace

// Fills 14 consecutive parameters starting at i, so i = 1 covers 1 to 14. The first failure stops
// the rest, leaving later parameters unbound; the statement must not be stepped after false.
bool bindQuestion(sqlite3_stmt* s, int i, const Question& q, qint64* textBytes)
{
    bool bound = bindText(s, i, q.number, textBytes) && bindText(s, i + 1, q.group, textBytes) && bindFlag(s, i + 2, q.subjective)
              && bindText(s, i + 3, q.type, textBytes) && bindText(s, i + 4, q.stem, textBytes);
    for (int k = 0; k < 4; ++k)
        bound = bound && bindText(s, i + 5 + k, q.options[k], textBytes);
    bound = bound && bindText(s, i + 9, q.answer, textBytes) && bindFlag(s, i + 10, q.drawn);
    for (int k = 0; k < 3; ++k)
        bound = bound && bindFlag(s, i + 11 + k, q.presets[k]);
    return bound;
}

// Result columns count from 0, and c is where 题号 stands. After a leading rowid c is 1, which puts
// 答案 in column 10. The id is not touched here; loadRow sets it from the rowid.
void readQuestion(sqlite3_stmt* s, int c, Question* q)
{
    q->number = columnText(s, c);
    q->group = columnText(s, c + 1);
    q->subjective = sqlite3_column_int(s, c + 2) != 0;
    q->type = columnText(s, c + 3);
    q->stem = columnText(s, c + 4);
    for (int k = 0; k < 4; ++k)
        q->options[k] = columnText(s, c + 5 + k);
    q->answer = columnText(s, c + 9);
    q->drawn = sqlite3_column_int(s, c + 10) != 0;
    for (int k = 0; k < 3; ++k)
        q->presets[k] = sqlite3_column_int(s, c + 11 + k) != 0;
}

// An existing table is left as it is, even with other columns, so success here does not replace
// verifyQuestionTable.
bool createQuestionTable(DatabaseConnection& connection, QString* error)
{
    // Texts are never NULL, so the empty group text matches questions with an
    // empty group, and yes/no values are strictly 0 or 1.
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"题库\" (");
    const QStringList& columns = questionColumns();
    for (int i = 0; i < columns.size(); ++i) {
        const QString& c = columns[i];
        if (i)
            sql += QStringLiteral(", ");
        if (isFlagColumn(c))
            sql += QStringLiteral("\"%1\" INTEGER NOT NULL DEFAULT 0 CHECK (\"%1\" IN (0, 1))").arg(c);
        else
            sql += QStringLiteral("\"%1\" TEXT NOT NULL DEFAULT ''").arg(c);
    }
    sql += QStringLiteral(")");
    return connection.exec(sql.toUtf8().constData(), error) && ensureQuestionIndexes(connection, error);
}

// Can be repeated on any bank, as existing indexes are skipped. The second index serves searches
// without a group, such as pickAnyUndrawn.
bool ensureQuestionIndexes(DatabaseConnection& connection, QString* error)
{
    // The group index carries the draw's flags as well, so a count, a draw and
    // a preset draw within a group never have to read the table's rows.
    return connection.exec("CREATE INDEX IF NOT EXISTS \"题库_组别\" ON \"题库\" "
                           "(\"组别\", \"是否抽过\", \"是否作弊一\", \"是否作弊二\", \"是否作弊三\")",
                           error)
        && connection.exec("CREATE INDEX IF NOT EXISTS \"题库_是否抽过\" ON \"题库\" (\"是否抽过\")", error);
}

bool verifyQuestionTable(DatabaseConnection& connection, QString* error)
{
    const QString file = QFileInfo(connection.path()).absoluteFilePath();
    StatementHandle info = connection.prepare("PRAGMA table_info(\"题库\")", error);
    if (!info)
        return false;
    QSet<QString> present;
    while (sqlite3_step(info.get()) == SQLITE_ROW)
        present.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1))));
    if (present.isEmpty()) {
        *error = QStringLiteral("题库文件 %1 里没有题目表“题库”。请用 quizdraw-bank import 导入题目。").arg(file);
        return false;
    }
    // Every absent column is gathered so that one message names them all. Extra columns are
    // accepted, and types and constraints are not compared.
    QStringList missing;
    for (const QString& c : questionColumns())
        if (!present.contains(c))
            missing << c;
    if (!missing.isEmpty()) {
        *error = QStringLiteral("题库文件 %1 的题目表“题库”缺少列：%2。请用 quizdraw-bank 重新导入题库。")
                     .arg(file, missing.join(QStringLiteral("、")));
        return false;
    }
    return true;
}
