/*
 * Turns a list of column = value conditions into SQL on the question table and keeps one loaded
 * row in memory. A set needs a connection, then open(); filter() adds conditions, and counting,
 * positioning and bulk writes build their WHERE clause from that shared list. goTo() and
 * goToRandom() load the current row, which the read methods and writeBool() then work on. Changes
 * that could make the cached count or row stale discard them, so the next count queries again.
 */
#include "bank/RecordSet.h"

#include "core/Schema.h"

#include <sqlite3.h>

// The pointer is borrowed: nothing here deletes it, so the connection must outlive its use by the
// set.
void RecordSet::setConnection(DatabaseConnection* connection)
{
    connection_ = connection;
}

bool RecordSet::open(const QString& table, const std::vector<Condition>& where)
{
    // Reopening starts from no conditions; otherwise the old ones would keep narrowing the new
    // set.
    close();
    if (table != kQuestionTable) {
        lastError_ = QStringLiteral("未知的表：%1").arg(table);
        return false;
    }
    if (!connection_ || !connection_->isOpen()) {
        lastError_ = QStringLiteral("题库没有连接。");
        return false;
    }
    // Set before the loop because filter() refuses a closed set.
    open_ = true;
    for (const Condition& c : where)
        if (!filter(c)) {
            // A half-filtered set would hold too many rows, so it is closed; close() keeps the
            // message filter() left in lastError_.
            close();
            return false;
        }
    return true;
}

// An unknown column leaves the existing conditions, count and row as they were.
bool RecordSet::filter(const Condition& condition)
{
    if (!open_)
        return false;
    if (!isQuestionColumn(condition.column)) {
        lastError_ = QStringLiteral("未知的列：%1").arg(condition.column);
        return false;
    }
    conditions_.push_back(condition);
    count_ = -1;
    // The loaded row may not satisfy the new condition.
    hasRow_ = false;
    return true;
}

// Two conditions on columns a and b give WHERE "a" = ? AND "b" = ?; none gives an empty text,
// which means every row. The placeholders stand in the order of conditions_, and bindConditions()
// relies on that.
QByteArray RecordSet::whereClause() const
{
    QByteArray sql;
    for (const Condition& c : conditions_) {
        sql += sql.isEmpty() ? " WHERE " : " AND ";
        // The column name was checked against the table's own columns.
        sql += '"' + c.column.toUtf8() + "\" = ?";
    }
    return sql;
}

bool RecordSet::bindConditions(sqlite3_stmt* statement, int firstIndex) const
{
    int index = firstIndex;
    for (const Condition& c : conditions_) {
        int rc;
        if (c.value.typeId() == QMetaType::QString) {
            const QByteArray text = c.value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is destroyed at the end of
            // this block, before the statement runs.
            rc = sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_int64(statement, index, c.value.toLongLong());
        }
        if (rc != SQLITE_OK)
            return false;
        ++index;
    }
    return true;
}

int RecordSet::recordCount()
{
    if (!open_ || !connection_ || !connection_->isOpen())
        return 0;
    // -1 marks an unknown count, so a cached 0 is still a valid answer.
    if (count_ >= 0)
        return count_;
    StatementHandle statement =
        connection_->prepare("SELECT count(*) FROM \"题库\"" + whereClause(), &lastError_);
    // A failure also reads as 0 but is not cached, so the next call tries again.
    if (!statement || !bindConditions(statement.get()) || sqlite3_step(statement.get()) != SQLITE_ROW)
        return 0;
    count_ = sqlite3_column_int(statement.get(), 0);
    return count_;
}

QByteArray RecordSet::rowSelect() const
{
    QByteArray sql = "SELECT rowid";
    for (const QString& c : questionColumns())
        sql += ", \"" + c.toUtf8() + '"';
    return sql + " FROM \"题库\"";
}

// Steps the statement once and copies the row out, so the statement may be finalized afterwards.
// When no row comes, hasRow_ is left alone; callers clear it beforehand.
bool RecordSet::loadRow(sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_ROW)
        return false;
    hasRow_ = true;
    currentRowid_ = sqlite3_column_int64(statement, 0);
    // Column 0 is the rowid, so question column i sits at i + 1. currentRow_ has 14 places, which
    // questionColumns() must not exceed.
    for (int i = 0; i < questionColumns().size(); ++i) {
        if (sqlite3_column_type(statement, i + 1) == SQLITE_INTEGER)
            currentRow_[i] = sqlite3_column_int(statement, i + 1);
        else
            currentRow_[i] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i + 1)));
    }
    return true;
}

bool RecordSet::goTo(int position)
{
    hasRow_ = false;
    if (!open_ || !connection_ || !connection_->isOpen() || position < 0)
        return false;
    StatementHandle statement = connection_->prepare(rowSelect() + whereClause() + " LIMIT 1 OFFSET ?", &lastError_);
    if (!statement || !bindConditions(statement.get()))
        return false;
    // The offset's placeholder follows those of the conditions: with two conditions it is number
    // 3.
    sqlite3_bind_int64(statement.get(), int(conditions_.size()) + 1, position);
    return loadRow(statement.get());
}

