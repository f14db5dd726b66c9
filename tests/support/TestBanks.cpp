/*
 * Writes and reads test banks through connections local to each call, and keeps a temporary
 * program directory as the current one. One createBank builds its INSERT statements from whatever
 * columns a question names, while the other hands whole questions to BankWriter. Both write the
 * rows first and commit last, so a failure on the way reports false without reaching the commit.
 * columnValues reads a bank back through a new connection, so it sees what was committed to the
 * file.
 */
#include "tests/support/TestBanks.h"

#include "core/bank/BankWriter.h"
#include "core/bank/Database.h"
#include "core/bank/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QuestionValues question(const QString& number, const QString& group, int drawn, const QString& flag)
{
    QuestionValues q = {{"题号", number}, {"组别", group},  {"题型", "单选题"}, {"题干", "题" + number},
                        {"选项一", "甲"}, {"选项二", "乙"}, {"答案", "A"},      {"是否抽过", drawn}};
    // insert replaces a value already stored under the key, so a flag of 是否抽过 would override drawn
    // with 1.
    if (!flag.isEmpty())
        q.insert(flag, 1);
    return q;
}

bool createBank(const QString& path, const QList<QuestionValues>& questions, QString* error)
{
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    DatabaseConnection connection;
    if (!connection.open(path, bankPassword(), error, DatabaseConnection::OpenMode::CreateIfMissing))
        return false;
    // The table is made before BEGIN, so the transaction covers the questions alone. A return
    // before COMMIT leaves it open, and SQLite drops its rows when the connection closes.
    if (!createQuestionTable(connection, error) || !connection.exec("BEGIN", error))
        return false;
    for (const QuestionValues& question : questions) {
        // QHash gives its keys in no fixed order. This one list supplies both the names in the
        // statement and the values bound below, so they match whatever the order: two columns give
        // ("题号", "组别") VALUES (?, ?).
        QStringList columns = question.keys();
        QByteArray sql = "INSERT INTO \"题库\" (";
        QByteArray marks;
        for (int i = 0; i < columns.size(); ++i) {
            sql += (i ? ", \"" : "\"") + columns[i].toUtf8() + '"';
            marks += i ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        // SQLite does not accept an empty column list, so a question with no values needs this
        // form to get a row of defaults.
        if (columns.isEmpty())
            sql = "INSERT INTO \"题库\" DEFAULT VALUES";
        StatementHandle insert = connection.prepare(sql, error);
        if (!insert)
            return false;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = question.value(columns[i]);
            // Strings are stored as text and everything else as an integer, so a null QVariant
            // becomes 0, not NULL.
            if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
                // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the bytes,
                // because text is gone by the time the statement is stepped.
                sqlite3_bind_text(insert.get(), i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(insert.get(), i + 1, value.toLongLong());
            }
        }
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            *error = sqliteErrorText(connection.handle(), sqlite3_errcode(connection.handle()));
            return false;
        }
    }
    return connection.exec("COMMIT", error);
}

bool createBank(const QString& path, const QList<Question>& rows, const QString& password)
{
    QString why;
    DatabaseConnection connection;
    bool ok = connection.open(path, password, &why, DatabaseConnection::OpenMode::CreateIfMissing);
    if (ok) {
        BankWriter writer(connection, ImportMode::Replace);
        ok = writer.begin(&why);
        // The loop stops at the first row that fails, so why still holds that row's error and the
        // commit is skipped.
        for (qsizetype i = 0; ok && i < rows.size(); ++i)
            ok = writer.add(rows[i], &why);
        ok = ok && writer.commit(&why);
    }
    if (!ok)
        qWarning("%s", qPrintable(why));
    return ok;
}

QVariantList columnValues(const QString& bankPath, const QString& column)
{
    QVariantList values;
    DatabaseConnection connection;
    QString error;
    // A column name cannot be bound as a parameter and goes into the SQL itself, so it must first
    // pass isQuestionColumn. A refused name or a bank that does not open gives an empty list, just
    // as a bank without questions does.
    if (!connection.open(bankPath, bankPassword(), &error) || !isQuestionColumn(column))
        return values;
    StatementHandle select = connection.prepare("SELECT \"" + column.toUtf8() + "\" FROM \"题库\" ORDER BY rowid", &error);
    while (select && sqlite3_step(select.get()) == SQLITE_ROW) {
        // The type is that of the stored value, not of the column: a 1 stored as text comes back
        // as the string "1", and NULL as an empty string.
        if (sqlite3_column_type(select.get(), 0) == SQLITE_INTEGER)
            values << sqlite3_column_int(select.get(), 0);
        else
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0)));
    }
    return values;
}

TestDirectories::TestDirectories()
{
    QDir(programDir_.path()).mkpath(QStringLiteral("data"));
    QDir(programDir_.path()).mkpath(QStringLiteral("image"));
    previousCurrentDir_ = QDir::currentPath();
    QDir::setCurrent(programDir_.path());
}

TestDirectories::~TestDirectories()
{
    // This runs before programDir_ is destroyed, so the process has left the folder when
    // QTemporaryDir removes it; Windows will not delete a current directory.
    QDir::setCurrent(previousCurrentDir_);
}

QString TestDirectories::bankPath() const
{
    return programDir_.path() + QStringLiteral("/data/数据库.db");
}

void TestDirectories::writeProgramFile(const QString& relativePath, const QByteArray& bytes) const
{
    QFile file(programDir_.path() + QLatin1Char('/') + relativePath);
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray TestDirectories::readProgramFile(const QString& relativePath) const
{
    QFile file(programDir_.path() + QLatin1Char('/') + relativePath);
    // A missing file and an empty one both read as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool makeSymbolicLink(const QString& target, const QString& link)
{
#ifdef Q_OS_WIN
    const QString from = QDir::toNativeSeparators(QFileInfo(link).absoluteFilePath());
    const QString to = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Windows keeps file and folder links apart. A target that does not exist yet counts as a file
    // here.
    if (QFileInfo(target).isDir())
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    // Wine answers yes and makes nothing: only a link that is there counts.
    return CreateSymbolicLinkW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                               flags)
        && QFileInfo(link).isSymbolicLink();
#else
    return QFile::link(target, link);
#endif
}
