#include "formats/MdbReader.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

static QDataStream& operator<<(QDataStream& out, const SourceCell& cell)
{
    return out << int(cell.kind) << cell.text << cell.boolean;
}
static QDataStream& operator>>(QDataStream& in, SourceCell& cell)
{
    int kind = 0;
    in >> kind >> cell.text >> cell.boolean;
    cell.kind = SourceCell::Kind(std::clamp(kind, 0, 2));
    return in;
}
static QDataStream& operator<<(QDataStream& out, const SourceRecord& record)
{
    return out << record.location << record.cells;
}
static QDataStream& operator>>(QDataStream& in, SourceRecord& record)
{
    return in >> record.location >> record.cells;
}

namespace {

// Values longer than this are cut by the library; no question text is this long.
constexpr size_t kBindSize = 256 * 1024;

QString shown(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString damaged(const QString& path)
{
    return QStringLiteral("文件 %1 不是可读的 Access 数据库：它可能不完整或已损坏。"
                          "请在 Access 里打开并“压缩和修复”它，或把题目表导出为 Excel 工作簿（.xlsx）后导入该工作簿。")
        .arg(shown(path));
}

QString encryptedOrDamaged(const QString& path)
{
    return QStringLiteral("文件 %1 是加密的 Access 数据库（或已损坏），本工具无法读取。请在 Access 里输入密码打开它，"
                          "把题目表导出为 Excel 工作簿（.xlsx），再导入导出的工作簿。")
        .arg(shown(path));
}

struct MdbCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

// Everything that touches libmdb runs here. The library trusts the file's
// page pointers, so callers run it apart from the process where they can.
struct Request {
    QString path;
    QString tableName; // empty: list the tables
};

// What the reading hands on as it goes: the table names, or the header and
// then one record at a time. False from a callback stops the reading.
struct ReadOutput {
    std::function<bool(const QStringList&)> names;
    std::function<bool(const QList<SourceCell>&, qint64 rows)> header;
    std::function<bool(SourceRecord&&)> record;
};

// False with *error when the file cannot be read; true when done or stopped.
bool readWithLibrary(const Request& request, const ReadOutput& output, QString* error)
{
    const QByteArray file = QFile::encodeName(request.path);
    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(file.constData(), MDB_NOFLAGS));
    if (!mdb) {
        *error = damaged(request.path);
        return false;
    }
    const bool accdb = mdb->f->jet_version >= MDB_VER_ACCDB_2007;
    mdb_set_bind_size(mdb.get(), kBindSize);
    mdb_set_boolean_fmt_numbers(mdb.get());
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb.get(), "%Y-%m-%d");
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        // An encrypted ACCDB keeps a readable header but scrambles the
        // catalog page, so this is where it shows.
        *error = accdb ? encryptedOrDamaged(request.path) : damaged(request.path);
        return false;
    }
    QStringList names;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (mdb_is_user_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    if (request.tableName.isEmpty()) {
        output.names(names);
        return true;
    }
    if (!names.contains(request.tableName)) {
        *error = QStringLiteral("文件 %1 里没有名为“%2”的表%3。请用 --table 指定题目所在的表。")
                     .arg(shown(request.path), request.tableName,
                          names.isEmpty() ? QStringLiteral("，它没有任何表")
                                          : QStringLiteral("，只有 %1").arg(names.join(QStringLiteral("、"))));
        return false;
    }

    QByteArray tableName = request.tableName.toUtf8();
    std::unique_ptr<MdbTableDef, TableFreer> def(mdb_read_table_by_name(mdb.get(), tableName.data(), MDB_TABLE));
    if (!def || !mdb_read_columns(def.get())) {
        *error = damaged(request.path);
        return false;
    }
    mdb_rewind_table(def.get());

    const unsigned columns = def->num_cols;
    std::vector<QByteArray> values(columns, QByteArray(int(kBindSize), '\0'));
    std::vector<int> lengths(columns, 0);
    std::vector<int> types(columns, 0);
    QList<SourceCell> header;
    for (unsigned i = 0; i < columns; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        types[i] = column->col_type;
        header.append(SourceCell::fromText(QString::fromUtf8(column->name)));
        mdb_bind_column(def.get(), int(i + 1), values[i].data(), &lengths[i]);
    }
    if (!output.header(header, qint64(def->num_rows)))
        return true;

    int recordNumber = 0;
    while (mdb_fetch_row(def.get())) {
        SourceRecord record;
        record.location = ++recordNumber;
        for (unsigned i = 0; i < columns; ++i) {
            const int length = std::clamp(lengths[i], 0, int(kBindSize) - 1);
            const QString text = QString::fromUtf8(values[i].constData(), length);
            switch (types[i]) {
            case MDB_BOOL:
                record.cells.append(SourceCell::fromBool(text == u"1"));
                break;
            case MDB_BYTE:
            case MDB_INT:
            case MDB_LONGINT:
            case MDB_MONEY:
            case MDB_FLOAT:
            case MDB_DOUBLE:
            case MDB_NUMERIC:
                record.cells.append(SourceCell::fromText(length ? wholeNumberText(text) : QString()));
                break;
            default:
                record.cells.append(SourceCell::fromText(length ? text : QString()));
                break;
            }
        }
        if (!output.record(std::move(record)))
            return true;
    }
    return true;
}

