// Export and template: what is written reads back to the same bank, in both
// formats, including the texts most likely to be bent on the way.
#include "ToolTestSupport.h"

#include "core/bank/Database.h"
#include "formats/Export.h"
#include "formats/ZipPackage.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Rows that exercise every kind of text a writer must quote, escape or keep.
QList<Question> awkwardRows()
{
    // The order matters: the header takes sheet row 1, so the question at index i lands in sheet
    // row i + 2, and workbookLayout_data counts on rows 2, 4 and 5. New rows belong at the end.
    QList<Question> rows;
    Question a = sampleRow("1", "必答题");
    a.stem = QStringLiteral("含逗号,和\"引号\"\r\n以及换行");
    // Outer spaces are lost if a writer or reader trims, "=1+1" must stay text and not become a
    // formula, and "_x0041_" has the form of a workbook's own character escape: written as it
    // stands, it could read back as "A".
    a.options = {QStringLiteral(" 前后空格 "), QStringLiteral("=1+1"), QStringLiteral("_x0041_"), QString()};
    a.subjective = true;
    a.presets = {true, false, true};
    rows << a;
    // The leading zeros survive only if the number is kept as text; as a numeric cell 007 would
    // come back as 7.
    Question b = sampleRow("007", "O'Brien组");
    // U+20BB7 lies outside the 16-bit range, so a QString holds it as a surrogate pair, which a
    // writer going one unit at a time could split.
    b.stem = QString::fromUcs4(U"\U00020BB7字与制表\t符");
    b.answer = QString();
    b.drawn = true;
    rows << b;
    Question c = sampleRow("12", "风险题");
    c.type = QStringLiteral("判断题");
    c.stem = QString(5000, u'长');
    // Text that looks like a number: a numeric cell would give back 3.5.
    c.options[3] = QStringLiteral("3.50");
    rows << c;
    Question d = sampleRow("4", "");
    d.stem = QStringLiteral("组别空着");
    rows << d;
    return rows;
}

} // namespace

// Qt Test runs each slot once for each row of the slot with the same name plus _data. Every test
// that writes files does so in a temporary folder of its own, so the rows don't affect one
// another.
class TestExport : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void fixtureRoundTrip_data();
    void fixtureRoundTrip();
    void csvLayout();
    void filledTemplateImports_data();
    void filledTemplateImports();
    void unknownExtension();
    void workbookLayout_data();
    void workbookLayout();
    void workbookHeaderIsBold();
};

void TestExport::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "题目.csv";
    QTest::newRow("xlsx") << "题目.xlsx";
}

void TestExport::roundTrip()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QList<Question> rows = awkwardRows();
    QString error;
    QVERIFY2(exportQuestionsFile(rows, path, &error), qPrintable(error));
    // Nothing may be left beside the target under the temporary name, e.g. ".题目.csv.part".
    QVERIFY(!QFileInfo::exists(dir.filePath("." + name + ".part")));

    QList<Question> back;
    QVERIFY2(readQuestionFile(path, {}, &back, &error), qPrintable(error));
    // Must come before the loop: it ends the test when the counts differ, so back[i] never runs
    // past the end.
    QCOMPARE(back.size(), rows.size());
    // Compared one by one, so that a failure names the row and shows both stems.
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY2(back[i] == rows[i], qPrintable(QStringLiteral("row %1: %2 / %3").arg(i).arg(back[i].stem, rows[i].stem)));
}

void TestExport::fixtureRoundTrip_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::newRow("workbook via csv") << fixturePath("spreadsheets/questions.xlsx") << "出.csv";
    QTest::newRow("workbook via xlsx") << fixturePath("spreadsheets/questions.xlsx") << "出.xlsx";
    QTest::newRow("sample via xlsx") << sourcePath("data/示例题库.csv") << "出.xlsx";
}

// Goes source, first bank, exported file, second bank, then compares bank with bank, so the source
// can be in any format the import takes.
void TestExport::fixtureRoundTrip()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QString error;
    int imported = 0;
    // Two bank files are needed because ImportMode::Refuse turns down a bank that already holds
    // questions.
    const QString first = dir.filePath("一.db");
    const QString second = dir.filePath("二.db");
    QVERIFY2(importFileIntoBank(source, {}, first, bankPassword(), ImportMode::Refuse, &imported, &error), qPrintable(error));
    bool ok = false;
    const QList<Question> rows = bankRows(first, bankPassword(), &ok);
    QVERIFY(exportQuestionsFile(rows, dir.filePath(name), &error));
    QVERIFY2(importFileIntoBank(dir.filePath(name), {}, second, bankPassword(), ImportMode::Refuse, &imported, &error),
             qPrintable(error));
    QCOMPARE(bankRows(second, bankPassword(), &ok), rows);
}

