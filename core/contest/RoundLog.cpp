/*
 * Sorts journal rows by kind, brings their points to tenths, and commits a round entry to the
 * bank. The two classes of kinds overlap: judges' marks are a step of the plan and also move a
 * total, while a pass or a void is a step that scores nothing.
 */
#include "core/contest/RoundLog.h"

#include "core/bank/ContestBank.h"
#include "core/bank/JournalTransaction.h"
#include "core/bank/QuestionStore.h"

#include <QFileInfo>

bool isRoundEntryKind(const QString& kind)
{
    return kind == JournalKind::RoundAdvance || kind == JournalKind::Pass || kind == JournalKind::Void
        || kind == JournalKind::Replace || kind == JournalKind::BoardPick || kind == JournalKind::JudgesMarks;
}

bool changesTeamTotal(const QString& kind)
{
    return kind == JournalKind::Ruling || kind == JournalKind::Adjust || kind == JournalKind::JudgesMarks;
}

qint64 entryTenths(const JournalEntry& entry)
{
    if (!changesTeamTotal(entry.kind))
        return 0;
    // A ruling of 10 points becomes 100 while marks stored as 90 stay 90, so the two can be
    // summed.
    return entry.kind == JournalKind::JudgesMarks ? entry.value : entry.value * 10;
}

bool totalsInTenths(const ContestRules& rules)
{
    for (const RoundPlan& round : rules.rounds)
        if (round.kind == RoundPlan::Kind::Judges)
            return true;
    return false;
}

bool journalRoundEntry(ContestBank& bank, JournalEntry* entry, qint64 strikeId, const QString& what, QString* error)
{
    QuestionStore& store = bank.store();
    // Checked before any write, so that the refusal can name the bank's full path; *error is set
    // only when the result is false.
    if (!store.isOpen() || store.isReadOnly()) {
        *error = QStringLiteral("题库 %1 没有打开或只能读，%2没有记下。比赛进行到哪一步必须先存进题库；"
                                "请把题库放到可以写入的地方，再重新打开程序。")
                     .arg(QFileInfo(store.path()).absoluteFilePath(), what);
        return false;
    }
    QString why;
    const bool done = journalStriking(store.connection(), &bank, entry, strikeId, &why);
    if (!done) {
        *error = QStringLiteral("%1没有记下：%2").arg(what, why);
        return false;
    }
    return true;
}
