// The 题目 page listing a group of 5,000 questions (of a bank of 15,000)
// and searching it: BM_ListGroup and BM_SearchGroup, each at most 50 ms.
// Importing 100,000 questions from the 题库 window while the windows keep
// painting. The aims: the longest gap between two paints of the GUI thread
// stays under 50 ms (longest_paint_gap_ms), and the import takes no longer
// than the bank tool's own, which runs the same import on its one thread
// (BM_ToolImport). Both replace the bank's questions with the file's.
#include "bench/GeneratedQuestions.h"
#include "bench/PaintWatch.h"
#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "core/contest/Contest.h"
#include "core/files/ProgramPaths.h"
#include "formats/Export.h"
#include "formats/Import.h"
#include "gui/bank/BankQuestions.h"
#include "gui/bank/BankWindow.h"
#include "gui/common/Notices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kQuestions = 100000;

// Stands in for the user: confirm agrees at once, so no run waits for an answer, and the last
// notice is kept so that a failed import can be reported with its text.
class SilentNotices : public Notices {
public:
    void notice(QWidget*, const QString& text) override { last = text; }
    bool confirm(QWidget*, const QString&, bool) override { return true; }
    QString last;
};

// A temporary program folder with a CSV file and a bank filled from it. dir must stay declared
// before paths, which is initialised from it; the folder is deleted with the object.
struct Folder {
    QTemporaryDir dir;
    QString csv;
    ProgramPaths paths;
    bool ok = false;

    explicit Folder(int questions = kQuestions)
        : paths(ProgramPaths::at(dir.path(), dir.path()))
    {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        csv = dir.filePath(QStringLiteral("十万题.csv"));
        QString error;
        int imported = 0;
        // The import runs only if the export succeeded, so error holds the message of the step
        // that failed. Callers must check ok before using the folder.
        ok = exportCsv(generatedRows(questions), csv, &error)
          && importFileIntoBank(csv, {}, paths.bankFile(), bankPassword(), ImportMode::Replace, &imported, &error);
        if (!ok)
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    }
};

// Made on the first call and kept until the program ends, so both import benchmarks share one file
// and bank, and building them stays outside the timed loops.
Folder& folder()
{
    static Folder made;
    return made;
}

// The generator deals rows to its three groups in turn, so a multiple of 3 gives equal groups:
// 15,000 / 3 = 5,000.
constexpr int kListedQuestions = 15000;

// Three groups of 5,000.
Folder& listFolder()
{
    static Folder made(kListedQuestions);
    return made;
}

// Times the import from its start until importFinished arrives, with an event loop running so that
// timers and paints go on meanwhile.
void BM_WindowImport(benchmark::State& state)
{
    Folder& f = folder();
    if (!f.ok) {
        state.SkipWithError("the question file could not be made");
        return;
    }
    // The objects are declared in the order they depend on each other. Destruction runs backwards,
    // so the window goes before the contest, bank and store it was built on.
    QuestionStore store;
    QString error;
    if (!store.open(f.paths.bankFile(), bankPassword(), &error)) {
        state.SkipWithError(error.toLocal8Bit().constData());
        return;
    }
    ContestBank bank(store);
    Contest contest(bank);
    // A group chosen, as in a contest: its counts are shown again after the import.
    contest.chooseGroup(QStringLiteral("必答题"));
    SilentNotices notices;
    NoDialogs dialogs;
    BankWindow window(f.paths, contest, notices, dialogs);
    PaintWatch watch;
    window.show();
    watch.show();
    qint64 longest = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool ok = false;
        // Connected before the import starts, so the signal cannot be missed. With the loop as
        // context object, the lambda runs in the loop's own thread, where it may set ok and quit.
        QObject::connect(&window, &BankWindow::importFinished, &loop, [&](bool result) {
            ok = result;
            loop.quit();
        });
        // Clears the previous iteration's gap and starts the clock, so the wait for the first
        // paint counts too.
        watch.restart();
        // An import that did not start would leave the loop below waiting for a signal, so the run
        // ends here.
        if (!window.startImport(f.csv, ImportMode::Replace)) {
            state.SkipWithError("the import did not start");
            return;
        }
        loop.exec();
        QObject::disconnect(&window, &BankWindow::importFinished, &loop, nullptr);
        if (!ok) {
            state.SkipWithError(notices.last.toLocal8Bit().constData());
            return;
        }
        // Keeps the worst gap of all iterations: gaps of 20, 35 and 28 ms would be reported as 35,
        // not as their mean.
        longest = std::max(longest, watch.longestGapMs());
    }
    state.counters["longest_paint_gap_ms"] = double(longest);
    state.counters["questions"] = kQuestions;
}

