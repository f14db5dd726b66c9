// Files the program keeps for the presenter: made readable by the owner
// only, and probed for whether they can be written at all.
#pragma once

#include <QByteArray>
#include <QString>

// Creates path as an empty file that only its owner can read or write.
// An existing file is left as it is; *created says whether one was made.
bool createPrivateFile(const QString& path, bool* created, QString* error);

// Replaces path's contents in one step (a crash leaves the old or the new
// file, never a mix) and leaves it readable by its owner only.
bool savePrivateFile(const QString& path, const QByteArray& contents, QString* error);

// Whether this process may write path (an existing file) or create files in
// folder. Both try the real thing rather than read permission bits, which
// say nothing about a read-only file system or a privileged user.
bool canWriteFile(const QString& path);
bool canWriteInFolder(const QString& folder);
