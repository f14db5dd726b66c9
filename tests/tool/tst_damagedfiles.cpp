// Damaged and refused files of every format: what each reader says (the
// file, what is wrong, one Chinese line), and that an import that fails for
// any reason leaves the bank byte for byte as it was.
#include "ToolTestSupport.h"

#include "core/bank/Database.h"
#include "formats/MdbReader.h"
#include "formats/OdsReader.h"
#include "formats/XlsxReader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the file at path with the reader of its format: the file's name
// tells the reader here, where the import would look at the content.
bool readWithItsReader(const QString& format, const QString& path, QString* error)
{
    SourceTable table;
    if (format == u"xlsx" || format == u"ods") {
        QByteArray bytes;
        if (!readWholeFile(path, &bytes, error))
            return false;
        return format == u"xlsx" ? parseXlsx(bytes, path, {}, &table, error) : parseOds(bytes, path, {}, &table, error);
    }
    if (format == u"mdb" || format == u"accdb")
        return readAccessTable(path, QStringLiteral("Table1"), &table, error);
    qFatal("no reader for %s", qPrintable(format));
}

} // namespace

class TestDamagedFiles : public QObject {
    Q_OBJECT

private slots:
    void damagedFile_data();
    void damagedFile();
    void failedImportLeavesBankUnchanged_data();
    void failedImportLeavesBankUnchanged();
};

void TestDamagedFiles::damagedFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("mentions");
    // A workbook's XML parser may add what it said, in English, on a
    // technical line of its own; the Access reader never has one.
    QTest::addColumn<bool>("detailLine");

    const QByteArray xlsx = fileBytes(fixturePath("spreadsheets/questions.xlsx"));
    QTest::newRow("xlsx: cut in half") << "xlsx" << xlsx.left(xlsx.size() / 2) << QStringList{"xlsx", "损坏"} << true;
    QTest::newRow("xlsx: only the zip signature") << "xlsx" << QByteArray("PK\x03\x04") << QStringList{"xlsx"} << true;
    QTest::newRow("xlsx: a zip without a workbook")
        << "xlsx" << zipParts({{"hello.txt", "hi"}}) << QStringList{"xl/workbook.xml"} << true;
    QTest::newRow("xlsx: shared string out of range")
        << "xlsx" << oneRow("<c r=\"A2\" t=\"s\"><v>5</v></c>", "<si><t>甲</t></si>") << QStringList{"共享文字", "第 2 行"}
        << true;
    QTest::newRow("xlsx: shared strings broken after the ones used")
        << "xlsx" << oneRow("<c r=\"A2\" t=\"s\"><v>0</v></c>", "<si><t>甲</t></si><si><t>x")
        << QStringList{"sharedStrings.xml", "XML"} << true;
    QTest::newRow("xlsx: broken sheet XML") << "xlsx" << workbookWith("<row r=\"1\"><c r=\"A1\"><v>1</v></row>")
                                            << QStringList{"XML"} << true;
    // An error without a sentence of its own: the parser's English stays on the technical line.
    QTest::newRow("xlsx: duplicate attribute") << "xlsx" << workbookWith("<row r=\"1\" r=\"1\"><c r=\"A1\"><v>1</v></c></row>")
                                               << QStringList{"XML", "\n技术细节：duplicate attribute"} << true;
    QTest::newRow("xlsx: empty sheet") << "xlsx" << workbookWith("") << QStringList{"没有表头行"} << true;
    QTest::newRow("xlsx: cell reference past the last column")
        << "xlsx" << workbookWith("<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>") << QStringList{"单元格"} << true;
    QTest::newRow("xlsx: sheet part missing")
        << "xlsx"
        << zipParts({{"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets>"
                                         "<sheet name=\"题库\" sheetId=\"1\"/></sheets></workbook>"}})
        << QStringList{"sheet1.xml"} << true;
    // Styles are read whole by a reader that keeps every open element: a
    // part nested deeper than any workbook is refused, as the other parts are.
    QTest::newRow("xlsx: styles nested past the cap")
        << "xlsx"
        << workbookWith(kHeaderRow, {}, QStringLiteral("题库"),
                        QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300))
        << QStringList{"styles.xml", "嵌套超过 256 层"} << true;

    const QByteArray ods = fileBytes(fixturePath("spreadsheets/libreoffice.ods"));
    QTest::newRow("ods: cut in half") << "ods" << ods.left(ods.size() / 2) << QStringList{".ods", "损坏"} << true;
    QTest::newRow("ods: no content") << "ods" << zipParts({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}})
                                     << QStringList{"content.xml"} << true;
    QTest::newRow("ods: broken XML") << "ods"
                                     << zipParts({{"content.xml", kOdsHead + "<table:table table:name=\"a\"><table:table-row>"}})
                                     << QStringList{"XML"} << true;
    QTest::newRow("ods: no sheet") << "ods" << odsPackage("") << QStringList{"没有工作表"} << true;
    QTest::newRow("ods: a question row repeated past the last row")
        << "ods"
        << odsPackage(odsSheet("题库", kOdsHeader + "<table:table-row table:number-rows-repeated=\"2000000\">" + odsCell("甲")
                                           + "</table:table-row>"))
        << QStringList{"1048576"} << true;
    QTest::newRow("ods: a cell repeated past the last column")
        << "ods"
        << odsPackage(
               odsSheet("题库", kOdsHeader
                                    + "<table:table-row><table:table-cell table:number-columns-repeated=\"20000\" "
                                      "office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row>"))
        << QStringList{"16384"} << true;
    QTest::newRow("ods: password-protected")
        << "ods"
        << zipParts({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                     {"META-INF/manifest.xml", "<manifest:manifest><manifest:file-entry manifest:full-path=\"content.xml\">"
                                               "<manifest:encryption-data/></manifest:file-entry></manifest:manifest>"},
                     {"content.xml", "\x01\x02"}})
        << QStringList{"加密", "取消密码"} << true;

