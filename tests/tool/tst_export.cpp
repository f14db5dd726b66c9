// Export and template: what is written reads back to the same bank, in both
// formats, including the texts most likely to be bent on the way.
#include "ToolTestSupport.h"

#include "core/Database.h"
#include "formats/Export.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rows that exercise every kind of text a writer must quote, escape or keep.
QList<QuestionRow> awkwardRows()
{
    QList<QuestionRow> rows;
    QuestionRow a = sampleRow("1", "必答题");
    a.stem = QStringLiteral("含逗号,和\"引号\"\r\n以及换行");
    a.options = {QStringLiteral(" 前后空格 "), QStringLiteral("=1+1"), QStringLiteral("_x0041_"), QString()};
    a.subjective = true;
    a.presets = {true, false, true};
    rows << a;
    QuestionRow b = sampleRow("007", "O'Brien组");
    b.stem = QString::fromUcs4(U"\U00020BB7字与制表\t符");
    b.answer = QString();
    b.drawn = true;
    rows << b;
    QuestionRow c = sampleRow("12", "风险题");
    c.type = QStringLiteral("判断题");
    c.stem = QString(5000, u'长');
    c.options[3] = QStringLiteral("3.50");
    rows << c;
    QuestionRow d = sampleRow("4", "");
    d.stem = QStringLiteral("组别空着");
    rows << d;
    return rows;
}

} // namespace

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
    const QList<QuestionRow> rows = awkwardRows();
    QString error;
    QVERIFY2(exportQuestionsFile(rows, path, &error), qPrintable(error));
    QVERIFY(!QFileInfo::exists(dir.filePath("." + name + ".part")));

    QList<QuestionRow> back;
    QVERIFY2(readQuestionFile(path, {}, &back, &error), qPrintable(error));
    QCOMPARE(back.size(), rows.size());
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

void TestExport::fixtureRoundTrip()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QString error;
    int imported = 0;
    const QString first = dir.filePath("一.db");
    const QString second = dir.filePath("二.db");
    QVERIFY2(importFileIntoBank(source, {}, first, bankPassword(), ImportMode::Refuse, &imported, &error),
             qPrintable(error));
    bool ok = false;
    const QList<QuestionRow> rows = bankRows(first, bankPassword(), &ok);
    QVERIFY(exportQuestionsFile(rows, dir.filePath(name), &error));
    QVERIFY2(importFileIntoBank(dir.filePath(name), {}, second, bankPassword(), ImportMode::Refuse, &imported, &error),
             qPrintable(error));
    QCOMPARE(bankRows(second, bankPassword(), &ok), rows);
}

void TestExport::csvLayout()
{
    QuestionRow row = sampleRow("1", "甲");
    row.stem = QStringLiteral("a,b\r\nc");
    const QByteArray bytes = csvBytes({row});
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "题号,组别,是否主观题,"));
    QVERIFY(bytes.contains("是否作弊三\r\n1,甲,否,,\"a,b\r\nc\",,,,,A,否,否,否,否\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 3);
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
    QList<QuestionRow> rows;
    QVERIFY2(readQuestionFile(path, {}, &rows, &error), qPrintable(error));
    QCOMPARE(rows, QList<QuestionRow>{templateExampleRow()});

    // A presenter fills in the template: the example row plus questions of their own.
    QuestionRow mine = sampleRow("2", "抢答题");
    mine.presets[1] = true;
    QVERIFY(exportQuestionsFile(rows + QList<QuestionRow>{mine}, path, &error));
    const QString bank = dir.filePath("bank.db");
    int imported = 0;
    QVERIFY2(importFileIntoBank(path, {}, bank, bankPassword(), ImportMode::Refuse, &imported, &error), qPrintable(error));
    QCOMPARE(imported, 2);
    bool ok = false;
    QCOMPARE(bankRows(bank, bankPassword(), &ok).back(), mine);
}

void TestExport::unknownExtension()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!exportQuestionsFile(awkwardRows(), dir.filePath("题目.txt"), &error));
    QVERIFY2(error.contains(".csv") && error.contains(".xlsx") && error.contains("题目.txt"), qPrintable(error));
    QVERIFY(!QFileInfo::exists(dir.filePath("题目.txt")));
    QVERIFY(!exportQuestionsFile(awkwardRows(), dir.filePath("没有的文件夹/题目.xlsx"), &error));
    QVERIFY2(error.contains("没有的文件夹"), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
