// How a long import reports and is stopped, as the readers and the bank
// writing both see it.
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>

// Told how many of the rows are written so far; total is 0 while unknown.
using ImportProgress = std::function<void(qint64 done, qint64 total)>;

// A cancel is seen within a tenth of a second and leaves the bank as it
// was, like any other failure.
struct ImportControl {
    ImportControl() = default;
    ImportControl(ImportProgress p)
        : progress(std::move(p))
    {
    }

    ImportProgress progress;
    const std::atomic<bool>* cancel = nullptr;
    // The longest a reader's child process may take to read an Access or
    // .xls file; zero: by the file's size.
    std::chrono::milliseconds accessDeadline{0};
    // The memory that child may take beyond what it starts with; zero: the readers' own allowance.
    qint64 childMemory = 0;
    // Runs in that child before the library does: lets a test stand in for a
    // file that sends the library into an endless loop or allocation.
    std::function<void()> childWork;

    bool cancelled() const { return cancel && cancel->load(); }
};

// The message of a cancelled import.
inline QString importCancelledMessage()
{
    return QStringLiteral("导入已取消，题库保持导入前的样子。");
}
