/*
 * Reads one table of an Access database, or the list of its user tables. Both entry points check
 * the file's size first, then pass a request to an isolated run, where libmdb parses the file and
 * sends names, header and records out as frames. The receiving side puts those frames into the
 * caller's table or name list and enforces the record cap. An empty table name in the request is
 * what turns a table read into a listing.
 */
#include "formats/MdbReader.h"

#include "core/files/Files.h"
#include "formats/Isolated.h"

#include <QFile>

#include <mdbtools.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Values longer than this are cut by the library; no question text is this long.
constexpr size_t kBindSize = 256 * 1024;

QString damaged(const QString& path)
{
    return QStringLiteral("文件 %1 不是可读的 Access 数据库：它可能不完整或已损坏。"
                          "请在 Access 里打开并“压缩和修复”它，或把题目表导出为 Excel 工作簿（.xlsx）后导入该工作簿。")
        .arg(shownPath(path));
}

QString encryptedOrDamaged(const QString& path)
{
    return QStringLiteral("文件 %1 是加密的 Access 数据库（或已损坏），本工具无法读取。请在 Access 里输入密码打开它，"
                          "把题目表导出为 Excel 工作簿（.xlsx），再导入导出的工作簿。")
        .arg(shownPath(path));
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
    // Decides only which message a failed catalog read gives: the newer format may be encrypted or
    // damaged, an older one is reported as damaged.
    const bool accdb = mdb->f->jet_version >= MDB_VER_ACCDB_2007;
    // The library writes up to this many bytes into each bound buffer, so it must stay equal to
    // the size the column buffers are allocated with below.
    mdb_set_bind_size(mdb.get(), kBindSize);
    // Makes booleans arrive as "1" or "0"; the MDB_BOOL case below compares with "1" and would
    // read every value as false if words came instead.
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
    // The match is case-sensitive. The message lists what the file does hold: tables A and B give
    // "，只有 A、B", and a file without tables says so.
    if (!names.contains(request.tableName)) {
        *error = QStringLiteral("文件 %1 里没有名为“%2”的表%3。请用 --table 指定题目所在的表。")
                     .arg(shownPath(request.path), request.tableName,
                          names.isEmpty() ? QStringLiteral("，它没有任何表")
                                          : QStringLiteral("，只有 %1").arg(names.join(QStringLiteral("、"))));
        return false;
    }

    // A named, non-const array, because the library call takes a writable char pointer.
    QByteArray tableName = request.tableName.toUtf8();
    // Declared after mdb and therefore destroyed before it: the definition is freed while its
    // database handle is still open.
    std::unique_ptr<MdbTableDef, TableFreer> def(mdb_read_table_by_name(mdb.get(), tableName.data(), MDB_TABLE));
    if (!def || !mdb_read_columns(def.get())) {
        *error = damaged(request.path);
        return false;
    }
    mdb_rewind_table(def.get());

    const unsigned columns = def->num_cols;
    // The library keeps raw pointers into these buffers and into lengths, so neither vector may be
    // resized once binding starts. The copies share one block until data() detaches each of them
    // in the loop below. Every column costs 256 KiB, so 20 columns take 5 MiB.
    std::vector<QByteArray> values(columns, QByteArray(int(kBindSize), '\0'));
    std::vector<int> lengths(columns, 0);
    std::vector<int> types(columns, 0);
    QList<SourceCell> header;
    for (unsigned i = 0; i < columns; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        types[i] = column->col_type;
        header.append(SourceCell::fromText(QString::fromUtf8(column->name)));
        // The library numbers columns from 1, so index 0 binds column 1. Each fetch then
        // overwrites the same buffer and length.
        mdb_bind_column(def.get(), int(i + 1), values[i].data(), &lengths[i]);
    }
    // A refusal by the receiver is a stop, not a failure, so the result is true and *error stays
    // unset. The same holds for records below.
    if (!output.header(header, qint64(def->num_rows)))
        return true;

    int recordNumber = 0;
    while (mdb_fetch_row(def.get())) {
        SourceRecord record;
        // Records count from 1, and the cap in readIsolated compares this number.
        record.location = ++recordNumber;
        for (unsigned i = 0; i < columns; ++i) {
            // Keeps the length inside the buffer whatever the library reports: -1 becomes 0 and
            // 300000 becomes 262143. The text is copied out here, before the next fetch reuses the
            // buffer.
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
                // An empty value skips the number conversion and goes on as an empty string.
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
        .arg(shownPath(path), tableName)
        .arg(ImportLimits::kMaxRows);
}

// libmdb reads in a child process with limits on its CPU time and memory
// and a deadline on the wait.
bool readIsolated(const Request& request, SourceTable* table, QStringList* names, QString* error)
{
    const ImportControl noControl;
    // A table without a control gets the local default, so the code below needs no null test.
    const ImportControl& control = table->control ? *table->control : noControl;
    const IsolatedLimits limits = isolatedLimits(request.path, control);
    QString childError;
    // The first callback does the reading and lets results out only through the writer; the second
    // rebuilds them on the caller's side. Captured variables must not be used to carry results
    // from one to the other.
    const IsolatedEnd end = runIsolated(
        limits, control,
        [&](const FrameWriter& writer) {
            ReadOutput output;
            output.names = [&](const QStringList& found) {
                return writer.send(quint8(TableFrame::Names), [&](QDataStream& out) { out << found; });
            };
            output.header = [&](const QList<SourceCell>& header, qint64 rows) {
                return sendHeader(writer, QString(), header, rows);
            };
            output.record = [&](SourceRecord&& record) { return sendRecord(writer, record); };
            QString why;
            // One closing frame ends the stream: done, also after a stop, or failure with the
            // reason.
            if (readWithLibrary(request, output, &why))
                sendDone(writer);
            else
                sendFailure(writer, why);
        },
        [&](quint8 type, QDataStream& in) {
            if (TableFrame(type) == TableFrame::Names) {
                in >> *names;
                return FrameVerdict::More;
            }
            return receiveTableFrame(type, in, table, &childError, [&](const SourceRecord& record) {
                // The cap is tested on the receiving side, so it holds whatever number of records
                // is sent. Record kMaxRows is still taken; the next one sets the message and ends
                // the reading.
                if (record.location <= ImportLimits::kMaxRows)
                    return true;
                childError = tooManyRecords(request.path, request.tableName);
                return false;
            });
        });
    const IsolatedAdvice advice{
        damaged(request.path),
        QStringLiteral("请在 Access 里打开它，“压缩和修复”后把题目表导出为 Excel 工作簿（.xlsx），再导入导出的工作簿。"),
        QStringLiteral("请在 Access 里打开它，把题目表导出为 Excel 工作簿（.xlsx），再导入导出的工作簿。"),
    };
    return isolatedResult(end, limits, request.path, childError, advice, error);
}

bool checkReadable(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = cannotReadMessage(path, file.errorString());
        return false;
    }
    // Every Access file is whole pages; anything else was cut short.
    const QByteArray head = file.peek(32);
    // The byte at 0x14 selects the page size. A file of 6144 bytes passes as three pages of 2048
    // but fails with pages of 4096. A head too short to hold that byte falls to 4096 and then
    // fails the size test.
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
    // The default name also keeps the request from being empty, which readWithLibrary would take
    // as a wish for the list of tables.
    const Request request{path, tableName.isEmpty() ? QStringLiteral("题库") : tableName};
    table->filePath = request.path;
    table->place = QStringLiteral("表“%1”").arg(request.tableName);
    table->locationUnit = QStringLiteral("条记录");
    // A table used before must not keep old rows, since records are added as they arrive. A file
    // that fails the size check leaves the table untouched.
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
    // The empty name asks for the listing. The scratch table only fills the parameter, as a
    // listing sends no header or records.
    return readIsolated({path, QString()}, &table, names, error);
}
