// Start-up to the first shown window: the program is started as the
// presenter starts it, with the sample bank, and ends itself once its
// windows have painted and it is ready for input (QUIZDRAW_QUIT_WHEN_SHOWN),
// saying on standard output when each was. The time of a run is the time to
// the first paint, what the hall sees; ready_ms is the time until the bank
// is open and keys are handled, and exit_ms the whole process, its end
// included. Every row of kStarts is one
// benchmark; arguments after "--" on this program's command line add one
// more, so that any start can be measured without a rebuild:
//   bench_startup -- --fullscreen --screen 1
// BM_StartUp/bare_window is the floor: a bare Qt window of the same size,
// started the same way, that the program's start is held against.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct Start {
    const char* name;
    QStringList arguments;
};

const Start kStarts[] = {
    {"window", {}},
    {"fullscreen", {QStringLiteral("--fullscreen")}},
    // To both windows painted.
    {"console", {QStringLiteral("--console")}},
};

QTemporaryDir* workDir = nullptr;

// The steady clock, as the started program reads it.
qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The time of the line "<what> <ns>" in output.
qint64 reportedTime(const QByteArray& output, const char* what)
{
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 2 && words.first() == what)
            return words.last().toLongLong();
    }
    qFatal("the program did not say when it was %s: %s", what, output.constData());
}

// The data folder of every start here, named outright: left to itself the
// program would use the user's own, whatever bank that holds.
QProcessEnvironment startEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUIZDRAW_DATA"), QDir(workDir->path()).filePath(QStringLiteral("data")));
    return environment;
}

// The sample bank, made once with the bank tool into the working directory's data/.
void makeSampleBank()
{
    QDir(workDir->path()).mkpath(QStringLiteral("data"));
    QProcess tool;
    tool.setProcessEnvironment(startEnvironment());
    tool.setWorkingDirectory(workDir->path());
    tool.start(QStringLiteral(QUIZDRAW_BANK_TOOL),
               {QStringLiteral("import"), QStringLiteral(QUIZDRAW_SOURCE_DIR "/data/示例题库.csv")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        qFatal("the sample bank could not be made: %s", tool.readAllStandardError().constData());
}

struct Timings {
    qint64 shown = 0; // nanoseconds from the start
    qint64 ready = 0;
    qint64 exited = 0;
};

Timings startOnce(const QString& executable, const QStringList& arguments)
{
    QProcessEnvironment environment = startEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + QDir(workDir->path()).filePath(QStringLiteral("screens.json")));
    environment.insert(QStringLiteral("QUIZDRAW_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(workDir->path());
    const qint64 started = steadyNanoseconds();
    program.start(executable, arguments);
    if (!program.waitForFinished(60000) || program.exitCode() != 0)
        qFatal("the program did not start and end: %s", program.readAllStandardError().constData());
    const qint64 ended = steadyNanoseconds();
    const QByteArray said = program.readAllStandardOutput();
    return {reportedTime(said, "shown") - started, reportedTime(said, "ready") - started, ended - started};
}

// Each start of the program follows a start of the floor, so that the two
// meet the same load on a shared machine: floor_ms is the floor's first
// paint in those pairs, x_floor the program's against it.
void BM_StartUp(benchmark::State& state, const QString& executable, const QStringList& arguments)
{
    const bool isFloor = executable == QStringLiteral(QUIZDRAW_BARE_WINDOW);
    double readySeconds = 0;
    double exitSeconds = 0;
    double shownSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        if (!isFloor)
            floorSeconds += double(startOnce(QStringLiteral(QUIZDRAW_BARE_WINDOW), {}).shown) / 1e9;
        const Timings t = startOnce(executable, arguments);
        state.SetIterationTime(double(t.shown) / 1e9);
        shownSeconds += double(t.shown) / 1e9;
        readySeconds += double(t.ready) / 1e9;
        exitSeconds += double(t.exited) / 1e9;
    }
    state.counters["ready_ms"] = benchmark::Counter(readySeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["exit_ms"] = benchmark::Counter(exitSeconds * 1e3, benchmark::Counter::kAvgIterations);
    if (!isFloor) {
        state.counters["floor_ms"] = benchmark::Counter(floorSeconds * 1e3, benchmark::Counter::kAvgIterations);
        state.counters["x_floor"] = shownSeconds / floorSeconds;
    }
}

void registerStart(const std::string& name, const QStringList& arguments,
                   const QString& executable = QStringLiteral(QUIZDRAW_PROGRAM))
{
    benchmark::RegisterBenchmark(("BM_StartUp/" + name).c_str(), BM_StartUp, executable, arguments)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    // Arguments after "--" are the program's, not the benchmark's.
    QStringList extra;
    int ownArgc = argc;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--") {
            for (int j = i + 1; j < argc; ++j)
                extra << QString::fromLocal8Bit(argv[j]);
            ownArgc = i;
            break;
        }
    }
    QCoreApplication app(ownArgc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    makeSampleBank();
    // A projector's screen. The offscreen platform's own is 800 × 600, smaller
    // than the window, which made every start a scaled-down one that no
    // projector asks for.
    QFile screens(QDir(workDir->path()).filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly)
        || screens.write(R"({"screens":[{"name":"projector","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"dpr":1}]})")
               < 0)
        qFatal("the screens file could not be written");
    screens.close();
    registerStart("bare_window", {}, QStringLiteral(QUIZDRAW_BARE_WINDOW));
    for (const Start& start : kStarts)
        registerStart(start.name, start.arguments);
    if (!extra.isEmpty())
        registerStart(extra.join(QLatin1Char(' ')).toStdString(), extra);
    benchmark::Initialize(&ownArgc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
