// The question table: its columns and how a bank file is laid out.
#pragma once

#include <QString>
#include <QStringList>

class DatabaseConnection;

inline const QString kQuestionTable = QStringLiteral("题库");

// In the order of a question record; the flag columns are the yes/no ones.
const QStringList& questionColumns();
bool isQuestionColumn(const QString& name);
bool isFlagColumn(const QString& name);

// Creates the table and its indexes where missing.
bool createQuestionTable(DatabaseConnection& connection, QString* error);
// Checks that the table and every column are there; *error names what is missing.
bool verifyQuestionTable(DatabaseConnection& connection, QString* error);
// The indexes that keep counting and drawing fast on large banks.
bool ensureQuestionIndexes(DatabaseConnection& connection, QString* error);
