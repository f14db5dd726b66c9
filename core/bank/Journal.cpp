/*
 * Keeps the contest journal as rows of a table in the bank and turns those rows into lines of the
 * contest record file. Entries are built with journalEntryFor or undoEntryFor and stored by
 * addJournalEntry, which begins no transaction itself and hands the new row id back. Reading goes
 * through forEachJournalEntry, in id order. catchUpRecordFile joins the two sides: it renders each
 * row with journalRecordLine, counts it off against the file and appends what is lacking. The step
 * hook is one process-wide function that is told how far a write has come.
 */
#include "core/bank/Journal.h"

#include "core/bank/Database.h"
#include "core/bank/Question.h"
#include "core/contest/ContestRecord.h"
#include "core/contest/RoundLog.h"
#include "core/contest/Rounds.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

namespace {

// A function-local static, built on first use. It is returned by reference so that
// setJournalStepHook can assign to the same object journalStep calls.
std::function<void(JournalStep)>& stepHook()
{
    static std::function<void(JournalStep)> hook;
    return hook;
}

// A lookup that fails counts as no table, and its error text is dropped.
bool journalTableExists(DatabaseConnection& connection)
{
    QString ignored;
    bool exists = false;
    return tableExists(connection, QStringLiteral("比赛日志"), &exists, &ignored) && exists;
}

QString writeFailure(DatabaseConnection& connection, int rc)
{
    return QStringLiteral("题库文件 %1 写入失败%2。")
        .arg(QFileInfo(connection.path()).absoluteFilePath(), sqliteErrorText(connection.handle(), rc));
}

// Banks journaled before teams were scored lack the column; their rows are
// no score events, so 0 is right for every one of them.
bool hasTotalColumn(DatabaseConnection& connection)
{
    QString ignored;
    StatementHandle query = connection.prepare("PRAGMA table_info(\"比赛日志\")", &ignored);
    // table_info gives one row per column of the table, with the column's name at index 1. A
    // failed prepare skips the loop and answers false.
    while (query && sqlite3_step(query.get()) == SQLITE_ROW) {
        if (columnText(query.get(), 1) == QStringLiteral("总分"))
            return true;
    }
    return false;
}

// SQLite's ADD COLUMN has no "if not exists" and fails on a duplicate name, hence the look first.
// NOT NULL on an added column also requires a default that is not null.
bool addTotalColumn(DatabaseConnection& connection, QString* error)
{
    if (hasTotalColumn(connection))
        return true;
    return connection.exec("ALTER TABLE \"比赛日志\" ADD COLUMN \"总分\" INTEGER NOT NULL DEFAULT 0", error);
}

} // namespace

// An undo counts only once its team is set. undoEntryFor leaves the team empty, so the undo of a
// draw stays a plain line unless the caller fills it in.
bool isScoreEntry(const JournalEntry& entry)
{
    return entry.kind == JournalKind::Ruling || entry.kind == JournalKind::Stake || entry.kind == JournalKind::Adjust
        || entry.kind == JournalKind::NewContest || entry.kind == JournalKind::Rename || entry.kind == JournalKind::JudgesMarks
        || (entry.kind == JournalKind::Undo && !entry.team.isEmpty());
}

JournalEntry journalEntryFor(const QString& kind, const Question& question, const QString& time)
{
    JournalEntry entry;
    entry.time = time;
    entry.kind = kind;
    entry.group = question.group;
    entry.question = question.id;
    entry.number = question.number;
    entry.type = question.type;
    entry.text = contestRecordExcerpt(question.stem);
    return entry;
}

// Team, value and total stay at their defaults here. The text joins the struck kind and text: a
// draw (抽题) with text T gives "撤销抽题：T", and one without text gives just "撤销抽题", with no colon.
JournalEntry undoEntryFor(const JournalEntry& struck, const QString& time)
{
    JournalEntry undo;
    undo.time = time;
    undo.kind = JournalKind::Undo;
    undo.group = struck.group;
    undo.number = struck.number;
    undo.type = struck.type;
    undo.question = struck.question;
    undo.text = QStringLiteral("撤销%1").arg(struck.kind) + (struck.text.isEmpty() ? QString() : u'：' + struck.text);
    return undo;
}

