// Access files: the reader's generic table reading on the fixture files, the
// errors a presenter meets, and the migration of an old Access bank.
#include "ToolTestSupport.h"

#include "core/bank/Database.h"
#include "formats/AccessMigration.h"
#include "formats/MdbReader.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Records = QList<QStringList>;

namespace {

// Only the text is kept; the kind of a cell is lost here, so the boolean column is checked on the
// cells themselves.
QStringList texts(const QList<SourceCell>& cells)
{
    QStringList out;
    for (const SourceCell& cell : cells)
        out << cell.text;
    return out;
}

} // namespace

class TestAccessImport : public QObject {
    Q_OBJECT

private slots:
    void tableOne_data();
    void tableOne();
    void typesTable_data();
    void typesTable();
    void tableNames();
    void noQuestionTable();
    void migration();
    void limits_data();
    void limits();
};

void TestAccessImport::tableOne_data()
{
    QTest::addColumn<QString>("file");
    // A Jet 3/4 database password does not encrypt the pages.
    QTest::newRow("Jet 4, 2000, password") << "V2000_with-password.mdb";
    QTest::newRow("Jet 4, 2003, password") << "V2003_with-password.mdb";
    // The files share one expected content, so the same body checks an .accdb and the two .mdb
    // files.
    QTest::newRow("Access 2010, no password") << "V2010_no-password.accdb";
}

void TestAccessImport::tableOne()
{
    QFETCH(QString, file);
    SourceTable table;
    QString error;
    QVERIFY2(readAccessTable(fixturePath("access/" + file), "Table1", &table, &error), qPrintable(error));
    QCOMPARE(texts(table.header), (QStringList{"ID", "Data"}));
    Records records;
    QList<int> locations;
    for (const SourceRecord& r : table.records) {
        records << texts(r.cells);
        locations << r.location;
    }
    // The ID column is numeric in meaning but is compared as text, which is how the import
    // receives a cell.
    QCOMPARE(records, (Records{{"1", "One"}, {"2", "Two"}, {"3", "Three"}}));
    // Locations count records from 1, not from 0.
    QCOMPARE(locations, (QList<int>{1, 2, 3}));
    // The place is the phrase error messages start from: noQuestionTable expects it followed by
    // 的表头.
    QCOMPARE(table.place, QStringLiteral("表“Table1”"));
}

void TestAccessImport::typesTable_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Jet 4") << "V2000_types.mdb";
    QTest::newRow("Jet 3") << "V1997_no-password.mdb";
}

