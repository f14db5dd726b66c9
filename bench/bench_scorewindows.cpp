// The teams' scores on the audience window: the scoreboard's full repaint
// at 4K with twelve teams (the background under it included), and a ruling
// from the console's key to both windows painted with the new total.
#include "bench/GuiBench.h"
#include "core/bank/Schema.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRecord.h"
#include "core/contest/Scores.h"
#include "gui/common/Fonts.h"
#include "gui/common/Notices.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/scores/Scoreboard.h"
#include "gui/stage/MainWindow.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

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
    QuestionStore store;
    ContestBank bank(store);
    Contest contest(bank);
    FailingNotices notices;
    MainWindow window(contest, programWithShippedSettings(programDir), notices);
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

// A bank of one question in 必答题, in a program folder with its rules file.
QString programWithTeams(const QTemporaryDir& programDir)
{
    programWithShippedSettings(programDir);
    QFile rules(programDir.filePath(QStringLiteral("data/比赛.ini")));
    if (!rules.open(QIODevice::WriteOnly))
        qFatal("cannot write the rules file");
    rules.write("[contest]\nstart=100\n[teams]\n1=红队\n2=黄队\n3=蓝队\n4=绿队\n5=紫队\n6=橙队\n[rules]\n必答题=10,-10\n");
    rules.close();
    DatabaseConnection db;
    QString error;
    const QString bank = programDir.filePath(QStringLiteral("data/数据库.db"));
    if (!db.open(bank, bankPassword(), &error, DatabaseConnection::OpenMode::CreateIfMissing) || !createQuestionTable(db, &error)
        || !db.exec(
            "INSERT INTO \"题库\" (\"题号\", \"组别\", \"题型\", \"题干\", \"答案\") VALUES ('1', '必答题', '单选题', '题干', 'A')",
            &error))
        qFatal("%s", qPrintable(error));
    return bank;
}

// 对 and 错 in turn by the console's keys, each journaled and synced, until
// both windows have painted what changed: the strip with the new total and
// the console's panel.
void BM_RulingToBothWindows(benchmark::State& state)
{
    QTemporaryDir programDir;
    const QString bankFile = programWithTeams(programDir);
    const ProgramPaths paths = ProgramPaths::at(programDir.path(), programDir.path());
    QuestionStore store;
    QString error;
    if (!store.open(bankFile, bankPassword(), &error))
        qFatal("%s", qPrintable(error));
    ContestBank bank(store);
    Contest contest(bank);
    bank.setRecord(ContestRecord(paths.contestRecordFile()));
    contest.refreshFromBank();
    FailingNotices notices;
    ContestWindows windows(bank, contest, paths, notices);
    windows.audience().setFixedSize(1920, 1080);
    windows.audience().show();
    windows.openConsole();
    ConsoleWindow& console = *windows.console();
    contest.chooseGroup(QStringLiteral("必答题"));
    contest.pressDraw();
    contest.pressDraw();
    console.activateWindow();
    if (!QTest::qWaitForWindowActive(&console))
        qFatal("the console is not active");
    QApplication::processEvents();
    bool right = true;
    for (auto _ : state) {
        QTest::keyClick(&console, right ? Qt::Key_Y : Qt::Key_N);
        QApplication::processEvents(); // the updates both windows asked for
        right = !right;
    }
    state.counters["rulings"] = double(windows.scores()->runEvents().size());
}

} // namespace

BENCHMARK(BM_RulingToBothWindows)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScoreboardRepaint)
    ->Args({3840, 2160})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

QUIZDRAW_GUI_BENCHMARK_MAIN()
