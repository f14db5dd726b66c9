// The question table: its columns and how a bank file is laid out.
#pragma once

#include "core/bank/Question.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class DatabaseConnection;
struct sqlite3_stmt;

inline const QString kQuestionTable = QStringLiteral("题库");

// In the order of a question record; the flag columns are the yes/no ones.
const QStringList& questionColumns();
bool isQuestionColumn(const QString& name);
bool isFlagColumn(const QString& name);

// The fourteen columns, quoted and separated by commas, in record order: the
// one place a statement names them.
QByteArray questionColumnList();
// Binds the fourteen values from parameter firstIndex on; false on a failed
// bind. *textBytes, when given, grows by the bytes of text bound.
bool bindQuestion(sqlite3_stmt* statement, int firstIndex, const Question& question, qint64* textBytes = nullptr);
// Reads the fourteen values from column firstColumn on (the id is left alone).
void readQuestion(sqlite3_stmt* statement, int firstColumn, Question* question);

// Creates the table and its indexes where missing.
bool createQuestionTable(DatabaseConnection& connection, QString* error);
// Checks that the table and every column are there; *error names what is missing.
bool verifyQuestionTable(DatabaseConnection& connection, QString* error);
// The indexes that keep counting and drawing fast on large banks.
bool ensureQuestionIndexes(DatabaseConnection& connection, QString* error);
