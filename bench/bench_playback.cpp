// A question's 200 MB video held in the bank: from P to the first frame the
// decoder hands the stage (target: at most 300 ms, the median), with the
// video read from the bank piece by piece through the player's device. The
// clip is made at the start by ffmpeg (noise, so that it is as large as a
// camera's; its index at the end, as a phone writes it, so that the player
// seeks to the end before the first frame); without ffmpeg the run says so
// and measures nothing.
#include "bench/GuiBench.h"
#include "core/bank/Database.h"
#include "core/contest/Contest.h"
#include "core/media/MediaDevice.h"
#include "core/media/MediaStore.h"
#include "gui/console/ContestWindows.h"
#include "gui/media/MediaModule.h"
#include "gui/media/QuestionPlayer.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

constexpr qint64 kClipBytes = 200ll << 20;

// The clip's bytes, made once; empty with *why when it cannot be made.
const QByteArray& bigClip(QString* why)
{
    static QByteArray clip;
    static QString failure;
    static bool made = false;
    if (!made) {
        made = true;
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QTemporaryDir dir;
        if (ffmpeg.isEmpty()) {
            failure = QStringLiteral("没有 ffmpeg，做不出 200 MB 的视频，这一项没有测量（apt-get install ffmpeg 后再运行）");
        } else {
            const QString out = dir.filePath(QStringLiteral("big.mp4"));
            QProcess run;
            run.start(ffmpeg, {QStringLiteral("-v"),
                               QStringLiteral("error"),
                               QStringLiteral("-y"),
                               QStringLiteral("-f"),
                               QStringLiteral("lavfi"),
                               QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=1280x720:rate=30,noise=alls=60:allf=t"),
                               QStringLiteral("-f"),
                               QStringLiteral("lavfi"),
                               QStringLiteral("-i"),
                               QStringLiteral("sine=frequency=440"),
                               QStringLiteral("-t"),
                               QStringLiteral("600"),
                               QStringLiteral("-c:v"),
                               QStringLiteral("libx264"),
                               QStringLiteral("-preset"),
                               QStringLiteral("ultrafast"),
                               QStringLiteral("-pix_fmt"),
                               QStringLiteral("yuv420p"),
                               QStringLiteral("-b:v"),
                               QStringLiteral("40M"),
                               QStringLiteral("-c:a"),
                               QStringLiteral("aac"),
                               QStringLiteral("-fs"),
                               QString::number(kClipBytes),
                               out});
            run.waitForFinished(-1);
            QFile file(out);
            if (run.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
                failure = QStringLiteral("ffmpeg 没能做出视频：%1").arg(QString::fromLocal8Bit(run.readAllStandardError()));
            else
                clip = file.readAll();
        }
    }
    *why = failure;
    return clip;
}

void BM_PToFirstFrame(benchmark::State& state)
{
    QString why;
    const QByteArray& clip = bigClip(&why);
    if (clip.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    TestDirectories dirs;
    QString error;
    if (!createBank(dirs.bankPath(), {question(QStringLiteral("1"), QStringLiteral("视频题"))}, &error))
        qFatal("%s", qPrintable(error));
    {
        DatabaseConnection bank;
        if (!bank.open(dirs.bankPath(), bankPassword(), &error)
            || !putQuestionMedia(bank, 1, MediaRole::Stem, {clip, QStringLiteral("大.mp4"), {}}, nullptr, &error))
            qFatal("%s", qPrintable(error));
    }
    StartedProgram program(dirs);
    program.window->setFixedSize(1920, 1080);
    program.window->show();
    QuestionPlayer& player = program.windows->player();
    int frames = 0;
    QObject::connect(&player, &QuestionPlayer::frameShown, [&frames] { ++frames; });

    // A file the player refuses is told as a notice, which ends the run.
    const auto refused = [&] {
        if (program.notices.texts.isEmpty())
            return false;
        state.SkipWithError(qPrintable(program.notices.texts.join(QLatin1Char('\n'))));
        return true;
    };
    const auto waitFor = [&](const std::function<bool()>& done, int limitMs) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < limitMs)
            if (refused())
                return false;
            else
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    };
    program.contest.chooseGroup(QStringLiteral("视频题"));

    QElapsedTimer clock;
    QList<double> samples;
    QList<double> ready;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh draw of the question each time, as the presenter meets it:
        // the module loaded, the bank opened for the player off the GUI
        // thread, the source set and its first frame shown paused.
        if (program.contest.current())
            program.contest.undoLastDraw();
        const int shown = frames;
        clock.start();
        program.contest.pressDraw();
        program.contest.pressDraw();
        if (!waitFor([&] { return player.isReady(); }, 30000)) {
            if (!refused())
                state.SkipWithError("the player never became ready");
            return;
        }
        ready << double(clock.nsecsElapsed()) / 1e6;
        waitFor([&] { return frames > shown; }, 3000);
        const int before = frames;
        state.ResumeTiming();
        clock.restart();
        player.togglePlay();
        if (!waitFor([&] { return frames > before; }, 30000)) {
            if (!refused())
                state.SkipWithError("no frame came after P");
            return;
        }
        samples << double(clock.nsecsElapsed()) / 1e6;
    }
    // The first draw loads the module and derives the bank's key for the player.
    state.counters["first_draw_to_ready_ms"] = ready.isEmpty() ? 0 : ready.first();
    std::sort(ready.begin(), ready.end());
    state.counters["draw_to_ready_ms"] = ready.isEmpty() ? 0 : ready[ready.size() / 2];
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples.isEmpty() ? 0 : samples[samples.size() / 2];
    state.counters["max_ms"] = samples.isEmpty() ? 0 : samples.last();
    state.counters["clip_MB"] = double(clip.size()) / (1 << 20);
    // By the last start, of the clip's 800 or so.
    state.counters["pieces_read"] = player.device()->piecesRead();
}

} // namespace

BENCHMARK(BM_PToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(15);

QUIZDRAW_GUI_BENCHMARK_MAIN()
