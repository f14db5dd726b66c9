// The bank file itself: private new files, read-only places, and the cipher
// layouts of both SQLCipher versions. Runs on whichever SQLCipher library is
// loaded, so the same checks hold when it runs against SQLCipher 4.
#include "core/bank/Database.h"
#include "core/files/Files.h"
#include "core/media/MediaStore.h"
#include "tests/support/PermissionsBind.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// One password serves every bank here, so the ready-made fixture banks must have been encrypted
// with it too.
const QString kPassword = QStringLiteral("640215");

// QUIZDRAW_FIXTURES has to be defined by the build as a string literal, because it is joined to
// "/banks/" at compile time.
QString fixture(const QString& name)
{
    return QStringLiteral(QUIZDRAW_FIXTURES "/banks/") + name;
}

// Asks the loaded library for its version, not the headers, so one test binary can take the right
// branch with either library.
bool onSqlcipher4()
{
    return cipherLibraryVersion().startsWith(u'4');
}

#ifdef Q_OS_WIN
// No mode bits there: private files take the access list of the user's own
// folders, which this cannot see.
#define COMPARE_MODE(path, mode)
#else
// Drops the file type bits and keeps the permission bits: 0100600 becomes 0600. A file that cannot
// be examined gives -1, which equals no mode, so a missing file fails the comparison.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
// A macro, so that a failed QCOMPARE names the line of the test and returns from the test itself.
// In a function it would only leave that function.
#define COMPARE_MODE(path, mode) QCOMPARE(modeOf(path), mode)
#endif

// The QVERIFY checks return from this helper only; the calling test carries on. A caller that must
// not continue with a half-made bank has to ask QTest::currentTestFailed(), as readOnlyPlaces
// does.
void makeBank(const QString& path, const QStringList& rows, bool writeAheadLog = false)
{
    DatabaseConnection connection;
    QString error;
    QVERIFY2(connection.open(path, kPassword, &error, DatabaseConnection::OpenMode::CreateIfMissing), qPrintable(error));
    QVERIFY2(connection.exec("CREATE TABLE t (x TEXT)", &error), qPrintable(error));
    // Earlier versions of the program left every bank in WAL mode.
    if (writeAheadLog)
        QVERIFY(connection.exec("PRAGMA journal_mode=WAL", &error));
    for (const QString& row : rows) {
        // Prepared inside the loop so that each statement handle is gone before the next row and
        // before the connection goes out of scope.
        StatementHandle insert = connection.prepare("INSERT INTO t VALUES (?)", &error);
        QVERIFY2(insert, qPrintable(error));
        const QByteArray text = row.toUtf8();
        // The length is in bytes, not characters: "第一题" is 3 characters but 9 bytes in UTF-8.
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(insert.get(), 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(insert.get()), SQLITE_DONE);
    }
}

// Collects the first column of each row as text, numbers included, so callers compare against
// strings such as "0" or "1024".
QStringList readColumn(DatabaseConnection& connection, const QByteArray& sql)
{
    QString error;
    QStringList values;
    StatementHandle select = connection.prepare(sql, &error);
    if (!select) {
        qWarning("%s", qPrintable(error));
        // A marker instead of an empty list: a query that cannot be prepared must not look like
        // one that found no rows.
        return {QStringLiteral("<query failed>")};
    }
    while (sqlite3_step(select.get()) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0)));
    return values;
}

// Every file of a folder with its bytes: what "left as it was" compares.
QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    // Hidden files are included so that a stray temporary file shows up as a difference.
    // Subfolders are not looked into.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(entry.filePath());
        contents.insert(entry.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return contents;
}

// QFile::copy never overwrites, so the target folder must not hold files of the same names. The
// first failure stops the loop and leaves the files copied so far.
bool copyFolder(const QString& from, const QString& to)
{
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files))
        if (!QFile::copy(entry.filePath(), QDir(to).filePath(entry.fileName())))
            return false;
    return true;
}

} // namespace

