// The question bank in the contest's own terms: counting a group, picking an
// undrawn question at random, marking it, resetting the marks. Every value is
// bound, never spliced into the SQL, so a group name holding a quote is just
// a name.
#pragma once

#include "core/bank/BankIdentity.h"
#include "core/bank/Database.h"
#include "core/bank/Journal.h"
#include "core/bank/JournalTransaction.h"
#include "core/bank/Question.h"
#include "core/contest/ContestRecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <random>
#include <unordered_map>

struct GroupCounts {
    int total = 0;
    int undrawn = 0;
    friend bool operator==(const GroupCounts&, const GroupCounts&) = default;
};

// The first half of opening a bank: the file opened and its key derived
// from the password, the slow part, which touches no store and so may run on
// another thread while the windows are built, and its pages checked (damage).
// QuestionStore::open(BankOpening) does the rest.
struct BankOpening {
    DatabaseConnection connection;
    bool opened = false;
    QString error;  // why not, when !opened
    QString damage; // when opened: what bankDamage() found, empty when nothing
};
BankOpening openBankFile(const QString& path, const QString& password);

// A preset narrows the next draw to the questions flagged 是否作弊一, 二 or 三.
enum class Preset { None, One, Two, Three };

class QuestionStore {
public:
    // Opens the bank file with the password and checks its table; on failure
    // the store stays closed, every count reads 0, nothing is picked, and
    // *error says what failed, which file, and what to do.
    bool open(const QString& path, const QString& password, QString* error);
    // The same, from opening (made with password): the same result, errors
    // and passwordRejected() as open() with the file and password.
    bool open(BankOpening opening, const QString& password, QString* error);
    void close();
    bool isOpen() const { return connection_.isOpen(); }
    // Open for reading only: no mark is kept on disk. The store remembers
    // this run's draws instead, so they are not drawn again and the counts
    // go down until the program ends.
    bool isReadOnly() const { return connection_.isReadOnly(); }
    void rememberDrawn(const Question& question);
    void forgetDrawn(qint64 id) { remembered_.remove(id); }
    // Grows by one at every open, so that whoever follows the store sees a new bank.
    int generation() const { return generation_; }
    // Changes whenever another connection (another program, the bank tool)
    // commits a change to the bank; the store's own writes leave it alone.
    qint64 dataVersion();
    QString path() const { return connection_.path(); }
    // The password the bank was opened with, kept in memory only, so that a
    // later reopen, import or change of password needs no second asking.
    QString password() const { return password_; }
    // Encrypts the open bank again under password (changeBankPassword) and
    // keeps it as password(); on failure the old password still opens it.
    bool changePassword(const QString& password, QString* error);
    // The last open failed on the password alone (see DatabaseConnection::keyRejected).
    bool passwordRejected() const { return connection_.keyRejected(); }
    DatabaseConnection& connection() { return connection_; }
    // The file open() found, for noticing that it has been replaced.
    const BankIdentity& identity() const { return identity_; }

    // Both counts of a group; zeros when the store is closed.
    GroupCounts counts(const QString& group);

    // An undrawn question of group chosen uniformly at random. A preset
    // narrows the choice to the group's questions with that flag; when none
    // of them is left the pick falls back to the whole group, so a preset
    // never leaves the audience facing an empty screen. Nothing when the
    // group has no undrawn question.
    std::optional<Question> pickUndrawn(const QString& group, Preset preset, std::mt19937& generator);
    // The position-th question of group (from 1) in the bank's order, drawn
    // or not: a numbered tile of the question board. Nothing past the group's end.
    std::optional<Question> questionAt(const QString& group, int position);
    // An undrawn question of any group, for the rolling preview.
    std::optional<Question> pickAnyUndrawn(std::mt19937& generator);

    // Writes the mark and commits at once: when this returns true the mark is
    // on disk. False with *error when nothing was written.
    bool setDrawn(qint64 id, bool drawn, QString* error);

    enum class MarkOutcome { Done, Lost, Failed };
    // Marks question drawn only while it is still undrawn, and adds entry to
    // the journal, in one transaction: when Done returns, both are on disk.
    // Lost: another program drew it first and nothing was written; Failed:
    // nothing was written, *error says why. Once Done the entry's line goes
    // to record, when given.
    MarkOutcome markDrawn(const Question& question, JournalEntry* entry, JournalRecordWriter* record, QString* error);
    // Clears the mark of a draw that still stands (its row holds the same
    // question, still marked), journals the undo and flags the draw's entry
    // drawEntry undone, in one transaction. Lost: the draw no longer stands.
    MarkOutcome clearDrawn(const Question& question, qint64 drawEntry, JournalEntry* entry, JournalRecordWriter* record,
                           QString* error);
    // Whether question's row still holds that question, marked drawn.
    bool stillDrawn(const Question& question);

    // Prepared statements kept for reuse, keyed by their SQL; each is reset
    // after every use, so none holds the bank open between two calls.
    class Statements {
    public:
        explicit Statements(DatabaseConnection& connection)
            : connection_(connection)
        {
        }
        sqlite3_stmt* get(const QByteArray& sql);
        void clear() { prepared_.clear(); }

    private:
        DatabaseConnection& connection_;
        std::unordered_map<QByteArray, StatementHandle> prepared_;
    };

private:
    // What open() does once the connection is open.
    bool checkOpened(const QString& path, const QString& password, QString* error);
    MarkOutcome writeMark(const Question& question, bool drawn, const std::function<bool(JournalTransaction&, QString*)>& journal,
                          JournalRecordWriter* record, QString* error);
    bool isRemembered(const Question& question) const { return remembered_.contains(question.id); }

    DatabaseConnection connection_;
    QHash<qint64, QString> remembered_; // a read-only bank's draws: rowid and group
    int generation_ = 0;
    QString password_;
    BankIdentity identity_;
    // The rolling preview asks the same questions ten times a second:
    // preparing them once keeps the tick short on large banks.
    Statements statements_{connection_};
};

// Marks every question not drawn, or only those of *group; one transaction,
// so either every mark changes or none does. *changed counts the questions
// whose mark changed. entry, when given, goes into the journal in that same
// transaction, with the count as its value, and its line to record once
// committed, when given.
bool resetDrawnMarks(DatabaseConnection& connection, const QString* group, int* changed, QString* error,
                     JournalEntry* entry = nullptr, JournalRecordWriter* record = nullptr);

// The journal entry of a reset of *group, or of every group, at time.
JournalEntry resetJournalEntry(const QString* group, const QString& time);

// The reset as resetDrawnMarks does it with its journal entry, then the
// entry's line in record. The reset stands when the line cannot be written:
// true, with *recordError saying so.
bool resetDrawnMarksAndRecord(DatabaseConnection& connection, ContestRecord& record, const QString* group, int* changed,
                              QString* error, QString* recordError);
