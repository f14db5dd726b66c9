// The buzz-in winner on the audience window: from a team's key event
// arriving to "红队 抢答成功" painted over the question at 1920 × 1080, with
// the press committed to the journal first and the buzz started on the way.
// And a storm of presses through the windows: eight teams, every press
// journaled, the time per press.
#include "bench/GuiBench.h"
#include "core/bank/Database.h"
#include "core/contest/BuzzLog.h"
#include "core/contest/Contest.h"
#include "gui/buzz/BuzzBanner.h"
#include "gui/buzz/BuzzWindows.h"
#include "gui/common/Fonts.h"
#include "gui/console/ContestWindows.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

const QByteArray kRules = "[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n5=紫队,5\n6=橙队,6\n7=白队,7\n8=黑队,8\n\n"
                          "[rules]\n抢答题=10,-10,-10\n";

struct Program {
    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;

    explicit Program(int questions)
    {
        QList<QuestionValues> values;
        for (int i = 1; i <= questions; ++i)
            values << question(QString::number(i), QStringLiteral("抢答题"));
        QString error;
        if (!createBank(dirs.bankPath(), values, &error))
            qFatal("%s", qPrintable(error));
        dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), kRules);
        program = std::make_unique<StartedProgram>(dirs);
        program->window->setFixedSize(1920, 1080);
        program->window->show();
        program->contest.chooseGroup(QStringLiteral("抢答题"));
        QApplication::processEvents();
    }
    void nextQuestion(quint64 at)
    {
        if (program->contest.counts().undrawn == 0) {
            QString error;
            program->contest.resetMarks(&error);
        }
        program->contest.pressDraw();
        program->contest.pressDraw();
        key(QEvent::KeyPress, Qt::Key_B, at);
        key(QEvent::KeyRelease, Qt::Key_B, at + 30);
        QApplication::processEvents();
    }
    void key(QEvent::Type type, Qt::Key code, quint64 at)
    {
        QKeyEvent event(type, code, Qt::NoModifier);
        event.setTimestamp(at);
        QApplication::sendEvent(program->window, &event);
    }
};

void BM_KeyToWinnerPainted(benchmark::State& state)
{
    Program p(400);
    BuzzBanner& banner = p.program->windows->buzzWindows()->banner();
    quint64 at = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        p.nextQuestion(at);
        at += 1000;
        state.ResumeTiming();
        // The winner is painted before the key event's handling returns.
        p.key(QEvent::KeyPress, Qt::Key_1, at);
        state.PauseTiming();
        if (banner.text() != QStringLiteral("红队 抢答成功"))
            qFatal("no winner shown: %s", qPrintable(banner.text()));
        p.key(QEvent::KeyRelease, Qt::Key_1, at + 50);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// Eight teams, each pressing and letting go 50 times a second for a second
// of presses: the first wins, every other press is late, and every one is a
// row of the journal.
void BM_StormOfPresses(benchmark::State& state)
{
    Program p(400);
    quint64 at = 1000;
    qint64 presses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.nextQuestion(at);
        const qint64 before = latestJournalId(p.program->store.connection());
        state.ResumeTiming();
        for (int tick = 0; tick < 50; ++tick) {
            for (int team = 0; team < 8; ++team) {
                const auto code = Qt::Key(Qt::Key_1 + team);
                p.key(QEvent::KeyPress, code, at + 100 + tick * 20 + team);
                p.key(QEvent::KeyRelease, code, at + 110 + tick * 20 + team);
            }
            QApplication::processEvents();
        }
        state.PauseTiming();
        const qint64 rows = latestJournalId(p.program->store.connection()) - before;
        if (rows != 400)
            qFatal("the journal kept %lld of 400 presses", rows);
        presses += 400;
        at += 100000;
        state.ResumeTiming();
    }
    state.counters["per_press"] = benchmark::Counter(double(presses), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_KeyToWinnerPainted)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StormOfPresses)->Unit(benchmark::kMillisecond)->Iterations(3);

QUIZDRAW_GUI_BENCHMARK_MAIN()
