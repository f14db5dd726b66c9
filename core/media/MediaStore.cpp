#include "core/media/MediaStore.h"

#include "core/bank/Database.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <new>
#include <thread>

namespace {

// Every statement here parses in SQLite 3.15 (Debian 12's SQLCipher 3.4.1):
// a schema an older engine cannot read would keep the whole bank shut to it.
const char* const kCreateMediaTables = R"sql(
CREATE TABLE IF NOT EXISTS "媒体内容" (
  "编号" INTEGER PRIMARY KEY,
  "散列" BLOB NOT NULL UNIQUE,
  "大小" INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS "媒体数据" (
  "内容" INTEGER NOT NULL REFERENCES "媒体内容" ("编号"),
  "序号" INTEGER NOT NULL,
  "数据" BLOB NOT NULL,
  UNIQUE ("内容", "序号")
);
CREATE TABLE IF NOT EXISTS "题目媒体" (
  "编号" INTEGER PRIMARY KEY,
  "题目" INTEGER NOT NULL,
  "位置" TEXT NOT NULL CHECK ("位置" IN ('题干', '答案')),
  "种类" TEXT NOT NULL CHECK ("种类" IN ('图片', '声音', '视频')),
  "格式" TEXT NOT NULL,
  "原名" TEXT NOT NULL DEFAULT '',
  "内容" INTEGER NOT NULL REFERENCES "媒体内容" ("编号"),
  "宽" INTEGER NOT NULL DEFAULT 0,
  "高" INTEGER NOT NULL DEFAULT 0,
  "时长" INTEGER NOT NULL DEFAULT 0,
  UNIQUE ("题目", "位置", "种类")
);
CREATE INDEX IF NOT EXISTS "题目媒体_内容" ON "题目媒体" ("内容");
CREATE TRIGGER IF NOT EXISTS "题库_删除媒体" AFTER DELETE ON "题库"
BEGIN
  DELETE FROM "题目媒体" WHERE "题目" = OLD.rowid;
END;
CREATE TRIGGER IF NOT EXISTS "题目媒体_删除内容" AFTER DELETE ON "题目媒体"
WHEN NOT EXISTS (SELECT 1 FROM "题目媒体" WHERE "内容" = OLD."内容")
BEGIN
  DELETE FROM "媒体内容" WHERE "编号" = OLD."内容";
END;
CREATE TRIGGER IF NOT EXISTS "媒体内容_删除数据" AFTER DELETE ON "媒体内容"
BEGIN
  DELETE FROM "媒体数据" WHERE "内容" = OLD."编号";
END;
)sql";

// The stage copies, a table of their own beside the three: an older copy of
// the program lists, checks, exports and replaces media without knowing it
// (a copy is a content like any other, its bytes checked by its hash), and
// the triggers below, kept in the bank, run for that older copy too. A copy
// goes with its original; a copy's content goes when no question and no
// other original uses it.
const char* const kCreateStageCopyTable = R"sql(
CREATE TABLE IF NOT EXISTS "媒体舞台副本" (
  "原内容" INTEGER PRIMARY KEY REFERENCES "媒体内容" ("编号"),
  "副本内容" INTEGER NOT NULL REFERENCES "媒体内容" ("编号")
);
CREATE INDEX IF NOT EXISTS "媒体舞台副本_副本" ON "媒体舞台副本" ("副本内容");
CREATE TRIGGER IF NOT EXISTS "媒体内容_删除副本" AFTER DELETE ON "媒体内容"
BEGIN
  DELETE FROM "媒体舞台副本" WHERE "原内容" = OLD."编号" OR "副本内容" = OLD."编号";
END;
CREATE TRIGGER IF NOT EXISTS "媒体舞台副本_删除内容" AFTER DELETE ON "媒体舞台副本"
WHEN NOT EXISTS (SELECT 1 FROM "题目媒体" WHERE "内容" = OLD."副本内容")
  AND NOT EXISTS (SELECT 1 FROM "媒体舞台副本" WHERE "副本内容" = OLD."副本内容")
BEGIN
  DELETE FROM "媒体内容" WHERE "编号" = OLD."副本内容";
END;
)sql";

