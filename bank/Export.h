// Taking questions out of a bank: every row as the table holds it, and the
// files a presenter edits and imports again.
#pragma once

#include "bank/Import.h"

class DatabaseConnection;

// Every question in table order (rowid), so an export keeps the import's order.
bool readAllQuestions(DatabaseConnection& connection, QList<QuestionRow>* rows, QString* error);