void TestAccessImport::typesTable()
{
    QFETCH(QString, file);
    SourceTable table;
    QString error;
    QVERIFY2(readAccessTable(fixturePath("access/" + file), "Table1", &table, &error), qPrintable(error));
    QCOMPARE(texts(table.header), (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
    // The full row is looked up by its first cell, so the test does not depend on the order of the
    // records. The pointer stays valid because table is not changed afterwards.
    const SourceRecord* full = nullptr;
    for (const SourceRecord& r : table.records)
        if (!r.cells.isEmpty() && r.cells[0].text == u"abcdefg")
            full = &r;
    QVERIFY(full);
    // Numbers read as a presenter typed them; currency without its padding zeros.
    QCOMPARE(texts(full->cells).mid(0, 8),
             (QStringList{"abcdefg", "hijklmnop", "2", "222", "333333333", "444.555", "1974-09-21 00:00:00", "3.5"}));
    QCOMPARE(full->cells[8].kind, SourceCell::Kind::Boolean);
    QVERIFY(full->cells[8].boolean);
    // The other row's boolean is a false boolean cell, which a flag column takes as no.
    for (const SourceRecord& r : table.records) {
        // Comparing addresses singles out the very record found above, even if another had equal
        // cells.
        if (&r == full)
            continue;
        QCOMPARE(r.cells[8].kind, SourceCell::Kind::Boolean);
        QVERIFY(!r.cells[8].boolean);
    }
}

void TestAccessImport::tableNames()
{
    QStringList names;
    QString error;
    QVERIFY2(accessTableNames(fixturePath("access/V2000_types.mdb"), &names, &error), qPrintable(error));
    // The list is compared exactly, so a system table among the names would fail the test.
    QCOMPARE(names, (QStringList{"Table1", "Table2", "Table3", "Table4"}));
}

void TestAccessImport::noQuestionTable()
{
    // Without --table the import looks for 题库 and lists what there is.
    QList<Question> rows;
    QString error;
    QVERIFY(!readQuestionFile(fixturePath("access/V2003_with-password.mdb"), {}, &rows, &error));
    QVERIFY2(error.contains(QStringLiteral("没有名为“题库”的表")) && error.contains("Table1") && error.contains("--table"),
             qPrintable(error));
    // The tables listed as a help to the presenter must not include Access's own system tables.
    QVERIFY(!error.contains("MSys"));

    // Table1 has no question columns: the header check names them.
    ReadOptions options;
    options.table = "Table1";
    QVERIFY(!readQuestionFile(fixturePath("access/V2003_with-password.mdb"), options, &rows, &error));
    QVERIFY2(error.contains(QStringLiteral("表“Table1”的表头")) && error.contains("“ID”"), qPrintable(error));
}

void TestAccessImport::migration()
{
    QTemporaryDir dir;
    const QString source = fixturePath("access/V2000_types.mdb");
    const QByteArray accessBefore = fileBytes(source);
    const QString bank = dir.filePath("data/数据库.db");
    QString error;
    // The fixture has no table named 题库, so the migration is refused; a refusal leaves neither a
    // new bank behind nor a changed source.
    QVERIFY(!migrateAccessBank(source, bank, &error));
    QVERIFY2(error.contains(QStringLiteral("题库")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(bank));
    QCOMPARE(fileBytes(source), accessBefore);

    // Something that is not an Access file is refused whatever its name.
    const QString csv = dir.filePath("old.mdb");
    // The content is CSV text under an Access suffix, so a check of the name alone would let it
    // through.
    writeFile(csv, "组别,题干,答案\n甲,问,A\n");
    QVERIFY(!migrateAccessBank(csv, bank, &error));
    QVERIFY2(error.contains("Access"), qPrintable(error));
    QVERIFY(!QFileInfo::exists(bank));
}

void TestAccessImport::limits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("deadlineMs"); // 0: the default
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("mentions");

    // This damage sends the library into an endless read of the catalog.
    const QByteArray endless = damagedCopy(fileBytes(fixturePath("access/V1997_no-password.mdb")), 54);
    // The deadline of 1000 ms is what the message reports as 1 秒.
    QTest::newRow("too slow") << endless << "题库" << 1000 << false << QStringList{"超过了 1 秒", "已损坏", ".xlsx"};
    // The flag is already set when the read starts, which tests cancelling without a second
    // thread. The deadline of 0 leaves the default in force, so it is the flag that must end the
    // read.
    QTest::newRow("cancelled") << endless << "题库" << 0 << true << QStringList{"取消"};
}

void TestAccessImport::limits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, table);
    QFETCH(int, deadlineMs);
    QFETCH(bool, cancel);
    QFETCH(QStringList, mentions);

    QTemporaryDir dir;
    const QString path = dir.filePath("旧题库.mdb");
    writeFile(path, bytes);
    // control and source hold pointers to the objects declared before them, so this order keeps
    // each target alive for as long as it is pointed to.
    std::atomic<bool> cancelled{cancel};
    ImportControl control;
    control.accessDeadline = std::chrono::milliseconds(deadlineMs);
    control.cancel = &cancelled;
    SourceTable source;
    // The deadline and the cancel flag reach the reader through the table it fills, not through an
    // argument of their own.
    source.control = &control;
    QString error;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!readAccessTable(path, table, &source, &error));
    // Well before the default deadline of ten seconds and more.
    QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    for (const QString& m : mentions)
        QVERIFY2(error.contains(m), qPrintable(error));
    QVERIFY2(!error.contains(u'\n'), qPrintable(error));
    // Giving up on a read must leave the presenter's file byte for byte as it was.
    QCOMPARE(fileBytes(path), bytes);
}

QTEST_GUILESS_MAIN(TestAccessImport)
#include "tst_accessimport.moc"
