// Taking questions out of a bank: every row as the table holds it, and the
// files a presenter edits and imports again.
#pragma once

#include "formats/Import.h"

class DatabaseConnection;

#include <functional>

// Every question in table order (rowid), so an export keeps the import's order.
bool readAllQuestions(DatabaseConnection& connection, QList<Question>* rows, QString* error);
// The same one at a time, so that a large bank is never held whole; stops
// (and returns false) when each returns false.
bool forEachQuestion(DatabaseConnection& connection, const std::function<bool(const Question&)>& each,
                     QString* error);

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
