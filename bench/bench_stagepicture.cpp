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
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

namespace {

// A photograph's worth of detail at 6000 × 4000: gradients under a fine
// pattern and noise, so that the JPEG holds as many bytes as a camera's
// (a picture of one colour would decode in no time).
const QByteArray& cameraJpeg()
{
    static const QByteArray bytes = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        quint32 noise = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int n = int(noise >> 28) - 8;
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
    return bytes;
}

// The program as main starts it over 200 picture questions sharing the one
// JPEG (kept once), full screen at 1920 × 1080, rolling.
struct Program {
    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;
    PictureView* view = nullptr;

    Program()
    {
        QList<QuestionValues> values;
        for (int i = 1; i <= 200; ++i)
            values << question(QString::number(i), QStringLiteral("看图题"));
        QString error;
        if (!createBank(dirs.bankPath(), values, &error))
            qFatal("%s", qPrintable(error));
        program = std::make_unique<StartedProgram>(dirs);
        for (int i = 1; i <= 200; ++i)
            if (!putQuestionMedia(program->store.connection(), i, MediaRole::Stem, {cameraJpeg(), QStringLiteral("照片.jpg")},
                                  nullptr, &error))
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
        program->contest.pressDraw();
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
    Program p;
    for (auto _ : state) {
        state.PauseTiming();
        p.startRolling();
        state.ResumeTiming();
        p.stopUntilPainted();
    }
    state.counters["jpeg_MB"] = double(cameraJpeg().size()) / (1 << 20);
    state.counters["decoded_w"] = p.view->image().width();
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

// The part that runs on the pool: decoded for the room beside a short text at 1920 × 1080.
void BM_DecodeAtShownSize(benchmark::State& state)
{
    for (auto _ : state) {
        QString error;
        const QImage image = decodeMediaPicture(cameraJpeg(), QSize(1237, 562), QStringLiteral("照片.jpg"), &error);
        if (image.isNull())
            state.SkipWithError(qPrintable(error));
    }
}

} // namespace

BENCHMARK(BM_StopToPicturePainted)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadPictureBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAtShownSize)->Unit(benchmark::kMillisecond);

QUIZDRAW_GUI_BENCHMARK_MAIN()
