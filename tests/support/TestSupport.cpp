/*
 * Gives tests encrypted banks to write and read back, a temporary program directory, a whole
 * program started on it with recorded or faked parts, and a second run of the test binary as a
 * child process. The bank helpers each open a connection of their own with bankPassword(), apart
 * from the started program's store. A TestDirectories has to be made before the StartedProgram
 * that takes its paths and must outlive it, since its end restores the current directory and
 * removes the files.
 */
#include "tests/support/TestSupport.h"

#include "app/Program.h"
#include "app/Startup.h"
#include "core/Schema.h"
#include "gui/ContestWindows.h"
#include "gui/MainWindow.h"
#include "gui/SceneScale.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

void killThisProcess()
{
#ifdef Q_OS_WIN
    // The code QProcess::kill ends a process with, which a parent's
    // QProcess reads back as a crash.
    TerminateProcess(GetCurrentProcess(), 0xf291);
#else
    ::kill(::getpid(), SIGKILL);
#endif
}

QuestionValues question(const QString& number, const QString& group, int drawn, const QString& flag)
{
    QuestionValues q = {{"题号", number}, {"组别", group},  {"题型", "单选题"}, {"题干", "题" + number},
                        {"选项一", "甲"}, {"选项二", "乙"}, {"答案", "A"},      {"是否抽过", drawn}};
    // The flag goes in last, so naming a column already set above replaces that value with 1.
    if (!flag.isEmpty())
        q.insert(flag, 1);
    return q;
}

