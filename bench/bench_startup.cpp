// Start-up to the first shown window: the program is started as the
// presenter starts it, with the sample bank, and ends itself once its
// windows have painted (QUIZDRAW_QUIT_WHEN_SHOWN). Every row of kStarts is one
// benchmark; arguments after "--" on this program's command line add one
// more, so that any start can be measured without a rebuild:
//   bench_startup -- --fullscreen --screen 1
// BM_StartUp/bare_window is the floor: a bare Qt window of the same size,
// started the same way, that the program's start is held against.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

// The sample bank, made once with the bank tool into the working directory's data/.
void makeSampleBank()
{
    QDir(workDir->path()).mkpath(QStringLiteral("data"));
    QProcess tool;
    tool.setWorkingDirectory(workDir->path());
    tool.start(QStringLiteral(QUIZDRAW_BANK_TOOL),
               {QStringLiteral("import"), QStringLiteral(QUIZDRAW_SOURCE_DIR "/data/示例题库.csv")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        qFatal("the sample bank could not be made: %s", tool.readAllStandardError().constData());
}

void BM_StartUp(benchmark::State& state, const QString& executable, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUIZDRAW_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(workDir->path());
        QElapsedTimer clock;
        clock.start();
        program.start(executable, arguments);
        if (!program.waitForFinished(60000) || program.exitCode() != 0)
            qFatal("the program did not start and end: %s", program.readAllStandardError().constData());
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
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
