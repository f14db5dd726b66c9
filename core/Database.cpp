/*
 * Opens a bank file through SQLCipher, checks the key, then runs and prepares SQL on the
 * connection. open() has to succeed first: exec() and prepare() refuse with a message while db_ is
 * null. Failures reach the caller as a false or null result plus text in *error, which must not be
 * null. The deleters release handles as their owners go out of scope.
 */
#include "core/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <sqlite3.h>

void SqliteCloser::operator()(sqlite3* db) const
{
    // v2 defers the close if a statement is still alive, so a stray handle
    // can never leave the file half-closed.
    sqlite3_close_v2(db);
}

void StatementFinalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

QString sqliteErrorText(sqlite3* db, int code)
{
    // Without a handle there is no connection to ask, so the text comes from the code alone.
    const char* detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return QStringLiteral("（数据库引擎报告：%1，代码 %2）")
        .arg(QString::fromUtf8(detail))
        .arg(code);
}

bool DatabaseConnection::open(const QString& path, const QString& password, QString* error,
                              OpenMode mode)
{
    // Closing first means a failed reopen leaves no connection, not the previous bank.
    close();
    const QString shown = QFileInfo(path).absoluteFilePath();
    if (mode == OpenMode::ExistingOnly && !QFileInfo(path).isFile()) {
        *error = QStringLiteral("找不到题库文件 %1。请从程序目录启动本软件，"
                                "或用 quizdraw-bank import 导入题目生成题库。")
                     .arg(shown);
        return false;
    }

    sqlite3* raw = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (mode == OpenMode::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, so it is owned before rc is
    // checked.
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("无法打开题库文件 %1%2。请检查文件是否存在、是否有读写权限。")
                     .arg(shown, sqliteErrorText(raw, rc));
        return false;
    }

    const QByteArray key = password.toUtf8();
    // The key must be set before anything reads the file. A wrong key still returns SQLITE_OK
    // here; only the schema read below exposes it.
    rc = sqlite3_key(db.get(), key.constData(), int(key.size()));
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("无法为题库文件 %1 设置密码%2。").arg(shown, sqliteErrorText(db.get(), rc));
        return false;
    }
    // A lock held by another connection is retried for up to 2000 ms before SQLITE_BUSY is
    // returned.
    sqlite3_busy_timeout(db.get(), 2000);

    // Reading the schema is the first thing that needs the key to be right.
    rc = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_NOTADB) {
        *error = QStringLiteral("题库文件 %1 打不开：密码不对，或者它不是本软件的题库文件。"
                                "请检查设置 QUIZDRAW_BANK_PASSWORD，或用 quizdraw-bank 重新导入题库。")
                     .arg(shown);
        return false;
    }
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("无法读取题库文件 %1%2。").arg(shown, sqliteErrorText(db.get(), rc));
        return false;
    }

    // A drawn mark must survive a crash or power loss right after the draw.
    sqlite3_exec(db.get(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // A negative size counts KiB instead of pages: 32768 KiB is 32 MiB.
    sqlite3_exec(db.get(), "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);

    // Members change only after the checks pass; each earlier return closes the local handle.
    db_ = std::move(db);
    path_ = path;
    return true;
}

void DatabaseConnection::close()
{
    db_.reset();
    path_.clear();
}

bool DatabaseConnection::exec(const char* sql, QString* error)
{
    if (!db_) {
        *error = QStringLiteral("题库没有连接。");
        return false;
    }
    // sql may hold several statements; the first failure stops the rest, and earlier ones stay
    // applied unless a transaction encloses them.
    const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("题库文件 %1 操作失败%2。")
                     .arg(QFileInfo(path_).absoluteFilePath(), sqliteErrorText(db_.get(), rc));
        return false;
    }
    return true;
}

StatementHandle DatabaseConnection::prepare(const QByteArray& sql, QString* error)
{
    if (!db_) {
        *error = QStringLiteral("题库没有连接。");
        return {};
    }
    sqlite3_stmt* raw = nullptr;
    // Compiles only the first statement in sql.
    const int rc = sqlite3_prepare_v2(db_.get(), sql.constData(), int(sql.size()), &raw, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("题库文件 %1 查询失败%2。")
                     .arg(QFileInfo(path_).absoluteFilePath(), sqliteErrorText(db_.get(), rc));
        return {};
    }
    return StatementHandle(raw);
}

QString bankPassword()
{
    // An empty setting counts as unset.
    const QByteArray setting = qgetenv("QUIZDRAW_BANK_PASSWORD");
    if (!setting.isEmpty())
        return QString::fromUtf8(setting);
    return QStringLiteral("640215");
}
