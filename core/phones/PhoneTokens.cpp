/*
 * Creates the teams' random tokens and keeps them in a bank table, one row per team.
 * ensurePhoneTokens works inside a Transaction: it creates the table if absent, loads the stored
 * tokens through readPhoneTokens, then writes tokens from newPhoneToken for the given teams that
 * lack one, or for all of them on renew. The hash is updated along with the rows, so on success it
 * holds what was loaded plus what was written.
 */
#include "core/phones/PhoneTokens.h"

#include "core/bank/Database.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <array>

namespace {

constexpr int kTokenBytes = 16;
// 128 bits at 6 per character fill 21 characters and leave 2 bits for one more.
constexpr int kTokenLength = 22; // 16 bytes in base64 without its padding

QString writeFailure(DatabaseConnection& connection, int rc)
{
    return QStringLiteral("题库文件 %1 里的手机口令写入失败%2。")
        .arg(QFileInfo(connection.path()).absoluteFilePath(), sqliteErrorText(connection.handle(), rc));
}

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(DatabaseConnection& connection)
        : connection_(connection)
    {
    }
    ~Transaction()
    {
        if (open_) {
            QString ignored;
            connection_.exec("ROLLBACK", &ignored);
        }
    }
    // open_ follows the result: after a failed BEGIN there is nothing for the destructor to roll
    // back.
    bool begin(QString* error) { return open_ = connection_.exec("BEGIN IMMEDIATE", error); }
    bool commit(QString* error)
    {
        // After a failed COMMIT open_ stays true, so the destructor ends the transaction.
        if (!connection_.exec("COMMIT", error))
            return false;
        open_ = false;
        return true;
    }

private:
    DatabaseConnection& connection_;
    bool open_ = false;
};

} // namespace

QString newPhoneToken()
{
    std::array<quint32, kTokenBytes / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), kTokenBytes);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool isPhoneTokenShape(const QString& text)
{
    if (text.size() != kTokenLength)
        return false;
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && !(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z') && c != u'-'
            && c != u'_')
            return false;
    return true;
}

bool readPhoneTokens(DatabaseConnection& connection, QHash<QString, QString>* tokens, QString* error)
{
    tokens->clear();
    bool exists = false;
    if (!tableExists(connection, QStringLiteral("手机口令"), &exists, error))
        return false;
    if (!exists)
        return true;
    StatementHandle query = connection.prepare("SELECT \"队伍\", \"口令\" FROM \"手机口令\"", error);
    if (!query)
        return false;
    // Declared outside the loop because its last value tells the end of the rows, SQLITE_DONE,
    // from an error.
    int rc;
    while ((rc = sqlite3_step(query.get())) == SQLITE_ROW) {
        const QString token = columnText(query.get(), 1);
        // A row written by hand with a weak token would open a team to guessing.
        if (isPhoneTokenShape(token))
            tokens->insert(columnText(query.get(), 0), token);
    }
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("题库文件 %1 里的手机口令读不出来%2。")
                     .arg(QFileInfo(connection.path()).absoluteFilePath(), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    return true;
}

bool ensurePhoneTokens(DatabaseConnection& connection, const QStringList& teams, bool renew, QHash<QString, QString>* tokens,
                       QString* error)
{
    // Declared before the statement below, so on an early return the statement is destroyed first
    // and the rollback comes last.
    Transaction transaction(connection);
    if (!transaction.begin(error)
        || !connection.exec("CREATE TABLE IF NOT EXISTS \"手机口令\" ("
                            "\"队伍\" TEXT PRIMARY KEY NOT NULL, "
                            "\"口令\" TEXT NOT NULL UNIQUE)",
                            error)
        || !readPhoneTokens(connection, tokens, error))
        return false;
    StatementHandle upsert = connection.prepare("INSERT OR REPLACE INTO \"手机口令\" (\"队伍\", \"口令\") VALUES (?, ?)", error);
    if (!upsert)
        return false;
    for (const QString& team : teams) {
        // With A stored and B not, only B gets a token. A stored token of the wrong shape was left
        // out by readPhoneTokens, so its team counts as lacking one and its row is replaced.
        if (!renew && tokens->contains(team))
            continue;
        const QString token = newPhoneToken();
        // SQLite refuses new bindings on a statement that has been stepped and not reset; before
        // the first step the reset does nothing.
        sqlite3_reset(upsert.get());
        const bool bound = bindText(upsert.get(), 1, team) && bindText(upsert.get(), 2, token);
        const int rc = bound ? sqlite3_step(upsert.get()) : sqlite3_errcode(connection.handle());
        if (rc != SQLITE_DONE) {
            *error = writeFailure(connection, rc);
            return false;
        }
        tokens->insert(team, token);
    }
    return transaction.commit(error);
}