bool createBank(const QString& path, const QList<QuestionValues>& questions, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    DatabaseConnection connection;
    if (!connection.open(path, bankPassword(), error, DatabaseConnection::OpenMode::CreateIfMissing))
        return false;
    // All rows go in under one transaction; COMMIT is reached only when every insert succeeded.
    if (!createQuestionTable(connection, error) || !connection.exec("BEGIN", error))
        return false;
    for (const QuestionValues& question : questions) {
        QStringList columns = question.keys();
        // For the columns 题号 and 组别 this builds INSERT INTO "题库" ("题号", "组别") VALUES (?, ?). The
        // hash gives its keys in no fixed order, but names and values both follow this one list,
        // so column i matches parameter i + 1.
        QByteArray sql = "INSERT INTO \"题库\" (";
        QByteArray marks;
        for (int i = 0; i < columns.size(); ++i) {
            sql += (i ? ", \"" : "\"") + columns[i].toUtf8() + '"';
            marks += i ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        // SQL does not accept an empty column list, so a question without values takes this form.
        if (columns.isEmpty())
            sql = "INSERT INTO \"题库\" DEFAULT VALUES";
        StatementHandle insert = connection.prepare(sql, error);
        if (!insert)
            return false;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = question.value(columns[i]);
            // Whatever is not a string is bound as an integer, so true is stored as 1.
            // SQLITE_TRANSIENT makes SQLite copy the text, which is gone before the statement is
            // stepped.
            if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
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

QVariantList columnValues(const QString& bankPath, const QString& column)
{
    QVariantList values;
    DatabaseConnection connection;
    QString error;
    // A column name cannot be a bound parameter and goes into the SQL itself, so only known
    // question columns pass. An unknown name and a bank that does not open both give an empty
    // list.
    if (!connection.open(bankPath, bankPassword(), &error) || !isQuestionColumn(column))
        return values;
    StatementHandle select = connection.prepare("SELECT \"" + column.toUtf8() + "\" FROM \"题库\" ORDER BY rowid", &error);
    while (select && sqlite3_step(select.get()) == SQLITE_ROW) {
        // Integers stay integers and everything else is read as text, so a NULL becomes an empty
        // string.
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
    // Remembered before the switch, as the destructor needs the old directory.
    previousCurrentDir_ = QDir::currentPath();
    QDir::setCurrent(programDir_.path());
}

TestDirectories::~TestDirectories()
{
    // Members are destroyed after this body, so the temporary directory is no longer the current
    // one when it is removed; Windows would refuse to remove it otherwise.
    QDir::setCurrent(previousCurrentDir_);
}

QString TestDirectories::bankPath() const
{
    return programDir_.path() + QStringLiteral("/data/数据库.db");
}

void TestDirectories::writeProgramFile(const QString& relativePath, const QByteArray& bytes) const
{
    QFile file(programDir_.path() + QLatin1Char('/') + relativePath);
    // QFile does not create folders, so the parent is made before opening.
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray TestDirectories::readProgramFile(const QString& relativePath) const
{
    QFile file(programDir_.path() + QLatin1Char('/') + relativePath);
    // A missing file and an empty one look the same to the caller.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

ProgramOptions optionsFor(const ProgramPaths& paths, bool withConsole)
{
    ProgramOptions options;
    options.data.reason = DataFolderReason::Portable;
    options.data.folder = paths.dataFolder();
    options.data.paths = paths;
    options.console = withConsole;
    return options;
}

} // namespace

StartedProgram::StartedProgram(const TestDirectories& dirs, bool withConsole)
    : StartedProgram(dirs.paths(), withConsole)
{
}

// Members are initialised in the header's order: the fakes exist before the program gets their
// addresses, and start() runs before store and contest are taken. Destruction goes the other way,
// so the program ends before its fakes.
StartedProgram::StartedProgram(const ProgramPaths& paths, bool withConsole)
    : program(std::make_unique<Program>(optionsFor(paths, withConsole), ProgramParts{&notices, &clock, &sound, &keyring}))
    , exitStatus(program->start())
    , store(program->store())
    , contest(program->contest())
{
    // After a refused start the two window pointers stay null.
    if (exitStatus)
        return;
    windows = &program->windows();
    window = &program->audience();
    // The offscreen platform's screen is 800 × 600, smaller than any
    // projector, and the program shrinks the stage to fit it; the tests
    // measure the stage at its own size, as a 1024 × 768 projector shows it.
    if (window->size() != kSceneSize) {
        window->hide();
        window->showOn(nullptr, false);
    }
}

StartedProgram::~StartedProgram() = default;

NoticeCatcher::NoticeCatcher()
    : timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, &NoticeCatcher::poll);
    // A modal box blocks the code that opened it but runs an event loop of its own, in which this
    // timer still fires every 10 ms.
    timer_->start(10);
}

NoticeCatcher::~NoticeCatcher() = default;

void NoticeCatcher::poll()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        // A box already accepted is hidden, so a later poll does not record it twice.
        if (!box || !box->isVisible())
            continue;
        titles << box->windowTitle();
        texts << box->text();
        box->accept();
    }
}

QProcess* startChild(const char* variable, const QStringList& arguments, QObject* parent)
{
    auto* child = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An argument must not contain U+001F itself, or childArguments would split it in two.
    environment.insert(QString::fromLatin1(variable), arguments.join(u'\x1f'));
    child->setProcessEnvironment(environment);
    // The child's error output appears with the test's own, while its standard output stays
    // readable through the returned process.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(), {});
    return child;
}

QStringList childArguments(const char* variable)
{
    const QString joined = qEnvironmentVariable(variable);
    // Splitting an empty string would give one empty argument instead of none.
    return joined.isEmpty() ? QStringList() : joined.split(u'\x1f');
}

QList<JournalEntry> journalOf(const QString& bankPath)
{
    DatabaseConnection connection;
    QString error;
    QList<JournalEntry> entries;
    // The journal is read only once the bank is open, and either failure leaves its text in error.
    if (!connection.open(bankPath, bankPassword(), &error)
        || !forEachJournalEntry(
            connection,
            [&](const JournalEntry& entry) {
                entries << entry;
                return true;
            },
            &error))
        qFatal("cannot read the journal: %s", qPrintable(error));
    return entries;
}
