// CSV files as spreadsheets save them: RFC 4180 records, UTF-8 (with or
// without BOM) or the Chinese code page GB18030.
#pragma once

#include "formats/SourceTable.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// Reads a CSV file into a table whose first record is the header; with a
// sink on the table, one record at a time, so memory does not grow with the
// file. filePath only names the file in messages. False with *error for
// text that is neither valid UTF-8 nor valid GB18030, an unterminated quote,
// no header row, or a file beyond the import's limits.
bool readCsv(QIODevice& device, const QString& filePath, SourceTable* table, QString* error);
bool parseCsv(const QByteArray& bytes, const QString& filePath, SourceTable* table, QString* error);
bool readCsvFile(const QString& path, SourceTable* table, QString* error);
