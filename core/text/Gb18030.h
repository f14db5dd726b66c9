// GB18030 from the project's own table, on every system: the same
// characters for the same bytes as ICU's converter, without loading ICU (and
// Qt 6.4 on Windows has no converter for it without ICU).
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
