// A bank as a whole, as the bank tool and the import ask about it: which
// groups it holds and their counts, whether a group or the question table is
// there, every question in order; and the changes made to a whole bank: a new
// password. Each answer is worked out here once, so every caller agrees.
#pragma once

#include "core/bank/Question.h"
#include "core/bank/QuestionStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DatabaseConnection;

struct GroupTally {
    QString group;
    GroupCounts counts;
};

// The bank's groups in the order their first question was imported, each with
// how many questions it has and how many are not drawn yet.
bool groupsWithCounts(DatabaseConnection& connection, QList<GroupTally>* groups, QString* error);
// The group names of tallies, in their order.
QStringList groupNames(const QList<GroupTally>& tallies);

// Whether at least one question belongs to group.
bool groupExists(DatabaseConnection& connection, const QString& group, bool* exists, QString* error);

// The bank's groups (in bank order) that the group list leaves out, so that
// the program's chooser cannot offer them. Questions without a group are in
// no group a list could name and are not reported.
QStringList groupsMissingFromList(const QStringList& bankGroups, const QStringList& listed);

// Whether the file holds the question table at all; a new bank does not.
bool questionTableExists(DatabaseConnection& connection, bool* exists, QString* error);
// Number of questions in the question table; 0 when there is no table.
bool countQuestions(DatabaseConnection& connection, qint64* count, QString* error);

// Every question in table order (rowid), one at a time, so that a large bank
// is never held whole; stops (and returns false) when each returns false.
bool forEachQuestion(DatabaseConnection& connection, const std::function<bool(const Question&)>& each, QString* error);
// The rowid of every question, in the order forEachQuestion gives them.
bool questionRowids(DatabaseConnection& connection, QList<qint64>* ids, QString* error);
// The same, all at once.
bool readAllQuestions(DatabaseConnection& connection, QList<Question>* questions, QString* error);

// Encrypts the open bank again under password. On failure the old password
// still opens it and *error says so.
bool changeBankPassword(DatabaseConnection& connection, const QString& password, QString* error);
