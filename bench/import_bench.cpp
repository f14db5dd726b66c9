// Importing a large bank: 100,000 questions from CSV and from a workbook,
// read and written in one transaction, and a 200 MB CSV file. The aims: at
// most 5 s for 100,000 questions, and memory that does not grow with the
// file: the 200 MB file within 300 MB at its peak. Each import runs in a
// child process, so the peak_MB counter is that import's own.
#include "bench/GeneratedQuestions.h"
#include "core/bank/Database.h"
#include "formats/Export.h"
#include "formats/Import.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kQuestions = 100000;

struct Inputs {
    QTemporaryDir dir;
    QString csv;
    QString xlsx;
    bool ok = false;

    Inputs()
    {
        const QList<Question> rows = generatedRows(kQuestions);
        QString error;
        csv = dir.filePath("十万题.csv");
        xlsx = dir.filePath("十万题.xlsx");
        ok = exportCsv(rows, csv, &error) && exportXlsx(rows, xlsx, &error);
        if (!ok)
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    }
};

Inputs& inputs()
{
    static Inputs generated;
    return generated;
}

// Imports source into a new bank in a child process; its peak memory in MB
// (what it shares with this process at the fork included), or -1.
qint64 importInChild(const QString& source, const QString& bank, int expected)
{
    QFile::remove(bank);
    const pid_t pid = fork();
    if (pid == 0) {
        QString error;
        int imported = 0;
        const bool ok = importFileIntoBank(source, {}, bank, bankPassword(), ImportMode::Refuse, &imported, &error)
                     && (expected < 0 || imported == expected);
        if (!ok)
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return qint64(usage.ru_maxrss) / 1024;
}

void importInto(benchmark::State& state, const QString& source, const QString& bank, int expected)
{
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 used = importInChild(source, bank, expected);
        if (used < 0) {
            state.SkipWithError("the import failed");
            return;
        }
        peak = std::max(peak, used);
    }
    state.counters["peak_MB"] = double(peak);
}

void importInto(benchmark::State& state, const QString& source)
{
    if (!inputs().ok) {
        state.SkipWithError("could not generate the input files");
        return;
    }
    importInto(state, source, inputs().dir.filePath("bench.db"), kQuestions);
    state.counters["questions/s"] = benchmark::Counter(double(kQuestions), benchmark::Counter::kIsIterationInvariantRate);
}

// A 200 MB CSV file written line by line: the rows are never all in memory.
struct LargeCsv {
    QTemporaryDir dir;
    QString path;
    bool ok = false;

    LargeCsv()
    {
        path = dir.filePath("两亿字节.csv");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("题号,组别,是否主观题,题型,题干,选项一,选项二,选项三,选项四,答案,是否抽过\r\n");
        const QByteArray groups[] = {"必答题", "抢答题", "风险题"};
        for (qint64 i = 1; file.size() < 200ll * 1000 * 1000; ++i) {
            file.write(QByteArray::number(i) + "," + groups[i % 3] + ",否,单选题,\"第" + QByteArray::number(i)
                       + "题：下列关于安全生产责任制的说法中，哪一项是正确的？在生产经营活动中，应当遵守安全生产法律法规，"
                         "加强安全生产管理。\r\n（请说明理由）\",生产经营单位的主要负责人对本单位安全生产工作全面负责,"
                         "安全生产只是安全管理部门的事,员工无需参加安全培训,以上都不对,A,否\r\n");
        }
        ok = file.error() == QFileDevice::NoError;
    }
};

void BM_ImportCsv200MB(benchmark::State& state)
{
    static LargeCsv input;
    if (!input.ok) {
        state.SkipWithError("could not generate the input file");
        return;
    }
    importInto(state, input.path, input.dir.filePath("bench.db"), -1);
}

// A photograph's detail at w × h: gradients under noise of ±noise levels,
// so that the JPEG holds as many bytes as a camera's.
QByteArray noisyJpeg(int w, int h, int noise)
{
    QImage image(w, h, QImage::Format_RGB32);
    quint32 random = 12345;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            random = random * 1664525u + 1013904223u;
            const int n = int((random >> 16) % quint32(2 * noise + 1)) - noise;
            line[x] = qRgb(std::clamp(x * 255 / w + n, 0, 255), std::clamp(y * 255 / h + n, 0, 255),
                           std::clamp(((x / 7) ^ (y / 5)) % 256 + n, 0, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return jpeg;
}

// A CSV of count questions, each naming a picture file of its own beside
// it: the same JPEG, made distinct by a comment segment, so that each is
// stored (and decoded for its stage copy) on its own.
struct NamedPictures {
    QTemporaryDir dir;
    QString csv;
    qint64 bytes = 0;
    bool ok = false;

    NamedPictures(int count, const QByteArray& jpeg)
    {
        csv = dir.filePath("图片题.csv");
        QFile table(csv);
        ok = table.open(QIODevice::WriteOnly);
        table.write("题号,组别,题干,答案,图片\n");
        for (int i = 1; i <= count && ok; ++i) {
            const QByteArray note = "第 " + QByteArray::number(i) + " 张";
            QByteArray distinct = jpeg.left(2) + "\xFF\xFE" + char(0) + char(note.size() + 2) + note + jpeg.mid(2);
            QFile picture(dir.filePath(QStringLiteral("%1.jpg").arg(i)));
            ok = picture.open(QIODevice::WriteOnly) && picture.write(distinct) == distinct.size();
            bytes += distinct.size();
            table.write(QByteArray::number(i) + ",看图题,第" + QByteArray::number(i) + "张图,A," + QByteArray::number(i)
                        + ".jpg\n");
        }
    }
};

// The import of 500 pictures of about 400 KB (1600 × 1200, which fit any
// screen and get no stage copy) and of 50 of a camera's 24 megapixels
// (3.7 MB each, every one with its copy made): the first argument is the
// count, the second 1 for the camera's.
void BM_ImportNamedPictures(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool camera = state.range(1) != 0;
    static std::map<std::pair<int, bool>, std::unique_ptr<NamedPictures>> made;
    auto& input = made[{count, camera}];
    if (!input)
        input = std::make_unique<NamedPictures>(count, camera ? noisyJpeg(6000, 4000, 8) : noisyJpeg(1600, 1200, 40));
    if (!input->ok) {
        state.SkipWithError("could not write the pictures");
        return;
    }
    importInto(state, input->csv, input->dir.filePath("bench.db"), count);
    state.counters["pictures_MB"] = double(input->bytes) / (1 << 20);
}

void readOnly(benchmark::State& state, const QString& source)
{
    if (!inputs().ok) {
        state.SkipWithError("could not generate the input files");
        return;
    }
    for (auto _ : state) {
        QList<Question> rows;
        QString error;
        if (!readQuestionFile(source, {}, &rows, &error) || rows.size() != kQuestions) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
        benchmark::DoNotOptimize(rows);
    }
}

void BM_ImportCsv100k(benchmark::State& state)
{
    importInto(state, inputs().csv);
}
void BM_ImportXlsx100k(benchmark::State& state)
{
    importInto(state, inputs().xlsx);
}
// The reading alone, to tell a slow reader from a slow write.
void BM_ReadCsv100k(benchmark::State& state)
{
    readOnly(state, inputs().csv);
}
void BM_ReadXlsx100k(benchmark::State& state)
{
    readOnly(state, inputs().xlsx);
}

} // namespace

BENCHMARK(BM_ImportCsv100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportCsv200MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ImportNamedPictures)->Args({500, 0})->Args({50, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ImportXlsx100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadCsv100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadXlsx100k)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
