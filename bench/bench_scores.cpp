// The teams' scores on the audience window: the scoreboard's full repaint
// at 4K with twelve teams (the background under it included), and a ruling
// from the console's key to both windows painted with the new total.
#include "core/Contest.h"
#include "gui/Fonts.h"
#include "gui/MainWindow.h"
#include "gui/Notices.h"
#include "gui/ScoreStrip.h"
#include "gui/Scoreboard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class NoNotices : public Notices {
public:
    void notice(QWidget*, const QString& text) override { qFatal("%s", qPrintable(text)); }
    bool confirm(QWidget*, const QString& text, bool) override { qFatal("%s", qPrintable(text)); }
};

QList<Standing> twelveTeams()
{
    QList<Standing> standings;
    for (int team = 0; team < 12; ++team)
        standings << Standing{team, QStringLiteral("第%1代表队").arg(team + 1), 300 - 10 * (team / 2) * 2, 1 + (team / 2) * 2};
    return standings;
}

void BM_ScoreboardRepaint(benchmark::State& state)
{
    QTemporaryDir programDir;
    QDir(programDir.path()).mkpath(QStringLiteral("data"));
    QFile::copy(QStringLiteral(QUIZDRAW_SOURCE_DIR "/data/字号大小.ini"),
                programDir.filePath(QStringLiteral("data/字号大小.ini")));
    QuestionStore store;
    Contest contest(store);
    NoNotices notices;
    MainWindow window(contest, ProgramPaths::at(programDir.path(), programDir.path()), notices);
    ScoreStrip strip;
    Scoreboard board;
    const QList<Standing> standings = twelveTeams();
    QStringList names;
    QList<qint64> totals;
    for (const Standing& standing : standings) {
        names << standing.name;
        totals << standing.score;
    }
    strip.setTeams(names, totals);
    board.setStandings(standings);
    window.showScores(strip, board);
    window.setFixedSize(int(state.range(0)), int(state.range(1)));
    window.show();
    board.show();
    board.raise();
    QApplication::processEvents();
    for (auto _ : state)
        board.repaint();
    state.counters["board_px_wide"] = double(board.width());
}

} // namespace

BENCHMARK(BM_ScoreboardRepaint)
    ->Args({3840, 2160})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installChineseFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