bool RecordSet::goToRandom(std::mt19937& generator)
{
    hasRow_ = false;
    if (!open_ || !connection_ || !connection_->isOpen())
        return false;
    // Rejection sampling over the rowid range: a rowid drawn uniformly that
    // names a row of the set is a uniform pick among the set's rows. Counting
    // and walking to an offset would read every candidate, which on a million
    // questions takes longer than a tick of the rolling display. When most
    // rowids miss (a small set in a large table), the exact walk takes over;
    // both stages treat every row alike, so the pick stays uniform.
    StatementHandle range = connection_->prepare(
        // Two subqueries: each min or max alone is a single index lookup.
        "SELECT (SELECT min(rowid) FROM \"题库\"), (SELECT max(rowid) FROM \"题库\")", &lastError_);
    // On an empty table min(rowid) is NULL, and there is no range to draw from.
    if (!range || sqlite3_step(range.get()) != SQLITE_ROW || sqlite3_column_type(range.get(), 0) == SQLITE_NULL)
        return false;
    const long long first = sqlite3_column_int64(range.get(), 0);
    const long long last = sqlite3_column_int64(range.get(), 1);
    // Without conditions whereClause() is empty, so the rowid test has to bring its own WHERE.
    StatementHandle probe = connection_->prepare(
        rowSelect() + (conditions_.empty() ? " WHERE rowid = ?" : whereClause() + " AND rowid = ?"), &lastError_);
    if (!probe || !bindConditions(probe.get()))
        return false;
    std::uniform_int_distribution<long long> anyRowid(first, last);
    // If half the rowids belong to the set, 64 misses in a row practically never happen; if one in
    // 1000 does, about 94% of draws end in the walk below.
    for (int attempt = 0; attempt < 64; ++attempt) {
        sqlite3_bind_int64(probe.get(), int(conditions_.size()) + 1, anyRowid(generator));
        if (loadRow(probe.get()))
            return true;
        // SQLite refuses to bind to a stepped statement until it is reset. The reset keeps the
        // bound conditions, so only the rowid is bound anew.
        sqlite3_reset(probe.get());
    }
    const int n = recordCount();
    // With n = 0 the upper bound below would be -1, an invalid range.
    if (n == 0)
        return false;
    return goTo(std::uniform_int_distribution<int>(0, n - 1)(generator));
}

QString RecordSet::readText(const QString& field) const
{
    const int i = int(questionColumns().indexOf(field));
    if (!hasCurrentRow() || i < 0)
        return {};
    return currentRow_[i].toString();
}

bool RecordSet::readBool(const QString& field) const
{
    const int i = int(questionColumns().indexOf(field));
    if (!hasCurrentRow() || i < 0)
        return false;
    return currentRow_[i].toInt() != 0;
}

bool RecordSet::writeBool(const QString& field, bool value, QString* error)
{
    if (!hasCurrentRow() || !connection_ || !connection_->isOpen()) {
        *error = QStringLiteral("没有当前题目可写。");
        return false;
    }
    // A column name cannot be bound as a parameter, so it is checked before it goes into the SQL
    // text.
    if (!isFlagColumn(field)) {
        *error = QStringLiteral("未知的是否列：%1").arg(field);
        return false;
    }
    StatementHandle statement = connection_->prepare(
        "UPDATE \"题库\" SET \"" + field.toUtf8() + "\" = ? WHERE rowid = ?", error);
    if (!statement)
        return false;
    sqlite3_bind_int(statement.get(), 1, value ? 1 : 0);
    sqlite3_bind_int64(statement.get(), 2, currentRowid_);
    // Outside a transaction the update is its own transaction: when step
    // returns, the change is on disk (synchronous=FULL).
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("题库文件 %1 写入失败%2。")
                     .arg(connection_->path(), sqliteErrorText(connection_->handle(), rc));
        return false;
    }
    // An update that matches no row still ends in SQLITE_DONE; only the change count shows that
    // the row has gone.
    if (sqlite3_changes(connection_->handle()) != 1) {
        *error = QStringLiteral("题库文件 %1 中找不到这道题了。").arg(connection_->path());
        return false;
    }
    // Keeps readBool() in step with the file without loading the row again. The row stays current
    // even if it no longer meets the conditions.
    currentRow_[questionColumns().indexOf(field)] = value ? 1 : 0;
    // The conditions may depend on the written column.
    count_ = -1;
    return true;
}

// A set without rows is a success here: the number of changed rows is not checked.
bool RecordSet::writeBoolToAll(const QString& field, bool value, QString* error)
{
    if (!open_ || !connection_ || !connection_->isOpen()) {
        *error = QStringLiteral("题库没有连接。");
        return false;
    }
    if (!isFlagColumn(field)) {
        *error = QStringLiteral("未知的是否列：%1").arg(field);
        return false;
    }
    StatementHandle statement = connection_->prepare(
        "UPDATE \"题库\" SET \"" + field.toUtf8() + "\" = ?" + whereClause(), error);
    if (!statement)
        return false;
    sqlite3_bind_int(statement.get(), 1, value ? 1 : 0);
    // The set's own conditions follow the value being written.
    if (!bindConditions(statement.get(), 2)) {
        *error = sqliteErrorText(connection_->handle(), sqlite3_errcode(connection_->handle()));
        return false;
    }
    // One statement is one transaction: a failure leaves every row as it was.
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("题库文件 %1 写入失败%2。")
                     .arg(connection_->path(), sqliteErrorText(connection_->handle(), rc));
        return false;
    }
    count_ = -1;
    // The copy in memory may hold the old flag, so a row must be loaded again before reading.
    hasRow_ = false;
    return true;
}

// connection_ and lastError_ survive, so the set can be reopened and the reason for a failed
// open() still read.
void RecordSet::close()
{
    open_ = false;
    conditions_.clear();
    count_ = -1;
    hasRow_ = false;
    currentRow_ = {};
}
