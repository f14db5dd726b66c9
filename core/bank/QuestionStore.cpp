#include "core/bank/QuestionStore.h"

#include "core/bank/BankContents.h"
#include "core/bank/Schema.h"

#include <QFileInfo>
#include <QVariant>

#include <sqlite3.h>

#include <vector>

namespace {

// A column of the question table and the value it must hold. Columns are
// the program's own constants; values are always bound.
struct Condition {
    const char* column;
    QVariant value; // a QString for text columns, an int 0 or 1 for yes/no columns
};
using Conditions = std::vector<Condition>;

QByteArray whereClause(const Conditions& conditions)
{
    QByteArray sql;
    for (const Condition& c : conditions) {
        sql += sql.isEmpty() ? " WHERE \"" : " AND \"";
        sql += c.column;
        sql += "\" = ?";
    }
    return sql;
}

bool bindConditions(sqlite3_stmt* statement, const Conditions& conditions)
{
    int index = 1;
    for (const Condition& c : conditions) {
        int rc;
        if (c.value.typeId() == QMetaType::QString) {
            const QByteArray text = c.value.toString().toUtf8();
            rc = sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_int64(statement, index, c.value.toLongLong());
        }
        if (rc != SQLITE_OK)
            return false;
        ++index;
    }
    return true;
}

// Resets a kept statement when its use is over, so that it holds no read
// transaction open and its bindings do not leak into the next use.
class InUse {
public:
    explicit InUse(sqlite3_stmt* statement)
        : statement_(statement)
    {
    }
    ~InUse()
    {
        if (statement_) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
    sqlite3_stmt* get() const { return statement_; }
    explicit operator bool() const { return statement_ != nullptr; }

private:
    sqlite3_stmt* statement_;
};

using Statements = QuestionStore::Statements;

int countWhere(Statements& statements, const Conditions& conditions)
{
    InUse statement(statements.get("SELECT count(*) FROM \"题库\"" + whereClause(conditions)));
    if (!statement || !bindConditions(statement.get(), conditions) || sqlite3_step(statement.get()) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int(statement.get(), 0);
}

QByteArray rowSelect()
{
    return "SELECT rowid, " + questionColumnList() + " FROM \"题库\"";
}

std::optional<Question> loadRow(sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_ROW)
        return std::nullopt;
    Question question;
    question.id = sqlite3_column_int64(statement, 0);
    readQuestion(statement, 1, &question);
    return question;
}

// A row chosen uniformly at random among those that satisfy conditions.
//
// Rejection sampling over the rowid range: a rowid drawn uniformly that names
// a row of the set is a uniform pick among the set's rows. Counting and
// walking to an offset would read every candidate, which on a million
// questions takes longer than a tick of the rolling display. When most
// rowids miss (a small set in a large table), the exact walk takes over; both
// stages treat every row alike, so the pick stays uniform.
//
// Rows in excluded (a read-only bank's draws of this run) are passed over;
// when the rowid guesses keep hitting them, the candidates are listed and
// one of the rest is chosen, so the pick stays uniform among what is left.
std::optional<Question> pickRandom(Statements& statements, const Conditions& conditions, std::mt19937& generator,
                                   const QHash<qint64, QString>& excluded)
{
    long long first, last;
    {
        // Two subqueries: each min or max alone is a single index lookup.
        InUse range(statements.get("SELECT (SELECT min(rowid) FROM \"题库\"), (SELECT max(rowid) FROM \"题库\")"));
        if (!range || sqlite3_step(range.get()) != SQLITE_ROW || sqlite3_column_type(range.get(), 0) == SQLITE_NULL)
            return std::nullopt;
        first = sqlite3_column_int64(range.get(), 0);
        last = sqlite3_column_int64(range.get(), 1);
    }
    const int rowidIndex = int(conditions.size()) + 1;
    InUse probe(
        statements.get(rowSelect() + (conditions.empty() ? " WHERE rowid = ?" : whereClause(conditions) + " AND rowid = ?")));
    if (!probe || !bindConditions(probe.get(), conditions))
        return std::nullopt;
    std::uniform_int_distribution<long long> anyRowid(first, last);
    for (int attempt = 0; attempt < 64; ++attempt) {
        sqlite3_bind_int64(probe.get(), rowidIndex, anyRowid(generator));
        auto question = loadRow(probe.get());
        sqlite3_reset(probe.get());
        if (question && !excluded.contains(question->id))
            return question;
    }

    if (!excluded.isEmpty()) {
        InUse list(statements.get("SELECT rowid FROM \"题库\"" + whereClause(conditions)));
        if (!list || !bindConditions(list.get(), conditions))
            return std::nullopt;
        std::vector<qint64> left;
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(list.get(), 0);
            if (!excluded.contains(id))
                left.push_back(id);
        }
        if (left.empty())
            return std::nullopt;
        sqlite3_bind_int64(probe.get(), rowidIndex, left[std::uniform_int_distribution<size_t>(0, left.size() - 1)(generator)]);
        return loadRow(probe.get());
    }

