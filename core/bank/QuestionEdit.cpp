/*
 * Reads questions from the bank's table and saves corrected texts back to it. fixQuestionText
 * takes the question as it was read and as it should be, refuses what needs no write, then updates
 * the row only if it still matches the first. The update and its journal entry share one
 * JournalTransaction, so neither is kept without the other. Functions here report failure by
 * returning false with a message for the user in *error.
 */
#include "core/bank/QuestionEdit.h"

#include "core/bank/Database.h"
#include "core/bank/Journal.h"
#include "core/bank/JournalTransaction.h"
#include "core/bank/Schema.h"
#include "core/contest/ContestRecord.h"

#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

namespace {

// The rowid comes first, so the question's own columns start at index 1, the offset given to
// readQuestion.
QByteArray rowSelect()
{
    return "SELECT rowid, " + questionColumnList() + " FROM \"题库\"";
}

QString shownPath(const DatabaseConnection& connection)
{
    return QFileInfo(connection.path()).absoluteFilePath();
}

// Returns false in every case, so that callers can report and fail in one expression.
bool stepFailed(DatabaseConnection& connection, int rc, QString* error)
{
    *error = QStringLiteral("读取题库文件 %1 失败：%2。").arg(shownPath(connection), sqliteErrorText(connection.handle(), rc));
    return false;
}

// In the order of Question::options: index k names the column of options[k].
const char* const kOptionColumns[4] = {"选项一", "选项二", "选项三", "选项四"};

} // namespace

bool groupQuestions(DatabaseConnection& connection, const QString& group, QList<Question>* questions, QString* error)
{
    questions->clear();
    StatementHandle select = connection.prepare(rowSelect() + " WHERE \"组别\" = ? ORDER BY rowid", error);
    if (!select)
        return false;
    bindText(select.get(), 1, group);
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        Question question;
        question.id = sqlite3_column_int64(select.get(), 0);
        readQuestion(select.get(), 1, &question);
        questions->append(std::move(question));
    }
    // The loop also ends on an error. The list may then already hold the rows read before it, so
    // it counts only when this returns true.
    return rc == SQLITE_DONE || stepFailed(connection, rc, error);
}

bool readQuestionRow(DatabaseConnection& connection, qint64 id, Question* question, QString* error)
{
    StatementHandle select = connection.prepare(rowSelect() + " WHERE rowid = ?", error);
    if (!select)
        return false;
    sqlite3_bind_int64(select.get(), 1, id);
    const int rc = sqlite3_step(select.get());
    // Three outcomes: a row fills the question, an engine error is reported as such, and
    // SQLITE_DONE without a row means the id is gone, which gets a message of its own. *question
    // is touched only in the first.
    if (rc == SQLITE_ROW) {
        question->id = id;
        readQuestion(select.get(), 1, question);
        return true;
    }
    if (rc != SQLITE_DONE)
        return stepFailed(connection, rc, error);
    *error = QStringLiteral("这道题已经不在题库文件 %1 里了（可能刚刚重新导入过）。请关闭题库窗口再打开，重新选择。")
                 .arg(shownPath(connection));
    return false;
}

// Compares only the texts that can be corrected; number, group, marks and presets are ignored. The
// names come in a fixed order, and an empty list means there is nothing to save.
QStringList changedTextFields(const Question& before, const Question& after)
{
    QStringList fields;
    if (before.type != after.type)
        fields << QStringLiteral("题型");
    if (before.stem != after.stem)
        fields << QStringLiteral("题干");
    for (int k = 0; k < 4; ++k) {
        if (before.options[k] != after.options[k])
            fields << QString::fromUtf8(kOptionColumns[k]);
    }
    if (before.answer != after.answer)
        fields << QStringLiteral("答案");
    return fields;
}

