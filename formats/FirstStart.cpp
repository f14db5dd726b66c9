#include "formats/FirstStart.h"

#include "core/Database.h"
#include "formats/Import.h"

bool openDataFolder(const DataFolder& data, QString* error, QString* notice)
{
    bool sampleBankNeeded = false;
    if (!prepareDataFolder(data, &sampleBankNeeded, error))
        return false;
    if (!sampleBankNeeded)
        return true;
    int imported = 0;
    QString why;
    // Refuse: a bank that another start made meanwhile is never replaced.
    if (!importFileIntoBank(sampleBankSource(data), ReadOptions{}, data.paths.bankFile(), bankPassword(),
                            ImportMode::Refuse, &imported, &why)) {
        *notice = QStringLiteral("没能建立示例题库：%1 可以用 quizdraw-bank import 文件 导入自己的题库。").arg(why);
    }
    return true;
}
