// One rolling tick and one draw on large banks: what the presenter feels ten
// times a second while the display rolls, and at the stop.
#include "core/bank/Schema.h"
#include "core/contest/Contest.h"
#include "gui/common/Fonts.h"
#include "gui/common/Notices.h"
#include "gui/stage/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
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
    if (!db.open(path, bankPassword(), &error, DatabaseConnection::OpenMode::CreateIfMissing) || !createQuestionTable(db, &error)
        || !db.exec("BEGIN", &error))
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

class NoNotices : public Notices {
public:
    void notice(QWidget*, const QString& text) override { qFatal("%s", qPrintable(text)); }
    bool confirm(QWidget*, const QString& text, bool) override { qFatal("%s", qPrintable(text)); }
};

// The program as it runs: the store, the contest and the audience window
// that presents every question the contest signals.
struct Program {
    QuestionStore store;
    ContestBank bank{store};
    Contest contest{bank};
    NoNotices notices;
    std::unique_ptr<MainWindow> window;
    QLabel* stemLabel = nullptr;
    QString dir;
    explicit Program(int n)
    {
        dir = bankOf(n);
        const ProgramPaths paths = ProgramPaths::at(dir, dir);
        QString error;
        if (!store.open(paths.bankFile(), bankPassword(), &error))
            qFatal("%s", qPrintable(error));
        window = std::make_unique<MainWindow>(contest, paths, notices);
        // The drawn question's label, by the name the layout gives it.
        stemLabel = window->findChild<QLabel*>(QStringLiteral("透明标签题干"));
        contest.chooseGroup(QStringLiteral("第3组"));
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
    Program p(int(state.range(0)));
    for (auto _ : state)
        p.contest.tick();
    recordPeakMemory(state);
}

// Every rolling tick presents a question, sized as the display settings say
// now; a presenter's settings file full of comment lines (3.7 MB, under the
// 4 MB a settings file may hold) is read whole at each tick.
void BM_RollingTickLongSettings(benchmark::State& state)
{
    Program p(1000);
    QFile ini(p.dir + QStringLiteral("/data/字号大小.ini"));
    ini.open(QIODevice::ReadOnly);
    const QByteArray usual = ini.readAll();
    ini.close();
    ini.open(QIODevice::WriteOnly);
    ini.write("[myset]\r\n" + QByteArray("; a comment line a presenter might keep in the settings file\r\n").repeated(60000)
              + usual.mid(usual.indexOf('\n') + 1));
    ini.close();
    for (auto _ : state)
        p.contest.tick();
    // The other benchmarks of this bank size keep the usual file.
    ini.open(QIODevice::WriteOnly);
    ini.write(usual);
}

// Pick, mark on disk with its journal entry, and present: the draw itself, without the recount of
// the status line that follows it.
void drawOnce(Program& p, Preset preset)
{
    auto question = p.store.pickUndrawn(p.contest.group(), preset, p.contest.randomGenerator());
    if (!question)
        qFatal("nothing drawn");
    // The mark and its journal entry, committed together.
    JournalEntry entry = journalEntryFor(JournalKind::Draw, *question, p.bank.now());
    QString error;
    if (p.store.markDrawn(*question, &entry, nullptr, &error) != QuestionStore::MarkOutcome::Done)
        qFatal("nothing drawn %s", qPrintable(error));
    p.window->presentQuestion(*question, *p.stemLabel);
}

void BM_Draw(benchmark::State& state)
{
    Program p(int(state.range(0)));
    for (auto _ : state)
        drawOnce(p, Preset::None);
    recordPeakMemory(state);
}

void BM_PresetDraw(benchmark::State& state)
{
    Program p(int(state.range(0)));
    for (auto _ : state)
        drawOnce(p, Preset::One);
    recordPeakMemory(state);
}

// The whole stop as the presenter presses it: the draw, then the recount.
void BM_StopAndDraw(benchmark::State& state)
{
    Program p(int(state.range(0)));
    for (auto _ : state) {
        p.contest.pressDraw();
        p.contest.pressDraw();
    }
    recordPeakMemory(state);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_RollingTick)->Apply(sizes);
BENCHMARK(BM_RollingTickLongSettings)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Draw)->Apply(sizes);
BENCHMARK(BM_StopAndDraw)->Apply(sizes);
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