    const int n = countWhere(statements, conditions);
    if (n == 0)
        return std::nullopt;
    InUse walk(statements.get(rowSelect() + whereClause(conditions) + " LIMIT 1 OFFSET ?"));
    if (!walk || !bindConditions(walk.get(), conditions))
        return std::nullopt;
    sqlite3_bind_int64(walk.get(), rowidIndex, std::uniform_int_distribution<int>(0, n - 1)(generator));
    return loadRow(walk.get());
}

const char* presetColumn(Preset preset)
{
    switch (preset) {
    case Preset::One:
        return "是否作弊一";
    case Preset::Two:
        return "是否作弊二";
    case Preset::Three:
        return "是否作弊三";
    case Preset::None:
        break;
    }
    return nullptr;
}

} // namespace

bool QuestionStore::open(const QString& path, const QString& password, QString* error)
{
    statements_.clear();
    password_.clear();
    if (!connection_.open(path, password, error))
        return false;
    return checkOpened(path, password, error);
}

BankOpening openBankFile(const QString& path, const QString& password)
{
    BankOpening opening;
    opening.opened = opening.connection.open(path, password, &opening.error);
    // Checked here, off the GUI thread, so that a damaged bank is told
    // before the contest relies on it without the start waiting for it.
    if (opening.opened)
        opening.damage = bankDamage(opening.connection);
    return opening;
}

bool QuestionStore::open(BankOpening opening, const QString& password, QString* error)
{
    statements_.clear();
    password_.clear();
    // A failed opening still says whether the password was the cause.
    connection_ = std::move(opening.connection);
    if (!opening.opened) {
        *error = opening.error;
        return false;
    }
    return checkOpened(connection_.path(), password, error);
}

bool QuestionStore::checkOpened(const QString& path, const QString& password, QString* error)
{
    password_ = password;
    identity_ = BankIdentity::of(path);
    if (!verifyQuestionTable(connection_, error)) {
        connection_.close();
        return false;
    }
    remembered_.clear();
    ++generation_;
    if (connection_.isReadOnly())
        return true;
    // Banks made by older tools may lack the indexes; a read-only bank
    // still works without them, only slower.
    QString ignored;
    ensureQuestionIndexes(connection_, &ignored);
    // A bank from before the journal gets it now; without it no draw can be kept.
    if (!createJournalTable(connection_, error)) {
        close();
        return false;
    }
    // A rollback journal leaves nothing beside the bank between two draws,
    // so a bank file replaced under the program never meets a log of the old one.
    connection_.useRollbackJournal();
    return true;
}

bool QuestionStore::changePassword(const QString& password, QString* error)
{
    if (!connection_.isOpen()) {
        *error = QStringLiteral("题库没有打开，密码没有修改。");
        return false;
    }
    if (connection_.isReadOnly()) {
        *error = readOnlyReasonText(connection_.readOnlyReason(), connection_.path())
               + QStringLiteral("密码没有修改。请把题库放到可以写入的地方再改。");
        return false;
    }
    if (!changeBankPassword(connection_, password, error))
        return false;
    password_ = password;
    return true;
}

void QuestionStore::close()
{
    // Every statement is finalized before its connection closes.
    statements_.clear();
    connection_.close();
    password_.clear();
}

sqlite3_stmt* QuestionStore::Statements::get(const QByteArray& sql)
{
    auto found = prepared_.find(sql);
    if (found != prepared_.end())
        return found->second.get();
    QString error;
    StatementHandle statement = connection_.prepare(sql, &error);
    if (!statement)
        return nullptr;
    return prepared_.emplace(sql, std::move(statement)).first->second.get();
}

void QuestionStore::rememberDrawn(const Question& question)
{
    remembered_.insert(question.id, question.group);
}

qint64 QuestionStore::dataVersion()
{
    if (!isOpen())
        return 0;
    InUse statement(statements_.get("PRAGMA data_version"));
    return statement && sqlite3_step(statement.get()) == SQLITE_ROW ? sqlite3_column_int64(statement.get(), 0) : 0;
}

