// Microsoft Access files (.mdb Jet 3/4, .accdb) through mdbtools' libmdb:
// one table, columns by name, each value as the text the reader gives it.
#pragma once

#include "formats/SourceTable.h"

#include <QString>
#include <QStringList>

// Reads the named table; its column names become the header. Booleans
// become boolean cells, numbers whole-number text where they are whole.
// An encrypted ACCDB fails with a message that says how to get the table out.
bool readAccessTable(const QString& path, const QString& tableName, SourceTable* table, QString* error);

// The user tables of the file, system tables left out.
bool accessTableNames(const QString& path, QStringList* names, QString* error);
