// Reading a file with a library that a damaged file can make read past its
// buffers: the reading runs in a child process, so that such a file costs
// the child, never the tool or the program.
#pragma once

#include "formats/Import.h"

#include <QByteArray>
#include <functional>

// Runs work in a forked child and hands back the bytes it returns. False
// when the child did not finish normally (it crashed or was killed); where
// there is no fork, work runs in this process.
bool runIsolated(const std::function<QByteArray()>& work, QByteArray* result);

// A reader's outcome as bytes for the trip from the child, and back.
QByteArray serializeTableReply(bool ok, const QString& error, const SourceTable& table);
bool deserializeTableReply(const QByteArray& bytes, bool* ok, QString* error, SourceTable* table);