void TestExport::csvLayout()
{
    Question row = sampleRow("1", "甲");
    row.stem = QStringLiteral("a,b\r\nc");
    const QByteArray bytes = csvBytes({row});
    // The file opens with the UTF-8 byte order mark, by which spreadsheet programs tell the
    // encoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                             "题号,组别,是否主观题,"));
    // Fourteen fields: the stem is the fifth and the only one quoted, for its comma and line
    // break; then come four empty options, the answer A and four flags. Starting the match at the
    // last column name also proves that the row follows the header directly.
    QVERIFY(bytes.contains("是否作弊三\r\n1,甲,否,,\"a,b\r\nc\",,,,,A,否,否,否,否\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    // One ends the header, one is inside the stem and one ends the row.
    QCOMPARE(bytes.count("\r\n"), 3);
    // With each CRLF pair taken out, a remaining \n would be a bare one. The copy is there because
    // replace() changes the array it is called on.
    QVERIFY(!QByteArray(bytes).replace("\r\n", "").contains('\n'));
}

void TestExport::filledTemplateImports_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "模板.csv";
    QTest::newRow("xlsx") << "模板.xlsx";
}

void TestExport::filledTemplateImports()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QString error;
    QVERIFY2(writeTemplate(path, &error), qPrintable(error));
    QList<Question> rows;
    QVERIFY2(readQuestionFile(path, {}, &rows, &error), qPrintable(error));
    QCOMPARE(rows, QList<Question>{templateExampleRow()});

    // A presenter fills in the template: the example row plus questions of their own.
    Question mine = sampleRow("2", "抢答题");
    mine.presets[1] = true;
    // Writes over the template at the same path, so the export has to replace an existing file.
    QVERIFY(exportQuestionsFile(rows + QList<Question>{mine}, path, &error));
    const QString bank = dir.filePath("bank.db");
    int imported = 0;
    QVERIFY2(importFileIntoBank(path, {}, bank, bankPassword(), ImportMode::Refuse, &imported, &error), qPrintable(error));
    QCOMPARE(imported, 2);
    bool ok = false;
    // The new question was written last, so this also relies on the bank keeping the file's order.
    QCOMPARE(bankRows(bank, bankPassword(), &ok).back(), mine);
}

void TestExport::unknownExtension()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!exportQuestionsFile(awkwardRows(), dir.filePath("题目.txt"), &error));
    QVERIFY2(error.contains(".csv") && error.contains(".xlsx") && error.contains("题目.txt"), qPrintable(error));
    QVERIFY(!QFileInfo::exists(dir.filePath("题目.txt")));
    // The ending is a good one here, so it is the missing folder that makes the export fail, and
    // the message has to name it.
    QVERIFY(!exportQuestionsFile(awkwardRows(), dir.filePath("没有的文件夹/题目.xlsx"), &error));
    QVERIFY2(error.contains("没有的文件夹"), qPrintable(error));
}

