/*
 * Starts the program with recorded notices, a hand-moved clock and an in-memory keyring, and gives
 * tests the tools to drive and observe it. A StartedProgram constructor does the whole start, so
 * its members are ready, or exitStatus is set, once it returns. Other helpers play timer scripts,
 * answer real message boxes from a polling timer, run this binary again as a child, and read a
 * bank's journal from its file.
 */
#include "tests/support/TestSupport.h"

#include "app/Program.h"
#include "app/Startup.h"
#include "core/bank/Schema.h"
#include "gui/console/ContestWindows.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/SceneScale.h"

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

void runTimerSteps(AnswerTimer& timer, FakeClock& clock, const QString& script)
{
    // Steps run strictly in order. With the clock at its initial 1000, "o T +500" shows an
    // objective question, starts the timer, then updates it once at 1500.
    for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("o"))
            timer.questionShown(false);
        else if (step == QLatin1String("s"))
            timer.questionShown(true);
        else if (step == QLatin1String("T"))
            timer.startOrPause();
        else if (step == QLatin1String("R"))
            timer.restart();
        else if (step == QLatin1String("H"))
            timer.stopAndHide();
        else if (step.startsWith(QLatin1Char('+'))) {
            // The clock moves before the update, and in one jump: +3000 is a single update, not
            // three of a second each. Text that is not a number counts as 0.
            clock.now += step.mid(1).toLongLong();
            timer.update();
        } else
            qFatal("unknown step %s", qPrintable(step));
    }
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

StartedProgram::StartedProgram(const ProgramPaths& paths, bool withConsole)
    : StartedProgram(paths, withConsole, {})
{
}

StartedProgram::StartedProgram(const TestDirectories& dirs, std::function<void()> beforeKeying)
    : StartedProgram(dirs.paths(), false, std::move(beforeKeying))
{
}

// Members are initialised in the order they are declared, not the order written here. The notices,
// clock, sound and keyring must stay declared before program, which is given their addresses, and
// exitStatus before store and contest, so that start() has run when those references are taken.
// Destruction runs the other way, so the program goes before the parts it was given.
StartedProgram::StartedProgram(const ProgramPaths& paths, bool withConsole, std::function<void()> beforeKeying)
    : program(std::make_unique<Program>(optionsFor(paths, withConsole),
                                        ProgramParts{&notices, &clock, &sound, &keyring, std::move(beforeKeying)}))
    , exitStatus(program->start())
    , store(program->store())
    , contest(program->contest())
{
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
    // A modal box runs its own event loop, where this timer still fires, so a box is answered even
    // while the code that opened it is blocked.
    timer_->start(10);
}

NoticeCatcher::~NoticeCatcher() = default;

void NoticeCatcher::poll()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible())
            continue;
        titles << box->windowTitle();
        texts << box->text();
        // Accepting hides the box, so the next poll passes over it and does not record it twice.
        box->accept();
    }
}

QProcess* startChild(const char* variable, const QStringList& arguments, QObject* parent)
{
    auto* child = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty list gives an empty value, which childArguments cannot tell from a process that is
    // not a child, so pass at least one non-empty argument.
    environment.insert(QString::fromLatin1(variable), arguments.join(u'\x1f'));
    child->setProcessEnvironment(environment);
    // The child's error output appears in the test's own, while its standard output stays readable
    // through the returned process.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // This does not wait for the child to be running; the caller does that.
    child->start(QCoreApplication::applicationFilePath(), {});
    return child;
}

QStringList childArguments(const char* variable)
{
    const QString joined = qEnvironmentVariable(variable);
    return joined.isEmpty() ? QStringList() : joined.split(u'\x1f');
}

QList<JournalEntry> journalOf(const QString& bankPath)
{
    DatabaseConnection connection;
    QString error;
    QList<JournalEntry> entries;
    // The journal is read only if the bank opened; either failure ends in the same qFatal, with
    // its reason in error.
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