// Qt Test runs the private slots, and a slot with a matching _data slot runs once for each row
// that one adds. Every test works in a temporary folder of its own, so none depends on another
// having run. A new test must be declared here to be run.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void newBankAndItsLogsArePrivate();
    void privateFiles();
    void readOnlyPlaces_data();
    void readOnlyPlaces();
    void newBankRefusedInReadOnlyFolder();
    void rollbackJournalFoldsInAnOldLog();
    void journalLeftByAKill_data();
    void journalLeftByAKill();
    void banksOfEitherLayout_data();
    void banksOfEitherLayout();
    void newBankUsesTheSharedLayout();
    void convertSqlcipher4Layout();
};

// The modes are checked while the connection is still open, because SQLite normally removes the
// -wal and -shm files when the last connection closes.
void TestDatabase::newBankAndItsLogsArePrivate()
{
    // A permissive umask must not widen what the bank gets.
    const PermissiveUmask permissive;
    QTemporaryDir dir;
    const QString bank = dir.filePath(QStringLiteral("数据库.db"));
    DatabaseConnection connection;
    QString error;
    QVERIFY2(connection.open(bank, kPassword, &error, DatabaseConnection::OpenMode::CreateIfMissing), qPrintable(error));
    QVERIFY(connection.exec("CREATE TABLE t (x)", &error));
    QVERIFY(connection.exec("PRAGMA journal_mode=WAL", &error));
    // A write in WAL mode makes sure both log files exist before they are looked at.
    QVERIFY(connection.exec("INSERT INTO t VALUES (1)", &error));
    // The empty suffix stands for the bank itself.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QVERIFY2(QFileInfo::exists(bank + suffix), qPrintable(suffix));
        COMPARE_MODE(bank + suffix, 0600);
    }
}

