/*
 * Turns the outcomes of a buzz-in round into journal rows and commits them to the question bank.
 * The steps are separate: isBuzzRecordKept decides whether a record deserves a row,
 * buzzJournalEntry builds the row with its readable text, and journalBuzz writes a batch of rows
 * in one transaction. journalBuzz does no filtering of its own, so unwanted records have to be
 * dropped before they reach it. It reports failure through its return value and a message for the
 * presenter.
 */
#include "core/contest/BuzzLog.h"

#include "core/bank/BankIdentity.h"
#include "core/bank/Database.h"
#include "core/contest/Contest.h"

#include <QFileInfo>

namespace {

// A press that was a foul is still filed as a press; only its confirmation gets the foul kind.
// Picks also fall to the default, so the entry's text is what tells them from presses.
QString kindFor(const BuzzRecord& record)
{
    switch (record.kind) {
    case BuzzRecord::Kind::Opened:
        return JournalKind::BuzzOpen;
    case BuzzRecord::Kind::SecondChance:
        return JournalKind::BuzzSecondChance;
    case BuzzRecord::Kind::FoulConfirmed:
        return JournalKind::BuzzFoul;
    default:
        return JournalKind::BuzzPress;
    }
}

QString secondsText(qint64 ms)
{
    // buzzGapText puts a sign first. The plus is cut off and the minus stays, so 123 gives "0.123
    // s" and -40 gives "-0.040 s".
    return buzzGapText(ms).mid(ms < 0 ? 0 : 1);
}

} // namespace

bool isBuzzRecordKept(const BuzzRecord& record)
{
    // Ignored presses with the other reasons, such as a held key, a locked-out team or a team that
    // is already first, still get a row.
    return !(record.kind == BuzzRecord::Kind::Ignored
             && (record.why == BuzzRecord::Why::AutoRepeat || record.why == BuzzRecord::Why::NotBuzzing
                 || record.why == BuzzRecord::Why::UnknownTeam || record.why == BuzzRecord::Why::Out
                 || record.why == BuzzRecord::Why::NotInTurn));
}

JournalEntry buzzJournalEntry(const Contest& contest, const QString& time, const BuzzRecord& record, const QStringList& teamNames)
{
    const QString kind = kindFor(record);
    JournalEntry entry;
    const std::optional<Question>& question = contest.current();
    // This replaces the whole entry, so it has to come before the fields set below. Those
    // assignments also cover the case where no question's details are taken.
    if (question && contest.phase() == Contest::Phase::Idle)
        entry = journalEntryFor(kind, *question, time);
    entry.time = time;
    entry.kind = kind;
    entry.group = contest.group();
    // An opening has team -1, which gives an empty name here instead of an index out of range.
    const QString team = record.team >= 0 && record.team < teamNames.size() ? teamNames[record.team] : QString();
    entry.team = team;
    // Zero stands both for a press at the very opening and for a record without any opening; the
    // text tells them apart, since it names a time only when there is one.
    entry.value = record.msAfterOpening.value_or(0);

    QString text;
    switch (record.kind) {
    case BuzzRecord::Kind::Opened:
    case BuzzRecord::Kind::SecondChance:
        text = record.kindText();
        break;
    case BuzzRecord::Kind::FoulConfirmed:
        text = QStringLiteral("%1 确认犯规%2").arg(team, record.lockedOut ? QStringLiteral("，本题不能再抢答") : QString());
        break;
    case BuzzRecord::Kind::Picked:
        text = QStringLiteral("%1 同时按下，主持人选定").arg(team);
        break;
    default: {
        // A phone's press says how far its time may be off, so that a
        // disputed call can be explained from the record afterwards.
        if (record.accuracyUs >= 0)
            text = QStringLiteral("%1（%2，±%3 ms）")
                       .arg(team, record.key)
                       .arg(QString::number(double(record.accuracyUs) / 1000.0, 'f', 1));
        else
            text = QStringLiteral("%1（键 %2）").arg(team, record.key);
        if (record.msAfterOpening)
            text += QStringLiteral("开始后 %1 ").arg(secondsText(*record.msAfterOpening));
        text += record.kindText();
        if (record.kind == BuzzRecord::Kind::Late)
            text += u' ' + buzzGapText(record.gapMs);
        if (record.kind == BuzzRecord::Kind::Ignored)
            text += QStringLiteral("（%1）").arg(record.whyText());
        if (record.stopsReading)
            text += QStringLiteral("，停止读题");
    }
    }
    entry.text = text;
    return entry;
}

bool journalBuzz(ContestBank& bank, QList<JournalEntry>* entries, const std::function<void()>& shown, QString* error)
{
    QuestionStore& store = bank.store();
    if (!store.isOpen() || store.isReadOnly()) {
        *error = QStringLiteral("题库 %1 没有打开或只能读，抢答记录写不进去。请把题库放到可以写入的地方，再重新打开程序。")
                     .arg(store.path());
        return false;
    }
    // A file moved into the bank's place, or the bank moved away, would take
    // the rows into the old file, which nobody sees again; one copied over
    // it answers the old key with nonsense. Neither keeps a press.
    if (BankIdentity::of(store.path()) != store.identity()) {
        const QString shown = QFileInfo(store.path()).absoluteFilePath();
        *error = QFileInfo::exists(store.path())
                   ? QStringLiteral("题库文件 %1 被换成了另一个文件，抢答记录写不进去。如果换错了文件，请把原来的题库放回去；"
                                    "要改用新的题库，请选一次组别或抽下一题。")
                         .arg(shown)
                   : QStringLiteral("题库文件 %1 被删除或移走了，抢答记录写不进去。请把题库放回原处，再抽下一题。").arg(shown);
        return false;
    }
    QString why;
    // The write lock first: another program's write cannot come between the check and the rows.
    JournalTransaction transaction(store.connection(), &bank);
    // Once a step fails, the && chain skips the remaining ones, so why still holds the message of
    // the step that failed and commit is not tried.
    bool done = transaction.begin(&why);
    for (JournalEntry& entry : *entries)
        done = done && transaction.add(&entry, &why);
    if (!done || !transaction.commit(&why, shown)) {
        *error = QStringLiteral("抢答记录没有写进题库 %1：%2").arg(store.path(), why);
        return false;
    }
    return true;
}
