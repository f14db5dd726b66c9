// Reading a long question paper (bench/LongPaper.h: 200 pages, 2,000
// questions, 100 pictures of 40 KB): read, parsed and its pictures chosen
// as the preview needs them, and imported into a new bank with the
// pictures stored. The aims for the reading: ready within 2 s, at most
// 300 MB at its peak. Each run is a child process, so the peak_MB counter
// is that run's own.
#include "bench/LongPaper.h"
#include "core/bank/Database.h"
#include "core/media/MediaStore.h"
#include "formats/PaperImport.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using LongPaper::kPictures;
using LongPaper::kQuestions;

struct Input {
    QTemporaryDir dir;
    QString path;
    Input()
    {
        path = dir.filePath("长试卷.docx");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(LongPaper::docx());
    }
};

// Runs work in a child; its peak memory in MB, or -1 when work failed.
qint64 inChild(const std::function<bool()>& work)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return qint64(usage.ru_maxrss) / 1024;
}

bool preview(const QString& path)
{
    const PaperPreview p = previewPaper(path, {});
    qsizetype pictures = 0;
    for (const QList<PaperMedia>& media : p.media)
        pictures += media.size();
    const bool ok = p.ok && p.questions.size() == kQuestions && pictures == kPictures && p.warnings.isEmpty();
    if (!ok)
        std::fprintf(stderr, "%s (%lld questions, %lld pictures, %lld warnings)\n", p.error.toLocal8Bit().constData(),
                     qlonglong(p.questions.size()), qlonglong(pictures), qlonglong(p.warnings.size()));
    return ok;
}

bool import(const QString& path, const QString& bankPath)
{
    QFile::remove(bankPath);
    const ImportReport report = importPaperIntoBank({path, {}, bankPath, defaultBankPassword(), ImportMode::Replace, {}}, {});
    if (!report.ok || report.imported != kQuestions) {
        std::fprintf(stderr, "%s (%d questions)\n", report.error.toLocal8Bit().constData(), report.imported);
        return false;
    }
    DatabaseConnection connection;
    QString error;
    QList<qint64> withMedia;
    const bool ok = connection.open(bankPath, defaultBankPassword(), &error) && questionsWithMedia(connection, &withMedia, &error)
                 && withMedia.size() == kPictures;
    if (!ok)
        std::fprintf(stderr, "%s (%lld questions with a picture)\n", error.toLocal8Bit().constData(),
                     qlonglong(withMedia.size()));
    return ok;
}

void run(benchmark::State& state, const std::function<bool()>& work, const QString& path)
{
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 used = inChild(work);
        if (used < 0) {
            state.SkipWithError("the paper was not read or imported");
            return;
        }
        peak = std::max(peak, used);
    }
    state.counters["peak_MB"] = double(peak);
    state.counters["file_MB"] = double(QFile(path).size()) / (1 << 20);
}

void BM_LongPaper(benchmark::State& state)
{
    static Input input;
    run(
        state, [] { return preview(input.path); }, input.path);
}
BENCHMARK(BM_LongPaper)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same paper into a new bank, its 100 pictures stored in the one transaction.
void BM_LongPaperImport(benchmark::State& state)
{
    static Input input;
    const QString bank = input.dir.filePath("题库.db");
    run(
        state, [&] { return import(input.path, bank); }, input.path);
}
BENCHMARK(BM_LongPaperImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
