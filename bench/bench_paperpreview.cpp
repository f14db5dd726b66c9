// The 题库 window's preview of a long question paper: 2,000 questions in
// a plain-text paper, and in the 200-page .docx with 100 pictures
// (bench/LongPaper.h), read and parsed on the preview's own thread (the
// pictures' thumbnails made there too) and then listed. The aims: the
// preview ready within 2 s (the benchmark's time), and the longest gap
// between two paints of the GUI thread meanwhile under 50 ms
// (longest_paint_gap_ms), the listing of the 2,000 rows included.
#include "bench/LongPaper.h"
#include "bench/PaintWatch.h"
#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "core/contest/Contest.h"
#include "core/files/ProgramPaths.h"
#include "gui/bank/BankWindow.h"
#include "gui/bank/PaperPreviewDialog.h"
#include "gui/common/Notices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks hand previewInWindow a paper's bytes and the number of thumbnails it must yield;
// it writes the bytes to a temporary directory and opens them in a BankWindow. Each iteration
// starts the preview and waits in a local event loop for previewShown, while a PaintWatch shown
// alongside records the paint gaps. The table is counted before the dialog is rejected, so the
// checks after the loop judge the last preview, whereas the gap reported is the worst of all
// iterations. A wrong row or thumbnail count turns the run into an error.
constexpr int kQuestions = 2000;

// Drops notices and answers no to every confirmation, so that no message box can hold up an
// unattended run.
class SilentNotices : public Notices {
public:
    void notice(QWidget*, const QString&) override {}
    bool confirm(QWidget*, const QString&, bool) override { return false; }
};

QByteArray longPaper()
{
    QByteArray text = "一、单项选择题（每题 1 分）\n";
    for (int i = 1; i <= kQuestions; ++i) {
        text += QByteArray::number(i) + "．下列关于安全生产的说法中，第 " + QByteArray::number(i)
              + " 题要求选出正确的一项，请仔细阅读后作答（　）\n";
        text += "A．选项甲的内容\tB．选项乙的内容\tC．选项丙的内容\tD．选项丁的内容\n";
        // The remainder picks the letter: question 1 gets B, 2 gets C, 3 gets D and 4 gets A.
        text += "答案：" + QByteArray(1, "ABCD"[i % 4]) + "\n";
    }
    return text;
}

void previewInWindow(benchmark::State& state, const QString& name, const QByteArray& bytes, int thumbnails)
{
    QTemporaryDir dir;
    const ProgramPaths paths = ProgramPaths::at(dir.path(), dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0) {
        state.SkipWithError("the paper could not be written");
        return;
    }
    // Closing flushes QFile's buffer; the preview opens the paper by its path and must find all of
    // it.
    file.close();
    // Each object is built on those above it, and locals are destroyed in reverse, so the window
    // goes before the contest, bank and store.
    QuestionStore store;
    ContestBank bank(store);
    Contest contest(bank);
    SilentNotices notices;
    NoDialogs dialogs;
    BankWindow window(paths, contest, notices, dialogs);
    PaintWatch watch;
    window.show();
    watch.show();
    qint64 longest = 0;
    int rows = 0;
    int shownThumbnails = 0;
    for (auto _ : state) {
        watch.restart();
        window.previewPaper(path);
        PaperPreviewDialog* preview = window.paperPreview();
        if (!preview) {
            state.SkipWithError("the preview did not open");
            return;
        }
        QEventLoop loop;
        bool ok = false;
        // Connected after the reading has begun, so previewShown must not come before loop.exec()
        // runs. With the loop as context, the connection ends with it and the captured references
        // cannot dangle.
        QObject::connect(preview, &PaperPreviewDialog::previewShown, &loop, [&](bool shown) {
            ok = shown;
            loop.quit();
        });
        loop.exec();
        longest = std::max(longest, watch.longestGapMs());
        if (const auto* table = preview->findChild<QTableWidget*>(QStringLiteral("表格试卷题目"))) {
            rows = table->rowCount();
            shownThumbnails = 0;
            // A thumbnail counts as a non-null icon in the last column; item() returns null for a
            // cell never filled, hence the test first.
            for (int row = 0; row < rows; ++row)
                if (const QTableWidgetItem* item = table->item(row, table->columnCount() - 1); item && !item->icon().isNull())
                    ++shownThumbnails;
        }
        preview->reject();
        QApplication::processEvents();
        if (!ok) {
            state.SkipWithError("the paper was not read");
            return;
        }
    }
    state.counters["longest_paint_gap_ms"] = double(longest);
    // All of them listed, or the time is not the whole preview's.
    if (rows != kQuestions)
        state.SkipWithError("not every question was listed");
    if (shownThumbnails != thumbnails)
        state.SkipWithError("not every picture was shown");
    state.counters["questions"] = rows;
    state.counters["thumbnails"] = shownThumbnails;
}

void BM_PaperPreview(benchmark::State& state)
{
    previewInWindow(state, QStringLiteral("长试卷.txt"), longPaper(), 0);
}
// Wall time, because the main thread's CPU time would leave out the work on the preview's thread.
BENCHMARK(BM_PaperPreview)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PaperPreviewPictures(benchmark::State& state)
{
    previewInWindow(state, QStringLiteral("长试卷.docx"), LongPaper::docx(), LongPaper::kPictures);
}
BENCHMARK(BM_PaperPreviewPictures)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; a platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
