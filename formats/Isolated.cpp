/*
 * Runs a table reader in a forked child and brings back what it reads as frames, each a
 * QDataStream payload that opens with a type byte and, on the pipe, follows its length. The child
 * packs frames through FrameWriter and the send functions; runIsolated cuts the parent's byte
 * stream back into frames and passes each to a callback, for which receiveTableFrame does the work
 * on a table. The first verdict other than More ends the loop. The child is then reaped, and
 * verdict, exit status, memory use and stderr together give the IsolatedEnd that isolatedResult
 * words for the user. Without fork, the same frames go straight from writer to callback.
 */
#include "formats/Isolated.h"

#include "core/files/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <chrono>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

QDataStream& operator<<(QDataStream& out, const SourceCell& cell)
{
    return out << int(cell.kind) << cell.text << cell.boolean;
}

QDataStream& operator>>(QDataStream& in, SourceCell& cell)
{
    int kind = 0;
    in >> kind >> cell.text >> cell.boolean;
    // The number comes from the other process, so it is forced into 0 to 2 before the cast: a 7
    // becomes 2, a -1 becomes 0.
    cell.kind = SourceCell::Kind(std::clamp(kind, 0, 2));
    return in;
}

// The stream carries no field names, so this order and that of the matching operator>> must change
// together, or every later field is read from the wrong bytes.
QDataStream& operator<<(QDataStream& out, const SourceRecord& record)
{
    return out << record.location << record.cells << record.strayColumn << record.strayText;
}

QDataStream& operator>>(QDataStream& in, SourceRecord& record)
{
    return in >> record.location >> record.cells >> record.strayColumn >> record.strayText;
}

bool FrameWriter::send(quint8 type, const std::function<void(QDataStream&)>& fill) const
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        // Goes first because both versions of runIsolated take the type off before they hand the
        // rest to the callback.
        out << type;
        if (fill)
            fill(out);
    }
    return deliver_(payload);
}

bool sendHeader(const FrameWriter& writer, const QString& place, const QList<SourceCell>& header, qint64 rows)
{
    return writer.send(quint8(TableFrame::Header), [&](QDataStream& out) { out << place << header << rows; });
}

bool sendRecord(const FrameWriter& writer, const SourceRecord& record)
{
    return writer.send(quint8(TableFrame::Record), [&](QDataStream& out) { out << record; });
}

bool sendFailure(const FrameWriter& writer, const QString& error)
{
    return writer.send(quint8(TableFrame::Failure), [&](QDataStream& out) { out << error; });
}

bool sendDone(const FrameWriter& writer)
{
    return writer.send(quint8(TableFrame::Done));
}

// The type byte is already read, so in stands at the first field. Header and Record check the
// stream before they touch the table, so a frame cut short leaves it as it was.
FrameVerdict receiveTableFrame(quint8 type, QDataStream& in, SourceTable* table, QString* failure,
                               const std::function<bool(const SourceRecord&)>& accept)
{
    switch (TableFrame(type)) {
    case TableFrame::Header: {
        QString place;
        SourceRecord header;
        qint64 rows = 0;
        in >> place >> header.cells >> rows;
        if (in.status() != QDataStream::Ok)
            return FrameVerdict::Garbled;
        // An empty place keeps the one the table already has.
        if (!place.isEmpty())
            table->place = place;
        table->expectedRecords = rows;
        // The header goes through addRecord like any row, so the reading can be stopped here,
        // before a single record has come.
        return table->addRecord(std::move(header)) ? FrameVerdict::More : FrameVerdict::Stop;
    }
    case TableFrame::Record: {
        SourceRecord record;
        in >> record;
        if (in.status() != QDataStream::Ok)
            return FrameVerdict::Garbled;
        // Asked before the table sees the record, so a refused one is never added.
        if (accept && !accept(record))
            return FrameVerdict::Failed;
        return table->addRecord(std::move(record)) ? FrameVerdict::More : FrameVerdict::Stop;
    }
    // Needs no status check of its own: runIsolated looks at the stream after the callback and
    // turns a message cut short into Garbled.
    case TableFrame::Failure:
        in >> *failure;
        return FrameVerdict::Failed;
    case TableFrame::Done:
        return FrameVerdict::Done;
    // Table names are no part of a table's records. A reader that expects them has to take the
    // frame itself before calling this.
    case TableFrame::Names:
        break;
    }
    return FrameVerdict::Garbled;
}

