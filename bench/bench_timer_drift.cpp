// How late the answer timer reaches zero, and how late each second changes
// on screen, while the main thread is busy 80% of the time: a handler holds
// it for a spell, as a slow repaint or a long query would, and lets it go
// for a quarter of that spell. The figures are counters in milliseconds; the time to
// zero must stay within 50 ms of the true time.
#include "core/contest/AnswerTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

class SilentSound : public SoundPlayer {
public:
    void prepare(const QString&) override {}
    void play(const QString&) override {}
};

void BM_CountdownDriftWhileBusy(benchmark::State& state)
{
    const int seconds = int(state.range(0));
    const int busyMs = int(state.range(1));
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

        // Each busy spell is followed by a pause of a quarter of its length
        // before the next is due, so the thread is free at least a fifth of
        // the time, however late the spells run.
        QElapsedTimer busyTime;
        qint64 busyTotal = 0;
        bool busyOn = true;
        QElapsedTimer sincePause;
        std::function<void()> spell = [&] {
            if (!busyOn)
                return;
            // After a long spell a timer can come due at once; the pause is
            // kept by the clock, the thread free to serve other events.
            const qint64 pauseMs = busyMs / 4;
            if (sincePause.isValid() && sincePause.elapsed() < pauseMs) {
                QTimer::singleShot(int(pauseMs - sincePause.elapsed()), Qt::PreciseTimer, spell);
                return;
            }
            busyTime.start();
            while (busyTime.elapsed() < busyMs) {
            }
            busyTotal += busyTime.elapsed();
            sincePause.start();
            QTimer::singleShot(int(pauseMs), Qt::PreciseTimer, spell);
        };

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
        truth.start();
        QTimer::singleShot(0, spell);
        timer.startOrPause();
        loop.exec();
        busyOn = false;
        drift = zeroAt - qint64(seconds) * 1000;
        busyShare = double(busyTotal) / double(zeroAt);
    }
    state.counters["drift_ms"] = double(drift);
    state.counters["worst_second_late_ms"] = double(worstSecond);
    state.counters["busy_share"] = busyShare;
}

} // namespace

// 60 s with spells of 20 ms and of 40 ms.
BENCHMARK(BM_CountdownDriftWhileBusy)->Args({60, 20})->Args({60, 40})->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
