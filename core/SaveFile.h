// Whole-file writes that never leave half a file behind.
#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes beside path and renames the result over path, so that path
// holds either its old content or all of bytes. False, with *why (the system's
// reason), when the file could not be written whole; path is then unchanged.
bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* why);
