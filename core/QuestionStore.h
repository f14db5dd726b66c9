// The question bank in the contest's own terms: counting a group, picking an
// undrawn question at random, marking it, resetting the marks. Every value is
// bound, never spliced into the SQL, so a group name holding a quote is just
// a name.
#pragma once

#include "core/ContestRecord.h"
#include "core/Database.h"
#include "core/Question.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <random>
#include <unordered_map>

struct GroupCounts {
    int total = 0;
    int undrawn = 0;
    friend bool operator==(const GroupCounts&, const GroupCounts&) = default;
};

// A preset narrows the next draw to the questions flagged 是否作弊一, 二 or 三.
enum class Preset { None, One, Two, Three };

class QuestionStore {
public:
    // Opens the bank file with the password and checks its table; on failure
    // the store stays closed, every count reads 0, nothing is picked, and
    // *error says what failed, which file, and what to do.
    bool open(const QString& path, const QString& password, QString* error);
    void close();
    bool isOpen() const { return connection_.isOpen(); }
    // Open for reading only: questions can be drawn, but no mark is kept.
    bool isReadOnly() const { return connection_.isReadOnly(); }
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

    // Both counts of a group; zeros when the store is closed.
    GroupCounts counts(const QString& group);

    // An undrawn question of group chosen uniformly at random. A preset
    // narrows the choice to the group's questions with that flag; when none
    // of them is left the pick falls back to the whole group, so a preset
    // never leaves the audience facing an empty screen. Nothing when the
    // group has no undrawn question.
    std::optional<Question> pickUndrawn(const QString& group, Preset preset, std::mt19937& generator);
    // An undrawn question of any group, for the rolling preview.
    std::optional<Question> pickAnyUndrawn(std::mt19937& generator);

    // Writes the mark and commits at once: when this returns true the mark is
    // on disk. False with *error when nothing was written.
    bool setDrawn(qint64 id, bool drawn, QString* error);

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
    DatabaseConnection connection_;
    QString password_;
    // The rolling preview asks the same questions ten times a second:
    // preparing them once keeps the tick short on large banks.
    Statements statements_{connection_};
};

// Marks every question not drawn, or only those of *group; one transaction,
// so either every mark changes or none does. *changed counts the questions
// whose mark changed.
bool resetDrawnMarks(DatabaseConnection& connection, const QString* group, int* changed, QString* error);

// The reset as resetDrawnMarks does it, then its line in record. The reset
// stands when the line cannot be written: true, with *recordError saying so.
bool resetDrawnMarksAndRecord(DatabaseConnection& connection, ContestRecord& record, const QString* group, int* changed,
                              QString* error, QString* recordError);