namespace {

// What the child's last word makes of the reading, where it had one.
IsolatedEnd endOf(FrameVerdict verdict)
{
    switch (verdict) {
    case FrameVerdict::Done:
        return IsolatedEnd::Done;
    case FrameVerdict::Failed:
        return IsolatedEnd::Failed;
    case FrameVerdict::Stop:
        return IsolatedEnd::Stopped;
    // More as the last verdict means the child ended without saying it was done, so what came may
    // be incomplete and counts as Damaged.
    case FrameVerdict::More:
    case FrameVerdict::Garbled:
        break;
    }
    return IsolatedEnd::Damaged;
}

} // namespace

IsolatedLimits isolatedLimits(const QString& path, const ImportControl& control, qint64 memoryPerByte)
{
    IsolatedLimits limits;
    const qint64 fileBytes = QFileInfo(path).size();
    // Whole megabytes only: a file of 5.9 MB gets (10 + 5) * 1000 = 15000 ms. A file that does not
    // exist has size 0 and gets the bare ten seconds.
    limits.deadlineMs = control.accessDeadline.count() > 0 ? control.accessDeadline.count() : (10 + (fileBytes >> 20)) * 1000;
    // With memoryPerByte 3, a file of 5 MB gets 256 + 15 = 271 MB.
    limits.memory = control.childMemory > 0 ? control.childMemory : (256ll << 20) + memoryPerByte * fileBytes;
    return limits;
}

bool isolatedResult(IsolatedEnd end, const IsolatedLimits& limits, const QString& path, const QString& childError,
                    const IsolatedAdvice& advice, QString* error)
{
    const QString shown = QFileInfo(path).absoluteFilePath();
    switch (end) {
    case IsolatedEnd::Done:
        return true;
    case IsolatedEnd::Failed:
        *error = childError;
        break;
    // *error stays as the caller had it, since the reader's own table ended the reading and no
    // fault of the file is to be told.
    case IsolatedEnd::Stopped:
        break;
    case IsolatedEnd::Cancelled:
        *error = importCancelledMessage();
        break;
    case IsolatedEnd::TooSlow:
        *error = QStringLiteral("读取文件 %1 超过了 %2 秒还没有完成，已停止：它可能已损坏。%3")
                     .arg(shown)
                     .arg(limits.seconds())
                     .arg(advice.tooSlow);
        break;
    case IsolatedEnd::TooLarge:
        *error = QStringLiteral("读取文件 %1 用的内存超过了 %2 MB，已停止：它可能已损坏，或者对本工具来说太大。%3")
                     .arg(shown)
                     .arg(limits.memoryMb())
                     .arg(advice.tooLarge);
        break;
    case IsolatedEnd::NoProcess:
        *error = QStringLiteral("无法读取文件 %1：系统不允许再启动读取它的子进程（%2）。请关闭一些程序后重试。")
                     .arg(shown, QString::fromLocal8Bit(strerror(errno)));
        break;
    case IsolatedEnd::Damaged:
        *error = advice.damaged;
        break;
    }
    return false;
}

#ifdef Q_OS_UNIX

namespace {

#if defined(__SANITIZE_ADDRESS__)
// One compiler family tells through a macro, the other through __has_feature. The test is nested
// so that a preprocessor without __has_feature never has to parse the call.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A length above this is taken as garbled at once, instead of letting the buffer grow while
// waiting for bytes that may never come.
constexpr qint64 kMaxFrameBytes = 80ll << 20;
// Set when the child ran out of memory in code that can say so.
constexpr int kOutOfMemoryStatus = 3;

// Reads one number of Linux's statm, counted in pages: field 0 is all that is mapped, field 1 what
// is resident. Gives 0 when the file cannot be read or has no such field.
qint64 selfPages(int field)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > field ? fields[field].toLongLong() : 0;
}

