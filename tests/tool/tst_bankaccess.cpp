// The bank tool where the bank cannot be written, is in SQLCipher 4's own
// layout, or still has the password every copy shares.
#include "ToolTestSupport.h"

#include "core/bank/Database.h"
#include "tests/support/PermissionsBind.h"
#include "tools/BankTool.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Keeps the tool's reminder lines, told by their prefix, in the order printed.
QStringList reminders(const Run& run)
{
    QStringList found;
    for (const QString& line : run.out)
        if (line.startsWith(QStringLiteral("提醒：")))
            found << line;
    return found;
}

} // namespace

class TestBankAccess : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void checkRemindsOfTheDefaultPassword_data();
    void checkRemindsOfTheDefaultPassword();
    void readOnlyBank_data();
    void readOnlyBank();
    void migrate_data();
    void migrate();

private:
    // Each test runs in a program directory of its own.
    std::unique_ptr<TestDirectories> dir_;
};

// Qt Test calls this before each data row, so no row sees the files or the password setting of the
// one before.
void TestBankAccess::init()
{
    dir_ = std::make_unique<TestDirectories>();
    qunsetenv("QUIZDRAW_BANK_PASSWORD");
}

// Runs after a failed check too, where the test function has returned early and left its setting
// in the environment.
void TestBankAccess::cleanup()
{
    dir_.reset();
    qunsetenv("QUIZDRAW_BANK_PASSWORD");
}

void TestBankAccess::checkRemindsOfTheDefaultPassword_data()
{
    QTest::addColumn<QByteArray>("setting"); // empty: not set
    QTest::addColumn<bool>("reminded");
    QTest::newRow("setting not set") << QByteArray() << true;
    QTest::newRow("setting equal to the default") << QByteArray("640215") << true;
    QTest::newRow("a password of one's own") << QByteArray("本馆-2026") << false;
}

// The setting is in place before the import, so the bank is created with the same password that
// check then opens it with.
void TestBankAccess::checkRemindsOfTheDefaultPassword()
{
    QFETCH(QByteArray, setting);
    QFETCH(bool, reminded);
    if (!setting.isEmpty())
        qputenv("QUIZDRAW_BANK_PASSWORD", setting);
    QCOMPARE(runTool({"import", fixturePath("spreadsheets/questions-utf8.csv"), "--bank", "q.db"}).status, 0);
    const Run run = runTool({"check", "--bank", "q.db"});
    // check may end with a status other than 0 because of problems in the data, such as a missing
    // group list; 1 would mean that it could not do its work.
    QVERIFY2(run.status != 1, qPrintable(run.err.join(u'\n')));
    const QStringList found = reminders(run);
    QCOMPARE(found.size(), reminded ? 1 : 0);
    if (reminded) {
        QVERIFY2(found[0].contains(QStringLiteral("默认密码")) && found[0].contains(QStringLiteral("quizdraw-bank passwd")),
                 qPrintable(found[0]));
        // Saying how to change it never means saying what it is.
        QVERIFY(!found[0].contains(QStringLiteral("640215")));
    }
}

// Reading commands must succeed on the locked folder, and writing commands must refuse with one
// message.
void TestBankAccess::readOnlyBank_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("mention");
    const QStringList bank{"--bank", "data/q.db"};
    QTest::newRow("list reads it") << (QStringList{"list"} + bank) << false << QStringLiteral("共 11 道题");
    QTest::newRow("check reminds that no draw is recorded")
        << (QStringList{"check"} + bank) << false << QStringLiteral("不会记录抽过的题");
    QTest::newRow("reset refuses") << (QStringList{"reset"} + bank) << true << QStringLiteral("不能写入");
    QTest::newRow("passwd refuses") << (QStringList{"passwd", "--new-password-env", "QUIZDRAW_NEW"} + bank) << true
                                    << QStringLiteral("不能写入");
    QTest::newRow("import refuses") << (QStringList{"import", fixturePath("spreadsheets/questions-utf8.csv"), "--replace"} + bank)
                                    << true << QStringLiteral("不能写入");
}

