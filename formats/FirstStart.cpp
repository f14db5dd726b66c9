/*
 * Prepares the data folder and, when that step asks for a sample bank, fills it through the
 * ordinary file import; a sample that fails to import becomes a notice, while an unusable folder
 * makes the call fail.
 */
#include "formats/FirstStart.h"

#include "core/bank/Database.h"
#include "formats/Import.h"

bool buildSampleBank(const DataFolder& data, QString* why)
{
    int imported = 0;
    // Refuse: a bank that another start made meanwhile is never replaced.
    return importFileIntoBank(sampleBankSource(data), ReadOptions{}, data.paths.bankFile(), bankPassword(), ImportMode::Refuse,
                              &imported, why);
}

bool openDataFolder(const DataFolder& data, QString* error, QString* notice)
{
    bool sampleBankNeeded = false;
    if (!prepareDataFolder(data, &sampleBankNeeded, error))
        return false;
    QString why;
    if (sampleBankNeeded && !buildSampleBank(data, &why))
        *notice = sampleBankNotice(why);
    return true;
}
