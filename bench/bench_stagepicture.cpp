// A picture question on the stage at 1920 × 1080: from the stop of the
// rolling to the question with its 24-megapixel JPEG painted, the two parts
// of that time spent off the GUI thread (reading the picture's bytes from
// the bank, and decoding them at the size shown), and the stop to the
// question's text painted, with and without a picture, which the picture's
// work must not hold back.
#include "app/Program.h"
#include "bench/GuiBench.h"
#include "core/bank/Database.h"
#include "core/contest/Contest.h"
#include "core/media/MediaStore.h"
#include "formats/StageCopy.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/MediaPicture.h"
#include "gui/stage/StagePicture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// A photograph's worth of detail at 6000 × 4000: gradients under a fine
// pattern and noise of ±noise levels, so that the JPEG holds as many bytes
// as a camera's (a picture of one colour would decode in no time): ±8 gives
// 3.5 MB, like a photo with calm areas; ±32 about 9 MB, a busy scene.
// Each seed gives another picture.
const QByteArray& cameraJpeg(int noise = 8, quint32 seed = 12345)
{
    static std::map<std::pair<int, quint32>, QByteArray> made;
    if (const auto found = made.find({noise, seed}); found != made.end())
        return found->second;
    const QByteArray bytes = [noise, seed] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        quint32 random = seed;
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
    return made[{noise, seed}] = bytes;
}

// The program as main starts it over 16 picture questions, each with a
// JPEG of its own (60 MB or more in all, more than the connection's page
// cache holds, as a real round's pictures are), full screen at 1920 × 1080.
constexpr int kQuestions = 16;

// Notes when the drawn question's text is first painted after a stop.
class TextPaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct Program {
    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;
    PictureView* view = nullptr;
    // How long the stop itself took on the GUI thread, before the wait for
    // the picture: the mark committed, the text laid out.
    qint64 stopNs = 0;