// Only ever lowers a limit: the child gets no more than this process was
// given, even where it could raise its own (as root).
void lowerLimit(int resource, qint64 soft, qint64 hard)
{
    rlimit now{};
    if (getrlimit(resource, &now) != 0)
        now = {RLIM_INFINITY, RLIM_INFINITY};
    rlimit lowered{std::min(now.rlim_cur, rlim_t(soft)), std::min(now.rlim_max, rlim_t(hard))};
    // setrlimit refuses a soft limit above the hard one, which a caller passing soft above hard
    // would otherwise ask for.
    lowered.rlim_cur = std::min(lowered.rlim_cur, lowered.rlim_max);
    setrlimit(resource, &lowered);
}

// The child works with the copy it got at the fork, so a watch set later does not reach a child
// already running.
IsolatedChildWatch childWatch;

// Enough of a sanitizer's report to hold its first stack.
constexpr qsizetype kReportHeadBytes = 32768;

// Must not return: the child would go on in the parent's code with a copy of its state. It leaves
// through _exit, which skips the exit handlers and the stdio buffers inherited from the parent.
[[noreturn]] void runChild(const IsolatedLimits& limits, const ImportControl& control,
                           const std::function<void(const FrameWriter&)>& child, int dataFd)
{
    if (childWatch.childStarted)
        childWatch.childStarted();
    // The soft limit sends SIGXCPU and the hard one, five seconds later, SIGKILL, for a child that
    // survives the first. A deadline of 15000 ms gives 15 and 20 seconds.
    lowerLimit(RLIMIT_CPU, limits.seconds(), limits.seconds() + 5);
    // Counted from what the child already has mapped: the allowance is for
    // the reading alone. AddressSanitizer's allocator fails a check and hangs
    // when out of address space, so a sanitizer build leaves it to the deadline.
    if (!kAddressSanitizer) {
        const qint64 mapped = selfPages(0) * sysconf(_SC_PAGESIZE);
        lowerLimit(RLIMIT_AS, mapped + limits.memory, mapped + limits.memory);
    }
    try {
        if (control.childWork)
            control.childWork();
        const FrameWriter writer([dataFd](const QByteArray& payload) {
            // The length goes in the machine's own byte order, which is enough between two halves
            // of one process. A failed write comes back as false through send, telling the reader
            // to stop.
            const quint32 size = quint32(payload.size());
            return writeAll(dataFd, reinterpret_cast<const char*>(&size), sizeof size)
                && writeAll(dataFd, payload.constData(), payload.size());
        });
        child(writer);
    } catch (const std::bad_alloc&) {
        _exit(kOutOfMemoryStatus);
    }
    _exit(0);
}

// However the reading ends (an exception in the sink included), the child
// does not outlive it.
struct ChildGuard {
    pid_t pid;
    int fds[2];
    // Once true, the pid is no longer this process's child and the system may give it to another,
    // so neither kill nor wait may use it again.
    bool reaped = false;
    rusage usage{};
    int status = 0;

    void kill() const { ::kill(pid, SIGKILL); }
    void reap()
    {
        if (reaped)
            return;
        // A signal can interrupt the wait before the child has ended; only then is it tried again.
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        reaped = true;
    }
    // A child that has said all it had to say still gets a moment to
    // exit; one stuck in the library's clean-up is killed after it.
    void reapWithin(std::chrono::milliseconds grace)
    {
        const auto until = std::chrono::steady_clock::now() + grace;
        while (!reaped && std::chrono::steady_clock::now() < until) {
            // Returns 0 at once while the child still runs, so it is asked again every 5 ms until
            // the grace is over.
            const pid_t done = wait4(pid, &status, WNOHANG, &usage);
            if (done == pid || (done < 0 && errno != EINTR))
                reaped = true;
            else
                usleep(5000);
        }
        if (!reaped) {
            kill();
            reap();
        }
    }
    ~ChildGuard()
    {
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
        if (!reaped) {
            kill();
            reap();
        }
    }
};

} // namespace

