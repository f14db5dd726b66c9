// The question bank as the main window holds it: the one connection and the
// three record sets, plus the two procedures every other handler uses.
#pragma once

#include "core/Database.h"
#include "bank/RecordSet.h"

#include <QString>

struct QuestionBank {
    DatabaseConnection 数据库连接1;
    RecordSet 记录集1; // the draw and the rolling preview
    RecordSet 记录集2; // all questions of the current group
    RecordSet 记录集3; // the undrawn questions of the current group
};

// The bank file, under the process's current directory.
QString bankFilePath();

// Opens the bank file with the password setting and checks its table; on
// failure the connection stays closed, every count reads 0, and *error says
// what failed, which file, and what to do.
bool connectBank(QuestionBank& bank, const QString& path, QString* error);
void disconnectBank(QuestionBank& bank);

// Sets groupTotal and groupUndrawn of the application state for currentGroup.
void countGroup(QuestionBank& bank);

// Reads the current row of recordSet into the application state's current question.
void readCurrentQuestion(const RecordSet& recordSet);