// A file is kept in pieces of this size. The engine reaches a byte inside a
// value by following its pages from the first, one by one, each decrypted:
// 50 MB into one whole video took 180 ms. In pieces, a seek finds its piece
// by the index and walks at most one piece's pages.
constexpr qint64 kPieceBytes = kMediaPieceBytes;

const char* const kItemColumns = "\"编号\", \"题目\", \"位置\", \"种类\", \"格式\", \"原名\", \"内容\", "
                                 "\"宽\", \"高\", \"时长\", "
                                 "(SELECT \"大小\" FROM \"媒体内容\" c WHERE c.\"编号\" = m.\"内容\"), "
                                 "(SELECT \"散列\" FROM \"媒体内容\" c WHERE c.\"编号\" = m.\"内容\")";

QString bankFile(DatabaseConnection& connection)
{
    return QFileInfo(connection.path()).absoluteFilePath();
}

QByteArray columnBlob(sqlite3_stmt* statement, int column)
{
    const void* data = sqlite3_column_blob(statement, column);
    return QByteArray(static_cast<const char*>(data), data ? sqlite3_column_bytes(statement, column) : 0);
}

bool stepFailed(DatabaseConnection& connection, int rc, const QString& what, QString* error)
{
    if (rc == SQLITE_NOMEM)
        throw std::bad_alloc();
    *error = QStringLiteral("%1题库文件 %2 失败%3。请检查磁盘空间和文件权限后重试。")
                 .arg(what, bankFile(connection), sqliteErrorText(connection.handle(), rc));
    return false;
}

// A change of media as one step: its own transaction, or a savepoint inside
// the caller's (an import), so that a failure leaves the rest as it was.
class MediaChange {
public:
    explicit MediaChange(DatabaseConnection& connection)
        : connection_(connection)
    {
    }
    ~MediaChange()
    {
        if (!open_)
            return;
        QString ignored;
        if (nested_)
            connection_.exec("ROLLBACK TO \"媒体\"; RELEASE \"媒体\"", &ignored);
        else
            connection_.exec("ROLLBACK", &ignored);
    }
    bool begin(QString* error)
    {
        nested_ = sqlite3_get_autocommit(connection_.handle()) == 0;
        // IMMEDIATE takes the write lock now: a bank another program writes
        // fails here at once, not half-way.
        open_ = connection_.exec(nested_ ? "SAVEPOINT \"媒体\"" : "BEGIN IMMEDIATE", error);
        return open_ && createMediaTables(connection_, error);
    }
    bool commit(QString* error)
    {
        if (!connection_.exec(nested_ ? "RELEASE \"媒体\"" : "COMMIT", error))
            return false;
        open_ = false;
        return true;
    }

private:
    DatabaseConnection& connection_;
    bool nested_ = false;
    bool open_ = false;
};

// How a message names the question: its group and number as the presenter knows them.
bool questionLabel(DatabaseConnection& connection, qint64 question, QString* label, QString* error)
{
    StatementHandle select = connection.prepare("SELECT \"组别\", \"题号\" FROM \"题库\" WHERE rowid = ?", error);
    if (!select)
        return false;
    sqlite3_bind_int64(select.get(), 1, question);
    const int rc = sqlite3_step(select.get());
    if (rc == SQLITE_DONE) {
        *error = QStringLiteral("题库文件 %1 里没有第 %2 行的题目（可能刚被重新导入），媒体没有加入。请重新选择题目。")
                     .arg(bankFile(connection))
                     .arg(question);
        return false;
    }
    if (rc != SQLITE_ROW)
        return stepFailed(connection, rc, QStringLiteral("读取"), error);
    const QString group = columnText(select.get(), 0);
    const QString number = columnText(select.get(), 1);
    *label = QStringLiteral("组别“%1”%2")
                 .arg(group, number.isEmpty() ? QStringLiteral("的题目") : QStringLiteral("第 %1 题").arg(number));
    return true;
}

bool deleteSlot(DatabaseConnection& connection, qint64 question, MediaRole role, MediaKind kind, bool* removed, QString* error)
{
    StatementHandle remove = connection.prepare("DELETE FROM \"题目媒体\" WHERE \"题目\" = ? AND \"位置\" = ? AND \"种类\" = ?",
                                                error);
    if (!remove)
        return false;
    sqlite3_bind_int64(remove.get(), 1, question);
    bindText(remove.get(), 2, mediaRoleName(role));
    bindText(remove.get(), 3, mediaKindName(kind));
    const int rc = sqlite3_step(remove.get());
    if (rc != SQLITE_DONE)
        return stepFailed(connection, rc, QStringLiteral("删除媒体时写入"), error);
    if (removed)
        *removed = sqlite3_changes(connection.handle()) > 0;
    return true;
}

