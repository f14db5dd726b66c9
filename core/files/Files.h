// Files the program keeps for the presenter: made readable by the owner
// only, and probed for whether they can be written at all.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Creates path as an empty file that only its owner can read or write.
// An existing file is left as it is; *created says whether one was made.
bool createPrivateFile(const QString& path, bool* created, QString* error);

// Writes bytes beside path (as path.XXXXXX), syncs them to disk and renames
// the result over path, then syncs the folder, so that path holds either its
// old content or all of bytes, even after a power cut. False, with *why (the
// system's reason), when the file could not be written whole; path is then
// unchanged and the temporary file gone. An existing file keeps its mode.
bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* why);

// A file a save writes, and how a message names it, e.g. "组别列表文件".
struct FileToSave {
    QString path;
    QByteArray bytes;
    QString kind;
    bool operator==(const FileToSave&) const = default;
};

// Saves every file, each as saveFileAtomically would, or none: all new
// contents (and a copy of each old one) are written beside the files before
// the first is renamed, and a file already replaced when a later rename
// fails is put back. False, with *error saying which file failed, why and
// exactly which files hold new content and which their old one.
bool saveFilesTogether(const QList<FileToSave>& files, QString* error);

// Moves from over to (which may exist) in one step and makes the move
// durable before returning. False, with *why (the system's reason), when
// nothing was moved.
bool replaceFile(const QString& from, const QString& to, QString* why);

// The steps of a save, in order.
enum class SaveStep { Create, Write, Sync, Rename };
// For tests: when set, a save asks it before each step and fails the step
// when it returns true, as a full disk or a failing sync would.
extern std::function<bool(SaveStep)> saveStepFails;

// Removes what a save killed midway left beside path: files named
// path.XXXXXX (six letters or digits) not changed for a minute, so that a
// save another process is making right now keeps its file. Nothing else in
// the folder is touched. Returns the names removed.
QStringList removeStaleSaveFiles(const QString& path);

// The same, and the file is left readable by its owner only.
bool savePrivateFile(const QString& path, const QByteArray& contents, QString* error);

// Whether this process may write path (an existing file) or create files in
// folder. Both try the real thing rather than read permission bits, which
// say nothing about a read-only file system or a privileged user.
bool canWriteFile(const QString& path);
bool canWriteInFolder(const QString& folder);

// The name to give a C library that opens the file itself: SQLite and
// libxlsxwriter take UTF-8 on Windows, where the local code page (Wine's
// is 1252) cannot spell every path; elsewhere the file system's own bytes.
QByteArray libraryFileName(const QString& path);

#ifndef Q_OS_WIN
// Writes all of data to the descriptor, going on where a signal or a full
// pipe cut a write short. False, with errno set, when a write fails.
bool writeAll(int fd, const char* data, qsizetype size);
#endif

// How a message names a file: its absolute path, so that the presenter can
// find it whichever folder the program or the tool was started from.
QString shownPath(const QString& path);