QString tooManyRecords(const QString& path, const QString& tableName)
{
    return QStringLiteral("文件 %1 的表“%2”超过了 %3 条记录，它可能已损坏，本工具不导入这么长的表。"
                          "请在 Access 里打开它，把题目表导出为 Excel 工作簿（.xlsx），再导入导出的工作簿。")
        .arg(shown(path), tableName)
        .arg(ImportLimits::kMaxRows);
}

#ifdef Q_OS_UNIX

// The child is given this much address space beyond what it starts with:
// far more than reading a question table takes, far less than a damaged
// file's runaway reading would use.
constexpr qint64 kChildMemory = 256ll << 20;
constexpr qint64 kMaxFrameBytes = 80ll << 20;
// Set when the child ran out of memory in code that can say so.
constexpr int kOutOfMemoryStatus = 3;

enum class FrameType : quint8 { Names = 1, Header, Record, Failure, Done };

QString tooLarge(const QString& path, qint64 allowance)
{
    return QStringLiteral("读取文件 %1 用的内存超过了 %2 MB，已停止：它可能已损坏，或者对本工具来说太大。"
                          "请在 Access 里打开它，把题目表导出为 Excel 工作簿（.xlsx），再导入导出的工作簿。")
        .arg(shown(path))
        .arg(std::max<qint64>(1, allowance >> 20));
}

QString tooSlow(const QString& path, qint64 seconds)
{
    return QStringLiteral("读取文件 %1 超过了 %2 秒还没有完成，已停止：它可能已损坏。"
                          "请在 Access 里打开它，“压缩和修复”后把题目表导出为 Excel 工作簿（.xlsx），再导入导出的工作簿。")
        .arg(shown(path))
        .arg(seconds);
}

qint64 selfPages(int field)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > field ? fields[field].toLongLong() : 0;
}

bool writeAll(int fd, const char* p, qsizetype left)
{
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

bool sendFrame(int fd, FrameType type, const std::function<void(QDataStream&)>& fill)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << quint8(type);
        if (fill)
            fill(out);
    }
    const quint32 size = quint32(payload.size());
    return writeAll(fd, reinterpret_cast<const char*>(&size), sizeof size) && writeAll(fd, payload.constData(), payload.size());
}

[[noreturn]] void runChild(const Request& request, int dataFd, qint64 cpuSeconds, qint64 allowance)
{
    rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds + 5)};
    setrlimit(RLIMIT_CPU, &cpu);
    const qint64 mapped = selfPages(0) * sysconf(_SC_PAGESIZE);
    rlimit memory{rlim_t(mapped + allowance), rlim_t(mapped + allowance)};
    setrlimit(RLIMIT_AS, &memory);
    try {
        ReadOutput output;
        output.names = [&](const QStringList& names) {
            return sendFrame(dataFd, FrameType::Names, [&](QDataStream& out) { out << names; });
        };
        output.header = [&](const QList<SourceCell>& header, qint64 rows) {
            return sendFrame(dataFd, FrameType::Header, [&](QDataStream& out) { out << header << rows; });
        };
        output.record = [&](SourceRecord&& record) {
            return sendFrame(dataFd, FrameType::Record, [&](QDataStream& out) { out << record; });
        };
        QString error;
        if (readWithLibrary(request, output, &error))
            sendFrame(dataFd, FrameType::Done, {});
        else
            sendFrame(dataFd, FrameType::Failure, [&](QDataStream& out) { out << error; });
    } catch (const std::bad_alloc&) {
        _exit(kOutOfMemoryStatus);
    }
    _exit(0);
}