// The content's row for bytes: the one already there with the same hash, or a new one.
bool storeContent(DatabaseConnection& connection, const QByteArray& bytes, const QByteArray& hash, qint64* content,
                  QString* error)
{
    StatementHandle find = connection.prepare("SELECT \"编号\" FROM \"媒体内容\" WHERE \"散列\" = ?", error);
    if (!find)
        return false;
    sqlite3_bind_blob(find.get(), 1, hash.constData(), int(hash.size()), SQLITE_STATIC);
    int rc = sqlite3_step(find.get());
    if (rc == SQLITE_ROW) {
        *content = sqlite3_column_int64(find.get(), 0);
        return true;
    }
    if (rc != SQLITE_DONE)
        return stepFailed(connection, rc, QStringLiteral("读取"), error);
    StatementHandle insert = connection.prepare("INSERT INTO \"媒体内容\" (\"散列\", \"大小\") VALUES (?, ?)", error);
    if (!insert)
        return false;
    sqlite3_bind_blob(insert.get(), 1, hash.constData(), int(hash.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert.get(), 2, bytes.size());
    rc = sqlite3_step(insert.get());
    if (rc != SQLITE_DONE)
        return stepFailed(connection, rc, QStringLiteral("写入"), error);
    *content = sqlite3_last_insert_rowid(connection.handle());
    StatementHandle piece = connection.prepare("INSERT INTO \"媒体数据\" (\"内容\", \"序号\", \"数据\") VALUES (?, ?, ?)", error);
    if (!piece)
        return false;
    for (qint64 at = 0, index = 0; at < bytes.size(); at += kPieceBytes, ++index) {
        sqlite3_bind_int64(piece.get(), 1, *content);
        sqlite3_bind_int64(piece.get(), 2, index);
        sqlite3_bind_blob(piece.get(), 3, bytes.constData() + at, int(std::min<qint64>(kPieceBytes, bytes.size() - at)),
                          SQLITE_STATIC);
        rc = sqlite3_step(piece.get());
        sqlite3_reset(piece.get());
        if (rc != SQLITE_DONE)
            return stepFailed(connection, rc, QStringLiteral("写入"), error);
    }
    return true;
}

void readItem(sqlite3_stmt* s, MediaItem* item)
{
    item->id = sqlite3_column_int64(s, 0);
    item->question = sqlite3_column_int64(s, 1);
    mediaRoleFromName(columnText(s, 2), &item->role);
    mediaKindFromName(columnText(s, 3), &item->kind);
    mediaFormatFromExtension(columnText(s, 4), &item->format);
    item->name = columnText(s, 5);
    item->content = sqlite3_column_int64(s, 6);
    item->width = sqlite3_column_int(s, 7);
    item->height = sqlite3_column_int(s, 8);
    item->durationMs = sqlite3_column_int64(s, 9);
    item->size = sqlite3_column_int64(s, 10);
    item->sha256 = columnBlob(s, 11);
}

// One stored content as the checks see it, with a name a message can use.
struct StoredContent {
    qint64 id;
    qint64 size;
    QByteArray hash;
    QString name;
};

// Whether the bank has the stage copies' table: a bank whose media were put
// in by an older copy of the program has not, until its next media change.
bool stageCopyTableExists(DatabaseConnection& connection, bool* exists, QString* error)
{
    return tableExists(connection, QStringLiteral("媒体舞台副本"), exists, error);
}

bool storedContents(DatabaseConnection& connection, QList<StoredContent>* contents, QString* error)
{
    StatementHandle list = connection.prepare(
        "SELECT c.\"编号\", c.\"大小\", c.\"散列\", (SELECT m.\"原名\" FROM \"题目媒体\" m WHERE m.\"内容\" = c.\"编号\" "
        "LIMIT 1) FROM \"媒体内容\" c ORDER BY c.\"编号\"",
        error);
    if (!list)
        return false;
    int rc;
    while ((rc = sqlite3_step(list.get())) == SQLITE_ROW)
        contents->append({sqlite3_column_int64(list.get(), 0), sqlite3_column_int64(list.get(), 1), columnBlob(list.get(), 2),
                          columnText(list.get(), 3)});
    if (rc != SQLITE_DONE)
        return stepFailed(connection, rc, QStringLiteral("读取"), error);
    list.reset();
    // A stage copy is no question's media: named by the original it copies.
    bool copies = false;
    if (!stageCopyTableExists(connection, &copies, error))
        return false;
    if (!copies)
        return true;
    StatementHandle original = connection.prepare(
        "SELECT m.\"原名\" FROM \"媒体舞台副本\" s JOIN \"题目媒体\" m ON m.\"内容\" = s.\"原内容\" "
        "WHERE s.\"副本内容\" = ? LIMIT 1",
        error);
    if (!original)
        return false;
    for (StoredContent& c : *contents) {
        if (!c.name.isEmpty())
            continue;
        sqlite3_bind_int64(original.get(), 1, c.id);
        rc = sqlite3_step(original.get());
        if (rc == SQLITE_ROW)
            c.name = QStringLiteral("%1（舞台副本）").arg(columnText(original.get(), 0));
        sqlite3_reset(original.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return stepFailed(connection, rc, QStringLiteral("读取"), error);
    }
    return true;
}

// What is wrong with a content read whole or not, and hashed to sum; empty when nothing is.
QString contentProblem(const StoredContent& c, bool whole, const QByteArray& sum)
{
    if (!whole)
        return QStringLiteral("媒体“%1”（内容 %2）缺了一部分，放不出来").arg(c.name).arg(c.id);
    if (sum != c.hash)
        return QStringLiteral("媒体“%1”（内容 %2）的内容和存入时不同，已损坏").arg(c.name).arg(c.id);
    return {};
}

// A bank made before media has no media tables, and so nothing to read,
// check or remove: each reader stops at Missing with success.
enum class MediaTables { Failed, Missing, Present };

MediaTables mediaTables(DatabaseConnection& connection, QString* error)
{
    bool exists = false;
    if (!mediaTablesExist(connection, &exists, error))
        return MediaTables::Failed;
    return exists ? MediaTables::Present : MediaTables::Missing;
}

} // namespace

bool createMediaTables(DatabaseConnection& connection, QString* error)
{
    return connection.exec(kCreateMediaTables, error) && connection.exec(kCreateStageCopyTable, error);
}

namespace {

// Links original to a stage copy made of its bytes, unless it has one:
// the same picture put in again keeps the copy it had.
bool storeStageCopy(DatabaseConnection& connection, qint64 original, const QByteArray& copy, QString* error)
{
    StatementHandle find = connection.prepare("SELECT 1 FROM \"媒体舞台副本\" WHERE \"原内容\" = ?", error);
    if (!find)
        return false;
    sqlite3_bind_int64(find.get(), 1, original);
    int rc = sqlite3_step(find.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        return stepFailed(connection, rc, QStringLiteral("读取"), error);
    qint64 content = 0;
    if (!storeContent(connection, copy, QCryptographicHash::hash(copy, QCryptographicHash::Sha256), &content, error))
        return false;
    if (content == original)
        return true; // a copy no different from its original is none
    StatementHandle insert = connection.prepare("INSERT INTO \"媒体舞台副本\" (\"原内容\", \"副本内容\") VALUES (?, ?)", error);
    if (!insert)
        return false;
    sqlite3_bind_int64(insert.get(), 1, original);
    sqlite3_bind_int64(insert.get(), 2, content);
    rc = sqlite3_step(insert.get());
    return rc == SQLITE_DONE || stepFailed(connection, rc, QStringLiteral("写入"), error);
}

} // namespace

bool stageCopyOf(DatabaseConnection& connection, qint64 content, qint64* copy, QString* error)
{
    *copy = 0;
    bool exists = false;
    if (!stageCopyTableExists(connection, &exists, error))
        return false;
    if (!exists)
        return true;
    StatementHandle select = connection.prepare(
        "SELECT s.\"副本内容\" FROM \"媒体舞台副本\" s JOIN \"媒体内容\" c ON c.\"编号\" = s.\"副本内容\" "
        "WHERE s.\"原内容\" = ?",
        error);
    if (!select)
        return false;
    sqlite3_bind_int64(select.get(), 1, content);
    const int rc = sqlite3_step(select.get());
    if (rc == SQLITE_ROW)
        *copy = sqlite3_column_int64(select.get(), 0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE || stepFailed(connection, rc, QStringLiteral("读取"), error);
}

bool mediaTablesExist(DatabaseConnection& connection, bool* exists, QString* error)
{
    *exists = true;
    for (const QString& table : {kMediaLinkTable, kMediaContentTable, QStringLiteral("媒体数据")}) {
        bool found = false;
        if (!tableExists(connection, table, &found, error))
            return false;
        *exists = *exists && found;
    }
    return true;
}

bool putQuestionMedia(DatabaseConnection& connection, qint64 question, MediaRole role, const MediaFile& file, MediaItem* stored,
                      QString* error)
{
    QString label;
    if (!questionLabel(connection, question, &label, error))
        return false;
    MediaInfo info;
    if (!checkMedia(file.bytes, label, file.name, &info, error))
        return false;
    const QByteArray hash = file.sha256.isEmpty() ? QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256)
                                                  : file.sha256;

    MediaChange change(connection);
    qint64 content = 0;
    // The old media goes first: its trigger may drop a content that the new
    // file, when it is the same file again, then stores anew.
    if (!change.begin(error) || !deleteSlot(connection, question, role, info.kind, nullptr, error)
        || !storeContent(connection, file.bytes, hash, &content, error))
        return false;
    if (!file.stageCopy.isEmpty() && info.kind == MediaKind::Picture
        && !storeStageCopy(connection, content, file.stageCopy, error))
        return false;
    StatementHandle insert = connection.prepare("INSERT INTO \"题目媒体\" (\"题目\", \"位置\", \"种类\", \"格式\", "
                                                "\"原名\", \"内容\", \"宽\", \"高\", \"时长\") "
                                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                                error);
    if (!insert)
        return false;
    sqlite3_bind_int64(insert.get(), 1, question);
    bindText(insert.get(), 2, mediaRoleName(role));
    bindText(insert.get(), 3, mediaKindName(info.kind));
    bindText(insert.get(), 4, mediaFormatExtension(info.format));
    bindText(insert.get(), 5, file.name);
    sqlite3_bind_int64(insert.get(), 6, content);
    sqlite3_bind_int(insert.get(), 7, info.width);
    sqlite3_bind_int(insert.get(), 8, info.height);
    sqlite3_bind_int64(insert.get(), 9, info.durationMs);
    const int rc = sqlite3_step(insert.get());
    if (rc != SQLITE_DONE)
        return stepFailed(connection, rc, QStringLiteral("写入"), error);
    const qint64 id = sqlite3_last_insert_rowid(connection.handle());
    insert.reset();
    if (!change.commit(error))
        return false;
    if (stored) {
        *stored = MediaItem();
        stored->id = id;
        stored->question = question;
        stored->role = role;
        stored->kind = info.kind;
        stored->format = info.format;
        stored->name = file.name;
        stored->content = content;
        stored->size = file.bytes.size();
        stored->sha256 = hash;
        stored->width = info.width;
        stored->height = info.height;
        stored->durationMs = info.durationMs;
    }
    return true;
}

bool removeQuestionMedia(DatabaseConnection& connection, qint64 question, MediaRole role, MediaKind kind, bool* removed,
                         QString* error)
{
    if (removed)
        *removed = false;
    if (const MediaTables tables = mediaTables(connection, error); tables != MediaTables::Present)
        return tables == MediaTables::Missing;
    MediaChange change(connection);
    return change.begin(error) && deleteSlot(connection, question, role, kind, removed, error) && change.commit(error);
}

bool removeAllQuestionMedia(DatabaseConnection& connection, qint64 question, QString* error)
{
    if (const MediaTables tables = mediaTables(connection, error); tables != MediaTables::Present)
        return tables == MediaTables::Missing;
    MediaChange change(connection);
    if (!change.begin(error))
        return false;
    StatementHandle remove = connection.prepare("DELETE FROM \"题目媒体\" WHERE \"题目\" = ?", error);
    if (!remove)
        return false;
    sqlite3_bind_int64(remove.get(), 1, question);
    const int rc = sqlite3_step(remove.get());
    if (rc != SQLITE_DONE)
        return stepFailed(connection, rc, QStringLiteral("删除媒体时写入"), error);
    remove.reset();
    return change.commit(error);
}

bool questionMedia(DatabaseConnection& connection, qint64 question, QList<MediaItem>* items, QString* error)
{
    items->clear();
    if (const MediaTables tables = mediaTables(connection, error); tables != MediaTables::Present)
        return tables == MediaTables::Missing;
    StatementHandle select = connection.prepare(QByteArray("SELECT ") + kItemColumns
                                                    + " FROM \"题目媒体\" m WHERE \"题目\" = ? ORDER BY \"位置\" = '答案', "
                                                      "CASE \"种类\" WHEN '图片' THEN 0 WHEN '声音' THEN 1 ELSE 2 END",
                                                error);
    if (!select)
        return false;
    sqlite3_bind_int64(select.get(), 1, question);
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        MediaItem item;
        readItem(select.get(), &item);
        items->append(item);
    }
    return rc == SQLITE_DONE || stepFailed(connection, rc, QStringLiteral("读取"), error);
}

bool questionsWithMedia(DatabaseConnection& connection, QList<qint64>* questions, QString* error)
{
    questions->clear();
    if (const MediaTables tables = mediaTables(connection, error); tables != MediaTables::Present)
        return tables == MediaTables::Missing;
    StatementHandle select = connection.prepare("SELECT DISTINCT \"题目\" FROM \"题目媒体\" ORDER BY \"题目\"", error);
    if (!select)
        return false;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW)
        questions->append(sqlite3_column_int64(select.get(), 0));
    return rc == SQLITE_DONE || stepFailed(connection, rc, QStringLiteral("读取"), error);
}

