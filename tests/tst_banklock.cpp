// One program per bank: a second copy on the same data folder is refused
// and names the first; a copy killed without a chance to clean up leaves a
// lock that the next start takes over; a lock that cannot be made on a
// bank that can be written refuses the start; every name of a bank meets
// the same lock.
#include "app/Startup.h"
#include "core/bank/BankLock.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

class TestBankLock : public QObject {
    Q_OBJECT
private slots:
    void secondCopyRefusedUntilTheFirstEnds();
    void startRefusedWhereNoLockCanBeWritten();
    void linkedNamesMeetOneLock_data();
    void linkedNamesMeetOneLock();
    void programOnALinkedBankRefused();
};

namespace {

// The program on folder, headless; started, not waited for.
void startProgram(QProcess& program, const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUIZDRAW_PROGRAM), {QStringLiteral("--data"), folder});
}

// A bank of one question at path.
void makeBank(const QString& path)
{
    QString error;
    QVERIFY2(createBank(path, {question(QStringLiteral("1"), QStringLiteral("必答题"))}, &error), qPrintable(error));
}

} // namespace

void TestBankLock::secondCopyRefusedUntilTheFirstEnds()
{
    QTemporaryDir folder;
    const QString bank = folder.filePath(QStringLiteral("数据库.db"));
    QString error;
    QVERIFY2(createBank(bank, {question(QStringLiteral("1"), QStringLiteral("必答题"))}, &error), qPrintable(error));
    const QString lockFile = folder.filePath(QStringLiteral("数据库.db.lock"));
    QCOMPARE(BankLock::lockFilePathFor(bank), lockFile);

    QProcess first;
    startProgram(first, folder.path());
    const auto stop = qScopeGuard([&] {
        first.kill();
        first.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lockFile), 20000);
    const QString firstPid = QString::number(first.processId());

    // A second program ends at once with status 2, naming the first.
    QProcess second;
    startProgram(second, folder.path());
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 2);
    // The program's QTextStream writes UTF-8 on every system, whatever its code page.
    const QString said = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("进程号 %1").arg(firstPid)) && said.contains(bank), qPrintable(said));

    // The same refusal goes through the program's notices: one, with the process id.
    RecordingNotices notices;
    BankLock lock(bank);
    QVERIFY(!lockBank(lock, bank, notices));
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts[0].contains(firstPid), qPrintable(notices.texts[0]));

    // A kill leaves the lock file behind; its holder is gone, so it is taken over.
    // QProcess's kill is SIGKILL on POSIX and TerminateProcess on Windows: no cleanup either way.
    first.kill();
    QVERIFY(first.waitForFinished(20000));
    QVERIFY(QFileInfo::exists(lockFile));
    QVERIFY(lockBank(lock, bank, notices));
    QCOMPARE(notices.texts.size(), 1);

    // Now this process is the one a new copy is told about.
    QProcess third;
    startProgram(third, folder.path());
    QVERIFY(third.waitForFinished(20000));
    QCOMPARE(third.exitCode(), 2);
    QVERIFY(QString::fromUtf8(third.readAllStandardError())
                .contains(QStringLiteral("进程号 %1").arg(QCoreApplication::applicationPid())));
}

