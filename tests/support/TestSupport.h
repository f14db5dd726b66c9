// What the tests share: temporary banks and program directories, notices
// that are recorded instead of shown, and a started program.
#pragma once

#include "app/Program.h"
#include "core/bank/Database.h"
#include "core/bank/Journal.h"
#include "core/bank/QuestionStore.h"
#include "core/contest/AnswerTimer.h"
#include "core/contest/Contest.h"
#include "core/files/ProgramPaths.h"
#include "gui/common/Notices.h"
#include "tests/support/FakeKeyring.h"
#include "tests/support/TestBanks.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class ContestWindows;
class MainWindow;
class QProcess;
class QTimer;

// The control of kind T that the layout names name, inside window. A window
// without it stops the test, naming what was missing: the layout lost a control.
// A name made at run time is passed as the QString it is: qPrintable would
// put it in the system's 8-bit code page, where on Windows the Chinese
// names are question marks.
template <typename T> T* control(const QObject& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("no %s named %s in %s", T::staticMetaObject.className(), qUtf8Printable(name),
               qUtf8Printable(window.objectName()));
    return found;
}
// A literal in this UTF-8 source.
template <typename T> T* control(const QObject& window, const char* name)
{
    return control<T>(window, QString::fromUtf8(name));
}

// Notices recorded in order instead of shown.
class RecordingNotices : public Notices {
public:
    void notice(QWidget* parent, const QString& text) override
    {
        texts << text;
        parents << parent;
    }
    // Records the question and whether 确定 was the default, and answers it.
    bool confirm(QWidget* parent, const QString& text, bool defaultYes) override
    {
        questions << text;
        defaults << defaultYes;
        parents << parent;
        return answer;
    }
    QStringList texts;
    QStringList questions;
    QList<bool> defaults;
    // The window each notice and question opened over, in order.
    QList<QWidget*> parents;
    bool answer = true;
};

// A clock that moves only when the test moves it.
class FakeClock : public MonotonicClock {
public:
    qint64 nowMs() const override { return now; }
    qint64 now = 1000;
};

// Plays a script of space-separated steps on timer: o / s a question of that
// kind shown (objective or subjective), T and R the keys (start or pause,
// restart), H a draw or undo hiding it, +N the clock moving N ms and the
// timer seeing it. An unknown step stops the test run.
void runTimerSteps(AnswerTimer& timer, FakeClock& clock, const QString& script);

// The sound at zero, recorded instead of played: one entry per call, the
// file asked for ("" for the program's own sound).
class RecordingSound : public SoundPlayer {
public:
    void prepare(const QString& file) override { prepared << file; }
    void play(const QString& file) override { played << file; }
    QStringList prepared;
    QStringList played;
};

// The program as main() starts it, on dirs: the data folder, the bank's lock,
// the contest, both windows, the timer and the bank opened. Notices are
// recorded, the sound at zero too, the timer's clock moves only when the
// test moves it, and the keyring is held in memory. A
// start the program refuses (another copy holds the lock) leaves exitStatus set
// and no windows.
struct StartedProgram {
    explicit StartedProgram(const TestDirectories& dirs, bool withConsole = false);
    // The same over a program directory given by its paths, as a child process sees it.
    explicit StartedProgram(const ProgramPaths& paths, bool withConsole = false);
    // The same, with beforeKeying run where the program derives the bank's key (see ProgramParts).
    StartedProgram(const TestDirectories& dirs, std::function<void()> beforeKeying);
    StartedProgram(const ProgramPaths& paths, bool withConsole, std::function<void()> beforeKeying);
    ~StartedProgram();
    RecordingNotices notices;
    // The answer timer's clock, moved only by the test.
    FakeClock clock;
    RecordingSound sound;
    FakeKeyring keyring;
    std::unique_ptr<Program> program;
    std::optional<int> exitStatus;
    QuestionStore& store;
    Contest& contest;
    ContestWindows* windows = nullptr;
    // The audience window of windows.
    MainWindow* window = nullptr;
};

// Answers every real message box that opens while it lives, recording its
// title and text. Message boxes opened from a modal loop are answered too.
class NoticeCatcher : public QObject {
    Q_OBJECT
public:
    NoticeCatcher();
    ~NoticeCatcher() override;
    QStringList texts;
    QStringList titles;

private:
    void poll();
    QTimer* timer_;
};

// Starts this test binary again as a child with variable set to arguments
// (joined by U+001F); its main() sees the variable and runs the child's part,
// which a test can kill at a chosen step.
QProcess* startChild(const char* variable, const QStringList& arguments, QObject* parent);

// In the child: the arguments startChild gave it, or none when this process
// is not such a child. Read as text, since Windows hands a program its
// environment in the ANSI code page when asked for bytes.
QStringList childArguments(const char* variable);

// Every entry of the bank's journal, oldest first; a bank that cannot be read stops the test.
QList<JournalEntry> journalOf(const QString& bankPath);

// Ends this process at once, with no cleanup of any kind, as a kill or a
// power cut would: SIGKILL on POSIX, TerminateProcess on Windows.
void killThisProcess();