namespace {

// A part of an exported workbook.
QByteArray exportedPart(const QList<Question>& rows, const QString& part)
{
    // The folder goes when the function returns, so the workbook is read into memory first. Any
    // failure gives an empty array, which callers must check for.
    QTemporaryDir dir;
    QString error;
    if (!exportXlsx(rows, dir.filePath("出.xlsx"), &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    ZipPackage package(fileBytes(dir.filePath("出.xlsx")));
    QByteArray bytes;
    if (!package.open() || package.read(part, &bytes, 1 << 26) != ZipPackage::Read::Ok)
        return {};
    return bytes;
}

// The attributes of the sheet's elements with this name whose attribute
// key has the value given, e.g. the <row> with r="3".
QXmlStreamAttributes elementWhere(const QByteArray& xml, const QString& name, const QString& key, const QString& value)
{
    // Returns the first match in document order. Broken XML ends the loop too, since atEnd() is
    // true after an error. A match carries at least the key attribute, so an empty result means
    // that no element was found.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == name && reader.attributes().value(key) == value)
            return reader.attributes();
    }
    return {};
}

} // namespace

void TestExport::workbookLayout_data()
{
    // The first three columns pick the element, attribute names what is measured, and least and
    // most bound it, both ends included.
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("most");

    // awkwardRows: row 2 has a two-line stem, row 4 a 5000-character stem, row 5 short texts only.
    QTest::newRow("two-line stem: two lines high") << "row"
                                                   << "r"
                                                   << "2"
                                                   << "ht" << 29.0 << 31.0;
    QTest::newRow("very long stem: the tallest row a sheet has") << "row"
                                                                 << "r"
                                                                 << "4"
                                                                 << "ht" << 409.0 << 409.0;
    // 0 to 0 demands that the row has no height of its own: a missing ht reads as 0.
    QTest::newRow("one line: the default height") << "row"
                                                  << "r"
                                                  << "5"
                                                  << "ht" << 0.0 << 0.0;
    // ySplit is the number of rows kept above the split, here just the header.
    QTest::newRow("header frozen") << "pane"
                                   << "state"
                                   << "frozen"
                                   << "ySplit" << 1.0 << 1.0;
    // min is the first column a <col> covers, counted from 1, so 5 is column E. A writer that
    // joined neighbouring columns into one <col> would leave no element starting at 12.
    QTest::newRow("number column narrow") << "col"
                                          << "min"
                                          << "1"
                                          << "width" << 6.0 << 11.0;
    // The 5000-character stem would ask for far more, so this shows the cap at work.
    QTest::newRow("stem column wide but bounded") << "col"
                                                  << "min"
                                                  << "5"
                                                  << "width" << 60.0 << 61.0;
    QTest::newRow("flag column fits its name") << "col"
                                               << "min"
                                               << "12"
                                               << "width" << 12.0 << 13.0;
}

void TestExport::workbookLayout()
{
    QFETCH(QString, element);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, attribute);
    QFETCH(double, least);
    QFETCH(double, most);
    const QByteArray sheet = exportedPart(awkwardRows(), "xl/worksheets/sheet1.xml");
    QVERIFY(!sheet.isEmpty());
    const QXmlStreamAttributes found = elementWhere(sheet, element, key, value);
    QVERIFY2(!found.isEmpty(), qPrintable(element + " " + key + "=" + value));
    const double got = found.value(attribute).toDouble(); // 0 when the attribute is left out
    QVERIFY2(got >= least && got <= most, qPrintable(QStringLiteral("%1=%2").arg(attribute).arg(got)));
}

void TestExport::workbookHeaderIsBold()
{
    const QList<Question> rows = awkwardRows();
    // Each call exports afresh, so the style numbers in this sheet fit the styles read next only
    // because the same rows give the same workbook.
    const QByteArray sheet = exportedPart(rows, "xl/worksheets/sheet1.xml");
    const QByteArray styles = exportedPart(rows, "xl/styles.xml");
    QVERIFY(!sheet.isEmpty() && !styles.isEmpty());
    // Which fonts are bold, and the font of each cell style.
    QList<bool> boldFonts;
    // Both lists are indexed by position in the file: a cell's s picks an entry here, and that
    // entry picks one in boldFonts.
    QList<int> styleFonts;
    QXmlStreamReader reader(styles);
    QString section;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // cellStyleXfs is tracked only to be left out: it holds <xf> elements too, and counting
        // them would shift the positions in styleFonts.
        if (reader.name() == u"fonts" || reader.name() == u"cellXfs" || reader.name() == u"cellStyleXfs")
            section = reader.name().toString();
        else if (section == u"fonts" && reader.name() == u"font")
            boldFonts << false;
        else if (section == u"fonts" && reader.name() == u"b")
            boldFonts.last() = true;
        else if (section == u"cellXfs" && reader.name() == u"xf")
            styleFonts << reader.attributes().value("fontId").toInt();
    }
    auto bold = [&](const QString& cell) {
        // A cell without s uses style 0, which is what toInt() gives for a missing attribute. A
        // style or font number out of range counts as not bold.
        const int style = elementWhere(sheet, "c", "r", cell).value("s").toInt();
        return boldFonts.value(styleFonts.value(style, -1), false);
    };
    QVERIFY(bold("E1"));
    // Without this check a workbook that is bold throughout would pass.
    QVERIFY(!bold("E2"));
    // Yes/no cells are the texts, never boolean cells.
    QVERIFY(!sheet.contains("t=\"b\""));
    // Looked for in the sheet part itself, so the texts have to be stored inline and not as shared
    // strings. awkwardRows sets some flags and leaves others, so both words must occur.
    QVERIFY(sheet.contains("<t>是</t>") && sheet.contains("<t>否</t>"));
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
