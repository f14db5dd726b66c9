// A phone's press to the winner painted on the audience window, with 40
// phones joined (eight teams of five) over the loopback network and the
// real program at 1920 × 1080: from the press leaving the phone until the
// banner "…抢答成功" is painted, the press judged and journaled on the way.
// And the CPU the program spends while the 40 phones sit idle answering
// pings (the phones are in the same process: an upper bound).
#include "bench/GuiBench.h"
#include "core/contest/Contest.h"
#include "core/phones/PhoneClock.h"
#include "core/phones/PhoneTokens.h"
#include "gui/buzz/BuzzBanner.h"
#include "gui/buzz/BuzzWindows.h"
#include "gui/console/ContestWindows.h"
#include "gui/phones/Phones.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/FakePhone.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTcpServer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Each benchmark builds a Hall, which writes a bank and a settings file, starts the program on
// them and joins the FakePhones one by one with their teams' tokens. If the server or a phone
// fails, the constructor leaves the reason in why, which must be checked before the Hall is used.
// The press benchmark then draws a question, opens the buzzing, sends one press and waits in an
// event loop that PaintSeen, a filter on the banner, ends. The idle benchmark sends no press and
// divides the process's CPU time by the time elapsed.
constexpr int kTeams = 8;
constexpr int kPerTeam = 5;

// The names must match the teams list in Hall, which looks up tokens by name, and there must be
// kTeams of them.
const QByteArray kRules = "[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n5=紫队,5\n6=橙队,6\n7=白队,7\n8=黑队,8\n\n"
                          "[rules]\n抢答题=10,-10,-10\n";

// Listening on port 0 makes the system choose a free port; the probe closes on return, which
// releases it for the program. Returns 0 when listening fails.
int freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// User and system time of all the process's threads since it started, so only the difference of
// two calls is of use.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Quits loop when the banner is painted with a winner on it.
class PaintSeen : public QObject {
public:
    PaintSeen(BuzzBanner& banner, QEventLoop& loop)
        : banner_(banner)
        , loop_(loop)
    {
        banner.installEventFilter(this);
    }
    ~PaintSeen() override { banner_.removeEventFilter(this); }
    // On the program's clock, in nanoseconds; 0 until a winner is painted, which the benchmark
    // takes as a timeout.
    qint64 paintedAt = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // An event filter runs before the banner's own paint handler, so the stamp marks the start
        // of that paint. Paints without a winner are passed over, and once paintedAt is set later
        // ones cannot move it.
        if (event->type() == QEvent::Paint && paintedAt == 0 && banner_.text().endsWith(QStringLiteral("抢答成功"))) {
            paintedAt = programClockNs();
            loop_.quit();
        }
        // False lets the event go on to the banner, which must still paint itself.
        return false;
    }

private:
    BuzzBanner& banner_;
    QEventLoop& loop_;
};

struct Hall {
    // Members are destroyed from the last up: the phones go before the program they are connected
    // to, and the program before its directories.
    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;
    std::vector<std::unique_ptr<FakePhone>> phones;
    QString why;

    Hall()
    {
        QList<QuestionValues> values;
        for (int i = 1; i <= 400; ++i)
            values << question(QString::number(i), QStringLiteral("抢答题"));
        QString error;
        if (!createBank(dirs.bankPath(), values, &error))
            qFatal("%s", qPrintable(error));
        // Written before StartedProgram is built on the same directories, so that the port and the
        // phones' settings are there when it starts.
        dirs.writeProgramFile(QStringLiteral("data/比赛.ini"),
                              kRules + "[phones]\non=1\naddress=127.0.0.1\nper_team=" + QByteArray::number(kPerTeam)
                                  + "\nport=" + QByteArray::number(freeLoopbackPort()) + "\n");
        program = std::make_unique<StartedProgram>(dirs);
        program->window->setFixedSize(1920, 1080);
        program->window->show();
        program->contest.chooseGroup(QStringLiteral("抢答题"));
        Phones* server = program->windows->phones();
        if (!server || !server->isListening()) {
            why = QStringLiteral("the program did not listen for phones on 127.0.0.1");
            return;
        }
        QHash<QString, QString> tokens;
        if (!readPhoneTokens(program->store.connection(), &tokens, &error)) {
            why = error;
            return;
        }
        const QStringList teams{"红队", "黄队", "蓝队", "绿队", "紫队", "橙队", "白队", "黑队"};
        for (int i = 0; i < kTeams * kPerTeam; ++i) {
            phones.push_back(std::make_unique<FakePhone>(server->port()));
            if (!phones.back()->waitOpen()) {
                why = QStringLiteral("a phone did not connect over 127.0.0.1");
                return;
            }
            // The five phones of a team share its token: phones 0, 8, 16, 24 and 32 all join as
            // 红队.
            phones.back()->send({{"t", "hello"}, {"token", tokens.value(teams[i % kTeams])}});
            if (phones.back()->wait("welcome").isEmpty()) {
                why = QStringLiteral("a phone was not welcomed");
                return;
            }
        }
        if (server->phones().size() != kTeams * kPerTeam)
            why = QStringLiteral("%1 phones joined, not %2").arg(server->phones().size()).arg(kTeams * kPerTeam);
        // Past the first quick pings: every phone's clock is measured.
        QTest::qWait(2500);
    }

