#include "bank/QuestionBank.h"

#include "app/ApplicationState.h"
#include "app/Paths.h"
#include "core/Schema.h"

QString bankFilePath()
{
    return currentDirectory() + QStringLiteral("/data/数据库.db");
}

bool connectBank(QuestionBank& bank, const QString& path, QString* error)
{
    if (!bank.数据库连接1.open(path, bankPassword(), error))
        return false;
    if (!verifyQuestionTable(bank.数据库连接1, error)) {
        bank.数据库连接1.close();
        return false;
    }
    // Banks made by older tools may lack the indexes; a read-only bank
    // still works without them, only slower.
    QString ignored;
    ensureQuestionIndexes(bank.数据库连接1, &ignored);
    // Write-ahead logging makes each drawn mark one synced append instead of
    // a journal round trip, keeping the stop of the draw quick while every
    // mark is still on disk when the write returns.
    bank.数据库连接1.exec("PRAGMA journal_mode=WAL", &ignored);
    return true;
}

void disconnectBank(QuestionBank& bank)
{
    bank.记录集1.close();
    bank.记录集2.close();
    bank.记录集3.close();
    bank.数据库连接1.close();
}

void countGroup(QuestionBank& bank)
{
    const Condition ofGroup{QStringLiteral("组别"), applicationState.currentGroup};

    bank.记录集2.setConnection(&bank.数据库连接1);
    bank.记录集2.open(kQuestionTable, ofGroup);
    bank.记录集2.callP();
    bank.记录集2.callQ();
    applicationState.groupTotal = bank.记录集2.recordCount();
    bank.记录集2.close();

    bank.记录集3.close();
    bank.记录集3.setConnection(&bank.数据库连接1);
    bank.记录集3.open(kQuestionTable, ofGroup);
    bank.记录集3.callP();
    bank.记录集3.filter({QStringLiteral("是否抽过"), 0});
    bank.记录集3.callQ();
    applicationState.groupUndrawn = bank.记录集3.recordCount();
    bank.记录集3.close();
}

void readCurrentQuestion(const RecordSet& recordSet)
{
    CurrentQuestion& q = applicationState.CurrentQuestion;
    q.题号 = recordSet.readText(QStringLiteral("题号"));
    q.组别 = recordSet.readText(QStringLiteral("组别"));
    q.是否主观题 = recordSet.readBool(QStringLiteral("是否主观题"));
    q.题型 = recordSet.readText(QStringLiteral("题型"));
    q.题干 = recordSet.readText(QStringLiteral("题干"));
    q.选项一 = recordSet.readText(QStringLiteral("选项一"));
    q.选项二 = recordSet.readText(QStringLiteral("选项二"));
    q.选项三 = recordSet.readText(QStringLiteral("选项三"));
    q.选项四 = recordSet.readText(QStringLiteral("选项四"));
    q.答案 = recordSet.readText(QStringLiteral("答案"));
    q.是否抽过 = recordSet.readBool(QStringLiteral("是否抽过"));
    q.是否作弊一 = recordSet.readBool(QStringLiteral("是否作弊一"));
    q.是否作弊二 = recordSet.readBool(QStringLiteral("是否作弊二"));
    q.是否作弊三 = recordSet.readBool(QStringLiteral("是否作弊三"));
}