bool fixQuestionText(DatabaseConnection& connection, const Question& before, const Question& fixed, const QString& time,
                     JournalEntry* entry, JournalRecordWriter* record, QString* error)
{
    if (!connection.isOpen()) {
        *error = QStringLiteral("题库没有打开，不能改题。");
        return false;
    }
    if (connection.isReadOnly()) {
        *error = QStringLiteral("题库文件 %1 是只读打开的，不能改题。%2")
                     .arg(shownPath(connection), readOnlyReasonText(connection.readOnlyReason(), connection.path()));
        return false;
    }
    // Trimming is for this test only; the stem is stored with its spaces as given.
    if (fixed.stem.trimmed().isEmpty()) {
        *error = QStringLiteral("第 %1 题的题干不能为空。请写上题干再保存。").arg(before.number);
        return false;
    }
    const QStringList fields = changedTextFields(before, fixed);
    if (fields.isEmpty()) {
        *error = QStringLiteral("第 %1 题没有改动，不用保存。").arg(before.number);
        return false;
    }

    // From here on each early return leaves the rollback to the destructor. The statement below is
    // declared later and so is destroyed first, before that rollback runs.
    JournalTransaction transaction(connection, record);
    if (!transaction.begin(error))
        return false;
    // The row must still hold the question the presenter was looking at,
    // with the texts they started from; the check and the write are one
    // statement inside the write lock.
    StatementHandle update = connection.prepare(
        "UPDATE \"题库\" SET \"题型\" = ?, \"题干\" = ?, \"选项一\" = ?, \"选项二\" = ?, \"选项三\" = ?, \"选项四\" = ?, "
        "\"答案\" = ? WHERE rowid = ? AND \"题号\" = ? AND \"组别\" = ? AND \"题型\" = ? AND \"题干\" = ? "
        "AND \"选项一\" = ? AND \"选项二\" = ? AND \"选项三\" = ? AND \"选项四\" = ? AND \"答案\" = ?",
        error);
    if (!update)
        return false;
    // The binds must follow the order of the placeholders: 1 to 7 are the new texts, 8 to 10 the
    // rowid, number and group, 11 to 17 the old texts.
    int index = 1;
    bindText(update.get(), index++, fixed.type);
    bindText(update.get(), index++, fixed.stem);
    for (const QString& option : fixed.options)
        bindText(update.get(), index++, option);
    bindText(update.get(), index++, fixed.answer);
    sqlite3_bind_int64(update.get(), index++, before.id);
    bindText(update.get(), index++, before.number);
    bindText(update.get(), index++, before.group);
    bindText(update.get(), index++, before.type);
    bindText(update.get(), index++, before.stem);
    for (const QString& option : before.options)
        bindText(update.get(), index++, option);
    bindText(update.get(), index++, before.answer);
    const int rc = sqlite3_step(update.get());
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("改题写入题库文件 %1 失败：%2。请检查文件是否可写，然后再试。")
                     .arg(shownPath(connection), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    // The rowid matches one row at most, so the count is 1 or 0. With 0, the row is gone or one of
    // the compared columns differs, and nothing was overwritten.
    if (sqlite3_changes(connection.handle()) != 1) {
        *error = QStringLiteral("第 %1 题在题库里已经不是打开时的样子了（可能刚刚重新导入或在别处改过）。"
                                "请关闭题库窗口再打开，重新改。")
                     .arg(before.number);
        return false;
    }
    update.reset();
    transaction.changed();
    // The id, number and group come from before, since those are what the update matched on;
    // whatever fixed holds there does not reach the journal.
    Question shown = fixed;
    shown.id = before.id;
    shown.number = before.number;
    shown.group = before.group;
    *entry = journalEntryFor(JournalKind::FixText, shown, time);
    // Replaces the plain stem excerpt set by journalEntryFor. With stem and answer changed, the
    // text starts "题干、答案：" and the new stem follows; the excerpt is taken of the whole, so the
    // field names use up part of its length.
    entry->text = contestRecordExcerpt(fields.join(QStringLiteral("、")) + QStringLiteral("：") + fixed.stem);
    if (!transaction.add(entry, error))
        return false;
    return transaction.commit(error);
}
