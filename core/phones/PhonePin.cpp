/*
 * Makes the join code, checks its shape and keeps it in a one-row bank table beside the id of the
 * contest it was made for. A caller takes that id from currentContestId and hands it to
 * ensurePhonePin, which looks up the stored code through readPhonePin and writes one from
 * newPhonePin when needed. Failures come back as false with a message in *error; true with an
 * empty pin from readPhonePin means no usable code.
 */
#include "core/phones/PhonePin.h"

#include "core/bank/Database.h"
#include "core/bank/Journal.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>

namespace {

QString bankFile(DatabaseConnection& connection)
{
    return QFileInfo(connection.path()).absoluteFilePath();
}

} // namespace

QString newPhonePin()
{
    // bounded() rejects the generator's values past the last whole range,
    // so no code is likelier than another.
    const quint32 value = QRandomGenerator::system()->bounded(1'000'000u);
    // The fill character keeps leading zeros: 42 becomes 000042, which isPhonePinShape accepts.
    return QStringLiteral("%1").arg(value, kPhonePinDigits, 10, QLatin1Char('0'));
}

bool isPhonePinShape(const QString& text)
{
    if (text.size() != kPhonePinDigits)
        return false;
    // Compared with ASCII bounds because QChar::isDigit also accepts the digits of other scripts.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool readPhonePin(DatabaseConnection& connection, QString* pin, QString* error)
{
    pin->clear();
    bool exists = false;
    if (!tableExists(connection, QStringLiteral("手机加入码"), &exists, error))
        return false;
    if (!exists)
        return true;
    StatementHandle query = connection.prepare("SELECT \"加入码\" FROM \"手机加入码\" WHERE \"编号\" = 1", error);
    if (!query)
        return false;
    const int rc = sqlite3_step(query.get());
    if (rc == SQLITE_ROW) {
        const QString stored = columnText(query.get(), 0);
        // A code written by hand in another shape is no code: a new one is made.
        if (isPhonePinShape(stored))
            *pin = stored;
        return true;
    }
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("题库文件 %1 里的手机加入码读不出来%2。请检查题库文件是否完好，或换一个题库再打开手机答题。")
                     .arg(bankFile(connection), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    return true;
}

bool currentContestId(DatabaseConnection& connection, qint64* id, QString* error)
{
    *id = 0;
    return forEachJournalEntry(
        connection,
        [id](const JournalEntry& entry) {
            // Taking the maximum makes the result independent of the order of the entries: ids 3,
            // 9, 5 give 9.
            if (entry.kind == JournalKind::NewContest)
                *id = std::max(*id, entry.id);
            return true;
        },
        error);
}

bool ensurePhonePin(DatabaseConnection& connection, qint64 contest, bool renew, QString* pin, QString* error)
{
    // IMMEDIATE takes the write lock before the read, so no other connection can change the code
    // between the check and the write.
    if (!connection.exec("BEGIN IMMEDIATE", error))
        return false;
    const auto rollback = [&] {
        // The rollback's own message goes to a throwaway string, so *error keeps the first cause.
        QString ignored;
        connection.exec("ROLLBACK", &ignored);
        return false;
    };
    if (!connection.exec("CREATE TABLE IF NOT EXISTS \"手机加入码\" ("
                         "\"编号\" INTEGER PRIMARY KEY CHECK (\"编号\" = 1), "
                         "\"加入码\" TEXT NOT NULL, "
                         "\"比赛\" INTEGER NOT NULL DEFAULT 0)",
                         error)
        || !readPhonePin(connection, pin, error))
        return rollback();
    // The contest the code was made for: another one since wants a new code.
    qint64 madeFor = -1;
    {
        StatementHandle query = connection.prepare("SELECT \"比赛\" FROM \"手机加入码\" WHERE \"编号\" = 1", error);
        if (!query)
            return rollback();
        if (sqlite3_step(query.get()) == SQLITE_ROW)
            madeFor = sqlite3_column_int64(query.get(), 0);
    }
    // With a code made for contest 7, a call with 7 keeps it and a call with 12 replaces it.
    // Without a row madeFor stays -1, which no id from currentContestId equals.
    if (pin->isEmpty() || renew || madeFor != contest) {
        StatementHandle upsert = connection.prepare(
            "INSERT OR REPLACE INTO \"手机加入码\" (\"编号\", \"加入码\", \"比赛\") VALUES (1, ?, ?)", error);
        if (!upsert)
            return rollback();
        const QString made = newPhonePin();
        const int rc = bindText(upsert.get(), 1, made) && sqlite3_bind_int64(upsert.get(), 2, contest) == SQLITE_OK
                         ? sqlite3_step(upsert.get())
                         : sqlite3_errcode(connection.handle());
        if (rc != SQLITE_DONE) {
            *error = QStringLiteral("题库文件 %1 里的手机加入码写入失败%2。请检查题库文件是否只读、磁盘是否已满。")
                         .arg(bankFile(connection), sqliteErrorText(connection.handle(), rc));
            return rollback();
        }
        *pin = made;
    }
    // A COMMIT that fails, for example on a busy database, can leave the transaction open, hence
    // the rollback.
    if (!connection.exec("COMMIT", error))
        return rollback();
    return true;
}