#if QUIZDRAW_HAS_ACCESS
    // What the Access reader says of a damaged file; a build without it
    // (the Windows one) says the same of every Access file, which
    // tst_readerswithout checks.
    QTest::newRow("accdb: encrypted") << "accdb" << fileBytes(fixturePath("access/V2010_with-password.accdb"))
                                      << QStringList{"加密", ".xlsx", "导出"} << false;
    const QByteArray jet4 = fileBytes(fixturePath("access/V2000_with-password.mdb"));
    QTest::newRow("mdb: cut mid-page") << "mdb" << jet4.left(4096 * 3 + 100) << QStringList{"损坏"} << false;
    QTest::newRow("mdb: cut at a page boundary") << "mdb" << jet4.left(4096 * 4) << QStringList{"Access"} << false;
    QTest::newRow("mdb: header only") << "mdb" << jet4.left(100) << QStringList{"损坏"} << false;
#endif
}

void TestDamagedFiles::damagedFile()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, mentions);
    QFETCH(bool, detailLine);
    QVERIFY(!bytes.isEmpty());
    QTemporaryDir dir;
    const QString name = QStringLiteral("坏文件.") + format;
    writeFile(dir.filePath(name), bytes);
    QString error;
    QVERIFY(!readWithItsReader(format, dir.filePath(name), &error));
    QVERIFY2(error.contains(name), qPrintable(error));
    for (const QString& m : mentions)
        QVERIFY2(error.contains(m), qPrintable(error));
    // The presenter reads one Chinese line; what a library said in English,
    // if anything, is on a second line of its own.
    const QStringList lines = error.split(u'\n');
    if (detailLine)
        QVERIFY2(lines.size() == 1 || (lines.size() == 2 && lines[1].startsWith(QStringLiteral("技术细节："))),
                 qPrintable(error));
    else
        QVERIFY2(lines.size() == 1, qPrintable(error));
    static const QRegularExpression englishWords(QStringLiteral("[A-Za-z]{2,} [A-Za-z]{2,}"));
    QVERIFY2(!englishWords.match(lines[0]).hasMatch(), qPrintable(error));
}

