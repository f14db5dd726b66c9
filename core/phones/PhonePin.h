// The one code every team's phone may join with when the hall shows a
// single QR code ([phones] join=open): six random digits, kept in the bank
// (a table of its own) so that a restart of the program keeps the code the
// hall has already seen. The bank is encrypted; the code is never written
// anywhere else.
#pragma once

#include <QString>

class DatabaseConnection;

inline const QString kPhonePinTable = QStringLiteral("手机加入码");
constexpr int kPhonePinDigits = 6;

// Six digits from the system's generator, every one of the 10^6 equally likely.
QString newPhonePin();
// Exactly six ASCII digits.
bool isPhonePinShape(const QString& text);

// The bank's code; empty when it has none (or the table is missing). False
// with *error when the table is there and cannot be read.
bool readPhonePin(DatabaseConnection& connection, QString* pin, QString* error);
// Makes sure the bank has a code, and with renew a new one. One
// transaction: on failure the bank is as it was.
bool ensurePhonePin(DatabaseConnection& connection, bool renew, QString* pin, QString* error);

// The page a phone opens to join by the code: the same for every team.
inline QString phoneOpenLink(const QString& address, int port)
{
    return QStringLiteral("http://%1:%2/o").arg(address).arg(port);
}
