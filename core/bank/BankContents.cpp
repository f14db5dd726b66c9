/*
 * Answers questions about an open bank by running SQLite statements on the caller's connection,
 * and can encrypt the bank under a new password. Question records are read through
 * forEachQuestion, which checks the table and then passes rows on in rowid order; readAllQuestions
 * merely collects what it delivers. questionRowids sorts the same way, so on an unchanged table
 * its positions match those records. Stepping loops accept SQLITE_DONE as the one good ending, so
 * a read that breaks off is not taken for a short bank.
 */
#include "core/bank/BankContents.h"

#include "core/bank/Database.h"
#include "core/bank/Schema.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace {

QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

bool groupsWithCounts(DatabaseConnection& connection, QList<GroupTally>* groups, QString* error)
{
    // The comparison with 0 yields 1 for a question not drawn yet and 0 for a drawn one, so its
    // sum counts the undrawn: flags 0, 1, 0 give a count of 3 and a sum of 2. Sorting by
    // min(rowid) puts groups in order of their first row, not by name.
    StatementHandle select = connection.prepare("SELECT \"组别\", count(*), sum(\"是否抽过\" = 0) FROM \"题库\" "
                                                "GROUP BY \"组别\" ORDER BY min(rowid)",
                                                error);
    if (!select)
        return false;
    QList<GroupTally> result;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW)
        result.append({columnText(select.get(), 0), {sqlite3_column_int(select.get(), 1), sqlite3_column_int(select.get(), 2)}});
    // The rows so far sit in a local list, so on failure the caller's list stays as it was.
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("读取题库 %1 的组别失败%2。")
                     .arg(absolute(connection.path()), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    *groups = std::move(result);
    return true;
}

QStringList groupNames(const QList<GroupTally>& tallies)
{
    QStringList names;
    names.reserve(tallies.size());
    for (const GroupTally& tally : tallies)
        names << tally.group;
    return names;
}

bool groupExists(DatabaseConnection& connection, const QString& group, bool* exists, QString* error)
{
    StatementHandle query = connection.prepare("SELECT EXISTS (SELECT 1 FROM \"题库\" WHERE \"组别\" = ?)", error);
    if (!query)
        return false;
    const QByteArray name = group.toUtf8();
    // The length is in bytes, not characters: 甲组 is 6. SQLITE_TRANSIENT makes SQLite keep its own
    // copy of them.
    sqlite3_bind_text(query.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(query.get());
    // EXISTS gives one row, 0 or 1, even for an unknown group, so any other outcome is an error
    // and not a no.
    if (rc != SQLITE_ROW) {
        *error = sqliteErrorText(connection.handle(), rc);
        return false;
    }
    *exists = sqlite3_column_int(query.get(), 0) != 0;
    return true;
}

QStringList groupsMissingFromList(const QStringList& bankGroups, const QStringList& listed)
{
    QStringList missing;
    // Names must match exactly, and bank order is kept: 甲, 乙 and an empty name against a list of 甲
    // leave 乙.
    for (const QString& group : bankGroups)
        if (!group.isEmpty() && !listed.contains(group))
            missing << group;
    return missing;
}

bool questionTableExists(DatabaseConnection& connection, bool* exists, QString* error)
{
    return tableExists(connection, QStringLiteral("题库"), exists, error);
}

bool countQuestions(DatabaseConnection& connection, qint64* count, QString* error)
{
    *count = 0;
    bool exists = false;
    if (!questionTableExists(connection, &exists, error))
        return false;
    // No table is a success with the count of 0 set above; BankWriter::begin relies on this, as it
    // counts before it creates the table.
    if (!exists)
        return true;
    StatementHandle rows = connection.prepare("SELECT count(*) FROM \"题库\"", error);
    if (!rows)
        return false;
    const int rc = sqlite3_step(rows.get());
    if (rc != SQLITE_ROW) {
        *error = QStringLiteral("无法统计题库文件 %1 里的题目%2。")
                     .arg(absolute(connection.path()), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    *count = sqlite3_column_int64(rows.get(), 0);
    return true;
}

bool forEachQuestion(DatabaseConnection& connection, const std::function<bool(const Question&)>& each, QString* error)
{
    if (!verifyQuestionTable(connection, error))
        return false;
    const QByteArray sql = "SELECT " + questionColumnList() + " FROM \"题库\" ORDER BY rowid";
    StatementHandle select = connection.prepare(sql, error);
    if (!select)
        return false;
    sqlite3_stmt* s = select.get();
    int rc;
    // One object serves all rows, so a callback must copy what it wants to keep before it returns.
    Question question;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        readQuestion(s, 0, &question);
        // A stop asked for by the callback sets no error text here; a caller that must tell it
        // from a failed read has to remember it itself.
        if (!each(question))
            return false;
    }
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("读取题库文件 %1 的题目失败%2。")
                     .arg(connection.path(), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    return true;
}

bool questionRowids(DatabaseConnection& connection, QList<qint64>* ids, QString* error)
{
    ids->clear();
    StatementHandle select = connection.prepare("SELECT rowid FROM \"题库\" ORDER BY rowid", error);
    if (!select)
        return false;
    int rc;
    // Rowids go straight into the caller's list, so after a failure it may hold the first part of
    // them; use it only when true is returned.
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW)
        ids->append(sqlite3_column_int64(select.get(), 0));
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("读取题库文件 %1 的题目失败%2。")
                     .arg(connection.path(), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    return true;
}

bool readAllQuestions(DatabaseConnection& connection, QList<Question>* questions, QString* error)
{
    QList<Question> result;
    // The append copies the record before the next row overwrites it. Since keep never stops the
    // walk, false below can only mean a failed read.
    const auto keep = [&](const Question& question) {
        result.append(question);
        return true;
    };
    if (!forEachQuestion(connection, keep, error))
        return false;
    *questions = std::move(result);
    return true;
}

bool changeBankPassword(DatabaseConnection& connection, const QString& password, QString* error)
{
    // The key is made of the password's UTF-8 bytes, so opening the bank later must turn the same
    // text into the same bytes.
    const QByteArray key = password.toUtf8();
    const int rc = sqlite3_rekey(connection.handle(), key.constData(), int(key.size()));
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("题库 %1 重新加密失败%2，密码没有修改。")
                     .arg(absolute(connection.path()), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    return true;
}
