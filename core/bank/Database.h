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

// A text column as UTF-8 of its stored length (a NUL inside stays), and a
// text bound as a copy, so the caller's buffer may go at once.
QString columnText(sqlite3_stmt* statement, int column);
bool bindText(sqlite3_stmt* statement, int index, const QString& text);

// How a bank file is encrypted. Every bank this program makes uses the
// layout that SQLCipher 3 and 4 both read; SQLCipher 4's own layout is read
// when a bank comes from elsewhere, and can be converted.
enum class CipherFormat { Compatible, Sqlcipher4 };

// Why a bank was opened without the right to write to it.
enum class ReadOnlyReason {
    None,
    FileReadOnly,   // the bank file itself cannot be written
    FolderReadOnly, // its folder cannot hold a journal or a new file
};

class DatabaseConnection {
public:
    enum class OpenMode { ExistingOnly, CreateIfMissing };

    // Opens path with password and proves the key straight away, so a wrong
    // password or a file that is not a bank is found here and not at the
    // first query. An existing bank that cannot be written is opened for
    // reading (see readOnlyReason()); a new bank is made private to its
    // owner. On failure the connection stays closed and *error says why.
    bool open(const QString& path, const QString& password, QString* error, OpenMode mode = OpenMode::ExistingOnly);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_.get(); }
    QString path() const { return path_; }

    // The last open failed because the key did not unlock a file shaped like
    // an encrypted bank: the password is wrong. A file damaged in a way that
    // keeps that shape cannot be told apart from it; a missing, short,
    // unencrypted or truncated file is not counted here.
    bool keyRejected() const { return keyRejected_; }

    bool isReadOnly() const { return readOnly_ != ReadOnlyReason::None; }
    ReadOnlyReason readOnlyReason() const { return readOnly_; }
    CipherFormat cipherFormat() const { return format_; }

    // A rollback journal keeps every committed change in the bank file
    // itself and leaves no file beside it between two writes, so a bank
    // copied or moved over this one never meets a log of the old one (a
    // write-ahead log names no file it belongs to and would be replayed into
    // whichever bank takes the name). A bank left in write-ahead-log mode is
    // folded back into its file. Only for a writable bank; false when the
    // bank stays in its journal mode.
    bool useRollbackJournal();

    // Runs statements that return no rows; false with *error on failure.
    bool exec(const char* sql, QString* error);
    StatementHandle prepare(const QByteArray& sql, QString* error);

private:
    std::unique_ptr<sqlite3, SqliteCloser> db_;
    QString path_;
    ReadOnlyReason readOnly_ = ReadOnlyReason::None;
    CipherFormat format_ = CipherFormat::Compatible;
    bool keyRejected_ = false;
};

// The version of the SQLCipher library in use, e.g. "3.4.1" or "4.5.5 community".
QString cipherLibraryVersion();

// Rewrites the bank at path in the layout both SQLCipher versions read,
// keeping its password and every row. The old file is replaced in one step
// once the new one has been proved to open; *converted is false when the
// bank already had that layout.
bool convertToCompatibleFormat(const QString& path, const QString& password, bool* converted, QString* error);

// Which file or folder cannot be written, in one sentence.
QString readOnlyReasonText(ReadOnlyReason reason, const QString& bankPath);
// What the program tells the presenter, once at start, when the bank is
// read-only: draws still present questions but none is recorded.
QString readOnlyBankNotice(ReadOnlyReason reason, const QString& bankPath);

// Whether the bank open on connection has the table name. False with *error
// when the catalogue could not be read (a locked or damaged bank).
bool tableExists(DatabaseConnection& connection, const QString& name, bool* exists, QString* error);

// What is wrong with the pages of the bank open on connection, but for the
// media's pieces (findMediaDamage reads those): every table read row by row
// and every index walked, empty when all read, else the first findings.
// Reads every such page once, so it is for a worker thread; a bank with a
// gigabyte of media is checked as fast as one without.
QString bankDamage(DatabaseConnection& connection);
// What the program tells the presenter, at once after opening, about a bank
// whose pages bankDamage() found wrong: which file, what may go wrong, what to do.
QString damagedBankNotice(const QString& bankPath, const QString& damage);

// The bank's password: the setting QUIZDRAW_BANK_PASSWORD when it is set,
// otherwise the long-standing default. Never logged or shown.
QString bankPassword();
// The long-standing default password that every copy shares.
QString defaultBankPassword();
// Whether bankPassword() is still the default that every copy shares.
bool bankPasswordIsDefault();