// An existing table is left as it is by IF NOT EXISTS, whatever columns it has, so the total
// column is added in a second step. Running this again on a complete table changes nothing.
bool createJournalTable(DatabaseConnection& connection, QString* error)
{
    // AUTOINCREMENT: an id is never given twice, so "newer than" stays true
    // whatever happens to older rows.
    return connection.exec("CREATE TABLE IF NOT EXISTS \"比赛日志\" ("
                           "\"序号\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "\"时间\" TEXT NOT NULL, "
                           "\"类别\" TEXT NOT NULL, "
                           "\"组别\" TEXT NOT NULL DEFAULT '', "
                           "\"题目\" INTEGER NOT NULL DEFAULT 0, "
                           "\"题号\" TEXT NOT NULL DEFAULT '', "
                           "\"题型\" TEXT NOT NULL DEFAULT '', "
                           "\"题干\" TEXT NOT NULL DEFAULT '', "
                           "\"队伍\" TEXT NOT NULL DEFAULT '', "
                           "\"数值\" INTEGER NOT NULL DEFAULT 0, "
                           "\"已撤销\" INTEGER NOT NULL DEFAULT 0 CHECK (\"已撤销\" IN (0, 1)), "
                           "\"总分\" INTEGER NOT NULL DEFAULT 0)",
                           error)
        && addTotalColumn(connection, error);
}

bool addJournalEntry(DatabaseConnection& connection, JournalEntry* entry, QString* error)
{
    StatementHandle insert = connection.prepare("INSERT INTO \"比赛日志\" (\"时间\", \"类别\", \"组别\", \"题目\", \"题号\", "
                                                "\"题型\", \"题干\", \"队伍\", \"数值\", \"已撤销\", \"总分\") "
                                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                                error);
    if (!insert)
        return false;
    sqlite3_stmt* s = insert.get();
    // Parameters count from 1, in the order of the column list above. The chain stops at the first
    // bind that fails; the insert is then not run, and the connection's error code takes the place
    // of the step's result, so both kinds of failure leave by the same branch.
    const bool bound = bindText(s, 1, entry->time) && bindText(s, 2, entry->kind) && bindText(s, 3, entry->group)
                    && sqlite3_bind_int64(s, 4, entry->question) == SQLITE_OK && bindText(s, 5, entry->number)
                    && bindText(s, 6, entry->type) && bindText(s, 7, entry->text) && bindText(s, 8, entry->team)
                    && sqlite3_bind_int64(s, 9, entry->value) == SQLITE_OK
                    && sqlite3_bind_int(s, 10, entry->undone ? 1 : 0) == SQLITE_OK
                    && sqlite3_bind_int64(s, 11, entry->total) == SQLITE_OK;
    const int rc = bound ? sqlite3_step(s) : sqlite3_errcode(connection.handle());
    if (rc != SQLITE_DONE) {
        *error = writeFailure(connection, rc);
        return false;
    }
    // 序号 is an INTEGER PRIMARY KEY, which makes it the rowid. The value belongs to the
    // connection's latest insert, so it must be read before another insert runs on it.
    entry->id = sqlite3_last_insert_rowid(connection.handle());
    return true;
}

bool markJournalEntryUndone(DatabaseConnection& connection, qint64 id, QString* error)
{
    StatementHandle update = connection.prepare("UPDATE \"比赛日志\" SET \"已撤销\" = 1 WHERE \"序号\" = ?", error);
    if (!update)
        return false;
    sqlite3_bind_int64(update.get(), 1, id);
    // An UPDATE returns no rows and ends in SQLITE_DONE however many it matched, so true means the
    // statement ran, not that the id was found.
    const int rc = sqlite3_step(update.get());
    if (rc != SQLITE_DONE) {
        *error = writeFailure(connection, rc);
        return false;
    }
    return true;
}

