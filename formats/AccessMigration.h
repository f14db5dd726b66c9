// An old Access bank moved into a new bank file, once, at the first start
// that finds one.
#pragma once

#include "formats/ImportControl.h"

#include <QString>

// Moves an old Access bank into a new bank file: its table 题库 is read
// (the Access file is only read) and written to dbPath with the password
// setting. Refuses when dbPath already holds questions. control reports the
// progress and can cancel; the bank file is then not left behind.
bool migrateAccessBank(const QString& mdbPath, const QString& dbPath, QString* error, const ImportControl& control = {});
