#include "gui/bank/MigrationProgress.h"

#include "gui/modules/ReaderModuleLoader.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>

namespace {

// A move that ends this quickly never shows the window at all.
constexpr int kShowAfterMs = 300;

void showProgress(QProgressDialog& dialog, const QString& source, qint64 done, qint64 total)
{
    if (total > 0) {
        dialog.setMaximum(int(std::min<qint64>(total, INT_MAX)));
        dialog.setValue(int(std::min(done, total)));
        dialog.setLabelText(QStringLiteral("正在从旧题库 %1 迁移题目：%2 / %3 道").arg(source).arg(done).arg(total));
    } else {
        dialog.setLabelText(QStringLiteral("正在从旧题库 %1 迁移题目：已迁移 %2 道").arg(source).arg(done));
    }
}

} // namespace

bool migrateWithProgress(QWidget* parent, const QString& mdbPath, const QString& dbPath, QString* error, bool* cancelled)
{
    ReaderModule* readers = readerModuleForMigration(mdbPath, error);
    if (!readers) {
        if (cancelled)
            *cancelled = false;
        return false;
    }
    const QString source = QFileInfo(mdbPath).fileName();
    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("migrationProgress"));
    dialog.setWindowTitle(QStringLiteral("迁移题库"));
    dialog.setLabelText(QStringLiteral("正在从旧题库 %1 迁移题目…").arg(source));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // No count yet: a moving bar until the old bank says how many there are.
    dialog.setRange(0, 0);
    dialog.setMinimumDuration(kShowAfterMs);

    std::atomic<bool> cancel{false};
    ImportControl control;
    control.cancel = &cancel;
    control.progress = [&dialog, source](qint64 done, qint64 total) {
        // Told on the worker thread; the window is updated on its own.
        QMetaObject::invokeMethod(
            &dialog, [&dialog, source, done, total] { showProgress(dialog, source, done, total); }, Qt::QueuedConnection);
    };
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&cancel] { cancel = true; });

    bool ok = false;
    QString workerError;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { ok = readers->migrateAccessBank(mdbPath, dbPath, &workerError, control); }));
    QEventLoop loop;
    bool moved = false;
    bool shown = false;
    QObject::connect(worker.get(), &QThread::finished, &loop, [&] {
        moved = true;
        loop.quit();
    });
    worker->start();
    // The window's own timer waits for a first value, which a move that
    // hangs before its first question never gives.
    QTimer::singleShot(kShowAfterMs, &dialog, [&] {
        dialog.show();
        shown = true;
        loop.quit();
    });
    // Until the window shows, a key pressed on the stage waits, queued, so
    // that it reaches the contest once the bank is open and not a contest
    // without its bank; the window, once up, takes input for its cancel.
    while (!moved)
        loop.exec(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    dialog.hide();

    const bool wasCancelled = !ok && cancel.load();
    if (cancelled)
        *cancelled = wasCancelled;
    if (wasCancelled)
        *error = QStringLiteral("已取消迁移旧题库 %1：它没有被改动，新题库没有建立。下次启动时会重新迁移。")
                     .arg(QFileInfo(mdbPath).absoluteFilePath());
    else if (!ok)
        *error = workerError;
    return ok;
}