qint64 latestJournalId(DatabaseConnection& connection)
{
    if (!connection.isOpen() || !journalTableExists(connection))
        return 0;
    QString ignored;
    StatementHandle query = connection.prepare("SELECT max(\"序号\") FROM \"比赛日志\"", &ignored);
    // max() over an empty table still yields one row, holding NULL, which sqlite3_column_int64
    // reads as 0. Real ids start at 1, so 0 can stand for "no entry".
    return query && sqlite3_step(query.get()) == SQLITE_ROW ? sqlite3_column_int64(query.get(), 0) : 0;
}

// The comparison is strict, so an id from latestJournalId can be kept as a bookmark: with 7 kept,
// a 换题库 row 8 gives true, while row 7 itself does not count. The two literals in the query must
// stay equal to JournalKind::NewBank and JournalKind::ReplacingImport.
bool questionsReplacedSince(DatabaseConnection& connection, qint64 afterId)
{
    QString ignored;
    StatementHandle query = connection.prepare("SELECT 1 FROM \"比赛日志\" WHERE \"序号\" > ? "
                                               "AND \"类别\" IN ('换题库', '替换导入') LIMIT 1",
                                               &ignored);
    if (!query)
        return false;
    sqlite3_bind_int64(query.get(), 1, afterId);
    return sqlite3_step(query.get()) == SQLITE_ROW;
}

// A missing table is an empty journal, not an error: each is never called and the result is true.
bool forEachJournalEntry(DatabaseConnection& connection, const std::function<bool(const JournalEntry&)>& each, QString* error)
{
    if (!journalTableExists(connection))
        return true;
    // A read-only bank from before scores keeps its old columns.
    const QByteArray total = hasTotalColumn(connection) ? "\"总分\"" : "0";
    // The literal 0 takes the missing column's place in the select list, so index 11 is there to
    // read in both cases.
    StatementHandle query = connection.prepare("SELECT \"序号\", \"时间\", \"类别\", \"组别\", \"题目\", \"题号\", \"题型\", "
                                               "\"题干\", \"队伍\", \"数值\", \"已撤销\", "
                                                   + total + " FROM \"比赛日志\" ORDER BY \"序号\"",
                                               error);
    if (!query)
        return false;
    sqlite3_stmt* s = query.get();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        JournalEntry entry;
        entry.id = sqlite3_column_int64(s, 0);
        entry.time = columnText(s, 1);
        entry.kind = columnText(s, 2);
        entry.group = columnText(s, 3);
        entry.question = sqlite3_column_int64(s, 4);
        entry.number = columnText(s, 5);
        entry.type = columnText(s, 6);
        entry.text = columnText(s, 7);
        entry.team = columnText(s, 8);
        entry.value = sqlite3_column_int64(s, 9);
        entry.undone = sqlite3_column_int(s, 10) != 0;
        entry.total = sqlite3_column_int64(s, 11);
        // Stopping early is a success. It has to return here, since rc is still SQLITE_ROW and the
        // check after the loop would take that for a read error.
        if (!each(entry))
            return true;
    }
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("读取题库文件 %1 的比赛日志失败%2。")
                     .arg(QFileInfo(connection.path()).absoluteFilePath(), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    return true;
}

