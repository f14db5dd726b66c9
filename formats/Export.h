// Taking questions out of a bank: every row as the table holds it, and the
// files a presenter edits and imports again.
#pragma once

// The rows come from the core's readAllQuestions and forEachQuestion, in
// table order, so an export keeps the import's order.
#include "core/bank/BankContents.h"
#include "formats/Import.h"

class DatabaseConnection;
struct ContestResults;

// The whole table with its header, in a form the import reads back to the
// same rows. CSV: UTF-8 with BOM (what spreadsheet programs recognise), CRLF,
// RFC 4180 quoting. XLSX: sheet 题库; in both, yes/no columns are 是/否.
QByteArray csvBytes(const QList<Question>& rows);
bool exportCsv(const QList<Question>& rows, const QString& path, QString* error);
bool exportXlsx(const QList<Question>& rows, const QString& path, QString* error);
// By the file name's extension: .csv or .xlsx.
bool exportQuestionsFile(const QList<Question>& rows, const QString& path, QString* error);
// The bank's questions straight from its table to the file, by extension.
bool exportBank(DatabaseConnection& connection, const QString& path, qint64* count, QString* error);

// A file to fill in: the header and one example question.
Question templateExampleRow();
bool writeTemplate(const QString& path, QString* error);

// A contest's results as a workbook: sheet 名次 with the final ranking
// (shared ranks), 各环节得分 (各组得分 without a plan) with each team's
// points in each round and its total, and 记分记录 with every ruling,
// change, stake and new contest of the journal, its time and question,
// struck ones marked. Points in tenths are numbers with their decimal.
bool exportResultsXlsx(const ContestResults& results, const QString& path, QString* error);
