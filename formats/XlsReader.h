// Excel 97-2003 workbooks (.xls), read with FreeXL.
#pragma once

#include "formats/SourceTable.h"

#include <QString>

// Reads one sheet into a table whose header is its first non-empty row;
// the sheet is chosen as for .xlsx. Dates and times of date-formatted
// cells come as text ("2024-01-01", "13:45:00", "2024-01-01 13:45:00").
bool readXlsFile(const QString& path, const QString& sheet, SourceTable* table, QString* error);
