// One rolling tick and one draw on large banks: what the presenter feels ten
// times a second while the display rolls, and at the stop.
#include "app/ApplicationState.h"
#include "app/Paths.h"
#include "bank/QuestionBank.h"
#include "core/Schema.h"
#include "draw/Draw.h"
#include "draw/DrawButton.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

QTemporaryDir* programDir = nullptr;

// Builds (once per size) a bank of n questions in 10 groups, a tenth of them drawn.
QString bankOf(int n)
{
    const QString dir = programDir->path() + QStringLiteral("/bank-%1").arg(n);
    const QString path = dir + QStringLiteral("/data/数据库.db");
    if (QFile::exists(path))
        return dir;
    QDir().mkpath(dir + QStringLiteral("/data"));
    DatabaseConnection db;
    QString error;
    if (!db.open(path, bankPassword(), &error, DatabaseConnection::OpenMode::CreateIfMissing)
        || !createQuestionTable(db, &error) || !db.exec("BEGIN", &error))
        qFatal("%s", qPrintable(error));
    StatementHandle insert = db.prepare(
        "INSERT INTO \"题库\" (\"题号\", \"组别\", \"是否主观题\", \"题型\", \"题干\", \"选项一\", \"选项二\", \"选项三\", "
        "\"选项四\", \"答案\", \"是否抽过\", \"是否作弊一\") VALUES (?, ?, ?, '单选题', ?, '选项甲', '选项乙', '选项丙', "
        "'选项丁', 'B', ?, ?)",
        &error);
    for (int i = 0; i < n; ++i) {
        const QByteArray number = QByteArray::number(i + 1);
        const QByteArray group = "第" + QByteArray::number(i % 10) + "组";
        const QByteArray stem = "这是第" + number + "道题的题干，内容长度与真实的题目相近，用来衡量抽题的速度？";
        sqlite3_bind_text(insert.get(), 1, number.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 2, group.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert.get(), 3, i % 7 == 0);
        sqlite3_bind_text(insert.get(), 4, stem.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert.get(), 5, (i / 10) % 10 == 3);
        sqlite3_bind_int(insert.get(), 6, i % 97 == 0);
        sqlite3_step(insert.get());
        sqlite3_reset(insert.get());
    }
    insert.reset();
    if (!db.exec("COMMIT", &error))
        qFatal("%s", qPrintable(error));
    QFile ini(dir + QStringLiteral("/data/字号大小.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[myset]\r\nq=24\r\n1a=72\r\n1h=180\r\n1w=320\r\n2a=28\r\n2h=300\r\n2w=760\r\n");
    return dir;
}

struct Window {
    MainWindow window;
    explicit Window(int n)
    {
        const QString dir = bankOf(n);
        qApp->setProperty(kProgramDirectoryProperty, dir);
        QDir::setCurrent(dir);
        QString error;
        if (!connectBank(window.bank, bankFilePath(), &error))
            qFatal("%s", qPrintable(error));
        applicationState.currentGroup = QStringLiteral("第3组");
    }
};

void recordPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_RollingTick(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for (auto _ : state)
        rollingTick(w.window);
    recordPeakMemory(state);
}

void BM_Draw(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for (auto _ : state)
        drawQuestion(w.window);
    recordPeakMemory(state);
}

void BM_PresetDraw(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for (auto _ : state) {
        applicationState.presetOne = 1;
        drawQuestion(w.window);
    }
    recordPeakMemory(state);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_RollingTick)->Apply(sizes);
BENCHMARK(BM_Draw)->Apply(sizes);
BENCHMARK(BM_PresetDraw)->Apply(sizes);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installChineseFonts();
    QTemporaryDir dir;
    programDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
