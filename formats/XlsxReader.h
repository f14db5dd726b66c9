// Excel workbooks (.xlsx) as any spreadsheet program saves them: the parts
// of the zip package that hold a sheet's cells, read with a streaming parser.
#pragma once

#include "formats/SourceTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads one sheet into a table whose header is its first non-empty row.
// sheet empty: the sheet named 题库 if there is one, else the first sheet.
// filePath only names the file in messages.
bool parseXlsx(const QByteArray& bytes, const QString& filePath, const QString& sheet, SourceTable* table, QString* error);