// Reads in a child process with limits on its CPU time and memory and a
// deadline on the wait. The library's own output (hex dumps, warnings)
// goes to a pipe that is drained and kept out of the program's messages.
bool readIsolated(const Request& request, SourceTable* table, QStringList* names, QString* error)
{
    const ImportControl noControl;
    const ImportControl& control = table->control ? *table->control : noControl;
    const qint64 fileMb = QFileInfo(request.path).size() >> 20;
    const qint64 deadlineMs = control.accessDeadline.count() > 0 ? control.accessDeadline.count()
                                                                 : (10 + fileMb) * 1000;
    const qint64 seconds = std::max<qint64>(1, (deadlineMs + 999) / 1000);
    const qint64 allowance = kChildMemory;

    int data[2];
    int diag[2];
    if (pipe2(data, O_CLOEXEC) != 0)
        return (*error = damaged(request.path), false);
    if (pipe2(diag, O_CLOEXEC) != 0) {
        close(data[0]);
        close(data[1]);
        return (*error = damaged(request.path), false);
    }
    const qint64 rssAtFork = selfPages(1) * sysconf(_SC_PAGESIZE);
    const pid_t child = fork();
    if (child < 0) {
        for (int fd : {data[0], data[1], diag[0], diag[1]})
            close(fd);
        *error = QStringLiteral("无法读取文件 %1：系统不允许再启动读取它的子进程（%2）。请关闭一些程序后重试。")
                     .arg(shown(request.path), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (child == 0) {
        close(data[0]);
        close(diag[0]);
        dup2(diag[1], STDOUT_FILENO);
        dup2(diag[1], STDERR_FILENO);
        close(diag[1]);
        runChild(request, data[1], seconds, allowance);
    }
    close(data[1]);
    close(diag[1]);

    // However this ends (an exception in the sink included), the child does
    // not outlive the read.
    struct ChildGuard {
        pid_t pid;
        int fds[2];
        bool reaped = false;
        rusage usage{};
        int status = 0;
        void kill() const { ::kill(pid, SIGKILL); }
        void reap()
        {
            if (reaped)
                return;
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
    } guard{child, {data[0], diag[0]}};

    enum class End { Running, Finished, Failed, Stopped, Cancelled, Deadline, Damaged };
    End end = End::Running;
    QString childError;
    QByteArray buffer;
    QByteArray diagnostics;
    const auto started = std::chrono::steady_clock::now();

    auto handleFrames = [&]() {
        for (;;) {
            quint32 size = 0;
            if (buffer.size() < qsizetype(sizeof size))
                return;
            std::memcpy(&size, buffer.constData(), sizeof size);
            if (size == 0 || size > kMaxFrameBytes) {
                end = End::Damaged;
                return;
            }
            if (buffer.size() < qsizetype(sizeof size + size))
                return;
            QDataStream in(QByteArray::fromRawData(buffer.constData() + sizeof size, size));
            quint8 type = 0;
            in >> type;
            bool go = true;
            switch (FrameType(type)) {
            case FrameType::Names:
                in >> *names;
                break;
            case FrameType::Header: {
                SourceRecord header;
                qint64 rows = 0;
                in >> header.cells >> rows;
                table->expectedRecords = rows;
                go = in.status() == QDataStream::Ok && table->addRecord(std::move(header));
                break;
            }
            case FrameType::Record: {
                SourceRecord record;
                in >> record;
                if (in.status() != QDataStream::Ok)
                    break;
                if (record.location > ImportLimits::kMaxRows) {
                    childError = tooManyRecords(request.path, request.tableName);
                    end = End::Failed;
                    return;
                }
                go = table->addRecord(std::move(record));
                break;
            }
            case FrameType::Failure:
                in >> childError;
                end = End::Failed;
                break;
            case FrameType::Done:
                end = End::Finished;
                break;
            default:
                end = End::Damaged;
                return;
            }
            buffer.remove(0, qsizetype(sizeof size + size));
            if (in.status() != QDataStream::Ok) {
                end = End::Damaged;
                return;
            }
            if (!go) {
                end = End::Stopped;
                return;
            }
            if (end != End::Running)
                return;
        }
    };

    char chunk[65536];
    while (end == End::Running && (guard.fds[0] >= 0 || guard.fds[1] >= 0)) {
        if (control.cancelled()) {
            end = End::Cancelled;
            break;
        }
        const qint64 elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - started)
                                   .count();
        if (elapsed >= deadlineMs) {
            end = End::Deadline;
            break;
        }
        pollfd fds[2] = {{guard.fds[0], POLLIN, 0}, {guard.fds[1], POLLIN, 0}};
        const int ready = poll(fds, 2, int(std::min<qint64>(100, deadlineMs - elapsed)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                close(guard.fds[i]);
                guard.fds[i] = -1;
                continue;
            }
            if (i == 0) {
                buffer.append(chunk, n);
                handleFrames();
            } else {
                // Only the tail is kept: enough to see why the child died.
                diagnostics.append(chunk, n);
                if (diagnostics.size() > 8192)
                    diagnostics.remove(0, diagnostics.size() - 4096);
            }
        }
    }
    if (end != End::Finished && end != End::Failed)
        guard.kill();
    guard.reapWithin(std::chrono::seconds(2));
    if (qEnvironmentVariableIsSet("QUIZDRAW_DEBUG") && !diagnostics.isEmpty())
        qDebug("%s", diagnostics.constData());

    const int status = guard.status;
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const bool cpuLimit = WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)
        && end == End::Running;
    const qint64 grown = qint64(guard.usage.ru_maxrss) * 1024 - rssAtFork;
    const bool outOfMemory = (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus)
        || diagnostics.contains("alloc") || diagnostics.contains("out of memory")
        || (!clean && grown > allowance * 3 / 4);
    switch (end) {
    case End::Finished:
        if (clean)
            return true;
        break;
    case End::Failed:
        *error = childError;
        return false;
    case End::Stopped:
        return false;
    case End::Cancelled:
        *error = importCancelledMessage();
        return false;
    case End::Deadline:
        *error = tooSlow(request.path, seconds);
        return false;
    case End::Running:
    case End::Damaged:
        break;
    }
    if (cpuLimit)
        *error = tooSlow(request.path, seconds);
    else if (outOfMemory)
        *error = tooLarge(request.path, allowance);
    else
        *error = damaged(request.path);
    return false;
}

#else

bool readIsolated(const Request& request, SourceTable* table, QStringList* names, QString* error)
{
    bool stopped = false;
    ReadOutput output;
    output.names = [names](const QStringList& found) {
        *names = found;
        return true;
    };
    output.header = [&](const QList<SourceCell>& header, qint64 rows) {
        table->expectedRecords = rows;
        SourceRecord record;
        record.cells = header;
        stopped = !table->addRecord(std::move(record));
        return !stopped;
    };
    output.record = [&](SourceRecord&& record) {
        if (record.location > ImportLimits::kMaxRows)
            *error = tooManyRecords(request.path, request.tableName);
        stopped = record.location > ImportLimits::kMaxRows || !table->addRecord(std::move(record));
        return !stopped;
    };
    return readWithLibrary(request, output, error) && !stopped;
}

#endif

bool checkReadable(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件 %1（%2）。请检查文件是否存在、是否有读取权限。")
                     .arg(shown(path), file.errorString());
        return false;
    }
    // Every Access file is whole pages; anything else was cut short.
    const QByteArray head = file.peek(32);
    const qint64 page = head.size() > 0x14 && head[0x14] == 0 ? 2048 : 4096;
    if (file.size() < 2 * page || file.size() % page != 0) {
        *error = damaged(path);
        return false;
    }
    return true;
}

} // namespace

bool readAccessTable(const QString& path, const QString& tableName, SourceTable* table, QString* error)
{
    if (!checkReadable(path, error))
        return false;
    const Request request{path, tableName.isEmpty() ? QStringLiteral("题库") : tableName};
    table->filePath = request.path;
    table->place = QStringLiteral("表“%1”").arg(request.tableName);
    table->locationUnit = QStringLiteral("条记录");
    table->header.clear();
    table->records.clear();
    QStringList names;
    return readIsolated(request, table, &names, error);
}

bool accessTableNames(const QString& path, QStringList* names, QString* error)
{
    if (!checkReadable(path, error))
        return false;
    SourceTable table;
    return readIsolated({path, QString()}, &table, names, error);
}
