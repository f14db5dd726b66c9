// Files the program keeps for the presenter: made readable by the owner
// only, and probed for whether they can be written at all.
#pragma once

#include <QByteArray>
#include <QString>

// Creates path as an empty file that only its owner can read or write.
// An existing file is left as it is; *created says whether one was made.
bool createPrivateFile(const QString& path, bool* created, QString* error);

// Writes bytes beside path and renames the result over path, so that path
// holds either its old content or all of bytes. False, with *why (the system's
// reason), when the file could not be written whole; path is then unchanged.
bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* why);

// The same, and the file is left readable by its owner only.
bool savePrivateFile(const QString& path, const QByteArray& contents, QString* error);

// Whether this process may write path (an existing file) or create files in
// folder. Both try the real thing rather than read permission bits, which
// say nothing about a read-only file system or a privileged user.
bool canWriteFile(const QString& path);
bool canWriteInFolder(const QString& folder);

// How a message names a file: its absolute path, so that the presenter can
// find it whichever folder the program or the tool was started from.
QString shownPath(const QString& path);