GroupCounts QuestionStore::counts(const QString& group)
{
    if (!isOpen())
        return {};
    GroupCounts counts{countWhere(statements_, {{"组别", group}}), countWhere(statements_, {{"组别", group}, {"是否抽过", 0}})};
    for (const QString& drawnFrom : std::as_const(remembered_))
        if (drawnFrom == group)
            --counts.undrawn;
    counts.undrawn = std::max(counts.undrawn, 0);
    return counts;
}

std::optional<Question> QuestionStore::pickUndrawn(const QString& group, Preset preset, std::mt19937& generator)
{
    if (!isOpen())
        return std::nullopt;
    Conditions candidates{{"是否抽过", 0}, {"组别", group}};
    if (const char* flag = presetColumn(preset)) {
        Conditions flagged = candidates;
        flagged.push_back({flag, 1});
        if (countWhere(statements_, flagged) > 0)
            if (auto question = pickRandom(statements_, flagged, generator, remembered_))
                return question;
    }
    return pickRandom(statements_, candidates, generator, remembered_);
}

std::optional<Question> QuestionStore::questionAt(const QString& group, int position)
{
    if (!isOpen() || position < 1)
        return std::nullopt;
    const Conditions conditions{{"组别", group}};
    InUse walk(statements_.get(rowSelect() + whereClause(conditions) + " ORDER BY rowid LIMIT 1 OFFSET ?"));
    if (!walk || !bindConditions(walk.get(), conditions))
        return std::nullopt;
    sqlite3_bind_int64(walk.get(), int(conditions.size()) + 1, position - 1);
    std::optional<Question> question = loadRow(walk.get());
    if (question && isRemembered(*question))
        question->drawn = true;
    return question;
}

std::optional<Question> QuestionStore::pickAnyUndrawn(std::mt19937& generator)
{
    if (!isOpen())
        return std::nullopt;
    return pickRandom(statements_, {{"是否抽过", 0}}, generator, remembered_);
}

bool QuestionStore::setDrawn(qint64 id, bool drawn, QString* error)
{
    if (!isOpen()) {
        *error = QStringLiteral("题库没有打开。");
        return false;
    }
    // Kept prepared like the picks: the mark is on the stop's path.
    InUse statement(statements_.get("UPDATE \"题库\" SET \"是否抽过\" = ? WHERE rowid = ?"));
    if (!statement.get()) {
        *error = QStringLiteral("题库文件 %1 写入失败%2。")
                     .arg(connection_.path(), sqliteErrorText(connection_.handle(), sqlite3_errcode(connection_.handle())));
        return false;
    }
    sqlite3_bind_int(statement.get(), 1, drawn ? 1 : 0);
    sqlite3_bind_int64(statement.get(), 2, id);
    // Outside a transaction the update is its own transaction: when step
    // returns, the change is on disk (synchronous=FULL).
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("题库文件 %1 写入失败%2。").arg(connection_.path(), sqliteErrorText(connection_.handle(), rc));
        return false;
    }
    if (sqlite3_changes(connection_.handle()) != 1) {
        *error = QStringLiteral("题库文件 %1 中找不到这道题了。").arg(connection_.path());
        return false;
    }
    return true;
}

