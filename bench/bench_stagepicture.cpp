// A picture question on the stage at 1920 × 1080: from the stop of the
// rolling to the question with its 24-megapixel JPEG painted, and the two
// parts of that time: reading the picture's bytes from the bank on the GUI
// thread, and decoding them at the size shown.
#include "bench/GuiBench.h"
#include "core/Contest.h"
#include "core/MediaStore.h"
#include "gui/MainWindow.h"
#include "gui/MediaPicture.h"
#include "gui/StagePicture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// A photograph's worth of detail at 6000 × 4000: gradients under a fine
// pattern and noise of ±noise levels, so that the JPEG holds as many bytes
// as a camera's (a picture of one colour would decode in no time): ±8 gives
// 3.5 MB, like a photo with calm areas; ±32 about 9 MB, a busy scene.
const QByteArray& cameraJpeg(int noise = 8)
{
    static std::map<int, QByteArray> made;
    if (const auto found = made.find(noise); found != made.end())
        return found->second;
    const QByteArray bytes = [noise] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        quint32 random = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                random = random * 1664525u + 1013904223u;
                const int n = int((random >> 16) % quint32(2 * noise + 1)) - noise;
                line[x] = qRgb(std::clamp(x * 255 / 6000 + n, 0, 255), std::clamp(y * 255 / 4000 + n, 0, 255),
                               std::clamp(((x / 7) ^ (y / 5)) % 256 + n, 0, 255));
            }
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(85);
        if (!writer.write(image))
            qFatal("the JPEG could not be made: %s", qPrintable(writer.errorString()));
        return jpeg;
    }();
    return made[noise] = bytes;
}

// The program as main starts it over 200 picture questions sharing the one
// JPEG (kept once), full screen at 1920 × 1080, rolling.
struct Program {
    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;
    PictureView* view = nullptr;
    // How long the stop itself took, before the decoding's wait: the mark
    // committed, the text laid out, the bytes read.
    qint64 stopNs = 0;

    explicit Program(int noise = 8)
    {
        QList<QuestionValues> values;
        for (int i = 1; i <= 200; ++i)
            values << question(QString::number(i), QStringLiteral("看图题"));
        QString error;
        if (!createBank(dirs.bankPath(), values, &error))
            qFatal("%s", qPrintable(error));
        program = std::make_unique<StartedProgram>(dirs);
        for (int i = 1; i <= 200; ++i)
            if (!putQuestionMedia(program->store.connection(), i, MediaRole::Stem,
                                  {cameraJpeg(noise), QStringLiteral("照片.jpg")}, nullptr, &error))
                qFatal("%s", qPrintable(error));
        program->window->setFixedSize(1920, 1080);
        program->window->show();
        program->contest.chooseGroup(QStringLiteral("看图题"));
        QApplication::processEvents();
    }
    void startRolling()
    {
        if (program->contest.counts().undrawn == 0) {
            QString error;
            program->contest.resetMarks(&error);
        }
        program->contest.pressDraw();
        program->contest.tick();
        QApplication::processEvents();
    }
    // Stops the rolling and returns once the drawn question's picture is painted.
    void stopUntilPainted()
    {
        QElapsedTimer clock;
        clock.start();
        program->contest.pressDraw();
        stopNs += clock.nsecsElapsed();
        view = program->window->findChild<PictureView*>(QStringLiteral("图片题目"));
        if (!view)
            qFatal("no picture on the stage");
        const int before = view->paintedCount();
        while (view->image().isNull() || view->paintedCount() == before)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

void BM_StopToPicturePainted(benchmark::State& state)
{
    Program p(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        p.startRolling();
        state.ResumeTiming();
        p.stopUntilPainted();
    }
    state.counters["jpeg_MB"] = double(cameraJpeg(int(state.range(0))).size()) / (1 << 20);
    state.counters["decoded_w"] = p.view->image().width();
    state.counters["stop_ms"] = double(p.stopNs) / 1e6 / double(state.iterations());
}

// The part that runs on the GUI thread while the hall waits.
void BM_ReadPictureBytes(benchmark::State& state)
{
    Program p;
    QList<MediaItem> items;
    QString error;
    questionMedia(p.program->store.connection(), 1, &items, &error);
    QByteArray bytes;
    for (auto _ : state)
        if (!readMediaBytes(p.program->store.connection(), items.value(0).content, &bytes, &error))
            state.SkipWithError(qPrintable(error));
    state.SetBytesProcessed(state.iterations() * cameraJpeg().size());
}

// The part that runs on the pool: decoded for the room beside a short text at
// 1920 × 1080 (781 wide), at an eighth of the picture's size, and at a quarter.
void BM_DecodeAtShownSize(benchmark::State& state)
{
    for (auto _ : state) {
        QString error;
        const QImage image = decodeMediaPicture(cameraJpeg(), QSize(int(state.range(0)), int(state.range(0)) * 2 / 3),
                                                QStringLiteral("照片.jpg"), &error);
        if (image.isNull())
            state.SkipWithError(qPrintable(error));
    }
}

} // namespace

BENCHMARK(BM_StopToPicturePainted)
    ->Arg(8)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadPictureBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAtShownSize)->Arg(781)->Arg(750)->Arg(1500)->Unit(benchmark::kMillisecond);

QUIZDRAW_GUI_BENCHMARK_MAIN()
