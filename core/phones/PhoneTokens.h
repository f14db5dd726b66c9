// Each team's secret for joining from a phone: kept in a table of its own in
// the bank, so that the links printed the day before still lead to the same
// team. A program that knows nothing of phones opens the bank as before: it
// never looks at this table.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class DatabaseConnection;

inline const QString kPhoneTokenTable = QStringLiteral("手机口令");

// 128 random bits from the system's generator, as 22 characters that fit a
// link unescaped (A–Z a–z 0–9 - _).
QString newPhoneToken();
// Whether text has the shape newPhoneToken() gives, so that nothing else is
// ever looked up.
bool isPhoneTokenShape(const QString& text);

// Every team's token; a bank without the table has none. False with *error
// when the table is there and cannot be read.
bool readPhoneTokens(DatabaseConnection& connection, QHash<QString, QString>* tokens, QString* error);
// Makes sure every one of teams has a token, and with renew gives each of
// them a new one; tokens of other names (a team since renamed) stay, so that
// renaming back keeps the old links. One transaction: on failure the bank
// is as it was. *tokens is every team's token afterwards.
bool ensurePhoneTokens(DatabaseConnection& connection, const QStringList& teams, bool renew, QHash<QString, QString>* tokens,
                       QString* error);
