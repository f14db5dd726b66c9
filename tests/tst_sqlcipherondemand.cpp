// The program loads SQLCipher when it first opens a bank, on whichever
// thread that is, rather than before main(); this test is linked the same way.
// A library that is not SQLCipher ends the open with a text that says what
// to install, and no crash.
#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// Carries the bank's path from notSqlcipherSaysWhatToInstall() to the second process it starts. A
// non-empty childArguments() result for it sends main() to runChild().
const char kChildVariable[] = "QUIZDRAW_SQLCIPHER_CHILD";

// Looks for the library's file name in the process's own memory map, which shows what is loaded
// without loading it. A map that cannot be read also counts as not loaded.
bool sqlcipherMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QUIZDRAW_SQLCIPHER_LIBRARY);
}

// The child: opens the bank it is given and says how that went.
int runChild(const QStringList& arguments)
{
    DatabaseConnection connection;
    QString error;
    const bool opened = connection.open(arguments.value(0), bankPassword(), &error);
    // The parent sees just this text and the exit code: "opened" with 0, or the error with 1.
    QTextStream(stdout) << (opened ? QStringLiteral("opened") : error) << Qt::endl;
    return opened ? 0 : 1;
}

} // namespace

class TestSqlcipherOnDemand : public QObject {
    Q_OBJECT
private slots:
    // Must stay the first slot: Qt Test runs slots in declaration order, and the other one creates
    // a bank in this same process, after which the library is already mapped.
    void loadedByTheFirstOpenOnAnyThread();
    void notSqlcipherSaysWhatToInstall();
};

void TestSqlcipherOnDemand::loadedByTheFirstOpenOnAnyThread()
{
    QVERIFY2(!sqlcipherMapped(), "SQLCipher was loaded before the first open");
    QTemporaryDir folder;
    const QString bank = folder.filePath(QStringLiteral("数据库.db"));
    QString error;
    bool created = false;
    // The join lets this thread read created and error, which the other thread writes by
    // reference.
    std::thread([&] {
        created = createBank(bank, {question(QStringLiteral("1"), QStringLiteral("必答题")),
                                    question(QStringLiteral("2"), QStringLiteral("必答题"), 1)},
                             &error);
    }).join();
    QVERIFY2(created, qPrintable(error));
    QVERIFY(sqlcipherMapped());

    // The main thread now works with the library that the finished thread brought in.
    QuestionStore store;
    QVERIFY2(store.open(bank, bankPassword(), &error), qPrintable(error));
    QCOMPARE(store.counts(QStringLiteral("必答题")), (GroupCounts{2, 1}));
}

void TestSqlcipherOnDemand::notSqlcipherSaysWhatToInstall()
{
    QTemporaryDir folder;
    const QString bank = folder.filePath(QStringLiteral("数据库.db"));
    QString error;
    // The bank is made here with the real library, so the child cannot fail merely because the
    // file is missing.
    QVERIFY2(createBank(bank, {question(QStringLiteral("1"), QStringLiteral("必答题"))}, &error), qPrintable(error));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), bank);
    // The dynamic loader takes this path when a process starts, so it has to be in the child's
    // environment before start().
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(QUIZDRAW_NOT_SQLCIPHER_DIR));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    // Tells a crash from a refused open, which ends normally with code 1.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    const QString said = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString& part : {bank, QStringLiteral(QUIZDRAW_SQLCIPHER_LIBRARY), QStringLiteral("sqlite3_"),
                                QStringLiteral("请重新安装 libsqlcipher0")})
        QVERIFY2(said.contains(part), qPrintable(said));
}

int main(int argc, char** argv)
{
    const QStringList child = childArguments(kChildVariable);
    QCoreApplication application(argc, argv);
    // The child has to leave here; running the tests would make it start a child in turn.
    if (!child.isEmpty())
        return runChild(child);
    TestSqlcipherOnDemand test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sqlcipherondemand.moc"
