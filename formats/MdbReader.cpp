#include "formats/MdbReader.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <cmath>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

struct Reply {
    bool ok = false;
    QString error;
    QStringList tableNames;
    SourceTable table;
};

Reply readInProcess(const Request& request)
{
    Reply reply;
    const QByteArray file = QFile::encodeName(request.path);
    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(file.constData(), MDB_NOFLAGS));
    if (!mdb) {
        reply.error = damaged(request.path);
        return reply;
    }
    const bool accdb = mdb->f->jet_version >= MDB_VER_ACCDB_2007;
    mdb_set_bind_size(mdb.get(), kBindSize);
    mdb_set_boolean_fmt_numbers(mdb.get());
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb.get(), "%Y-%m-%d");
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        // An encrypted ACCDB keeps a readable header but scrambles the
        // catalog page, so this is where it shows.
        reply.error = accdb ? encryptedOrDamaged(request.path) : damaged(request.path);
        return reply;
    }
    QStringList names;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (mdb_is_user_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    if (request.tableName.isEmpty()) {
        reply.tableNames = names;
        reply.ok = true;
        return reply;
    }
    if (!names.contains(request.tableName)) {
        reply.error = QStringLiteral("文件 %1 里没有名为“%2”的表%3。请用 --table 指定题目所在的表。")
                          .arg(shown(request.path), request.tableName,
                               names.isEmpty() ? QStringLiteral("，它没有任何表")
                                               : QStringLiteral("，只有 %1").arg(names.join(QStringLiteral("、"))));
        return reply;
    }

    QByteArray tableName = request.tableName.toUtf8();
    std::unique_ptr<MdbTableDef, TableFreer> def(mdb_read_table_by_name(mdb.get(), tableName.data(), MDB_TABLE));
    if (!def || !mdb_read_columns(def.get())) {
        reply.error = damaged(request.path);
        return reply;
    }
    mdb_rewind_table(def.get());

    const unsigned columns = def->num_cols;
    std::vector<QByteArray> values(columns, QByteArray(int(kBindSize), '\0'));
    std::vector<int> lengths(columns, 0);
    std::vector<int> types(columns, 0);
    SourceTable& table = reply.table;
    table.filePath = request.path;
    table.place = QStringLiteral("表“%1”").arg(request.tableName);
    table.locationUnit = QStringLiteral("条记录");
    for (unsigned i = 0; i < columns; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        types[i] = column->col_type;
        table.header.append(SourceCell::fromText(QString::fromUtf8(column->name)));
        mdb_bind_column(def.get(), int(i + 1), values[i].data(), &lengths[i]);
    }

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
        table.records.append(std::move(record));
    }
    reply.ok = true;
    return reply;
}

QByteArray serialize(const Reply& reply)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << reply.ok << reply.error << reply.tableNames << reply.table.filePath << reply.table.place
        << reply.table.locationUnit << reply.table.header << reply.table.records;
    return bytes;
}

bool deserialize(const QByteArray& bytes, Reply* reply)
{
    QDataStream in(bytes);
    in >> reply->ok >> reply->error >> reply->tableNames >> reply->table.filePath >> reply->table.place
        >> reply->table.locationUnit >> reply->table.header >> reply->table.records;
    return in.status() == QDataStream::Ok;
}

Reply readIsolated(const Request& request)
{
#ifdef Q_OS_UNIX
    // A damaged file can make the library read past its buffers; in a child
    // process that costs the child, not the tool or the program.
    int fds[2];
    if (pipe(fds) != 0)
        return readInProcess(request);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return readInProcess(request);
    }
    if (child == 0) {
        close(fds[0]);
        // The library reports problems on stderr; our message says it better.
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, STDERR_FILENO);
        const QByteArray bytes = serialize(readInProcess(request));
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = write(fds[1], p, size_t(left));
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
        _exit(0);
    }
    close(fds[1]);
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    Reply reply;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !deserialize(bytes, &reply)) {
        reply = Reply{};
        reply.error = damaged(request.path);
    }
    return reply;
#else
    return readInProcess(request);
#endif
}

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
    Reply reply = readIsolated({path, tableName.isEmpty() ? QStringLiteral("题库") : tableName});
    if (!reply.ok) {
        *error = reply.error;
        return false;
    }
    *table = std::move(reply.table);
    return true;
}

bool accessTableNames(const QString& path, QStringList* names, QString* error)
{
    if (!checkReadable(path, error))
        return false;
    Reply reply = readIsolated({path, QString()});
    if (!reply.ok) {
        *error = reply.error;
        return false;
    }
    *names = reply.tableNames;
    return true;
}
