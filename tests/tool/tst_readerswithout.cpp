// A build without mdbtools or FreeXL (the Windows build): an Access file or
// an .xls is refused with a message that names the file and says how to get
// an .xlsx from it, and no bank is made.
#include "ToolTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestReadersWithout : public QObject {
    Q_OBJECT
private slots:
    void refusedWithAdvice_data();
    void refusedWithAdvice();
};

void TestReadersWithout::refusedWithAdvice_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("readerBuilt");
    QTest::newRow("Access 97") << "access/V1997_no-password.mdb" << bool(QUIZDRAW_HAS_ACCESS);
    QTest::newRow("Excel 97-2003") << "spreadsheets/libreoffice-formulas.xls" << bool(QUIZDRAW_HAS_XLS);
}

void TestReadersWithout::refusedWithAdvice()
{
    QFETCH(QString, file);
    QFETCH(bool, readerBuilt);
    if (readerBuilt)
        QSKIP("this build reads the format");
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const Run run = runTool({"import", fixturePath(file), "--bank", "b.db"});
    QDir::setCurrent(previous);
    QVERIFY(run.status != 0);
    const QString message = run.err.join(u'\n');
    QVERIFY2(message.contains(QFileInfo(fixturePath(file)).absoluteFilePath()), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral(".xlsx")), qPrintable(message));
    QVERIFY(!QFileInfo::exists(dir.filePath("b.db")));
}

QTEST_GUILESS_MAIN(TestReadersWithout)
#include "tst_readerswithout.moc"
