// OpenDocument spreadsheets (.ods): the sheet cells in the package's
// content.xml, read with the same streaming scanner as .xlsx sheets.
#pragma once

#include "formats/SourceTable.h"

#include <QByteArray>
#include <QString>

// Reads one sheet into a table whose header is its first non-empty row;
// the sheet is chosen as for .xlsx. filePath only names the file in messages.
bool parseOds(const QByteArray& bytes, const QString& filePath, const QString& sheet, SourceTable* table, QString* error);
