// The file readers as the program reaches them: through the readers module,
// loaded the first time an old bank is moved over.
#pragma once

#include "formats/ReaderModule.h"

// The readers module for moving the old bank at mdbPath over, loaded once.
// Null with *error naming the old bank, the missing or broken module file
// and what to do. Called on the program's main thread, which the module
// object then belongs to.
ReaderModule* readerModuleForMigration(const QString& mdbPath, QString* error);

// The readers module for any other use; null with *error naming the missing
// or broken module file.
ReaderModule* readerModule(QString* error);
