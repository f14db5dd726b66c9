// The one code every team's phone may join with when the hall shows a
// single QR code ([phones] join=open): six random digits, kept in the bank
// (a table of its own) so that a restart of the program keeps the code the
// hall has already seen, and made anew for each contest (the journal's
// newest 新比赛), so that last week's hall cannot join today. The bank is
// encrypted; the code is never written anywhere else.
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
// The journal id of the newest 新比赛 (a new contest), 0 before the first;
// false with *error when the journal cannot be read.
bool currentContestId(DatabaseConnection& connection, qint64* id, QString* error);
// Makes sure the bank has a code for the contest that began with journal
// entry contest (currentContestId), and with renew a new one whatever it
// has. One transaction: on failure the bank is as it was.
bool ensurePhonePin(DatabaseConnection& connection, qint64 contest, bool renew, QString* pin, QString* error);

// The page a phone opens to join by the code: the same for every team.
inline QString phoneOpenLink(const QString& address, int port)
{
    return QStringLiteral("http://%1:%2/o").arg(address).arg(port);
}