bool readMediaBytes(DatabaseConnection& connection, qint64 content, QByteArray* bytes, QString* error)
{
    return readMediaSlice(connection, content, 0, -1, bytes, error);
}

namespace {

// Reads length bytes of content from offset (all to the end when negative)
// in one read of the bank, handing them to take in order, one piece's part
// at a time, after telling sized how many there will be; take returns false
// to stop early.
bool readPieces(DatabaseConnection& connection, qint64 content, qint64 offset, qint64 length,
                const std::function<void(qint64)>& sized, const std::function<bool(const char*, qint64)>& take, QString* error)
{
    StatementHandle size = connection.prepare("SELECT \"大小\" FROM \"媒体内容\" WHERE \"编号\" = ?", error);
    if (!size)
        return false;
    sqlite3_bind_int64(size.get(), 1, content);
    int rc = sqlite3_step(size.get());
    if (rc == SQLITE_DONE) {
        *error =
            QStringLiteral("题库文件 %1 里找不到媒体内容 %2（可能刚被删除或重新导入）。").arg(bankFile(connection)).arg(content);
        return false;
    }
    if (rc != SQLITE_ROW)
        return stepFailed(connection, rc, QStringLiteral("读取"), error);
    const qint64 total = sqlite3_column_int64(size.get(), 0);
    if (offset < 0 || offset > total) {
        *error = QStringLiteral("题库文件 %1 的媒体内容 %2 只有 %3 字节，读不到第 %4 字节。")
                     .arg(bankFile(connection))
                     .arg(content)
                     .arg(total)
                     .arg(offset);
        return false;
    }
    const qint64 n = (length < 0 || length > total - offset) ? total - offset : length;
    sized(n);
    StatementHandle pieces = connection.prepare("SELECT rowid, \"序号\" FROM \"媒体数据\" WHERE \"内容\" = ? AND \"序号\" "
                                                "BETWEEN ? AND ? ORDER BY \"序号\"",
                                                error);
    if (!pieces)
        return false;
    sqlite3_bind_int64(pieces.get(), 1, content);
    sqlite3_bind_int64(pieces.get(), 2, offset / kPieceBytes);
    sqlite3_bind_int64(pieces.get(), 3, n ? (offset + n - 1) / kPieceBytes : -1);
    // One piece's buffer, reused: the whole content is never held here.
    QByteArray buffer;
    qint64 done = 0;
    while ((rc = sqlite3_step(pieces.get())) == SQLITE_ROW) {
        const qint64 start = sqlite3_column_int64(pieces.get(), 1) * kPieceBytes;
        const qint64 from = offset + done - start;
        if (from < 0 || from >= kPieceBytes)
            break; // a piece is missing: the size check below says so
        // Only the part of the piece asked for is read, through the engine's
        // incremental reading, not the whole piece.
        sqlite3_blob* raw = nullptr;
        rc = sqlite3_blob_open(connection.handle(), "main", "媒体数据", "数据", sqlite3_column_int64(pieces.get(), 0), 0, &raw);
        std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> blob(raw, sqlite3_blob_close);
        if (rc != SQLITE_OK)
            break;
        const qint64 count = std::min<qint64>(sqlite3_blob_bytes(raw) - from, n - done);
        if (count <= 0)
            break;
        buffer.resize(qsizetype(count));
        rc = sqlite3_blob_read(raw, buffer.data(), int(count), int(from));
        if (rc != SQLITE_OK)
            break;
        done += count;
        if (!take(buffer.constData(), count))
            return true;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return stepFailed(connection, rc, QStringLiteral("读取"), error);
    if (done != n) {
        const qint64 missing = offset + done;
        *error = QStringLiteral("题库文件 %1 的媒体内容 %2 缺了一部分（从第 %3 字节起），题库可能已损坏。"
                                "请用 quizdraw-bank check 检查题库，或重新加入这道题的媒体。")
                     .arg(bankFile(connection))
                     .arg(content)
                     .arg(missing);
        return false;
    }
    return true;
}

} // namespace

bool readMediaSlice(DatabaseConnection& connection, qint64 content, qint64 offset, qint64 length, QByteArray* bytes,
                    QString* error)
{
    bytes->clear();
    const bool read = readPieces(
        connection, content, offset, length, [bytes](qint64 n) { bytes->reserve(qsizetype(n)); },
        [bytes](const char* data, qint64 count) {
            bytes->append(data, qsizetype(count));
            return true;
        },
        error);
    if (!read)
        bytes->clear();
    return read;
}

bool readMediaPieces(DatabaseConnection& connection, qint64 content, const std::function<void(qint64)>& sized,
                     const std::function<bool(const char*, qint64)>& take, QString* error)
{
    return readPieces(connection, content, 0, -1, sized, take, error);
}

bool mediaContentTotals(DatabaseConnection& connection, qint64* contents, qint64* bytes, QString* error)
{
    *contents = 0;
    *bytes = 0;
    if (const MediaTables tables = mediaTables(connection, error); tables != MediaTables::Present)
        return tables == MediaTables::Missing;
    StatementHandle select = connection.prepare("SELECT count(*), coalesce(sum(\"大小\"), 0) FROM \"媒体内容\"", error);
    if (!select)
        return false;
    const int rc = sqlite3_step(select.get());
    if (rc != SQLITE_ROW)
        return stepFailed(connection, rc, QStringLiteral("读取"), error);
    *contents = sqlite3_column_int64(select.get(), 0);
    *bytes = sqlite3_column_int64(select.get(), 1);
    return true;
}

bool findMediaProblems(DatabaseConnection& connection, QStringList* problems, QString* error)
{
    problems->clear();
    if (const MediaTables tables = mediaTables(connection, error); tables != MediaTables::Present)
        return tables == MediaTables::Missing;
    // Media rows that point at nothing: the triggers keep this from
    // happening, unless a tool of its own changed the bank.
    StatementHandle orphans = connection.prepare(
        "SELECT m.\"题目\", m.\"原名\", q.rowid IS NULL, c.\"编号\" IS NULL FROM \"题目媒体\" m "
        "LEFT JOIN \"题库\" q ON q.rowid = m.\"题目\" LEFT JOIN \"媒体内容\" c ON c.\"编号\" = m.\"内容\" "
        "WHERE q.rowid IS NULL OR c.\"编号\" IS NULL",
        error);
    if (!orphans)
        return false;
    int rc;
    while ((rc = sqlite3_step(orphans.get())) == SQLITE_ROW) {
        const QString name = columnText(orphans.get(), 1);
        *problems << (sqlite3_column_int(orphans.get(), 2) ? QStringLiteral("媒体“%1”属于第 %2 行的题目，但题库里没有这一行")
                                                                 .arg(name)
                                                                 .arg(sqlite3_column_int64(orphans.get(), 0))
                                                           : QStringLiteral("第 %1 行题目的媒体“%2”的内容不在题库里")
                                                                 .arg(sqlite3_column_int64(orphans.get(), 0))
                                                                 .arg(name));
    }
    if (rc != SQLITE_DONE)
        return stepFailed(connection, rc, QStringLiteral("读取"), error);
    orphans.reset();

    bool copies = false;
    if (!stageCopyTableExists(connection, &copies, error))
        return false;
    if (copies) {
        StatementHandle lost = connection.prepare(
            "SELECT s.\"原内容\", s.\"副本内容\" FROM \"媒体舞台副本\" s WHERE NOT EXISTS (SELECT 1 FROM \"媒体内容\" c "
            "WHERE c.\"编号\" = s.\"原内容\") OR NOT EXISTS (SELECT 1 FROM \"媒体内容\" c WHERE c.\"编号\" = s.\"副本内容\")",
            error);
        if (!lost)
            return false;
        while ((rc = sqlite3_step(lost.get())) == SQLITE_ROW)
            *problems << QStringLiteral("媒体内容 %1 的舞台副本（内容 %2）有一方不在题库里")
                             .arg(sqlite3_column_int64(lost.get(), 0))
                             .arg(sqlite3_column_int64(lost.get(), 1));
        if (rc != SQLITE_DONE)
            return stepFailed(connection, rc, QStringLiteral("读取"), error);
    }

    QList<StoredContent> contents;
    if (!storedContents(connection, &contents, error))
        return false;
    for (const StoredContent& c : std::as_const(contents)) {
        // A piece at a time, so that a large video is never held whole.
        QCryptographicHash sum(QCryptographicHash::Sha256);
        QByteArray piece;
        QString readError;
        bool whole = true;
        for (qint64 at = 0; at < c.size && whole; at += kPieceBytes) {
            whole = readMediaSlice(connection, c.id, at, kPieceBytes, &piece, &readError);
            sum.addData(piece);
        }
        const QString problem = contentProblem(c, whole, sum.result());
        if (!problem.isEmpty())
            *problems << problem;
    }
    return true;
}

bool findMediaDamage(DatabaseConnection& connection, const std::function<bool()>& stop, QStringList* problems, QString* error)
{
    problems->clear();
    if (const MediaTables tables = mediaTables(connection, error); tables != MediaTables::Present)
        return tables == MediaTables::Missing;
    QList<StoredContent> contents;
    if (!storedContents(connection, &contents, error))
        return false;
    // Whether the content is still the one listed: the 题库 window or an
    // import may have taken it away since, which is no damage.
    auto stillThere = [&](const StoredContent& c) {
        QString ignored;
        StatementHandle find = connection.prepare("SELECT 1 FROM \"媒体内容\" WHERE \"编号\" = ? AND \"散列\" = ?", &ignored);
        if (!find)
            return true;
        sqlite3_bind_int64(find.get(), 1, c.id);
        sqlite3_bind_blob(find.get(), 2, c.hash.constData(), int(c.hash.size()), SQLITE_STATIC);
        return sqlite3_step(find.get()) == SQLITE_ROW;
    };
    for (const StoredContent& c : std::as_const(contents)) {
        QCryptographicHash sum(QCryptographicHash::Sha256);
        QByteArray piece;
        bool whole = true;
        for (qint64 at = 0; at < c.size && whole; at += kPieceBytes) {
            if (stop && stop())
                return true;
            // Each piece in a read of its own: a draw's write in between
            // waits at most as long as one piece takes.
            QString readError;
            whole = readMediaSlice(connection, c.id, at, kPieceBytes, &piece, &readError);
            for (int tries = 0; !whole && tries < 100; ++tries) {
                const int code = sqlite3_errcode(connection.handle()) & 0xFF;
                if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
                    break;
                if (stop && stop())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                whole = readMediaSlice(connection, c.id, at, kPieceBytes, &piece, &readError);
            }
            sum.addData(piece);
        }
        const int code = sqlite3_errcode(connection.handle()) & 0xFF;
        if (!whole && (code == SQLITE_BUSY || code == SQLITE_LOCKED))
            return true; // the bank stayed busy: nothing found, nothing to say
        const QString problem = contentProblem(c, whole, sum.result());
        if (!problem.isEmpty() && stillThere(c))
            *problems << problem;
    }
    return true;
}
