// The groups as the bank tool compares them: those in a bank file, found by
// its path, and those in the group list file.
#pragma once

#include "core/bank/BankContents.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The bank's groups in the order their first question was imported, with
// their counts. A bank file that does not exist has none.
bool bankGroups(const QString& bankPath, QList<GroupTally>* groups, QString* error);
// How many questions each of groups has.
QHash<QString, int> totals(const QList<GroupTally>& groups);
// The groups as the program's chooser lists them.
QStringList listedGroups(const QString& listPath);
