// Media in the bank: opening a bank that holds a gigabyte of media against
// one that holds none (the same, since neither opening nor the page check
// the start waits for reads media), the check of the media's pieces that
// runs beside the contest after the start, reading a player's slice at a
// random place of a large video, adding a picture of the largest size
// taken, and checking the largest SVG drawing taken.
#include "core/bank/QuestionStore.h"
#include "core/media/MediaFormat.h"
#include "core/media/MediaStore.h"
#include "tests/support/MediaSamples.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A bank of four questions whose videos hold megabytes in all, made once per size.
QString bankWithMedia(int megabytes)
{
    static std::map<int, QString> made;
    if (const auto found = made.find(megabytes); found != made.end())
        return found->second;
    const QString path = folder().filePath(QStringLiteral("bank-%1.db").arg(megabytes));
    QString error;
    if (!createBank(path, {question("1", "看图题"), question("2", "看图题"), question("3", "看图题"), question("4", "看图题")},
                    &error))
        qFatal("%s", qPrintable(error));
    DatabaseConnection connection;
    if (!connection.open(path, bankPassword(), &error))
        qFatal("%s", qPrintable(error));
    for (int i = 0; megabytes > 0 && i < 4; ++i) {
        QByteArray video = MediaSamples::mp4("vide", "avc1", 1920, 1080, 600000);
        video += QByteArray(qsizetype(megabytes / 4) << 20, char('a' + i));
        if (!putQuestionMedia(connection, i + 1, MediaRole::Stem, {video, QStringLiteral("视频.mp4")}, nullptr, &error))
            qFatal("%s", qPrintable(error));
    }
    made[megabytes] = path;
    return path;
}

void BM_OpenBank(benchmark::State& state)
{
    const QString path = bankWithMedia(int(state.range(0)));
    for (auto _ : state) {
        QuestionStore store;
        QString error;
        if (!store.open(path, bankPassword(), &error))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(store.counts(QStringLiteral("看图题")));
    }
    state.counters["bank_MB"] = double(QFile(path).size() >> 20);
}
BENCHMARK(BM_OpenBank)->Arg(0)->Arg(1024)->Unit(benchmark::kMillisecond);

// What the program's start waits for: the key and the check of every page
// but the media's.
void BM_OpenBankFileWithPageCheck(benchmark::State& state)
{
    const QString path = bankWithMedia(int(state.range(0)));
    for (auto _ : state) {
        BankOpening opening = openBankFile(path, bankPassword());
        if (!opening.opened || !opening.damage.isEmpty())
            state.SkipWithError(qPrintable(opening.error + opening.damage));
    }
}
BENCHMARK(BM_OpenBankFileWithPageCheck)->Arg(0)->Arg(1024)->Unit(benchmark::kMillisecond);

// The media's pieces read and held against their SHA-256 one read at a
// time, on the thread that runs it after the start.
void BM_MediaCheckAfterStart(benchmark::State& state)
{
    const QString path = bankWithMedia(int(state.range(0)));
    DatabaseConnection connection;
    QString error;
    if (!connection.open(path, bankPassword(), &error))
        state.SkipWithError(qPrintable(error));
    for (auto _ : state) {
        QStringList problems;
        if (!findMediaDamage(connection, {}, &problems, &error) || !problems.isEmpty())
            state.SkipWithError(qPrintable(error + problems.join(u'\n')));
    }
}
BENCHMARK(BM_MediaCheckAfterStart)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_ReadSliceOfLargeVideo(benchmark::State& state)
{
    DatabaseConnection connection;
    QString error;
    if (!connection.open(bankWithMedia(1024), bankPassword(), &error))
        qFatal("%s", qPrintable(error));
    QList<MediaItem> items;
    questionMedia(connection, 1, &items, &error);
    const qint64 size = items.value(0).size;
    std::mt19937 generator(1);
    std::uniform_int_distribution<qint64> at(0, size - state.range(0));
    QByteArray slice;
    for (auto _ : state)
        if (!readMediaSlice(connection, items.value(0).content, at(generator), state.range(0), &slice, &error))
            state.SkipWithError(qPrintable(error));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSliceOfLargeVideo)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_AddLargestPicture(benchmark::State& state)
{
    DatabaseConnection connection;
    QString error;
    if (!connection.open(bankWithMedia(0), bankPassword(), &error))
        qFatal("%s", qPrintable(error));
    const QByteArray header = MediaSamples::pngHeader(5000, 4000);
    int round = 0;
    for (auto _ : state) {
        // A new picture each round, so that none is found stored already.
        QByteArray picture = header + QByteArray((20 << 20) - header.size(), char(round++));
        if (!putQuestionMedia(connection, 1, MediaRole::Stem, {picture, QStringLiteral("地图.png")}, nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetBytesProcessed(state.iterations() * (20 << 20));
}
BENCHMARK(BM_AddLargestPicture)->Unit(benchmark::kMillisecond);

// The check an SVG goes through at import and again before it is drawn, on
// the largest drawing taken: 199,000 shapes, 11 MB of XML.
void BM_CheckLargestSvg(benchmark::State& state)
{
    QByteArray shapes;
    for (int i = 0; i < 199'000; ++i)
        shapes += "<rect x=\"" + QByteArray::number(i % 1000) + "\" y=\"" + QByteArray::number(i * 7 % 1000)
                + "\" width=\"5\" height=\"5\" fill=\"#" + QByteArray::number(i * 97 % 0xFFFFFF, 16) + "\"/>";
    const QByteArray drawing = MediaSamples::svg(shapes, "viewBox=\"0 0 1000 1000\"");
    for (auto _ : state) {
        MediaInfo info;
        QString error;
        if (!checkMedia(drawing, QStringLiteral("第 1 题"), QStringLiteral("大.svg"), &info, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetBytesProcessed(state.iterations() * drawing.size());
}
BENCHMARK(BM_CheckLargestSvg)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