void TestDamagedFiles::failedImportLeavesBankUnchanged_data()
{
    QTest::addColumn<QString>("name");     // the file imported; its ending is not what decides its format
    QTest::addColumn<QByteArray>("bytes"); // empty: the file does not exist
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("password"); // empty: the bank's own
    QTest::addColumn<bool>("bankExists");  // else the import would create the bank
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<bool>("detailLine"); // a technical line may follow, as for damagedFile

    const int replace = int(ImportMode::Replace);
    const QByteArray good = "组别,题干,答案\n甲,问,A\n";
    QTest::newRow("csv: yes/no cell maybe") << "题目.csv" << QByteArray("组别,题干,答案,是否抽过\n甲,问,A,否\n甲,问,A,maybe\n")
                                            << replace << QString() << true << QStringList{"第 3 行", "是否抽过"} << false;
    QTest::newRow("csv: no 答案 column") << "题目.csv" << QByteArray("组别,题干\n甲,问\n") << replace << QString() << true
                                         << QStringList{"答案"} << false;
    QTest::newRow("csv: invalid text") << "题目.csv" << QByteArray("组别,题干,答案\n\xFF,x,y\n") << int(ImportMode::Append)
                                       << QString() << true << QStringList{"UTF-8"} << false;
    QTest::newRow("csv: unterminated quote") << "题目.csv" << QByteArray("组别,题干,答案\n甲,\"问,A\n") << replace << QString()
                                             << true << QStringList{"第 2 行", "引号"} << false;
    QTest::newRow("csv: missing file") << "题目.csv" << QByteArray() << replace << QString() << true << QStringList{"不存在"}
                                       << false;
    // Enough rows that the write spills out of the cache into the bank file
    // long before the bad row shows up.
    QByteArray large = "组别,题干,答案,是否抽过\n";
    for (int i = 1; i <= 60000; ++i)
        large += "甲,第" + QByteArray::number(i) + "题：下列关于安全生产责任制的说法中，哪一项是正确的？,A,"
               + (i == 59990 ? "maybe" : "否") + "\n";
    QTest::newRow("csv: bad row near the end of a large file")
        << "题目.csv" << large << replace << QString() << true << QStringList{"第 59991 行", "是否抽过"} << false;
    QTest::newRow("csv: bank not empty, no mode") << "题目.csv" << good << int(ImportMode::Refuse) << QString() << true
                                                  << QStringList{"已有 3 道题", "--append", "--replace"} << false;
    QTest::newRow("csv: wrong password") << "题目.csv" << good << replace << QStringLiteral("not-the-password") << true
                                         << QStringList{"密码"} << false;
    QTest::newRow("csv: a new bank from a bad file")
        << "题目.csv" << QByteArray("组别,题干,答案,是否抽过\n甲,问,A,maybe\n") << int(ImportMode::Refuse) << QString() << false
        << QStringList{"是否抽过"} << false;

    const QByteArray xlsx = fileBytes(fixturePath("spreadsheets/questions.xlsx"));
    QTest::newRow("xlsx: truncated workbook")
        << "题目.xlsx" << xlsx.left(xlsx.size() - 100) << replace << QString() << true << QStringList{"题目.xlsx"} << true;
    // The content decides: a workbook named .csv is still read as a workbook.
    QTest::newRow("xlsx: bad flag, workbook named .csv")
        << "题目.csv" << oneRow("<c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c><c r=\"E2\"><v>2</v></c>") << replace
        << QString() << true << QStringList{"题目.csv"} << true;
    // The first question's picture is in the import's transaction when the second row turns out wrong.
    QTest::newRow("xlsx: a picture on a question, a bad flag below")
        << "题目.xlsx"
        << workbookWithPicture(
               kHeaderRow
                   + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c>"
                     "<c r=\"B2\" t=\"inlineStr\"><is><t>看图</t></is></c></row>"
                     "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>甲</t></is></c><c r=\"E3\"><v>2</v></c></row>",
               fileBytes(fixturePath("media/pictures/red.png")), QStringLiteral("xl/media/image1.png"))
        << replace << QString() << true << QStringList{"第 3 行", "是否抽过"} << true;
    QTest::newRow("xls: old binary .xls") << "题目.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12) << replace
                                          << QString() << true << QStringList{"题目.xls"} << true;
}

void TestDamagedFiles::failedImportLeavesBankUnchanged()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, mode);
    QFETCH(QString, password);
    QFETCH(bool, bankExists);
    QFETCH(QStringList, mentions);
    QFETCH(bool, detailLine);

    QTemporaryDir dir;
    const QString bank = dir.filePath("data/数据库.db");
    QVERIFY(QDir().mkpath(dir.filePath("data")));
    if (bankExists)
        QVERIFY(createBank(bank, {sampleRow("1", "甲"), sampleRow("2", "甲"), sampleRow("3", "乙")}, bankPassword()));
    const QByteArray before = fileBytes(bank);
    QCOMPARE(before.isEmpty(), !bankExists);

    const QString source = dir.filePath(name);
    if (!bytes.isEmpty())
        writeFile(source, bytes);
    QString error;
    int imported = -1;
    QVERIFY(!importFileIntoBank(source, {}, bank, password.isEmpty() ? bankPassword() : password, ImportMode(mode), &imported,
                                &error));
    for (const QString& m : mentions)
        QVERIFY2(error.contains(m), qPrintable(error));
    const QStringList lines = error.split(u'\n');
    QVERIFY2(lines.size() == 1 || (detailLine && lines.size() == 2 && lines[1].startsWith(QStringLiteral("技术细节："))),
             qPrintable(error));
    QCOMPARE(QFileInfo::exists(bank), bankExists);
    QCOMPARE(fileBytes(bank), before);
    QVERIFY(!QFileInfo::exists(bank + "-journal"));
}

QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
