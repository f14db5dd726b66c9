#include "core/bank/BankWriter.h"

#include "core/bank/BankContents.h"
#include "core/bank/Journal.h"
#include "core/bank/Schema.h"
#include "core/contest/ContestRecord.h"

#include <QDateTime>
#include <QFileInfo>

#include <sqlite3.h>

#include <new>

BankWriter::BankWriter(DatabaseConnection& connection, ImportMode mode)
    : connection_(connection)
    , mode_(mode)
    , file_(QFileInfo(connection.path()).absoluteFilePath())
    , transaction_(connection)
{
}

BankWriter::~BankWriter()
{
    rollback();
}

bool BankWriter::begin(QString* error)
{
    // A table some other tool made may lack columns; say which before writing.
    bool exists = false;
    if (!questionTableExists(connection_, &exists, error) || (exists && !verifyQuestionTable(connection_, error)))
        return false;
    qint64 existing = 0;
    if (!countQuestions(connection_, &existing, error))
        return false;
    if (mode_ == ImportMode::Refuse && existing > 0) {
        *error = QStringLiteral("题库文件 %1 里已有 %2 道题，没有导入。要清空原有题目再导入请加 --replace，"
                                "要加在原有题目后面请加 --append。")
                     .arg(file_)
                     .arg(existing);
        return false;
    }

    emptyBefore_ = existing == 0;

    // IMMEDIATE takes the write lock now, so a running program holding the
    // bank makes the import fail at once instead of half-way.
    if (!transaction_.begin(error))
        return false;
    if (!createQuestionTable(connection_, error) || !verifyQuestionTable(connection_, error)
        || !createJournalTable(connection_, error))
        return false;
    if (mode_ == ImportMode::Replace && !connection_.exec("DELETE FROM \"题库\"", error))
        return false;

    const QByteArray sql = "INSERT INTO \"题库\" (" + questionColumnList()
                         + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    insert_ = connection_.prepare(sql, error);
    return bool(insert_);
}

bool BankWriter::add(const Question& question, QString* error)
{
    sqlite3_stmt* s = insert_.get();
    const int rc = bindQuestion(s, 1, question, &textBytes_) ? sqlite3_step(s) : sqlite3_errcode(connection_.handle());
    sqlite3_reset(s);
    if (rc == SQLITE_NOMEM)
        throw std::bad_alloc();
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("写入题库文件 %1 失败，题库保持导入前的样子%2。请检查磁盘空间和文件权限后重试。")
                     .arg(file_, sqliteErrorText(connection_.handle(), rc));
        return false;
    }
    ++written_;
    lastAdded_ = sqlite3_last_insert_rowid(connection_.handle());
    return true;
}

bool BankWriter::commit(QString* error)
{
    insert_.reset();
    transaction_.changed();
    // The journal says whether the rows a contest drew from are still the
    // same rows: a new bank tells a running program to forget them. The
    // count goes first, so the 40 characters the record keeps never lose it.
    const bool newBank = mode_ == ImportMode::Replace || emptyBefore_;
    JournalEntry entry;
    entry.time = contestRecordTime(QDateTime::currentDateTime());
    entry.kind = newBank ? JournalKind::NewBank : JournalKind::Import;
    entry.group = QStringLiteral("全部组别");
    entry.value = written_;
    entry.text = (newBank ? QStringLiteral("共%1题") : QStringLiteral("导入%1题")).arg(written_);
    if (!sourceName_.isEmpty())
        entry.text += QStringLiteral("，来自 %1").arg(sourceName_);
    return transaction_.add(&entry, error) && transaction_.commit(error);
}

void BankWriter::rollback()
{
    insert_.reset();
    transaction_.rollback();
}
