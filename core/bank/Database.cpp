#include "core/bank/Database.h"

#include "core/files/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>
#include <QtEndian>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sqlite3.h>

#include <array>

void SqliteCloser::operator()(sqlite3* db) const
{
    // v2 defers the close if a statement is still alive, so a stray handle
    // can never leave the file half-closed.
    sqlite3_close_v2(db);
}

void StatementFinalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

QString sqliteErrorText(sqlite3* db, int code)
{
    const char* detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return QStringLiteral("（数据库引擎报告：%1，代码 %2）").arg(QString::fromUtf8(detail)).arg(code);
}

QString columnText(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

bool bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

namespace {

const QString kDefaultPassword = QStringLiteral("640215");

using DbHandle = std::unique_ptr<sqlite3, SqliteCloser>;

QString queryText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return {};
    StatementHandle statement(raw);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
}

int cipherMajorVersion()
{
    static const int major = cipherLibraryVersion().section(u'.', 0, 0).toInt();
    return major;
}

// Every setting that decides the file layout is given, not left to the
// library's defaults: SQLCipher 4 changed all of them, and Debian 12's 3.4.1
// cannot read its new layout. The compatible layout is SQLCipher 3's.
int applyCipherSettings(sqlite3* db, CipherFormat format, const char* schema = "main")
{
    QByteArray sql;
    auto pragma = [&](const char* name, const char* value) {
        sql += QByteArray("PRAGMA \"") + schema + "\"." + name + " = " + value + ";";
    };
    if (cipherMajorVersion() >= 4) {
        pragma("cipher_compatibility", format == CipherFormat::Compatible ? "3" : "4");
        if (format == CipherFormat::Compatible) {
            pragma("cipher_hmac_algorithm", "HMAC_SHA1");
            pragma("cipher_kdf_algorithm", "PBKDF2_HMAC_SHA1");
        }
    }
    if (format == CipherFormat::Compatible) {
        pragma("cipher_page_size", "1024");
        pragma("kdf_iter", "64000");
        pragma("cipher_use_hmac", "ON");
    }
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

enum class Stage { Open, Key, Read };

struct Attempt {
    DbHandle db;
    int rc = SQLITE_OK;
    Stage stage = Stage::Open;
};

// Opens name (a path, or a file: URI when flags say so), sets the key and
// the layout, and reads the schema: the first step that needs the key.
Attempt openKeyed(const QByteArray& name, int flags, const QByteArray& key, CipherFormat format)
{
    Attempt a;
    sqlite3* raw = nullptr;
    a.rc = sqlite3_open_v2(name.constData(), &raw, flags, nullptr);
    a.db.reset(raw);
    if (a.rc != SQLITE_OK)
        return a;
    a.stage = Stage::Key;
    a.rc = sqlite3_key(raw, key.constData(), int(key.size()));
    if (a.rc == SQLITE_OK)
        a.rc = applyCipherSettings(raw, format);
    if (a.rc != SQLITE_OK)
        return a;
    sqlite3_busy_timeout(raw, 2000);
    // Sorts and statement journals stay in memory: a temporary file would
    // hold pieces of the bank, media too, outside its encryption.
    sqlite3_exec(raw, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    a.stage = Stage::Read;
    a.rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    return a;
}

QByteArray readOnlyUri(const QString& path, const char* parameters)
{
    const QByteArray encoded = QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/");
    return QByteArray("file:") + encoded + "?" + parameters;
}

QString passwordOrFormatText(const QString& shown)
{
    QString text = QStringLiteral("题库文件 %1 打不开：密码不对，或者它不是本软件的题库文件。"
                                  "请检查设置 QUIZDRAW_BANK_PASSWORD，或用 quizdraw-bank 重新导入题库。")
                       .arg(shown);
    if (cipherMajorVersion() < 4)
        text += QStringLiteral("如果它是用 SQLCipher 4 自身的格式加密的，本机的 SQLCipher %1 读不了，"
                               "请在装有 SQLCipher 4 的电脑上用 quizdraw-bank passwd --migrate 转换它。")
                    .arg(cipherLibraryVersion());
    return text;
}

// A rollback journal left by a program killed in the middle of a write is
// played back into the bank at the next open, and names no bank it belongs
// to. When it holds page 1, though, that page starts with the salt of the
// bank it was taken from: a different salt means the bank file has been
// replaced since, and playing the journal back would damage the new one.
bool journalOfAnotherBank(const QString& path)
{
    QFile journal(path + QStringLiteral("-journal"));
    QFile bank(path);
    if (!journal.open(QIODevice::ReadOnly) || !bank.open(QIODevice::ReadOnly))
        return false;
    const QByteArray salt = bank.read(16);
    const QByteArray header = journal.read(28);
    static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    if (salt.size() < 16 || header.size() < 28 || !header.startsWith(magic))
        return false;
    auto field = [&](int at) { return qFromBigEndian<quint32>(header.constData() + at); };
    const quint32 sector = field(20);
    const quint32 pageSize = field(24);
    if (sector < 512 || sector > 65536 || pageSize < 512 || pageSize > 65536)
        return false;
    const qint64 recordSize = qint64(pageSize) + 8;
    qint64 records = field(8);
    // A count not yet written (0) or left open (all ones) means: as many as the file holds.
    if (records == 0 || records == 0xFFFFFFFF)
        records = (journal.size() - sector) / recordSize;
    for (qint64 i = 0; i < records; ++i) {
        if (!journal.seek(sector + i * recordSize))
            break;
        const QByteArray record = journal.read(4 + 16);
        if (record.size() < 20)
            break;
        if (qFromBigEndian<quint32>(record.constData()) == 1)
            return record.mid(4) != salt;
    }
    return false;
}

// Whether path has the shape of an encrypted bank: whole pages of at least
// 1 KB and no plain SQLite header. Random bytes have the same shape, so this
// only rules out the failures that are plainly not a wrong password.
bool hasEncryptedShape(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    return size >= 1024 && size % 512 == 0 && !file.read(16).startsWith("SQLite format 3");
}

} // namespace

bool DatabaseConnection::open(const QString& path, const QString& password, QString* error, OpenMode mode)
{
    close();
    const QFileInfo info(path);
    const QString shown = info.absoluteFilePath();
    if (mode == OpenMode::ExistingOnly && !info.isFile()) {
        *error = QStringLiteral("找不到题库文件 %1。请从程序目录启动本软件，"
                                "或用 quizdraw-bank import 导入题目生成题库。")
                     .arg(shown);
        return false;
    }

    bool created = false;
    ReadOnlyReason readOnly = ReadOnlyReason::None;
    if (mode == OpenMode::CreateIfMissing && !info.exists()) {
        // SQLite gives the -wal, -shm and journal files the bank's own
        // mode, so making the bank private covers them too.
        if (!createPrivateFile(path, &created, error))
            return false;
    } else if (!canWriteInFolder(info.absolutePath())) {
        readOnly = ReadOnlyReason::FolderReadOnly;
    } else if (!canWriteFile(path)) {
        readOnly = ReadOnlyReason::FileReadOnly;
    }
    if (mode == OpenMode::CreateIfMissing && readOnly != ReadOnlyReason::None) {
        *error = readOnlyReasonText(readOnly, path) + QStringLiteral("没有改动题库。请换一个可以写入的位置。");
        return false;
    }
    // Set aside, not deleted: it is the only copy of what the old bank held.
    if (readOnly == ReadOnlyReason::None && !created && journalOfAnotherBank(path)) {
        const QString aside = path + QStringLiteral("-journal-of-replaced-bank");
        QFile::remove(aside);
        if (!QFile::rename(path + QStringLiteral("-journal"), aside)) {
            *error = QStringLiteral("题库文件 %1 旁边留着另一个题库的日志文件 %2-journal，无法把它移开。"
                                    "请把它移到别处后再打开题库。")
                         .arg(shown, shown);
            return false;
        }
    }

    // How to reach the file: each way is tried in turn until one gets past
    // opening. A reader of a WAL bank needs the -shm file: one left by the
    // last writer is used as it is (it may index rows that are only in the
    // -wal file); otherwise the bank is read as unchanging (immutable),
    // which needs no -shm and leaves no new file beside the bank.
    struct Way {
        QByteArray name;
        int flags;
    };
    QList<Way> ways;
    const int common = SQLITE_OPEN_FULLMUTEX;
    if (readOnly == ReadOnlyReason::None) {
        ways.append({libraryFileName(path), common | SQLITE_OPEN_READWRITE});
    } else {
        const int flags = common | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        if (QFileInfo::exists(path + QStringLiteral("-wal")))
            ways.append({readOnlyUri(path, "mode=ro&readonly_shm=1"), flags});
        ways.append({readOnlyUri(path, "mode=ro&immutable=1"), flags});
    }

    const QByteArray key = password.toUtf8();
    Attempt attempt;
    CipherFormat format = CipherFormat::Compatible;
    for (const Way& way : ways) {
        format = CipherFormat::Compatible;
        attempt = openKeyed(way.name, way.flags, key, format);
        // SQLCipher 4's own layout is tried only where the library has it,
        // and never for a bank made just now.
        if (attempt.stage == Stage::Read && attempt.rc == SQLITE_NOTADB && cipherMajorVersion() >= 4 && !created) {
            format = CipherFormat::Sqlcipher4;
            attempt = openKeyed(way.name, way.flags, key, format);
        }
        if (attempt.stage == Stage::Read && (attempt.rc == SQLITE_OK || attempt.rc == SQLITE_NOTADB))
            break;
    }

    if (attempt.rc != SQLITE_OK) {
        sqlite3* raw = attempt.db.get();
        switch (attempt.stage) {
        case Stage::Open:
            *error = QStringLiteral("无法打开题库文件 %1%2。请检查文件是否存在、是否有读写权限。")
                         .arg(shown, sqliteErrorText(raw, attempt.rc));
            break;
        case Stage::Key:
            *error = QStringLiteral("无法为题库文件 %1 设置密码%2。").arg(shown, sqliteErrorText(raw, attempt.rc));
            break;
        case Stage::Read:
            *error = attempt.rc == SQLITE_NOTADB
                       ? passwordOrFormatText(shown)
                       : QStringLiteral("无法读取题库文件 %1%2。").arg(shown, sqliteErrorText(raw, attempt.rc));
            break;
        }
        attempt.db.reset();
        if (created)
            QFile::remove(path);
        keyRejected_ = attempt.stage == Stage::Read && attempt.rc == SQLITE_NOTADB && hasEncryptedShape(path);
        return false;
    }

    // A drawn mark must survive a crash or power loss right after the draw:
    // with a rollback journal, FULL syncs the journal before the bank is
    // written and the bank before the journal goes.
    sqlite3_exec(attempt.db.get(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(attempt.db.get(), "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);

    db_ = std::move(attempt.db);
    path_ = path;
    readOnly_ = readOnly;
    format_ = format;
    return true;
}

void DatabaseConnection::close()
{
    db_.reset();
    path_.clear();
    readOnly_ = ReadOnlyReason::None;
    format_ = CipherFormat::Compatible;
    keyRejected_ = false;
}

bool DatabaseConnection::useRollbackJournal()
{
    if (!db_ || isReadOnly())
        return false;
    return queryText(db_.get(), "PRAGMA journal_mode=DELETE") == QStringLiteral("delete");
}

bool DatabaseConnection::exec(const char* sql, QString* error)
{
    if (!db_) {
        *error = QStringLiteral("题库没有连接。");
        return false;
    }
    const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("题库文件 %1 操作失败%2。")
                     .arg(QFileInfo(path_).absoluteFilePath(), sqliteErrorText(db_.get(), rc));
        return false;
    }
    return true;
}

StatementHandle DatabaseConnection::prepare(const QByteArray& sql, QString* error)
{
    if (!db_) {
        *error = QStringLiteral("题库没有连接。");
        return {};
    }
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), sql.constData(), int(sql.size()), &raw, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("题库文件 %1 查询失败%2。")
                     .arg(QFileInfo(path_).absoluteFilePath(), sqliteErrorText(db_.get(), rc));
        return {};
    }
    return StatementHandle(raw);
}

QString cipherLibraryVersion()
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    const DbHandle db(raw);
    return raw ? queryText(raw, "PRAGMA cipher_version") : QString();
}

bool convertToCompatibleFormat(const QString& path, const QString& password, bool* converted, QString* error)
{
    *converted = false;
    const QString shown = QFileInfo(path).absoluteFilePath();
    DatabaseConnection source;
    if (!source.open(path, password, error))
        return false;
    if (source.cipherFormat() == CipherFormat::Compatible)
        return true;
    if (source.isReadOnly()) {
        *error = readOnlyReasonText(source.readOnlyReason(), path)
               + QStringLiteral("没有转换题库的格式。请把题库复制到可以写入的地方再转换。");
        return false;
    }

    // The copy is made beside the bank, private from its first byte, and
    // only takes the bank's name once it has been proved to open.
    QTemporaryFile copy(path + QStringLiteral(".converting-XXXXXX"));
    if (!copy.open()) {
        *error = QStringLiteral("无法在题库所在的文件夹 %1 里写入临时文件（%2）。没有转换题库的格式。")
                     .arg(QFileInfo(path).absolutePath(), copy.errorString());
        return false;
    }
    const QString copyPath = copy.fileName();
    auto engineFailure = [&](int rc) {
        *error = QStringLiteral("转换题库 %1 的格式失败%2。原来的题库没有改动。")
                     .arg(shown, sqliteErrorText(source.handle(), rc));
        return false;
    };
    {
        StatementHandle attach = source.prepare("ATTACH DATABASE ?1 AS converted KEY ?2", error);
        if (!attach)
            return false;
        const QByteArray name = libraryFileName(copyPath);
        const QByteArray key = password.toUtf8();
        sqlite3_bind_text(attach.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(attach.get(), 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        if (const int rc = sqlite3_step(attach.get()); rc != SQLITE_DONE)
            return engineFailure(rc);
    }
    int rc = applyCipherSettings(source.handle(), CipherFormat::Compatible, "converted");
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(source.handle(), "SELECT sqlcipher_export('converted')", nullptr, nullptr, nullptr);
    const int detached = sqlite3_exec(source.handle(), "DETACH DATABASE converted", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK || detached != SQLITE_OK)
        return engineFailure(rc != SQLITE_OK ? rc : detached);
    source.close();

    {
        DatabaseConnection proof;
        QString why;
        if (!proof.open(copyPath, password, &why) || proof.cipherFormat() != CipherFormat::Compatible
            || queryText(proof.handle(), "PRAGMA integrity_check") != QStringLiteral("ok")) {
            *error = QStringLiteral("转换后的题库没有通过检查（%1）。原来的题库 %2 没有改动。").arg(why, shown);
            return false;
        }
    }
    // A -wal left after closing means another program still has the bank
    // open; replacing the file under it would lose what it writes next.
    if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
        *error = QStringLiteral("题库 %1 正被别的程序使用。请先关闭抽题程序，再转换题库的格式。").arg(shown);
        return false;
    }
    // The move itself must reach the disk before success is reported.
    if (QString why; !replaceFile(copyPath, path, &why)) {
        *error = QStringLiteral("无法用转换后的文件替换题库 %1（%2）。原来的题库没有改动。").arg(shown, why);
        return false;
    }
    *converted = true;
    return true;
}

QString readOnlyReasonText(ReadOnlyReason reason, const QString& bankPath)
{
    const QFileInfo info(bankPath);
    switch (reason) {
    case ReadOnlyReason::None:
        break;
    case ReadOnlyReason::FileReadOnly:
        return QStringLiteral("题库文件 %1 不能写入（文件是只读的）。").arg(info.absoluteFilePath());
    case ReadOnlyReason::FolderReadOnly:
        return QStringLiteral("题库所在的文件夹 %1 不能写入（只读的文件夹，或写保护的 U 盘、光盘）。").arg(info.absolutePath());
    }
    return {};
}

QString readOnlyBankNotice(ReadOnlyReason reason, const QString& bankPath)
{
    if (reason == ReadOnlyReason::None)
        return {};
    const QString remedy = reason == ReadOnlyReason::FileReadOnly
                             ? QStringLiteral("要记录抽过的题，请退出本软件，去掉这个文件的只读属性后再启动。")
                             : QStringLiteral("要记录抽过的题，请退出本软件，把程序目录复制到可以写入的地方再启动。");
    return QStringLiteral("题库是只读的：抽到的题不会被记录到题库里。这次运行会记住抽过的题，不会重复抽到，"
                          "未抽的题数也照常减少；退出本软件后这些就不再记得。\n")
         + readOnlyReasonText(reason, bankPath) + remedy;
}

namespace {

QByteArray quotedName(const QString& name)
{
    return '"' + name.toUtf8().replace('"', "\"\"") + '"';
}

// Steps through every row of sql; the engine's word when a page does not read.
QString readAllRows(DatabaseConnection& connection, const QByteArray& sql)
{
    QString error;
    const StatementHandle statement = connection.prepare(sql, &error);
    if (!statement)
        return error;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    return code == SQLITE_DONE ? QString() : sqliteErrorText(connection.handle(), code);
}

} // namespace

bool tableExists(DatabaseConnection& connection, const QString& name, bool* exists, QString* error)
{
    *exists = false;
    StatementHandle query = connection.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", error);
    if (!query)
        return false;
    const int rc = bindText(query.get(), 1, name) ? sqlite3_step(query.get()) : SQLITE_NOMEM;
    if (rc == SQLITE_NOMEM)
        throw std::bad_alloc();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *error = QStringLiteral("读取题库文件 %1 的表失败%2。请检查文件权限后重试。")
                     .arg(QFileInfo(connection.path()).absoluteFilePath(), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    *exists = rc == SQLITE_ROW;
    return true;
}

QString bankDamage(DatabaseConnection& connection)
{
    // Every row of every table, each value read whole, and every index walked
    // in its order: a page that does not decrypt or whose links are broken
    // stops the read. The media's pieces are left to findMediaDamage: a
    // gigabyte of them would keep the start waiting seconds.
    QString error;
    StatementHandle list = connection.prepare("SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('table', 'index') "
                                              "AND tbl_name <> '媒体数据' ORDER BY type = 'index', name",
                                              &error);
    if (!list)
        return error;
    QList<std::array<QString, 3>> objects;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(list.get())) == SQLITE_ROW) {
        std::array<QString, 3> object;
        for (int i = 0; i < 3; ++i)
            object[i] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), i)));
        objects << object;
    }
    if (code != SQLITE_DONE)
        return sqliteErrorText(connection.handle(), code);
    list.reset();
    QStringList findings;
    for (const auto& [type, name, table] : std::as_const(objects)) {
        QString found;
        if (type == QLatin1String("table")) {
            if (name.startsWith(QLatin1String("sqlite_")))
                continue;
            found = readAllRows(connection, "SELECT * FROM " + quotedName(name));
        } else {
            // An index is walked through its first column, which it alone covers.
            StatementHandle info = connection.prepare("PRAGMA index_info(" + quotedName(name) + ")", &error);
            if (!info)
                continue;
            if (sqlite3_step(info.get()) != SQLITE_ROW || sqlite3_column_type(info.get(), 2) == SQLITE_NULL)
                continue;
            const QString column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2)));
            info.reset();
            found = readAllRows(connection, "SELECT " + quotedName(column) + " FROM " + quotedName(table) + " INDEXED BY "
                                                + quotedName(name) + " ORDER BY " + quotedName(column));
        }
        if (!found.isEmpty())
            findings << QStringLiteral("%1 %2：%3")
                            .arg(type == QLatin1String("table") ? QStringLiteral("表") : QStringLiteral("索引"), name,
                                 found.trimmed());
        if (findings.size() >= 5)
            break;
    }
    return findings.join(QStringLiteral("；"));
}

QString damagedBankNotice(const QString& bankPath, const QString& damage)
{
    return QStringLiteral("题库文件 %1 已经损坏：打开时的检查发现有的部分读不出来（%2）。"
                          "用它抽题或计分，可能在比赛中途出错，抽题和计分的记录也可能记不下来。\n"
                          "请在比赛开始前退出本程序，用 quizdraw-bank check 检查这个题库；"
                          "然后换上损坏之前复制的题库，或用 quizdraw-bank import 重新导入题目，再启动本程序。")
        .arg(QFileInfo(bankPath).absoluteFilePath(), damage);
}

QString bankPassword()
{
    // As text, not bytes: Windows hands bytes over in its ANSI code page,
    // which cannot spell a Chinese password.
    const QString setting = qEnvironmentVariable("QUIZDRAW_BANK_PASSWORD");
    if (!setting.isEmpty())
        return setting;
    return kDefaultPassword;
}

QString defaultBankPassword()
{
    return kDefaultPassword;
}

bool bankPasswordIsDefault()
{
    return bankPassword() == kDefaultPassword;
}