    void nextQuestion()
    {
        // Resetting the marks once nothing is left undrawn lets a run outlast the 400 questions.
        if (program->contest.counts().undrawn == 0) {
            QString error;
            program->contest.resetMarks(&error);
        }
        program->contest.pressDraw();
        program->contest.pressDraw();
        program->windows->action(QStringLiteral("动作开始抢答"))->trigger();
        QApplication::processEvents();
    }
};

void BM_PhonePressToWinnerPainted(benchmark::State& state)
{
    Hall hall;
    if (!hall.why.isEmpty()) {
        state.SkipWithError(qPrintable(hall.why));
        return;
    }
    BuzzBanner& banner = hall.program->windows->buzzWindows()->banner();
    std::vector<double> times;
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        hall.nextQuestion();
        // Each phone presses once in 40 questions: well within its allowance.
        FakePhone& phone = *hall.phones[size_t(next++ % int(hall.phones.size()))];
        // The phones' sockets are served by this thread's event loop, so the wait lets pending
        // messages through before the timing starts.
        QTest::qWait(20);
        state.ResumeTiming();
        QEventLoop loop;
        PaintSeen seen(banner, loop);
        // The loop is the timer's context, so a timeout left over from one iteration dies with its
        // loop and cannot end a later one.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        // Taken from the same clock as paintedAt, so that the two can be subtracted.
        const qint64 start = programClockNs();
        phone.send({{"t", "press"}, {"clock", phone.clock()}});
        loop.exec();
        state.PauseTiming();
        if (seen.paintedAt == 0) {
            state.SkipWithError("no winner painted within 5 s");
            return;
        }
        times.push_back(double(seen.paintedAt - start) / 1e6);
        // The timer must be running again here, because the next iteration begins by pausing it.
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    // Of 80 sorted times this takes index 40, the upper of the two middle ones.
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["slowest_ms"] = times.back();
}
BENCHMARK(BM_PhonePressToWinnerPainted)->Iterations(80)->Unit(benchmark::kMillisecond);

void BM_ProgramWith40IdlePhones(benchmark::State& state)
{
    Hall hall;
    if (!hall.why.isEmpty()) {
        state.SkipWithError(qPrintable(hall.why));
        return;
    }
    // A question on the stage, buzzing not open: the hall waiting.
    hall.program->contest.pressDraw();
    hall.program->contest.pressDraw();
    // Lets the work of the draw die down, so that it is not counted as idle CPU.
    QTest::qWait(1000);
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = cpuSeconds();
        const qint64 start = programClockNs();
        QTest::qWait(10'000);
        // Divided by the time measured, as the wait may overrun its 10 s: 0.5 s of CPU over 10 s
        // gives 0.05, reported as 5 %.
        cpu = (cpuSeconds() - cpuStart) / (double(programClockNs() - start) / 1e9);
    }
    state.counters["cpu_pct_program_and_phones"] = 100.0 * cpu;
}
BENCHMARK(BM_ProgramWith40IdlePhones)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

QUIZDRAW_GUI_BENCHMARK_MAIN()