// Takes createPrivateFile through a new file, an existing one and a missing folder, then
// savePrivateFile through the last two. The same QFile object is reused for reading back, so it
// has to be closed after each look.
void TestDatabase::privateFiles()
{
    const PermissiveUmask permissive;
    QTemporaryDir dir;
    QString error;
    bool created = false;

    const QString fresh = dir.filePath(QStringLiteral("记录.txt"));
    QVERIFY2(createPrivateFile(fresh, &created, &error), qPrintable(error));
    QVERIFY(created);
    COMPARE_MODE(fresh, 0600);

    // An existing file is the presenter's: neither emptied nor changed.
    const QString existing = dir.filePath(QStringLiteral("已有.txt"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    // Sets 0644 explicitly, whatever the umask gave. It differs from the 0600 of a private file,
    // so a changed mode would be noticed.
    QVERIFY(QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY2(createPrivateFile(existing, &created, &error), qPrintable(error));
    // The flag is still true from the first call, so this also proves that the function clears it.
    QVERIFY(!created);
    COMPARE_MODE(existing, 0644);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
    file.close();

    // The parent folder does not exist, so neither creating nor saving can succeed, and both
    // errors must name the full path.
    const QString nowhere = dir.filePath(QStringLiteral("没有的文件夹/记录.txt"));
    QVERIFY(!createPrivateFile(nowhere, &created, &error));
    QVERIFY2(error.contains(nowhere), qPrintable(error));

    // A save replaces the whole file and leaves it private, whatever it was.
    QVERIFY2(savePrivateFile(existing, "new contents", &error), qPrintable(error));
    COMPARE_MODE(existing, 0600);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("new contents"));
    // The two files are 记录.txt and 已有.txt. A temporary file left over from the save would make it
    // three.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QVERIFY(!savePrivateFile(nowhere, "x", &error));
    QVERIFY2(error.contains(nowhere), qPrintable(error));
}

// "file" takes write permission from the bank, while "folder" and "crashed" take it from the
// folder around it. The expected reason travels as an int, and the test casts the connection's own
// reason the same way.
void TestDatabase::readOnlyPlaces_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("writeAheadLog");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QStringList>("rows");
    const QStringList rows{QStringLiteral("第一题"), QStringLiteral("第二题")};
    const auto file = int(ReadOnlyReason::FileReadOnly);
    const auto folder = int(ReadOnlyReason::FolderReadOnly);
    QTest::newRow("read-only file") << "file" << false << file << rows;
    QTest::newRow("read-only file of a WAL bank") << "file" << true << file << rows;
    QTest::newRow("read-only folder") << "folder" << false << folder << rows;
    // Earlier versions left every bank in WAL mode: the folder cannot hold
    // the shared-memory file a reader needs.
    QTest::newRow("read-only folder, WAL bank") << "folder" << true << folder << rows;
    // What a power cut leaves: the last row is only in the -wal file.
    QTest::newRow("read-only folder, -wal and -shm left behind")
        << "crashed" << true << folder << (rows + QStringList{QStringLiteral("只在日志里的题")});
}

// Builds a bank, takes write permission away, then checks that it still opens, gives all its rows,
// refuses writes and leaves every byte in the folder alone.
void TestDatabase::readOnlyPlaces()
{
    QFETCH(QString, place);
    QFETCH(bool, writeAheadLog);
    QFETCH(int, reason);
    QFETCH(QStringList, rows);
    QTemporaryDir dir;
    // A subfolder is locked rather than the temporary folder itself.
    const QString folder = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    const QString bank = folder + QStringLiteral("/数据库.db");
    if (place == "crashed") {
        QTemporaryDir live;
        const QString liveBank = live.filePath(QStringLiteral("数据库.db"));
        // All rows but the last go in the ordinary way: of three, the first two. The third is
        // inserted below by a writer that stays open.
        makeBank(liveBank, rows.mid(0, rows.size() - 1), true);
        DatabaseConnection writer;
        QString error;
        QVERIFY(writer.open(liveBank, kPassword, &error));
        // Without automatic checkpoints the new row stays in the -wal file and is not moved into
        // the bank.
        QVERIFY(writer.exec("PRAGMA wal_autocheckpoint=0", &error));
        QVERIFY(writer.exec("INSERT INTO t VALUES ('只在日志里的题')", &error));
        // Copied while the writer still holds the bank, as a crash leaves it.
        QVERIFY(copyFolder(live.path(), folder));
        QVERIFY(QFileInfo::exists(bank + QStringLiteral("-shm")));
    } else {
        makeBank(bank, rows, writeAheadLog);
    }
    // A failed check inside makeBank only left makeBank, so the test has to stop here by itself.
    if (QTest::currentTestFailed())
        return;

    const QString locked = place == "file" ? bank : folder;
    const auto wasMode = QFile::permissions(locked);
    // Read and execute without write. A folder needs the execute bit, or the files in it could not
    // be reached.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    // Declared after the temporary folder, so it runs first: the folder must be writable again
    // before its contents can be deleted.
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(locked, wasMode); });
    const QMap<QString, QByteArray> before = folderContents(folder);

    PermissionsBind bind;
    // Both must be writable before the test is skipped. One alone is normal: with a locked file
    // the folder stays writable, and with a locked folder the bank does.
    if (canWriteFile(bank) && canWriteInFolder(folder))
        QSKIP("File permissions do not bind this process (a privileged user whose capabilities cannot be dropped)");

    DatabaseConnection connection;
    QString error;
    QVERIFY2(connection.open(bank, kPassword, &error), qPrintable(error));
    QVERIFY(connection.isReadOnly());
    QCOMPARE(int(connection.readOnlyReason()), reason);
    QCOMPARE(readColumn(connection, "SELECT x FROM t ORDER BY rowid"), rows);
    QVERIFY(!connection.exec("INSERT INTO t VALUES ('不该写入')", &error));
    // Changing the journal mode would write to the bank, so a read-only connection has to report
    // false.
    QVERIFY(!connection.useRollbackJournal());

    const QString notice = readOnlyBankNotice(connection.readOnlyReason(), bank);
    QVERIFY2(notice.startsWith(QStringLiteral("题库是只读的：抽到的题不会被记录")), qPrintable(notice));
    // The notice names what is actually locked: the bank for a read-only file, its folder
    // otherwise.
    QVERIFY2(notice.contains(place == "file" ? QFileInfo(bank).absoluteFilePath() : QFileInfo(folder).absoluteFilePath()),
             qPrintable(notice));
    // Closed before comparing, so that anything done on closing counts too. In the crashed case
    // the -wal and -shm files must survive with the same bytes.
    connection.close();
    QCOMPARE(folderContents(folder), before);
}

