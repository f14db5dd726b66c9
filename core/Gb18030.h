// GB18030 from the project's own table, for a Qt without a converter for it
// (Qt 6.4 on Windows has none without ICU): the same characters for the
// same bytes as ICU's converter, which Qt uses on Linux.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// False when the bytes are not valid GB18030; each bad sequence is then
// U+FFFD in *text.
bool gb18030Decode(QByteArrayView bytes, QString* text);
// Every character has a code; a lone surrogate becomes 0x1A, as ICU writes it.
QByteArray gb18030Encode(QStringView text);
