// The connection to an encrypted question bank file: a thin RAII layer over
// the SQLCipher C API.
#pragma once

#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

struct SqliteCloser {
    void operator()(sqlite3* db) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The one place that turns a C-API failure into a message; the engine's own
// English wording stays in brackets for whoever must look it up.
QString sqliteErrorText(sqlite3* db, int code);

class DatabaseConnection {
public:
    enum class OpenMode { ExistingOnly, CreateIfMissing };

    // Opens path with password and proves the key straight away, so a wrong
    // password or a file that is not a bank is found here and not at the
    // first query. On failure the connection stays closed and *error says why.
    bool open(const QString& path, const QString& password, QString* error,
              OpenMode mode = OpenMode::ExistingOnly);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_.get(); }
    QString path() const { return path_; }

    // Runs statements that return no rows; false with *error on failure.
    bool exec(const char* sql, QString* error);
    StatementHandle prepare(const QByteArray& sql, QString* error);

private:
    std::unique_ptr<sqlite3, SqliteCloser> db_;
    QString path_;
};

// The bank's password: the setting QUIZDRAW_BANK_PASSWORD when it is set,
// otherwise the long-standing default. Never logged or shown.
QString bankPassword();