// The loop ends on a verdict, a cancel, the deadline, a poll error or both pipes closed. What the
// reading came to is decided only after the child is reaped, since a Done counts only with a clean
// exit.
IsolatedEnd runIsolated(const IsolatedLimits& limits, const ImportControl& control,
                        const std::function<void(const FrameWriter&)>& child,
                        const std::function<FrameVerdict(quint8 type, QDataStream& in)>& frame)
{
    int data[2];
    int diag[2];
    // Close-on-exec keeps a program started meanwhile from inheriting a write end, which would
    // hold back the end of file the loop waits for.
    if (pipe2(data, O_CLOEXEC) != 0)
        return IsolatedEnd::Damaged;
    if (pipe2(diag, O_CLOEXEC) != 0) {
        close(data[0]);
        close(data[1]);
        return IsolatedEnd::Damaged;
    }
    // Taken before the fork because the child starts out with the parent's resident pages, which
    // must not count as its own growth.
    const qint64 rssAtFork = selfPages(1) * sysconf(_SC_PAGESIZE);
    const pid_t pid = fork();
    if (pid < 0) {
        // The closes may change errno, and isolatedResult words the NoProcess message from it.
        const int forkError = errno;
        for (int fd : {data[0], data[1], diag[0], diag[1]})
            close(fd);
        errno = forkError;
        return IsolatedEnd::NoProcess;
    }
    if (pid == 0) {
        close(data[0]);
        close(diag[0]);
        // Whatever a library prints goes to the diagnostics pipe, apart from the frames, which
        // have a pipe of their own.
        dup2(diag[1], STDOUT_FILENO);
        dup2(diag[1], STDERR_FILENO);
        close(diag[1]);
        runChild(limits, control, child, data[1]);
    }
    // The parent's own copies of the write ends would keep the pipes open, and read would never
    // report the end of file after the child has gone.
    close(data[1]);
    close(diag[1]);
    ChildGuard guard{pid, {data[0], diag[0]}};

    FrameVerdict verdict = FrameVerdict::More;
    bool cancelled = false;
    bool late = false;
    QByteArray buffer;
    QByteArray diagnostics;
    QByteArray reportHead;
    const auto started = std::chrono::steady_clock::now();

    // One read may bring part of a frame or several. A length of 10 needs 4 + 10 = 14 bytes in the
    // buffer; with fewer, this returns and the next read goes on from there.
    auto handleFrames = [&]() {
        while (verdict == FrameVerdict::More) {
            quint32 size = 0;
            if (buffer.size() < qsizetype(sizeof size))
                return;
            std::memcpy(&size, buffer.constData(), sizeof size);
            // Even a frame without fields holds its type byte, so a length of 0 cannot come from
            // FrameWriter.
            if (size == 0 || size > kMaxFrameBytes) {
                verdict = FrameVerdict::Garbled;
                return;
            }
            if (buffer.size() < qsizetype(sizeof size + size))
                return;
            // The stream reads straight out of buffer without a copy, so the frame may be removed
            // only after the callback has returned and the status is checked.
            QDataStream in(QByteArray::fromRawData(buffer.constData() + sizeof size, size));
            quint8 type = 0;
            in >> type;
            verdict = frame(type, in);
            // Overrides whatever the callback answered, Done included: a frame that ran short is
            // not to be believed.
            if (in.status() != QDataStream::Ok)
                verdict = FrameVerdict::Garbled;
            buffer.remove(0, qsizetype(sizeof size + size));
        }
    };

    char chunk[65536];
    while (verdict == FrameVerdict::More && (guard.fds[0] >= 0 || guard.fds[1] >= 0)) {
        if (control.cancelled()) {
            cancelled = true;
            break;
        }
        const qint64 elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                                   .count();
        if (elapsed >= limits.deadlineMs) {
            late = true;
            break;
        }
        pollfd fds[2] = {{guard.fds[0], POLLIN, 0}, {guard.fds[1], POLLIN, 0}};
        // Waits 100 ms at most, so that a cancel is noticed soon even while the child is silent,
        // and less when the deadline is nearer: with 30 ms left it waits 30.
        const int ready = poll(fds, 2, int(std::min<qint64>(100, limits.deadlineMs - elapsed)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read as well, since the pipe may still hold the child's last frames;
            // the end shows when read gives 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                close(guard.fds[i]);
                // With -1, poll passes over the entry, the loop can see that both pipes are done,
                // and the guard does not close the descriptor a second time.
                guard.fds[i] = -1;
                continue;
            }
            if (i == 0) {
                buffer.append(chunk, n);
                handleFrames();
            } else {
                // Only the tail is kept: enough to see why the child died.
                diagnostics.append(chunk, n);
                if (childWatch.childCrashed && reportHead.size() < kReportHeadBytes)
                    reportHead.append(chunk, std::min<qsizetype>(n, kReportHeadBytes - reportHead.size()));
                // Cut only above 8192 bytes and then down to 4096, so not on every read: 9000
                // bytes lose their first 4904.
                if (diagnostics.size() > 8192)
                    diagnostics.remove(0, diagnostics.size() - 4096);
            }
        }
    }
    // A child that said it finished, or why it could not, ends by itself.
    if (verdict != FrameVerdict::Done && verdict != FrameVerdict::Failed)
        guard.kill();
    guard.reapWithin(std::chrono::seconds(2));
    if (qEnvironmentVariableIsSet("QUIZDRAW_DEBUG") && !diagnostics.isEmpty())
        qDebug("%s", diagnostics.constData());

    // Cancel and deadline are answered first because both lead to SIGKILL, which the tests on the
    // exit status below would take for something else.
    if (cancelled)
        return IsolatedEnd::Cancelled;
    if (late)
        return IsolatedEnd::TooSlow;
    const int status = guard.status;
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // SIGKILL is this side's (or the CPU limit's), SIGXCPU the CPU limit's,
    // and the out-of-memory status the memory allowance's: none is a crash.
    const bool stopped = WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGXCPU);
    if (childWatch.childCrashed && !clean && !stopped && !(WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus))
        childWatch.childCrashed(status, reportHead);
    // Failed and Stop hold however the child ended, but Done needs a clean exit: a child that
    // crashes after saying it goes on to the tests below and ends as TooLarge or Damaged.
    if (verdict != FrameVerdict::More && verdict != FrameVerdict::Garbled && (verdict != FrameVerdict::Done || clean))
        return endOf(verdict);
    const bool cpuLimit = WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)
                       && verdict == FrameVerdict::More;
    // Linux gives ru_maxrss in kilobytes. With a peak of 300 MB and 80 MB at the fork, the child
    // grew by 220 MB, above three quarters (192 MB) of a 256 MB allowance, so an unclean exit
    // counts as out of memory.
    const qint64 grown = qint64(guard.usage.ru_maxrss) * 1024 - rssAtFork;
    const bool outOfMemory = (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus) || diagnostics.contains("alloc")
                          || diagnostics.contains("out of memory") || (!clean && grown > limits.memory * 3 / 4);
    if (cpuLimit)
        return IsolatedEnd::TooSlow;
    if (outOfMemory)
        return IsolatedEnd::TooLarge;
    return IsolatedEnd::Damaged;
}

#else

// The limits go unused here. The child is asked to stop by a false from send, after a verdict
// other than More or a cancel, and has to return by itself.
IsolatedEnd runIsolated(const IsolatedLimits&, const ImportControl& control, const std::function<void(const FrameWriter&)>& child,
                        const std::function<FrameVerdict(quint8 type, QDataStream& in)>& frame)
{
    FrameVerdict last = FrameVerdict::More;
    const FrameWriter writer([&](const QByteArray& payload) {
        QDataStream in(payload);
        quint8 type = 0;
        in >> type;
        last = frame(type, in);
        if (in.status() != QDataStream::Ok)
            last = FrameVerdict::Garbled;
        return last == FrameVerdict::More && !control.cancelled();
    });
    child(writer);
    // A cancel that comes after the last frame still counts, even when that frame was Done.
    return control.cancelled() ? IsolatedEnd::Cancelled : endOf(last);
}

#endif

void watchIsolatedChildren(const IsolatedChildWatch& watch)
{
#ifdef Q_OS_UNIX
    childWatch = watch;
#else
    Q_UNUSED(watch);
#endif
}
