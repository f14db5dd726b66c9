// How late the answer timer reaches zero, and how late each second changes
// on screen, while the main thread is busy 80% of the time: every period, a
// handler holds the thread for four fifths of it, as a slow repaint or a
// long query would. The figures are counters in milliseconds; the time to
// zero must stay within 50 ms of the true time.
#include "core/AnswerTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

class SilentSound : public TimerSound {
public:
    void prepare(const QString&) override {}
    void play(const QString&) override {}
};

void BM_CountdownDriftWhileBusy(benchmark::State& state)
{
    const int seconds = int(state.range(0));
    const int busyMs = int(state.range(1));
    const int periodMs = busyMs * 5 / 4;
    qint64 drift = 0;
    qint64 worstSecond = 0;
    double busyShare = 0;
    for (auto _ : state) {
        SteadyClock clock;
        SilentSound sound;
        AnswerTimer timer(clock, sound);
        TimerSettings settings;
        settings.objectiveSeconds = seconds;
        timer.setSettingsSource([settings] { return settings; });

        QElapsedTimer busyTime;
        qint64 busyTotal = 0;
        QTimer busy;
        busy.setTimerType(Qt::PreciseTimer);
        busy.setInterval(periodMs);
        QObject::connect(&busy, &QTimer::timeout, [&] {
            busyTime.start();
            while (busyTime.elapsed() < busyMs) {
            }
            busyTotal += busyTime.elapsed();
        });

        QEventLoop loop;
        QElapsedTimer truth;
        qint64 zeroAt = -1;
        int lastSecond = seconds;
        QObject::connect(&timer, &AnswerTimer::changed, [&] {
            // When second s appears, the true time left is at most s seconds.
            const int shown = timer.remainingSeconds();
            if (timer.state() == AnswerTimer::State::Running && shown < lastSecond) {
                lastSecond = shown;
                worstSecond = std::max(worstSecond, truth.elapsed() - qint64(seconds - shown) * 1000);
            }
        });
        QObject::connect(&timer, &AnswerTimer::expired, [&] {
            zeroAt = truth.elapsed();
            loop.quit();
        });

        timer.questionShown(false);
        busy.start();
        truth.start();
        timer.startOrPause();
        loop.exec();
        busy.stop();
        drift = zeroAt - qint64(seconds) * 1000;
        busyShare = double(busyTotal) / double(zeroAt);
    }
    state.counters["drift_ms"] = double(drift);
    state.counters["worst_second_late_ms"] = double(worstSecond);
    state.counters["busy_share"] = busyShare;
}

} // namespace

// 60 s with the thread held 20 ms of every 25, and 40 ms of every 50.
BENCHMARK(BM_CountdownDriftWhileBusy)->Args({60, 20})->Args({60, 40})->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