QuestionStore::MarkOutcome QuestionStore::writeMark(const Question& question, bool drawn,
                                                    const std::function<bool(JournalTransaction&, QString*)>& journal,
                                                    JournalRecordWriter* record, QString* error)
{
    if (!isOpen()) {
        *error = QStringLiteral("题库没有打开。");
        return MarkOutcome::Failed;
    }
    // The write lock is taken before the mark is checked, so a second
    // program cannot slip its own mark in between.
    JournalTransaction transaction(connection_, record);
    if (!transaction.begin(error))
        return MarkOutcome::Failed;
    {
        // Only a row that still holds this question with the other mark
        // changes: a draw never marks a question twice, an undo never clears
        // a question it did not draw.
        InUse update(statements_.get("UPDATE \"题库\" SET \"是否抽过\" = ? WHERE rowid = ? AND \"是否抽过\" = ? "
                                     "AND \"题号\" = ? AND \"组别\" = ? AND \"题干\" = ?"));
        if (!update) {
            *error = QStringLiteral("题库文件 %1 写入失败%2。")
                         .arg(QFileInfo(connection_.path()).absoluteFilePath(),
                              sqliteErrorText(connection_.handle(), sqlite3_errcode(connection_.handle())));
            return MarkOutcome::Failed;
        }
        const QByteArray number = question.number.toUtf8(), group = question.group.toUtf8(), stem = question.stem.toUtf8();
        sqlite3_bind_int(update.get(), 1, drawn ? 1 : 0);
        sqlite3_bind_int64(update.get(), 2, question.id);
        sqlite3_bind_int(update.get(), 3, drawn ? 0 : 1);
        sqlite3_bind_text(update.get(), 4, number.constData(), int(number.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update.get(), 5, group.constData(), int(group.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update.get(), 6, stem.constData(), int(stem.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(update.get());
        if (rc != SQLITE_DONE) {
            *error = QStringLiteral("题库文件 %1 写入失败%2。")
                         .arg(QFileInfo(connection_.path()).absoluteFilePath(), sqliteErrorText(connection_.handle(), rc));
            return MarkOutcome::Failed;
        }
        if (sqlite3_changes(connection_.handle()) != 1)
            return MarkOutcome::Lost;
    }
    transaction.changed();
    if (!journal(transaction, error) || !transaction.commit(error))
        return MarkOutcome::Failed;
    return MarkOutcome::Done;
}

QuestionStore::MarkOutcome QuestionStore::markDrawn(const Question& question, JournalEntry* entry, JournalRecordWriter* record,
                                                    QString* error)
{
    return writeMark(
        question, true, [&](JournalTransaction& transaction, QString* e) { return transaction.add(entry, e); }, record, error);
}

QuestionStore::MarkOutcome QuestionStore::clearDrawn(const Question& question, qint64 drawEntry, JournalEntry* entry,
                                                     JournalRecordWriter* record, QString* error)
{
    return writeMark(
        question, false,
        [&](JournalTransaction& transaction, QString* e) {
            return transaction.add(entry, e) && transaction.markUndone(drawEntry, e);
        },
        record, error);
}

bool QuestionStore::stillDrawn(const Question& question)
{
    if (!isOpen())
        return false;
    InUse statement(statements_.get(rowSelect() + " WHERE rowid = ?"));
    if (!statement)
        return false;
    sqlite3_bind_int64(statement.get(), 1, question.id);
    const std::optional<Question> now = loadRow(statement.get());
    return now && now->drawn && now->number == question.number && now->group == question.group && now->stem == question.stem;
}

bool resetDrawnMarks(DatabaseConnection& connection, const QString* group, int* changed, QString* error, JournalEntry* entry,
                     JournalRecordWriter* record)
{
    if (!connection.isOpen()) {
        *error = QStringLiteral("题库没有连接。");
        return false;
    }
    StatementHandle update = connection.prepare(
        group ? QByteArray("UPDATE \"题库\" SET \"是否抽过\" = 0 WHERE \"是否抽过\" <> 0 AND \"组别\" = ?")
              : QByteArray("UPDATE \"题库\" SET \"是否抽过\" = 0 WHERE \"是否抽过\" <> 0"),
        error);
    if (!update)
        return false;
    const QByteArray name = group ? group->toUtf8() : QByteArray();
    if (group)
        sqlite3_bind_text(update.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    // One transaction for the marks and the journal: a failure leaves both as they were.
    JournalTransaction transaction(connection, record);
    if (!transaction.begin(error))
        return false;
    const int rc = sqlite3_step(update.get());
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("题库文件 %1 写入失败%2。")
                     .arg(QFileInfo(connection.path()).absoluteFilePath(), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    const int count = sqlite3_changes(connection.handle());
    update.reset();
    transaction.changed();
    if (entry) {
        entry->value = count;
        if (!createJournalTable(connection, error) || !transaction.add(entry, error))
            return false;
    }
    if (!transaction.commit(error))
        return false;
    if (changed)
        *changed = count;
    return true;
}

namespace {

// The record file alone, for a reset made outside a running contest.
struct RecordFileLines : JournalRecordWriter {
    ContestRecord& record;
    QString* error;
    RecordFileLines(ContestRecord& r, QString* e)
        : record(r)
        , error(e)
    {
    }
    bool writeLine(const JournalEntry& entry) override { return record.append(entry, false, error); }
};

} // namespace

JournalEntry resetJournalEntry(const QString* group, const QString& time)
{
    JournalEntry entry;
    entry.time = time;
    entry.kind = JournalKind::Reset;
    entry.group = group ? *group : QStringLiteral("全部组别");
    entry.text = group ? QStringLiteral("该组题目重设为未抽") : QStringLiteral("所有题目重设为未抽");
    return entry;
}

bool resetDrawnMarksAndRecord(DatabaseConnection& connection, ContestRecord& record, const QString* group, int* changed,
                              QString* error, QString* recordError)
{
    JournalEntry entry = resetJournalEntry(group, record.now());
    recordError->clear();
    RecordFileLines lines(record, recordError);
    return resetDrawnMarks(connection, group, changed, error, &entry, &lines);
}