// Entries that are no score events keep the line of contestRecordLine unchanged; score events get
// three more fields: team, change and total.
QByteArray journalRecordLine(const JournalEntry& entry, bool tenths)
{
    QByteArray line = contestRecordLine(entry.time, entry.kind, entry.group, entry.number, entry.type, entry.text);
    if (isScoreEntry(entry)) {
        // A stake and a new contest change no team's score by themselves.
        const bool changes = entry.kind != JournalKind::Stake && entry.kind != JournalKind::NewContest
                          && entry.kind != JournalKind::Rename;
        // Judges' marks keep their tenths; an undo's and a total's unit is the contest's (tenths
        // under a plan with judges' marks, as the rows are written then); a new contest's start is whole points.
        const qint64 change = entry.kind == JournalKind::Undo ? entry.value : entryTenths(entry);
        // Brings a new contest's start to tenths, so 100 points become 1000 and can be passed to
        // shown as tenths below.
        const qint64 total = entry.kind == JournalKind::NewContest ? entry.total * 10 : entry.total;
        // inTenths is the unit points comes in, the captured tenths the unit that is printed. 120
        // tenths print as 12 in whole points; 12 whole points are raised to 120 before tenthsText
        // formats them.
        const auto shown = [tenths](qint64 points, bool inTenths) {
            if (tenths)
                return tenthsText(inTenths ? points : points * 10).toUtf8();
            return QByteArray::number(inTenths ? points / 10 : points);
        };
        // Takes off the closing "\r\n" so that the fields can follow on the same line; it is put
        // back at the end.
        line.chop(2);
        // Passing tenths as the unit of an undo's change or a running total means no scaling: a
        // stored 30 goes to tenthsText as 30, or prints as 30. An entry that changes no score
        // leaves its change field empty but keeps the comma, so the total stays in its column.
        line += ',' + contestRecordField(entry.team).toUtf8() + ','
              + (changes ? (entry.kind == JournalKind::Undo ? shown(change, tenths) : shown(change, true)) : QByteArray()) + ','
              + (entry.kind == JournalKind::NewContest ? shown(total, true) : shown(total, tenths)) + "\r\n";
    }
    return line;
}

// Works as a difference of counted lines: if the journal gives three entries with the same key and
// the file holds two, one is appended. Without a file nothing is held, and the whole journal is
// written.
bool catchUpRecordFile(DatabaseConnection& connection, const QString& recordPath, int* appended, QString* error, bool tenths)
{
    if (appended)
        *appended = 0;
    // The lines the file holds, each with how often it is there.
    QHash<QByteArray, int> held;
    QFile file(recordPath);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("抽题记录文件 %1 读不出来（%2），没能补上缺少的记录。请检查它的读写权限；比赛可以照常进行。")
                         .arg(QFileInfo(recordPath).absoluteFilePath(), file.errorString());
            return false;
        }
        QByteArray bytes = file.readAll();
        // The UTF-8 byte order mark would otherwise stick to the first line and keep its key from
        // matching.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // split takes the '\n' away and leaves the '\r'; the '\n' is put back so that a key is
        // made from a whole line, as it is for journal entries below. The empty piece after the
        // last line break is skipped.
        for (const QByteArray& line : bytes.split('\n'))
            if (!line.isEmpty())
                ++held[contestRecordLineKey(line + '\n')];
    }
    QByteArray missing;
    int count = 0;
    const bool read = forEachJournalEntry(
        connection,
        [&](const JournalEntry& entry) {
            const QByteArray line = journalRecordLine(entry, tenths);
            auto found = held.find(contestRecordLineKey(line));
            // Each match uses up one held line, so a repeat in the journal needs a repeat in the
            // file.
            if (found != held.end() && found.value() > 0) {
                --found.value();
            } else {
                missing += line;
                ++count;
            }
            return true;
        },
        error);
    if (!read)
        return false;
    if (missing.isEmpty())
        return true;
    // The lacking lines go out in one call, in journal order among themselves, but after what the
    // file already holds. *appended stays 0 if this fails.
    if (!appendContestRecordLine(recordPath, missing, error))
        return false;
    if (appended)
        *appended = count;
    return true;
}

void setJournalStepHook(std::function<void(JournalStep)> hook)
{
    stepHook() = std::move(hook);
}

void journalStep(JournalStep step)
{
    // Calling an empty std::function throws, so without a hook a step does nothing.
    if (stepHook())
        stepHook()(step);
}
