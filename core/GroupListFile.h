// The group list file: one group per line, "\r\n" between lines, in the
// Chinese code page or in UTF-8 as a newer editor saved it.
#pragma once

#include "core/TextCodec.h"

#include <QString>
#include <QStringList>

// The file's text and how it was encoded; the empty text when it is missing.
DecodedText readGroupListFile(const QString& path);
// One group per "\r\n"-separated piece, unchanged: no trimming, no sorting.
QStringList splitGroups(const QString& text);

// Writes text, lines separated by "\r\n", as the group list file: in UTF-8
// when the file on disk is UTF-8 (with its BOM if it had one), in GB18030
// otherwise. The old file stays whole when the write fails; *error then names
// the file and what to do.
bool writeGroupListFile(const QString& path, const QString& text, QString* error);

// Appends names, one per line, after the last group, with the file's own
// line ending (CRLF, or LF in a file that has only LF) and encoding; a
// missing file is created in the Chinese code page with CRLF. Written as
// writeGroupListFile does, so a failure leaves the old file whole.
bool appendGroups(const QString& path, const QStringList& names, QString* error);
// Removes every line that is exactly one of names; the other lines, their
// order, the line endings and the encoding stay as they were.
bool removeGroups(const QString& path, const QStringList& names, QString* error);
