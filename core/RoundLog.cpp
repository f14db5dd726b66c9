/*
 * Stores one step of a contest's round in the bank's journal, if asked together with the undoing
 * of an earlier entry, in a single transaction. The contest's own record gets the entry after the
 * commit, so it does not name a step the bank failed to keep.
 */
#include "core/RoundLog.h"

#include "core/Contest.h"
#include "core/Database.h"

#include <QFileInfo>

bool isRoundEntryKind(const QString& kind)
{
    return kind == JournalKind::RoundAdvance || kind == JournalKind::Pass || kind == JournalKind::Void
        || kind == JournalKind::Replace || kind == JournalKind::BoardPick || kind == JournalKind::JudgesMarks;
}

bool journalRoundEntry(Contest& contest, JournalEntry* entry, qint64 strikeId, const QString& what, QString* error)
{
    QuestionStore& store = contest.store();
    if (!store.isOpen() || store.isReadOnly()) {
        *error = QStringLiteral("题库 %1 没有打开或只能读，%2没有记下。比赛进行到哪一步必须先存进题库；"
                                "请把题库放到可以写入的地方，再重新打开程序。")
                     .arg(QFileInfo(store.path()).absoluteFilePath(), what);
        return false;
    }
    DatabaseConnection& connection = store.connection();
    QString why;
    // IMMEDIATE: another program's write cannot come between the check and the row.
    bool done = connection.exec("BEGIN IMMEDIATE", &why);
    // A strikeId of 0 or less strikes nothing. Otherwise both changes stand or fall together: the
    // old entry is not undone unless its successor is stored.
    if (done && strikeId > 0) {
        done = markJournalEntryUndone(connection, strikeId, &why);
        if (done)
            journalStep(JournalStep::Changed);
    }
    if (done) {
        done = addJournalEntry(connection, entry, &why);
        if (done)
            journalStep(JournalStep::Journaled);
    }
    done = done && connection.exec("COMMIT", &why);
    if (!done) {
        // ROLLBACK reports into its own string, so why still holds the first failure for the
        // message below.
        QString ignored;
        connection.exec("ROLLBACK", &ignored);
        *error = QStringLiteral("%1没有记下：%2").arg(what, why);
        return false;
    }
    journalStep(JournalStep::Committed);
    contest.writeRecord(*entry);
    return true;
}
