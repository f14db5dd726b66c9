// CSV files as spreadsheets save them: RFC 4180 records, UTF-8 (with or
// without BOM) or the Chinese code page GB18030.
#pragma once

#include "formats/Import.h"

#include <QByteArray>
#include <QString>

// Parses bytes into a table whose first record is the header. filePath only
// names the file in messages. False with *error for text that is neither
// valid UTF-8 nor valid GB18030, an unterminated quote, or no header row.
bool parseCsv(const QByteArray& bytes, const QString& filePath, SourceTable* table, QString* error);