void TestBankLock::startRefusedWhereNoLockCanBeWritten()
{
#ifndef Q_OS_UNIX
    QSKIP("A full disk is simulated with a file size limit of 0, which only POSIX has");
#else
    QTemporaryDir folder;
    const QString bank = folder.filePath(QStringLiteral("数据库.db"));
    makeBank(bank);
    if (QTest::currentTestFailed())
        return;
    const QString lockFile = BankLock::lockFilePathFor(bank);

    // No byte can be written to any file, as on a full disk: the lock file
    // is made, its contents fail, and Qt removes it again.
    QProcess program;
    program.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &none);
    });
    startProgram(program, folder.path());
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });
    QVERIFY2(program.waitForFinished(20000), "the program ran without its bank's lock");
    QCOMPARE(program.exitCode(), 2);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("无法建立题库锁文件 %1").arg(lockFile)) && said.contains(QStringLiteral("本程序不会启动")),
             qPrintable(said));
    QVERIFY(!QFileInfo::exists(lockFile));

    // The same through the program's notices, and the tool's words for the same failure.
    RecordingNotices notices;
    BankLock lock(bank);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit none{0, was.rlim_max};
    setrlimit(RLIMIT_FSIZE, &none);
    QCOMPARE(int(lock.tryLock()), int(BankLock::Outcome::Failed));
    QVERIFY(!lockBank(lock, bank, notices));
    setrlimit(RLIMIT_FSIZE, &was);
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts[0].contains(lockFile) && notices.texts[0].contains(QStringLiteral("然后再试")),
             qPrintable(notices.texts[0]));

    // With room again the lock is made, and held.
    QVERIFY(lockBank(lock, bank, notices));
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY(QFileInfo::exists(lockFile));
#endif
}

void TestBankLock::linkedNamesMeetOneLock_data()
{
    QTest::addColumn<bool>("bankExists");
    QTest::addColumn<bool>("linkFolder");
    QTest::newRow("bank file linked") << true << false;
    QTest::newRow("data folder linked") << true << true;
    QTest::newRow("link to a bank not made yet") << false << false;
    QTest::newRow("linked folder, bank not made yet") << false << true;
}

void TestBankLock::linkedNamesMeetOneLock()
{
    QFETCH(bool, bankExists);
    QFETCH(bool, linkFolder);
    QTemporaryDir first;
    QTemporaryDir other;
    const QString bank = first.filePath(QStringLiteral("数据库.db"));
    if (bankExists)
        makeBank(bank);
    if (QTest::currentTestFailed())
        return;
    QString named = other.filePath(QStringLiteral("数据库.db"));
    if (linkFolder) {
        const QString folderLink = other.filePath(QStringLiteral("数据"));
        if (!makeSymbolicLink(first.path(), folderLink))
            QSKIP("This file system cannot make symbolic links");
        named = QDir(folderLink).filePath(QStringLiteral("数据库.db"));
    } else if (!makeSymbolicLink(bank, named)) {
        QSKIP("This file system cannot make symbolic links");
    }
    const QString realLock = QFileInfo(first.path()).canonicalFilePath() + QStringLiteral("/数据库.db.lock");
    QCOMPARE(BankLock::lockFilePathFor(bank), realLock);
    QCOMPARE(BankLock::lockFilePathFor(named), realLock);

    BankLock held(bank);
    QCOMPARE(int(held.tryLock()), int(BankLock::Outcome::Taken));
    BankLock second(named);
    QCOMPARE(int(second.tryLock()), int(BankLock::Outcome::HeldByOther));
    QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
}

void TestBankLock::programOnALinkedBankRefused()
{
    QTemporaryDir folder;
    QTemporaryDir other;
    const QString bank = folder.filePath(QStringLiteral("数据库.db"));
    makeBank(bank);
    if (QTest::currentTestFailed())
        return;
    const QString linked = other.filePath(QStringLiteral("数据库.db"));
    if (!makeSymbolicLink(bank, linked))
        QSKIP("This file system cannot make symbolic links");

    QProcess first;
    startProgram(first, folder.path());
    const auto stop = qScopeGuard([&] {
        first.kill();
        first.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(BankLock::lockFilePathFor(bank)), 20000);

    // The other data folder names the same bank file: refused, naming the first copy and the real file.
    QProcess second;
    startProgram(second, other.path());
    const auto stopSecond = qScopeGuard([&] {
        second.kill();
        second.waitForFinished();
    });
    QVERIFY2(second.waitForFinished(20000), "a second program runs on the same bank through a link");
    QCOMPARE(second.exitCode(), 2);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("进程号 %1").arg(first.processId())) && said.contains(linked)
                 && said.contains(BankLock::resolvedBankPath(bank)),
             qPrintable(said));
    QVERIFY(!QFileInfo::exists(linked + QStringLiteral(".lock")));
}

QTEST_MAIN(TestBankLock)
#include "tst_banklock.moc"