    // copies: each picture put in with its stage copy, as the import and
    // the 题库 window put a camera's picture in; without, as a bank filled
    // by an older copy of the program holds it.
    explicit Program(int noise = 8, bool pictures = true, bool copies = false)
    {
        QList<QuestionValues> values;
        for (int i = 1; i <= kQuestions; ++i)
            values << question(QString::number(i), QStringLiteral("看图题"));
        QString error;
        if (!createBank(dirs.bankPath(), values, &error))
            qFatal("%s", qPrintable(error));
        if (pictures) {
            // Put in through a connection of their own, so that the
            // program starts without their pages in its cache.
            DatabaseConnection bank;
            if (!bank.open(dirs.bankPath(), bankPassword(), &error))
                qFatal("%s", qPrintable(error));
            for (int i = 1; i <= kQuestions; ++i) {
                const QByteArray& jpeg = cameraJpeg(noise, quint32(i));
                if (!putQuestionMedia(bank, i, MediaRole::Stem,
                                      {jpeg, QStringLiteral("照片.jpg"), {}, copies ? makeStageCopy(jpeg) : QByteArray()},
                                      nullptr, &error))
                    qFatal("%s", qPrintable(error));
            }
        }
        program = std::make_unique<StartedProgram>(dirs);
        program->window->setFixedSize(1920, 1080);
        program->window->show();
        program->contest.chooseGroup(QStringLiteral("看图题"));
        QApplication::processEvents();
        // The check of the media's pages after the start reads the whole
        // bank at the idle priority; a contest's draws come after it, and a
        // draw's mark waits on its reads while it runs.
        program->program->waitForMediaCheck();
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
        const int before = paintedPictures();
        program->contest.pressDraw();
        stopNs += clock.nsecsElapsed();
        waitForPicture(before);
    }
    int paintedPictures()
    {
        view = program->window->findChild<PictureView*>(QStringLiteral("图片题目"));
        return view ? view->paintedCount() : 0;
    }
    void waitForPicture(int before)
    {
        while (!(view = program->window->findChild<PictureView*>(QStringLiteral("图片题目"))))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        while (view->image().isNull() || view->paintedCount() == before)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// The second argument: 1 with the stage copies, 0 a bank without.
void BM_StopToPicturePainted(benchmark::State& state)
{
    Program p(int(state.range(0)), true, state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        p.startRolling();
        state.ResumeTiming();
        p.stopUntilPainted();
    }
    state.counters["jpeg_MB"] = double(cameraJpeg(int(state.range(0)), 1).size()) / (1 << 20);
    state.counters["decoded_w"] = p.view->image().width();
    state.counters["stop_ms"] = double(p.stopNs) / 1e6 / double(state.iterations());
}

// From the stop to the drawn question's text painted, on a bank whose
// questions have each a picture (1) and on the same bank without (0): the
// picture's read and decoding, running beside it, must not hold the text
// back. The picture is waited for outside the timing.
void BM_StopToTextPainted(benchmark::State& state)
{
    const bool pictures = state.range(0) != 0;
    Program p(8, pictures);
    QWidget* text = p.program->window->findChild<QWidget*>(QStringLiteral("透明标签题干"));
    if (!text)
        qFatal("no stem on the stage");
    TextPaintWatch watch;
    text->installEventFilter(&watch);
    for (auto _ : state) {
        state.PauseTiming();
        p.startRolling();
        const int before = p.paintedPictures();
        watch.painted = false;
        state.ResumeTiming();
        p.program->contest.pressDraw();
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        if (pictures)
            p.waitForPicture(before);
        state.ResumeTiming();
    }
}

// The read of the bytes, through a connection that has none of their pages
// cached yet, as for a picture not shown before (on the GUI thread it took
// 15 ms for 3.7 MB: it runs beside the decoding now).
void BM_ReadPictureBytes(benchmark::State& state)
{
    Program p;
    QList<MediaItem> items;
    QString error;
    questionMedia(p.program->store.connection(), 1, &items, &error);
    QByteArray bytes;
    for (auto _ : state) {
        state.PauseTiming();
        DatabaseConnection cold;
        if (!cold.open(p.dirs.bankPath(), bankPassword(), &error))
            state.SkipWithError(qPrintable(error));
        state.ResumeTiming();
        if (!readMediaBytes(cold, items.value(0).content, &bytes, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetBytesProcessed(state.iterations() * cameraJpeg(8, 1).size());
}

// The decoding alone, for the room beside a short text at 1920 × 1080 (781
// wide: libjpeg decodes at a quarter, 1500 wide, and the rest is a smooth
// scaling), at an eighth (750, decoded directly) and at a quarter (1500);
// the second argument is the JPEG's noise, as for BM_StopToPicturePainted.
void BM_DecodeAtShownSize(benchmark::State& state)
{
    const QByteArray& jpeg = cameraJpeg(int(state.range(1)));
    for (auto _ : state) {
        QString error;
        const QImage image = decodeMediaPicture(jpeg, QSize(int(state.range(0)), int(state.range(0)) * 2 / 3),
                                                QStringLiteral("照片.jpg"), &error);
        if (image.isNull())
            state.SkipWithError(qPrintable(error));
    }
}

// The stage copy of a camera's picture made, as the import and the 题库
// window make it for each large picture (argument: the JPEG's noise).
void BM_MakeStageCopy(benchmark::State& state)
{
    const QByteArray& jpeg = cameraJpeg(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = makeStageCopy(jpeg).size();
    state.counters["copy_MB"] = double(bytes) / (1 << 20);
}

} // namespace

BENCHMARK(BM_StopToPicturePainted)
    ->ArgsProduct({{8, 32}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kQuestions)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StopToTextPainted)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kQuestions)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadPictureBytes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MakeStageCopy)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAtShownSize)->ArgsProduct({{781, 750, 1500}, {8, 32}})->Unit(benchmark::kMillisecond);

QUIZDRAW_GUI_BENCHMARK_MAIN()