// A refused creation must name the bank in its error, leave the connection closed and leave no
// file behind, not even an empty one.
void TestDatabase::newBankRefusedInReadOnlyFolder()
{
    QTemporaryDir dir;
    const auto wasMode = QFile::permissions(dir.path());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(dir.path(), wasMode); });
    PermissionsBind bind;
    // There is no bank yet, so only the folder's permission decides.
    if (canWriteInFolder(dir.path()))
        QSKIP("File permissions do not bind this process (a privileged user whose capabilities cannot be dropped)");
    const QString bank = dir.filePath(QStringLiteral("新题库.db"));
    DatabaseConnection connection;
    QString error;
    QVERIFY(!connection.open(bank, kPassword, &error, DatabaseConnection::OpenMode::CreateIfMissing));
    QVERIFY2(error.contains(bank), qPrintable(error));
    QVERIFY(!connection.isOpen());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Rebuilds the state after a kill, then checks that useRollbackJournal moves the logged row into
// the bank before the log goes away.
void TestDatabase::rollbackJournalFoldsInAnOldLog()
{
    QTemporaryDir dir;
    const QString bank = dir.filePath(QStringLiteral("数据库.db"));
    makeBank(bank, {QStringLiteral("题")}, true);
    {
        // A mark that only the log holds, as a program killed before its close left it.
        DatabaseConnection writer;
        QString error;
        QVERIFY(writer.open(bank, kPassword, &error));
        QVERIFY(writer.exec("PRAGMA wal_autocheckpoint=0", &error));
        QVERIFY(writer.exec("INSERT INTO t VALUES ('只在日志里的题')", &error));
        QTemporaryDir crashed;
        // Has to happen while the writer is open. Closing folds the log into the bank, and the row
        // would no longer be in the log alone.
        QVERIFY(copyFolder(dir.path(), crashed.path()));
        writer.close();
        // The closed bank already contains the logged row, so the earlier copy takes its place. It
        // must be removed first because QFile::copy does not overwrite.
        QVERIFY(QFile::remove(bank) && QFile::copy(crashed.filePath(QStringLiteral("数据库.db")), bank));
        // Only the -wal file is put back. SQLite rebuilds the -shm file from it.
        QVERIFY(QFile::copy(crashed.filePath(QStringLiteral("数据库.db-wal")), bank + QStringLiteral("-wal")));
    }
    DatabaseConnection connection;
    QString error;
    QVERIFY2(connection.open(bank, kPassword, &error), qPrintable(error));
    QVERIFY(!connection.isReadOnly());
    QVERIFY(connection.useRollbackJournal());
    // In "delete" mode SQLite removes the journal at the end of each transaction, which is why the
    // folder check further down finds the bank alone.
    QCOMPARE(readColumn(connection, "PRAGMA journal_mode"), QStringList{QStringLiteral("delete")});
    QVERIFY(!QFileInfo::exists(bank + QStringLiteral("-wal")));
    QCOMPARE(readColumn(connection, "SELECT x FROM t ORDER BY rowid"),
             (QStringList{QStringLiteral("题"), QStringLiteral("只在日志里的题")}));
    // Between two writes nothing lies beside the bank.
    QVERIFY(connection.exec("INSERT INTO t VALUES ('新题')", &error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("数据库.db")});
    connection.close();
    // On a closed connection the call reports failure.
    QVERIFY(!connection.useRollbackJournal());
}

void TestDatabase::journalLeftByAKill_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("beside its own bank: played back") << false;
    QTest::newRow("beside a bank moved into place: set aside") << true;
}

