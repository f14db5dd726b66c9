// Starting with an old Access bank and no bank file.
#include "app/ApplicationState.h"
#include "app/Startup.h"
#include "bank/QuestionBank.h"
#include "tests/support/TestSupport.h"
#include "ui/MainWindow.h"

#include <QFile>
#include <QtTest>

class TestMigration : public QObject {
    Q_OBJECT
private slots:
    void accessFileWithoutQuestionTableIsReportedOnce();
    void existingBankIsLeftAlone();
};

void TestMigration::accessFileWithoutQuestionTableIsReportedOnce()
{
    TestDirectories dirs;
    const QString access = dirs.programDir() + "/data/数据库.mdb";
    QVERIFY(QFile::copy(QStringLiteral(QUIZDRAW_FIXTURES "/access/V1997_no-password.mdb"), access));
    const QByteArray before = dirs.readProgramFile("data/数据库.mdb");
    NoticeCatcher notices;
    MainWindow window;
    mainWindowCreated(window);
    QTRY_COMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts.first().contains("数据库.mdb"), qPrintable(notices.texts.first()));
    QVERIFY(!window.bank.数据库连接1.isOpen());
    QVERIFY(!QFile::exists(dirs.bankPath()));
    QCOMPARE(dirs.readProgramFile("data/数据库.mdb"), before);
}

void TestMigration::existingBankIsLeftAlone()
{
    TestDirectories dirs;
    QString error;
    QVERIFY(createBank(dirs.bankPath(), {{{"组别", "必答题"}}}, &error));
    dirs.writeProgramFile("data/数据库.mdb", "not read at all");
    NoticeCatcher notices;
    MainWindow window;
    mainWindowCreated(window);
    QVERIFY(window.bank.数据库连接1.isOpen());
    QVERIFY(notices.texts.isEmpty());
}

QTEST_MAIN(TestMigration)
#include "tst_migration.moc"