void TestBankAccess::readOnlyBank()
{
    QFETCH(QStringList, args);
    QFETCH(bool, refused);
    QFETCH(QString, mention);
    QVERIFY(QDir().mkpath("data"));
    QCOMPARE(runTool({"import", fixturePath("spreadsheets/questions-utf8.csv"), "--bank", "data/q.db"}).status, 0);
    // Resetting once while the folder is still writable creates the contest record, so the
    // comparison at the end has real content to compare.
    QCOMPARE(runTool({"reset", "--bank", "data/q.db"}).status, 0);
    const QByteArray before = fileBytes("data/q.db");
    // The reset above left its line in the contest record; the run below may add nothing.
    const QStringList filesBefore = QDir("data").entryList(QDir::Files | QDir::Hidden);
    const QByteArray recordBefore = fileBytes("data/抽题记录.csv");
    // Needed by the passwd row alone: without a new password that command could fail for a
    // different reason than the folder.
    qputenv("QUIZDRAW_NEW", "另一个密码");
    const auto wasMode = QFile::permissions("data");
    // Read and execute without write lets files in the folder be opened but none be created,
    // renamed or removed.
    QVERIFY(QFile::setPermissions("data", QFile::ReadOwner | QFile::ExeOwner));
    // Restores the mode on every way out, a failed check or a skip included; otherwise the
    // temporary folder could not be emptied.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions("data", wasMode);
        qunsetenv("QUIZDRAW_NEW");
    });

    PermissionsBind bind;
    // A probe file shows whether the mode really stops this process. If it can be created, the
    // refusals below could not happen, so the test is skipped.
    QFile probe("data/probe");
    if (probe.open(QIODevice::WriteOnly))
        QSKIP("File permissions do not bind this process (a privileged user whose capabilities cannot be dropped)");
    const Run run = runTool(args);
    // check's status says whether it found problems; only 1 is a failure.
    QCOMPARE(run.status == 1, refused);
    const QString said = (run.out + run.err).join(u'\n');
    QVERIFY2(said.contains(mention), qPrintable(said));
    if (refused) {
        // A refusal is a single line that names the folder by its absolute path.
        QCOMPARE(run.err.size(), 1);
        QVERIFY2(run.err[0].contains(QDir::current().absoluteFilePath("data")), qPrintable(run.err[0]));
    }
    QCOMPARE(fileBytes("data/q.db"), before);
    QCOMPARE(QDir("data").entryList(QDir::Files | QDir::Hidden), filesBefore);
    QCOMPARE(fileBytes("data/抽题记录.csv"), recordBefore);
}

void TestBankAccess::migrate_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("mention");
    // The expected result for SQLCipher 4's layout depends on the library the test runs with:
    // version 4 converts the bank, and another version has to refuse with status 1.
    const bool on4 = cipherLibraryVersion().startsWith(u'4');
    QTest::newRow("already readable by both") << "banks/sqlcipher3.db" << QStringList{} << 0 << QStringLiteral("不需要转换");
    QTest::newRow("SQLCipher 4's own layout") << "banks/sqlcipher4-layout.db" << QStringList{} << (on4 ? 0 : 1)
                                              << (on4 ? QStringLiteral("已把题库") : QStringLiteral("SQLCipher 4"));
    // Refused with either library version, since the two requests may not be combined.
    QTest::newRow("with a new password as well")
        << "banks/sqlcipher4-layout.db" << QStringList{"--new-password-env", "QUIZDRAW_NEW"} << 1
        << QStringLiteral("不能和 --new-password-env 一起用");
}

void TestBankAccess::migrate()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    QFETCH(QString, mention);
    QVERIFY(QFile::copy(fixturePath(fixture), "q.db"));
    // QFile::copy() carries over the fixture's permissions, which may be read-only in a source
    // tree; migrating needs to write.
    QVERIFY(QFile::setPermissions("q.db", QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray before = fileBytes("q.db");
    const Run run = runTool(QStringList{"passwd", "--migrate", "--bank", "q.db"} + extra);
    QCOMPARE(run.status, status);
    const QString said = (run.out + run.err).join(u'\n');
    QVERIFY2(said.contains(mention), qPrintable(said));
    // A converted bank must open with the standing password and still hold its 3 questions; after
    // a refusal the file must be the same byte for byte.
    if (status == 0) {
        bool ok = false;
        QCOMPARE(bankRows("q.db", bankPassword(), &ok).size(), 3);
        QVERIFY(ok);
    } else {
        QCOMPARE(fileBytes("q.db"), before);
    }
    // Neither outcome may leave a temporary file, a backup or a journal beside the bank.
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden), QStringList{"q.db"});
}

QTEST_GUILESS_MAIN(TestBankAccess)
#include "tst_bankaccess.moc"
