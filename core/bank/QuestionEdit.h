// Reading the questions of a group for the 题库 window's list, and fixing a
// question's texts where it lives: a typo found before the contest (or
// during it) is corrected in the bank without importing again. The fix is
// journaled (改题) in the same transaction, so the record tells what was
// changed and when; the question's drawn mark and flags are left alone.
#pragma once

#include "core/bank/Question.h"

#include <QList>
#include <QString>

class DatabaseConnection;
class JournalRecordWriter;
struct JournalEntry;

// The questions of group in bank order (rowid), every field read.
bool groupQuestions(DatabaseConnection& connection, const QString& group, QList<Question>* questions, QString* error);
// The question in row id; false with *error when the row is gone.
bool readQuestionRow(DatabaseConnection& connection, qint64 id, Question* question, QString* error);

// The text fields a fix may change, by their 题库 column names, that differ
// between before and after: 题型, 题干, 选项一…选项四, 答案.
QStringList changedTextFields(const Question& before, const Question& after);

// Writes fixed's type, stem, options and answer into its row, which must
// still hold the question before names (same row, number and group: an
// import in between may have put another question there), and journals a
// 改题 entry at time, in one transaction; the entry's record line follows
// the commit through record, when given. Nothing else of the row changes.
// False with *error, nothing written, when the bank is read-only, the stem
// would be empty, nothing changed, or the row holds another question.
bool fixQuestionText(DatabaseConnection& connection, const Question& before, const Question& fixed, const QString& time,
                     JournalEntry* entry, JournalRecordWriter* record, QString* error);
