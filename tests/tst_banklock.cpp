// One program per bank: a second copy on the same data folder is refused
// and names the first; a copy killed without a chance to clean up leaves a
// lock that the next start takes over.
#include "app/Startup.h"
#include "core/BankLock.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestBankLock : public QObject {
    Q_OBJECT
private slots:
    void secondCopyRefusedUntilTheFirstEnds();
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

QTEST_MAIN(TestBankLock)
#include "tst_banklock.moc"