// Makes a journal that SQLite would play back and puts it beside either its own bank or a
// different one of the same name. Both cases must end with an intact bank holding its own row, 甲
// or 乙.
void TestDatabase::journalLeftByAKill()
{
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString bank = dir.filePath(QStringLiteral("数据库.db"));
    const QString other = dir.filePath(QStringLiteral("另一个.db"));
    makeBank(bank, {QStringLiteral("甲")});
    makeBank(other, {QStringLiteral("乙")});
    QTemporaryDir crashed;
    {
        // A write halfway through: page 1 and the table's page are in the
        // journal. The commit's sync, which comes next, is done by hand below.
        DatabaseConnection writer;
        QString error;
        QVERIFY(writer.open(bank, kPassword, &error));
        QVERIFY(writer.useRollbackJournal());
        // There is no COMMIT, so the journal stays on disk for the copy. Setting user_version
        // changes page 1 and the insert changes the table's page, which puts the old contents of
        // both in the journal.
        QVERIFY(writer.exec("BEGIN; PRAGMA user_version = 7; INSERT INTO t VALUES ('未提交');", &error));
        QVERIFY(copyFolder(dir.path(), crashed.path()));
        // Ends the writer's transaction in the original folder; the copied journal is not
        // affected.
        QVERIFY(writer.exec("ROLLBACK", &error));
    }
    QFile journal(crashed.filePath(QStringLiteral("数据库.db-journal")));
    QVERIFY(journal.open(QIODevice::ReadWrite));
    const QByteArray header = journal.read(28);
    // The journal header stores its numbers in big-endian order; the sector size is at byte 20 and
    // the page size at byte 24.
    const quint32 sector = qFromBigEndian<quint32>(header.constData() + 20);
    const quint32 pageSize = qFromBigEndian<quint32>(header.constData() + 24);
    QVERIFY(journal.size() > sector);
    // The records start after the first sector, and each is a page with a 4-byte page number
    // before it and a 4-byte checksum after it. With sectors of 512, pages of 1024 and a journal
    // of 2576 bytes: (2576 - 512) / 1032 = 2 records.
    const quint32 records = quint32((journal.size() - sector) / (pageSize + 8));
    QVERIFY(records >= 2);
    // What the sync writes last, making the journal one that is played back: its magic and its record count.
    QByteArray synced("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    // Makes room for the count behind the 8 magic bytes; two records are stored as 00 00 00 02.
    synced.resize(12);
    qToBigEndian(records, synced.data() + 8);
    // Reading the header left the position at 28, so without this the bytes would land behind the
    // header.
    QVERIFY(journal.seek(0));
    QCOMPARE(journal.write(synced), 12);
    journal.close();

    QVERIFY(QFile::remove(bank));
    // In the replaced case another bank now has the name the journal belongs to, as after a
    // restored or exchanged file.
    QVERIFY(QFile::copy(replaced ? other : crashed.filePath(QStringLiteral("数据库.db")), bank));
    QVERIFY(QFile::copy(journal.fileName(), bank + QStringLiteral("-journal")));

    DatabaseConnection connection;
    QString error;
    QVERIFY2(connection.open(bank, kPassword, &error), qPrintable(error));
    // Pages of the first bank played into the second would damage it, and this check would show
    // that.
    QCOMPARE(readColumn(connection, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    QCOMPARE(readColumn(connection, "SELECT x FROM t"), QStringList{replaced ? QStringLiteral("乙") : QStringLiteral("甲")});
    // The uncommitted 7 must be gone, or never have arrived.
    QCOMPARE(readColumn(connection, "PRAGMA user_version"), QStringList{QStringLiteral("0")});
    QVERIFY(!QFileInfo::exists(bank + QStringLiteral("-journal")));
    // The journal loses its active name in both cases, but only a foreign one is kept under the
    // new name.
    QCOMPARE(QFileInfo::exists(bank + QStringLiteral("-journal-of-replaced-bank")), replaced);
}

void TestDatabase::banksOfEitherLayout_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("opensOn3");
    QTest::addColumn<int>("format");
    QTest::newRow("made by SQLCipher 3.4.1") << "sqlcipher3.db" << true << int(CipherFormat::Compatible);
    QTest::newRow("made by SQLCipher 4 in its own layout") << "sqlcipher4-layout.db" << false << int(CipherFormat::Sqlcipher4);
}

// Opens, changes and reopens a bank of each layout. The one combination that cannot work, a
// SQLCipher 4 layout on an older library, must fail with a helpful error.
void TestDatabase::banksOfEitherLayout()
{
    QFETCH(QString, file);
    QFETCH(bool, opensOn3);
    QFETCH(int, format);
    QTemporaryDir dir;
    const QString bank = dir.filePath(file);
    QVERIFY(QFile::copy(fixture(file), bank));
    // QFile::copy takes over the permissions of the source, and the update below needs a writable
    // bank.
    QVERIFY(QFile::setPermissions(bank, QFile::ReadOwner | QFile::WriteOwner));
    DatabaseConnection connection;
    QString error;
    const bool opened = connection.open(bank, kPassword, &error);
    if (!onSqlcipher4() && !opensOn3) {
        QVERIFY(!opened);
        // The presenter learns what to do instead of only "wrong password".
        QVERIFY2(error.contains(QStringLiteral("SQLCipher 4")) && error.contains(QStringLiteral("passwd --migrate")),
                 qPrintable(error));
        return;
    }
    QVERIFY2(opened, qPrintable(error));
    QCOMPARE(int(connection.cipherFormat()), format);
    QCOMPARE(readColumn(connection, "SELECT \"题干\" FROM \"题库\" ORDER BY rowid").size(), 3);
    QVERIFY2(connection.exec("UPDATE \"题库\" SET \"是否抽过\" = 1", &error), qPrintable(error));
    connection.close();

    // Written in the layout it was found in, not silently changed.
    QVERIFY2(connection.open(bank, kPassword, &error), qPrintable(error));
    QCOMPARE(int(connection.cipherFormat()), format);
    // DISTINCT gives the single value 1 only if the update reached every question and was still
    // there after reopening.
    QCOMPARE(readColumn(connection, "SELECT DISTINCT \"是否抽过\" FROM \"题库\""), QStringList{QStringLiteral("1")});
}

void TestDatabase::newBankUsesTheSharedLayout()
{
    QTemporaryDir dir;
    const QString bank = dir.filePath(QStringLiteral("数据库.db"));
    makeBank(bank, {QStringLiteral("题")});
    DatabaseConnection connection;
    QString error;
    QVERIFY2(connection.open(bank, kPassword, &error), qPrintable(error));
    QCOMPARE(int(connection.cipherFormat()), int(CipherFormat::Compatible));
    // SQLCipher 3's pages are 1 KiB; SQLCipher 4's own are 4 KiB.
    QCOMPARE(readColumn(connection, "PRAGMA cipher_page_size"), QStringList{QStringLiteral("1024")});
    // Less than 4096 bytes in whole 1 KiB pages means at most three pages. A bank with 4 KiB pages
    // could not be that small.
    QCOMPARE(QFileInfo(bank).size() % 1024, 0);
    QVERIFY(QFileInfo(bank).size() < 4096);
}

// On an older library the conversion must fail without touching the folder. On SQLCipher 4 it must
// keep row numbers, media, triggers and private mode, and do nothing when run again.
void TestDatabase::convertSqlcipher4Layout()
{
    QTemporaryDir dir;
    const QString bank = dir.filePath(QStringLiteral("数据库.db"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("sqlcipher4-layout.db")), bank));
    QVERIFY(QFile::setPermissions(bank, QFile::ReadOwner | QFile::WriteOwner));
    const QMap<QString, QByteArray> before = folderContents(dir.path());
    // Starts as true so that the refused conversion has to clear it.
    bool converted = true;
    QString error;
    if (!onSqlcipher4()) {
        QVERIFY(!convertToCompatibleFormat(bank, kPassword, &converted, &error));
        QVERIFY(!converted);
        QVERIFY2(error.contains(QStringLiteral("SQLCipher 4")), qPrintable(error));
        QCOMPARE(folderContents(dir.path()), before);
        return;
    }
    DatabaseConnection connection;
    QVERIFY2(connection.open(bank, kPassword, &error), qPrintable(error));
    // The copy keeps each question's media with it: a gap in the rows
    // must not move them onto another question.
    QVERIFY(connection.exec("DELETE FROM \"题库\" WHERE rowid = (SELECT min(rowid) FROM \"题库\")", &error));
    // The length 44 is given because the text contains zero bytes, where QByteArray would
    // otherwise stop. "data" begins a new literal because its d and a are hex digits and would be
    // read as part of the \x00 before it.
    const QByteArray sound = QByteArray("RIFF\x2C\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1F\x00\x00"
                                        "\x80\x3E\x00\x00\x02\x00\x10\x00"
                                        "data\x08\x00\x00\x00",
                                        44)
                           + QByteArray(8, '\0');
    // The last question lies behind the gap, so its number would change if the rows were
    // renumbered.
    const qint64 last = readColumn(connection, "SELECT max(rowid) FROM \"题库\"").value(0).toLongLong();
    QVERIFY2(putQuestionMedia(connection, last, MediaRole::Answer, {sound, QStringLiteral("铃.wav")}, nullptr, &error),
             qPrintable(error));
    const QStringList stems = readColumn(connection, "SELECT \"题干\" FROM \"题库\" ORDER BY rowid");
    // Media are tied to a question by its rowid alone. The same query runs before and after the
    // conversion, and must find the same question.
    const QByteArray withMedia = "SELECT q.\"题干\" FROM \"题库\" q JOIN \"题目媒体\" m ON m.\"题目\" = q.rowid";
    const QStringList stemsWithMedia = readColumn(connection, withMedia);
    QCOMPARE(stemsWithMedia.size(), 1);
    connection.close();

    QVERIFY2(convertToCompatibleFormat(bank, kPassword, &converted, &error), qPrintable(error));
    QVERIFY(converted);
    // Neither a working copy nor a journal may remain beside the converted bank.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("数据库.db")});
    COMPARE_MODE(bank, 0600);
    QVERIFY2(connection.open(bank, kPassword, &error), qPrintable(error));
    QCOMPARE(int(connection.cipherFormat()), int(CipherFormat::Compatible));
    QCOMPARE(readColumn(connection, "SELECT \"题干\" FROM \"题库\" ORDER BY rowid"), stems);
    QCOMPARE(readColumn(connection, withMedia), stemsWithMedia);
    QList<MediaItem> items;
    // Uses the row number from before the conversion, so it also proves that the number was kept.
    QVERIFY(questionMedia(connection, last, &items, &error));
    QByteArray bytes;
    // value(0) gives an empty item if the list is empty, so a lost sound fails the check instead
    // of crashing the test.
    QVERIFY2(readMediaBytes(connection, items.value(0).content, &bytes, &error), qPrintable(error));
    QCOMPARE(bytes, sound);
    // The triggers came along: the question's row takes its media with it.
    QVERIFY(connection.exec("DELETE FROM \"题库\"", &error));
    QCOMPARE(readColumn(connection, "SELECT count(*) FROM \"媒体数据\""), QStringList{QStringLiteral("0")});
    connection.close();

    // A second run finds nothing to do and leaves the file alone.
    const QMap<QString, QByteArray> after = folderContents(dir.path());
    QVERIFY2(convertToCompatibleFormat(bank, kPassword, &converted, &error), qPrintable(error));
    // Nothing to convert still counts as success; only the flag, true since the first run, tells
    // the two apart.
    QVERIFY(!converted);
    QCOMPARE(folderContents(dir.path()), after);
}

// Runs without a graphical application object, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
