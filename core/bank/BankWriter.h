// Writes questions into an open bank inside one transaction: begin, add any
// number of questions, then commit; anything short of a commit, including
// the writer going away, rolls back and leaves the bank as it was.
#pragma once

#include "core/bank/Database.h"
#include "core/bank/JournalTransaction.h"
#include "core/bank/Question.h"

#include <QString>

enum class ImportMode {
    Refuse, // a bank that already holds questions is left alone
    Append,
    Replace,
};

class BankWriter {
public:
    BankWriter(DatabaseConnection& connection, ImportMode mode);
    ~BankWriter();
    BankWriter(const BankWriter&) = delete;
    BankWriter& operator=(const BankWriter&) = delete;

    // Takes the write lock and makes the table where it is missing; a bank
    // that holds questions is refused in Refuse mode and emptied in Replace.
    bool begin(QString* error);
    // Throws std::bad_alloc when the engine runs out of memory, so that the
    // import meets it where it meets a reader doing so.
    bool add(const Question& question, QString* error);
    bool commit(QString* error);
    void rollback();

    // The file the questions come from; its name goes into the journal's entry.
    void setSourceName(const QString& name) { sourceName_ = name; }

    qint64 written() const { return written_; }
    // The bank row of the question add() wrote last, to give it its media
    // (putQuestionMedia) inside the same transaction; 0 before the first.
    qint64 lastAdded() const { return lastAdded_; }
    // What the texts take in the bank so far.
    qint64 textBytes() const { return textBytes_; }

private:
    DatabaseConnection& connection_;
    ImportMode mode_;
    QString file_;
    QString sourceName_;
    bool emptyBefore_ = false;
    // The rows and their journal entry: one commit or none.
    JournalTransaction transaction_;
    StatementHandle insert_;
    qint64 written_ = 0;
    qint64 lastAdded_ = 0;
    qint64 textBytes_ = 0;
};
