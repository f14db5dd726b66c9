/*
 * Reads group tallies from a bank database and group names from a list file, and turns tallies
 * into totals looked up by name.
 */
#include "tools/BankGroups.h"

#include "core/bank/Database.h"
#include "core/bank/Schema.h"
#include "core/files/GroupListFile.h"

#include <QFileInfo>

bool bankGroups(const QString& bankPath, QList<GroupTally>* groups, QString* error)
{
    // Success with groups left untouched, so the caller should pass an empty list.
    if (!QFileInfo::exists(bankPath))
        return true;
    DatabaseConnection connection;
    // Each step runs only if the one before succeeded, so error describes the first failure.
    return connection.open(bankPath, bankPassword(), error) && verifyQuestionTable(connection, error)
        && groupsWithCounts(connection, groups, error);
}

QHash<QString, int> totals(const QList<GroupTally>& groups)
{
    QHash<QString, int> counts;
    for (const GroupTally& tally : groups)
        counts.insert(tally.group, tally.counts.total);
    return counts;
}

QStringList listedGroups(const QString& listPath)
{
    return splitGroups(readGroupListFile(listPath).text);
}
