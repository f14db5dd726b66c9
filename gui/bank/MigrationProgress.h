// The small window shown while an old Access bank moves into a new bank file.
#pragma once

#include <QString>

class QWidget;

// Moves the Access bank at mdbPath into a new bank file at dbPath, as
// migrateAccessBank does, on a worker thread, while a small modal window over
// parent shows how far it is and lets the presenter cancel. Returns when the
// move is over. False with *error when it failed or was cancelled (then
// *cancelled is true); the Access file is only read, and no bank file is
// left behind.
bool migrateWithProgress(QWidget* parent, const QString& mdbPath, const QString& dbPath, QString* error,
                         bool* cancelled = nullptr);