// The baseline for BM_WindowImport: the same file, bank and mode, but called directly, blocking
// this thread until it returns.
void BM_ToolImport(benchmark::State& state)
{
    Folder& f = folder();
    if (!f.ok) {
        state.SkipWithError("the question file could not be made");
        return;
    }
    for (auto _ : state) {
        QString error;
        int imported = 0;
        if (!importFileIntoBank(f.csv, {}, f.paths.bankFile(), bankPassword(), ImportMode::Replace, &imported, &error)) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
    }
    state.counters["questions"] = kQuestions;
}

// The 题目 page over the bank, its group list read.
struct QuestionsPage {
    // Member order matters: contest is built on bank and bank on store, and the window, declared
    // after them, is destroyed before them.
    QuestionStore store;
    ContestBank bank{store};
    Contest contest{bank};
    SilentNotices notices;
    NoDialogs dialogs;
    std::unique_ptr<BankWindow> window;
    QString error;
    bool open(const ProgramPaths& paths)
    {
        if (!store.open(paths.bankFile(), bankPassword(), &error))
            return false;
        // Built only once the store is open; after a failed open, window stays null and must not
        // be used.
        window = std::make_unique<BankWindow>(paths, contest, notices, dialogs);
        window->show();
        return true;
    }
};

void BM_ListGroup(benchmark::State& state)
{
    Folder& f = listFolder();
    QuestionsPage page;
    if (!f.ok || !page.open(f.paths)) {
        state.SkipWithError("the bank could not be opened");
        return;
    }
    const QStringList groups = {QStringLiteral("必答题"), QStringLiteral("抢答题")};
    int turn = 0;
    for (auto _ : state) {
        // Another group each time: the list is read from the bank anew.
        page.window->showQuestionsOf(groups[turn++ % 2]);
        // Handles the events the new list has queued, so that their cost falls within the measured
        // time.
        QCoreApplication::processEvents();
    }
    state.counters["questions"] = kListedQuestions / 3;
}

void BM_SearchGroup(benchmark::State& state)
{
    Folder& f = listFolder();
    QuestionsPage page;
    if (!f.ok || !page.open(f.paths)) {
        state.SkipWithError("the bank could not be opened");
        return;
    }
    // Chosen before the loop, so that only the searching is timed.
    page.window->showQuestionsOf(QStringLiteral("必答题"));
    // Found by object name, so renaming the field in the window means changing the name here too.
    auto* search = page.window->findChild<QLineEdit*>(QStringLiteral("编辑框搜索题目"));
    // In this group 理由 stands in 500 stems, those whose row index is a multiple of 30, and 第1234题
    // in just one (index 1233, divisible by 3). Neighbouring texts differ, because setting an
    // unchanged text signals no change.
    const QStringList texts = {QStringLiteral("理由"), QStringLiteral("第1234题"), QString()};
    int turn = 0;
    for (auto _ : state) {
        search->setText(texts[turn++ % texts.size()]);
        QCoreApplication::processEvents();
    }
    state.counters["questions"] = kListedQuestions / 3;
}

// Ten iterations show each of the two groups five times; the fifteen below use each of the three
// texts five times.
BENCHMARK(BM_ListGroup)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_SearchGroup)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();
// Real time is needed here: by default the CPU time covers the main thread only and would miss
// work done on another.
BENCHMARK(BM_WindowImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ToolImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A platform already
    // set in the environment is kept, so the windows can also be measured on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
