/*
 * Wraps a journal write in one SQLite transaction and holds back the record lines until the commit
 * has succeeded. begin must come first; add collects the stored entries, and commit hands them to
 * the record writer in the order they were added. open_ decides whether rollback, and so the
 * destructor, has anything to take back.
 */
#include "core/bank/JournalTransaction.h"

#include "core/bank/Database.h"

JournalTransaction::JournalTransaction(DatabaseConnection& connection, JournalRecordWriter* record)
    : connection_(connection)
    , record_(record)
{
}

JournalTransaction::~JournalTransaction()
{
    rollback();
}

bool JournalTransaction::begin(QString* error)
{
    // A second begin joins the open transaction and keeps the entries collected so far.
    if (open_)
        return true;
    entries_.clear();
    open_ = connection_.exec("BEGIN IMMEDIATE", error);
    return open_;
}

void JournalTransaction::changed()
{
    journalStep(JournalStep::Changed);
}

bool JournalTransaction::add(JournalEntry* entry, QString* error)
{
    if (!addJournalEntry(connection_, entry, error))
        return false;
    entries_ << *entry;
    return true;
}

bool JournalTransaction::markUndone(qint64 id, QString* error)
{
    return markJournalEntryUndone(connection_, id, error);
}

bool JournalTransaction::commit(QString* error, const std::function<void()>& shown)
{
    if (!open_) {
        *error = QStringLiteral("题库文件 %1 的写入没有开始。").arg(connection_.path());
        return false;
    }
    if (!entries_.isEmpty())
        journalStep(JournalStep::Journaled);
    if (!connection_.exec("COMMIT", error)) {
        rollback();
        return false;
    }
    // Cleared before the callbacks run: from here on the destructor must not roll back.
    open_ = false;
    journalStep(JournalStep::Committed);
    if (shown)
        shown();
    // A line that cannot be written does not change the result, as the entry is already committed.
    if (record_)
        for (const JournalEntry& entry : std::as_const(entries_))
            if (record_->writeLine(entry))
                journalStep(JournalStep::Recorded);
    return true;
}

void JournalTransaction::rollback()
{
    if (!open_)
        return;
    QString ignored;
    connection_.exec("ROLLBACK", &ignored);
    open_ = false;
}

bool journalStriking(DatabaseConnection& connection, JournalRecordWriter* record, JournalEntry* entry, qint64 strikeId,
                     QString* error)
{
    // The write lock first: another program's write cannot come between the check and the row.
    JournalTransaction transaction(connection, record);
    bool done = transaction.begin(error);
    if (done && strikeId > 0) {
        done = transaction.markUndone(strikeId, error);
        if (done)
            transaction.changed();
    }
    // On any failure the chain stops and the transaction's destructor rolls back, the strike
    // included.
    return done && transaction.add(entry, error) && transaction.commit(error);
}
