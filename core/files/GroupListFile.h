// The group list file: one group per line, in the Chinese code page or in
// UTF-8 as a newer editor saved it. Lines end at CR LF (as the program
// writes them), LF or CR alike.
#pragma once

#include "core/text/TextCodec.h"

#include <QString>
#include <QStringList>

inline const QString kGroupListKind = QStringLiteral("组别列表文件");

// The file's text and how it was encoded; the empty text when it is missing
// or is no group list at all (a folder, a device, a binary or huge file).
// *problem, when given, then says why in one line naming the file.
DecodedText readGroupListFile(const QString& path, QString* problem = nullptr);
// One group per line, unchanged: no trimming, no sorting.
QStringList splitGroups(const QString& text);
// The groups the chooser offers: at most kMaxListedGroups, none longer than
// kMaxGroupNameChars. Each problem (the file's, the limits') adds one line
// to *problems.
QStringList readGroupList(const QString& path, QStringList* problems);

// The bytes that store text (lines separated by any line ending) as the
// group list at path: in the encoding of the file on disk (UTF-8 with its
// BOM if it had one, GB18030 otherwise) and with its line ending (CR LF for
// a new file). False, with *error, when the file is there but cannot be
// read: a save must not replace a list it never saw.
bool groupListBytes(const QString& path, const QString& text, QByteArray* bytes, QString* error);
// Writes text as groupListBytes() gives it. The old file stays whole when
// the write fails; *error then names the file and what to do.
bool writeGroupListFile(const QString& path, const QString& text, QString* error);

// Appends names, one per line, after the last group, with the file's own
// line ending and encoding; a missing file is created in the Chinese code
// page with CRLF. Written atomically, so a failure leaves the old file whole.
bool appendGroups(const QString& path, const QStringList& names, QString* error);
// Removes every line that is exactly one of names; the other lines, their
// order, the line endings and the encoding stay as they were.
bool removeGroups(const QString& path, const QStringList& names, QString* error);
