// Starting with an old Access bank and no bank file.
#include "gui/stage/MainWindow.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QtTest>

// Each test lays out the data files first and then constructs StartedProgram, since what the start
// does depends on what it finds there. The outcome is read from the notices, the store and the
// files left on disk.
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
    StartedProgram program(dirs);
    // QCOMPARE leaves the test on a mismatch, so first() below is not reached with an empty list.
    QCOMPARE(program.notices.texts.size(), 1);
    QVERIFY2(program.notices.texts.first().contains("数据库.mdb"), qPrintable(program.notices.texts.first()));
    QVERIFY(!program.store.isOpen());
    QVERIFY(!QFile::exists(dirs.bankPath()));
    QCOMPARE(dirs.readProgramFile("data/数据库.mdb"), before);
}

void TestMigration::existingBankIsLeftAlone()
{
    TestDirectories dirs;
    QString error;
    QVERIFY(createBank(dirs.bankPath(), {{{"组别", "必答题"}}}, &error));
    // These bytes are no Access database, so an attempt to move them should show up as a notice;
    // the empty list below rules that out.
    dirs.writeProgramFile("data/数据库.mdb", "not read at all");
    StartedProgram program(dirs);
    QVERIFY(program.store.isOpen());
    QCOMPARE(program.store.path(), dirs.bankPath());
    QCOMPARE(program.notices.texts, QStringList());
    QCOMPARE(dirs.readProgramFile("data/数据库.mdb"), QByteArray("not read at all"));
}

QTEST_MAIN(TestMigration)
#include "tst_migration.moc"
