// One write of the bank's journal: the marks or rows it changes and its
// journal entries go in one transaction, and each entry's record line
// follows the commit. Every writer of the journal goes through it, so the
// order (changes, journal rows, commit, record lines) and the steps a crash
// test stops at are the same everywhere.
#pragma once

#include "core/bank/Journal.h"

#include <QList>
#include <QString>

#include <functional>

class DatabaseConnection;

// Where the record lines of committed entries go.
class JournalRecordWriter {
public:
    virtual ~JournalRecordWriter() = default;
    // Writes entry's line; false when it could not (the writer tells whoever must know).
    virtual bool writeLine(const JournalEntry& entry) = 0;
};

class JournalTransaction {
public:
    // record: where the lines go once committed; none writes none (the bank
    // tool's import: a program that opens the bank catches its record up).
    explicit JournalTransaction(DatabaseConnection& connection, JournalRecordWriter* record = nullptr);
    // Rolls back whatever was not committed.
    ~JournalTransaction();
    JournalTransaction(const JournalTransaction&) = delete;
    JournalTransaction& operator=(const JournalTransaction&) = delete;

    // BEGIN IMMEDIATE: the write lock is taken before anything is checked
    // or written, so another program's write cannot come in between.
    bool begin(QString* error);
    bool isOpen() const { return open_; }
    DatabaseConnection& connection() { return connection_; }

    // The rows the entries are about have changed (a mark, an import's rows, a flag).
    void changed();
    // Adds entry and sets its id; its line is written after the commit.
    bool add(JournalEntry* entry, QString* error);
    // Flags an older entry undone.
    bool markUndone(qint64 id, QString* error);
    // Commits (durable when this returns true), then runs shown, then writes
    // the record line of every entry added. shown is what must be on screen
    // before the record has it (a buzz: the hall sees the press first).
    // False with *error, nothing kept, when the commit failed.
    bool commit(QString* error, const std::function<void()>& shown = {});
    // Leaves the bank as it was before begin(); safe to call twice.
    void rollback();

    // The entries added, with their ids.
    const QList<JournalEntry>& entries() const { return entries_; }

private:
    DatabaseConnection& connection_;
    JournalRecordWriter* record_;
    bool open_ = false;
    QList<JournalEntry> entries_;
};

// One entry, striking the older entry strikeId out first when it is not 0 (an
// undo), in a transaction of its own. False with *error (the engine's words)
// when nothing was kept.
bool journalStriking(DatabaseConnection& connection, JournalRecordWriter* record, JournalEntry* entry, qint64 strikeId,
                     QString* error);
