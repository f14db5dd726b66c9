// CSV import: the fixtures and the shipped sample as real inputs, the
// reader's edge cases, and the rule that a failed import changes nothing.
#include "ToolTestSupport.h"

#include "core/bank/Database.h"
#include "formats/CsvReader.h"
#include "formats/Import.h"
#include "formats/RecordConverter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using QuestionsPerGroup = QMap<QString, int>;
using Records = QList<QStringList>;

namespace {

// An empty list means the read failed, and the reason is in error. Rows gathered before the
// failure are dropped, so a test need only check for emptiness.
QList<Question> readFile(const QString& path, QString* error)
{
    QList<Question> rows;
    if (!readQuestionFile(path, ReadOptions{}, &rows, error))
        return {};
    return rows;
}

// Collects the numbers of the rows that pass the test, in file order. Comparing the whole list
// then catches a flag that is missing, set on the wrong row or set on one row too many.
QStringList numbersWhere(const QList<Question>& rows, const std::function<bool(const Question&)>& test)
{
    QStringList numbers;
    for (const Question& row : rows)
        if (test(row))
            numbers << row.number;
    return numbers;
}

// Takes CSV text through both import steps without touching the disk or a bank. The file name is
// only a label for messages. The || stops at the first failure, so the converter never gets a
// table the reader gave up on, and error keeps the message of the step that failed.
QList<Question> rowsFromCsv(const QByteArray& csv, QString* error)
{
    SourceTable table;
    QList<Question> rows;
    if (!parseCsv(csv, QStringLiteral("题目.csv"), &table, error) || !questionsFromTable(table, &rows, error))
        return {};
    return rows;
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row. No state is kept between
// tests: each one that needs a bank makes it in its own temporary folder.
class TestCsvImport : public QObject {
    Q_OBJECT

private slots:
    void fixtureGroups_data();
    void fixtureGroups();
    void fixtureFlagsAndTexts_data();
    void fixtureFlagsAndTexts();
    void gb18030ReadsLikeUtf8();
    void characterOutsideGbk();

    void yesNo_data();
    void yesNo();
    void records_data();
    void records();
    void readerErrors_data();
    void readerErrors();
    void header_data();
    void header();
    void garbledHeaderHintsAtTheEncoding_data();
    void garbledHeaderHintsAtTheEncoding();
    void emptyAnswersAreToldInOneLine_data();
    void emptyAnswersAreToldInOneLine();
    void columnsLeftOut();
    void emptyNumberCellsNumberedByPlace();
    void lineBreaksStoredAsCrLf();
    void errorNamesPhysicalLineAndColumn();

    void importModes();
    void reportHoldsTheGroupsAgainstTheList_data();
    void reportHoldsTheGroupsAgainstTheList();
};

void TestCsvImport::fixtureGroups_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QuestionsPerGroup>("groups");

    // The workbook's last row (a 风险题) is not in the CSV files, and the
    // GB18030 file also leaves out question 11 (a 抢答题 with 𠮷).
    QTest::newRow("utf8") << fixturePath("spreadsheets/questions-utf8.csv")
                          << QuestionsPerGroup{{"必答题", 4}, {"抢答题", 4}, {"风险题", 2}, {"O'Brien组", 1}};
    QTest::newRow("gb18030") << fixturePath("spreadsheets/questions-gb18030.csv")
                             << QuestionsPerGroup{{"必答题", 4}, {"抢答题", 3}, {"风险题", 2}, {"O'Brien组", 1}};
    // The sample that ships with the program goes through the same import as the fixtures, so an
    // edit that breaks it or changes its 66 questions fails here.
    QTest::newRow("shipped sample") << sourcePath("data/示例题库.csv")
                                    << QuestionsPerGroup{{"必答题", 22}, {"抢答题", 22}, {"风险题", 22}};
}

// Checks the count twice: the number the import reports, then what a fresh read of the bank finds
// for each group. For the UTF-8 fixture that is 4 + 4 + 2 + 1 = 11 questions, for the GB18030 one
// 10.
void TestCsvImport::fixtureGroups()
{
    QFETCH(QString, path);
    QFETCH(QuestionsPerGroup, groups);

    QTemporaryDir dir;
    // The temporary folder starts out empty, so data/ does not exist yet and the import has to
    // create it along with the bank.
    const QString bank = dir.filePath("data/数据库.db");
    QString error;
    int imported = 0;
    QVERIFY2(importFileIntoBank(path, {}, bank, bankPassword(), ImportMode::Refuse, &imported, &error), qPrintable(error));

    int total = 0;
    for (int n : groups)
        total += n;
    // The map compare further down would not show a wrong count handed back to the caller, so
    // imported is held against the expected sum by itself.
    QCOMPARE(imported, total);
    bool ok = false;
    const QList<Question> rows = bankRows(bank, bankPassword(), &ok);
    QVERIFY(ok);
    QCOMPARE(countByGroup(rows), groups);
}

void TestCsvImport::fixtureFlagsAndTexts_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("utf8") << fixturePath("spreadsheets/questions-utf8.csv");
    QTest::newRow("gb18030") << fixturePath("spreadsheets/questions-gb18030.csv");
}

void TestCsvImport::fixtureFlagsAndTexts()
{
    QFETCH(QString, path);
    QString error;
    const QList<Question> rows = readFile(path, &error);
    // A failed read also gives an empty list. Stopping here shows the reader's message instead of
    // a puzzling mismatch in the flag lists below.
    QVERIFY2(!rows.isEmpty(), qPrintable(error));

    // Each of these four flags is set on exactly one question, each on a different one, so two
    // columns swapped in the mapping cannot pass unnoticed.
    QCOMPARE(numbersWhere(rows, [](const Question& r) { return r.drawn; }), QStringList{"7"});
    QCOMPARE(numbersWhere(rows, [](const Question& r) { return r.presets[0]; }), QStringList{"2"});
    QCOMPARE(numbersWhere(rows, [](const Question& r) { return r.presets[1]; }), QStringList{"4"});
    QCOMPARE(numbersWhere(rows, [](const Question& r) { return r.presets[2]; }), QStringList{"5"});
    // Rows 3 and 4 spell their flags 是/否 where the others say TRUE/FALSE.
    QCOMPARE(numbersWhere(rows, [](const Question& r) { return r.subjective; }), (QStringList{"4", "7", "8"}));

    // Both kinds of quote have to come through as plain characters: the single one in the group
    // name and the first option, the double one in the second option.
    const Question* quoted = findNumber(rows, "10");
    QVERIFY(quoted);
    QCOMPARE(quoted->group, QStringLiteral("O'Brien组"));
    QCOMPARE(quoted->options[0], QStringLiteral("单引号 '"));
    QCOMPARE(quoted->options[1], QStringLiteral("双引号 \""));

    const Question* twoLines = findNumber(rows, "6");
    QVERIFY(twoLines);
    // The line break lies inside one quoted cell, so it must stay part of the stem, as CR LF, and
    // not start a new record.
    QCOMPARE(twoLines->stem, QStringLiteral("下列属于可再生能源的有：\r\n（可多选）"));
    QCOMPARE(twoLines->answer, QStringLiteral("ABD"));
}

// Compares whole questions, so a difference in any compared field shows, not just in the texts.
// Question 11 comes last in the UTF-8 file, which is why the first ten rows there are the
// counterpart of the whole GB18030 file.
void TestCsvImport::gb18030ReadsLikeUtf8()
{
    QString error;
    const QList<Question> utf8 = readFile(fixturePath("spreadsheets/questions-utf8.csv"), &error);
    const QList<Question> gb = readFile(fixturePath("spreadsheets/questions-gb18030.csv"), &error);
    QCOMPARE(gb.size(), 10);
    QCOMPARE(gb, utf8.mid(0, 10));
}

// Goes through the bank and not just the reader, so that writing and reading the database are also
// shown to keep a character beyond the 16-bit range.
void TestCsvImport::characterOutsideGbk()
{
    QTemporaryDir dir;
    const QString bank = dir.filePath("bank.db");
    QString error;
    int imported = 0;
    QVERIFY2(importFileIntoBank(fixturePath("spreadsheets/questions-utf8.csv"), {}, bank, bankPassword(), ImportMode::Refuse,
                                &imported, &error),
             qPrintable(error));
    bool ok = false;
    const QList<Question> rows = bankRows(bank, bankPassword(), &ok);
    const Question* row = findNumber(rows, "11");
    QVERIFY(row);
    const QString jiXiang = QString::fromUcs4(U"\U00020BB7");
    // QString holds UTF-16, where U+20BB7 takes a surrogate pair. The size of 2 makes sure the
    // expected text really has both halves before it is compared.
    QCOMPARE(jiXiang.size(), 2);
    QVERIFY(row->stem.startsWith(jiXiang + QStringLiteral("字属于")));
}

// Where accepted is false, the value column is not compared; it only sets what the output starts
// from.
void TestCsvImport::yesNo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("value");

    QTest::newRow("是") << "是" << true << true;
    QTest::newRow("否") << "否" << true << false;
    QTest::newRow("1") << "1" << true << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("TRUE") << "TRUE" << true << true;
    QTest::newRow("true") << "true" << true << true;
    QTest::newRow("False") << "False" << true << false;
    QTest::newRow("Y") << "Y" << true << true;
    QTest::newRow("y") << "y" << true << true;
    QTest::newRow("n") << "n" << true << false;
    // An empty cell counts as no and not as an error, so a flag column may be left blank for most
    // questions.
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("padded") << " 是 " << true << true;
    QTest::newRow("maybe") << "maybe" << false << false;
    // Only the single letters and the full TRUE/FALSE are taken, in either case. Near misses such
    // as yes, 2 or 是的 are refused instead of being guessed at.
    QTest::newRow("yes spelled out") << "yes" << false << false;
    QTest::newRow("no spelled out") << "No" << false << false;
    QTest::newRow("2") << "2" << false << false;
    QTest::newRow("是的") << "是的" << false << false;
    QTest::newRow("TRUE and more") << "TRUEX" << false << false;
}

void TestCsvImport::yesNo()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(bool, value);
    // Starts from the opposite of the expected value, so a parser that accepts the text but
    // forgets to write the result fails. For 否 the expected value is false, parsed starts as true
    // and has to be changed.
    bool parsed = !value;
    QCOMPARE(parseYesNo(SourceCell::fromText(text), &parsed), accepted);
    if (accepted)
        QCOMPARE(parsed, value);
}

// The records column includes the header as its first entry, while lines holds only the starting
// lines of the records after it. It is therefore one entry shorter.
void TestCsvImport::records_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<Records>("records");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("comma inside quotes") << QByteArray("a,b\r\n\"x,y\",z\r\n") << Records{{"a", "b"}, {"x,y", "z"}}
                                         << QList<int>{2};
    QTest::newRow("doubled quote") << QByteArray("a\n\"say \"\"hi\"\"\"\n") << Records{{"a"}, {"say \"hi\""}} << QList<int>{2};
    QTest::newRow("CRLF inside quotes moves the next record's line")
        << QByteArray("a,b\r\n\"one\r\ntwo\r\nthree\",z\r\nnext,w\r\n")
        << Records{{"a", "b"}, {"one\r\ntwo\r\nthree", "z"}, {"next", "w"}} << QList<int>{2, 5};
    QTest::newRow("LF rows, no final line break") << QByteArray("a,b\nc,d") << Records{{"a", "b"}, {"c", "d"}} << QList<int>{2};
    QTest::newRow("blank lines skipped but counted") << QByteArray("a\n\n\nb\n\n") << Records{{"a"}, {"b"}} << QList<int>{4};
    // A line of nothing but commas is not a blank line: it gives a record with three empty fields.
    QTest::newRow("empty fields kept") << QByteArray("a,b,c\n,,\n") << Records{{"a", "b", "c"}, {"", "", ""}} << QList<int>{2};
    QTest::newRow("BOM dropped") << QByteArray("\xEF\xBB\xBF"
                                               "题号\n1\n")
                                 << Records{{"题号"}, {"1"}} << QList<int>{2};
    QTest::newRow("lone CR ends lines") << QByteArray("a\rb\rc") << Records{{"a"}, {"b"}, {"c"}} << QList<int>{2, 3};
    // A quote opens a quoted field only at the field's start. Here it follows a 5, so it is kept
    // as text and needs no closing quote.
    QTest::newRow("quote inside unquoted text is literal")
        << QByteArray("a\n5\"x\n") << Records{{"a"}, {"5\"x"}} << QList<int>{2};
    QTest::newRow("quoted empty field") << QByteArray("a,b\n\"\",x\n") << Records{{"a", "b"}, {"", "x"}} << QList<int>{2};
    // D7 followed by E9 is not valid UTF-8, so the reader has to settle on GB18030 by itself;
    // nothing in the call tells it the encoding.
    QTest::newRow("GB18030 bytes") << QByteArray("\xD7\xE9\xB1\xF0\n\xB1\xD8\xB4\xF0\xCC\xE2\n") << Records{{"组别"}, {"必答题"}}
                                   << QList<int>{2};
}

void TestCsvImport::records()
{
    QFETCH(QByteArray, csv);
    QFETCH(Records, records);
    QFETCH(QList<int>, lines);

    SourceTable table;
    QString error;
    QVERIFY2(parseCsv(csv, "t.csv", &table, &error), qPrintable(error));
    Records got;
    QStringList header;
    for (const SourceCell& cell : table.header)
        header << cell.text;
    // The header goes in front of the records so that one compare covers the whole table. It adds
    // nothing to gotLines.
    got << header;
    QList<int> gotLines;
    for (const SourceRecord& record : table.records) {
        QStringList cells;
        for (const SourceCell& cell : record.cells)
            cells << cell.text;
        got << cells;
        gotLines << record.location;
    }
    QCOMPARE(got, records);
    QCOMPARE(gotLines, lines);
}

void TestCsvImport::readerErrors_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("mentions");

    QTest::newRow("unterminated quote") << QByteArray("组别,题干,答案\n必答题,\"never closed,A\nmore\n")
                                        << QStringList{"第 2 行", "引号"};
    QTest::newRow("empty file") << QByteArray() << QStringList{"没有表头行"};
    QTest::newRow("only a BOM and blank lines") << QByteArray("\xEF\xBB\xBF\r\n\r\n") << QStringList{"没有表头行"};
    // The byte FF occurs in neither encoding, so both attempts at decoding fail and the message
    // names both.
    QTest::newRow("neither UTF-8 nor GB18030") << QByteArray("组别,题干,答案\n\xFF\xFF,x,y\n") << QStringList{"UTF-8", "GB18030"};
}

void TestCsvImport::readerErrors()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, mentions);
    SourceTable table;
    QString error;
    // Each message must name the file it was given and stay on one line, whatever the cause.
    QVERIFY(!parseCsv(csv, "坏文件.csv", &table, &error));
    QVERIFY2(error.contains(QStringLiteral("坏文件.csv")), qPrintable(error));
    for (const QString& m : mentions)
        QVERIFY2(error.contains(m), qPrintable(error));
    QVERIFY2(!error.contains(u'\n'), qPrintable(error));
}

// 组别, 题干 and 答案 are the required columns. The accepted rows all yield the same single question, so
// one set of checks serves them, whatever the column order or padding.
void TestCsvImport::header_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("mentions"); // empty: the file is accepted

    QTest::newRow("any order") << QByteArray("答案,是否抽过,题干,组别\nA,是,问,甲\n") << QStringList{};
    QTest::newRow("names padded with spaces") << QByteArray(" 组别 ,题干,答案\n甲,问,A\n") << QStringList{};
    // Nameless columns are tolerated as long as the cells under them are empty. The row with stray
    // further down shows the other case: a value there would be lost, so it is an error.
    QTest::newRow("empty trailing header cells") << QByteArray("组别,题干,答案,,\n甲,问,A,,\n") << QStringList{};
    QTest::newRow("unknown columns named") << QByteArray("组别,题干,答案,难度,分值\n甲,问,A,1,2\n")
                                           << QStringList{"难度", "分值"};
    QTest::newRow("missing 答案") << QByteArray("题号,组别,题干\n1,甲,问\n") << QStringList{"缺少", "答案"};
    QTest::newRow("missing 组别 and 题干") << QByteArray("答案\nA\n") << QStringList{"组别", "题干"};
    QTest::newRow("column twice") << QByteArray("组别,题干,答案,题干\n甲,问,A,问\n") << QStringList{"重复", "题干"};
    // Three names fill columns A to C, so the fourth cell is reported as column D, the way a
    // spreadsheet labels it.
    QTest::newRow("value under no name") << QByteArray("组别,题干,答案\n甲,问,A,stray\n")
                                         << QStringList{"第 2 行", "D 列", "stray"};
    // Without a header row the first question is read as column names, and the message shows its
    // values as unknown columns.
    QTest::newRow("first row is data, not names") << QByteArray("1,必答题,问,A\n") << QStringList{"不认识的列", "必答题"};
}

void TestCsvImport::header()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, mentions);
    QString error;
    const QList<Question> rows = rowsFromCsv(csv, &error);
    if (mentions.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].group, QStringLiteral("甲"));
        QCOMPARE(rows[0].stem, QStringLiteral("问"));
        QCOMPARE(rows[0].answer, QStringLiteral("A"));
        return;
    }
    // rowsFromCsv gives back no rows on failure, so a file with a bad header yields no partial
    // result.
    QVERIFY(rows.isEmpty());
    for (const QString& m : mentions)
        QVERIFY2(error.contains(m), qPrintable(error));
}

void TestCsvImport::garbledHeaderHintsAtTheEncoding_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<bool>("hinted");
    const QByteArray rows = "\n1,甲,问,A\n";
    // A UTF-8 file opened as Windows-1252 and saved again as UTF-8.
    QTest::newRow("UTF-8 shown as Windows-1252") << QStringLiteral("é¢˜å·,ç»„åˆ«,é¢˜å¹²,ç­”æ¡ˆ").toUtf8() + rows << true;
    // Reading the UTF-8 bytes as Latin-1 turns each byte into a character of its own: 题 is E9 A2
    // 98 and becomes three characters. Encoding those again gives a file that is valid UTF-8 but
    // has unreadable names.
    QTest::newRow("UTF-8 shown as Latin-1") << QString::fromLatin1(QStringLiteral("题号,组别,题干,答案").toUtf8()).toUtf8() + rows
                                            << true;
    // EF BF BD is U+FFFD, which decoders put in place of bytes they cannot read. The other three
    // names are intact, so one damaged name is enough for the hint.
    QTest::newRow("replacement characters") << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD,组别,题干,答案") + rows << true;
    QTest::newRow("an unknown name") << QByteArray("题号,组别,题干,答案,难度\n1,甲,问,A,1\n") << false;
    // A single accented letter is ordinary text. It must not be mistaken for garbling, or the hint
    // would mislead.
    QTest::newRow("an accented name") << QByteArray("题号,组别,题干,答案,Café\n1,甲,问,A,1\n") << false;
}

void TestCsvImport::garbledHeaderHintsAtTheEncoding()
{
    QFETCH(QByteArray, csv);
    QFETCH(bool, hinted);
    QString error;
    QVERIFY(rowsFromCsv(csv, &error).isEmpty());
    QVERIFY2(error.contains(QStringLiteral("不认识的列")), qPrintable(error));
    // Comparing with hinted tests both directions: the hint has to be there for garbled names and
    // absent for names that are merely unknown.
    QVERIFY2(error.contains(QStringLiteral("编码可能不对")) == hinted, qPrintable(error));
    if (hinted)
        QVERIFY2(error.contains(QStringLiteral(".xlsx")) && error.contains(QStringLiteral("UTF-8")), qPrintable(error));
    QVERIFY2(!error.contains(u'\n'), qPrintable(error));
}

void TestCsvImport::emptyAnswersAreToldInOneLine_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("mentions"); // empty: nothing to tell; the numbers are named in full

    const QByteArray header = "题号,组别,题干,答案\n";
    QTest::newRow("every answer given") << header + "1,甲,问,A\n2,甲,问,B\n" << QStringList{};
    QTest::newRow("two empty") << header + "1,甲,问,A\n2,甲,问,\n3,甲,问,C\n4,甲,问,\n"
                               << QStringList{"有 2 道题的答案是空的", "（题号 2、4）"};
    // The answer is two spaces, which count as empty just like a cell with nothing in it.
    QTest::newRow("only spaces is empty") << header + "1,甲,问,  \n" << QStringList{"有 1 道题", "（题号 1）"};
    QByteArray seven = header;
    for (int i = 1; i <= 7; ++i)
        seven += QByteArray::number(i) + ",甲,问,\n";
    // At most five numbers are listed and 等 stands for the rest, which keeps the warning to one
    // short line. The count in front still gives all seven.
    QTest::newRow("seven empty, five named") << seven << QStringList{"有 7 道题", "（题号 1、2、3、4、5 等）"};
    QTest::newRow("no number: named by place")
        << QByteArray("组别,题干,答案\n甲,问,A\n甲,问,\n") << QStringList{"有 1 道题", "（题号 2）"};
}

void TestCsvImport::emptyAnswersAreToldInOneLine()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, mentions);
    QTemporaryDir dir;
    const QString bank = dir.filePath("bank.db");
    const QString source = dir.filePath("题目.csv");
    writeFile(source, csv);
    // The import goes on: every question is in the bank, empty answers too.
    const ImportReport report = importIntoBank({source, {}, bank, bankPassword(), ImportMode::Refuse, {}});
    QVERIFY2(report.ok, qPrintable(report.error));
    // Every line of these files ends in a line feed, and none is blank or has a break inside
    // quotes, so line feeds minus the header's give the number of questions. For the "two empty"
    // row that is 5 - 1 = 4. New rows must keep to this form.
    QCOMPARE(report.imported, int(csv.count('\n')) - 1);
    const QStringList warnings = report.warningLines();
    if (mentions.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
        return;
    }
    // However many answers are empty, there is one warning for the file, not one per question.
    QCOMPARE(warnings.size(), 1);
    const QString& told = warnings.first();
    QVERIFY2(told.contains(QFileInfo(source).absoluteFilePath()) && !told.contains(u'\n'), qPrintable(told));
    for (const QString& m : mentions)
        QVERIFY2(told.contains(m), qPrintable(told));
}

void TestCsvImport::columnsLeftOut()
{
    // A blank line between the questions must not use up a number.
    QString error;
    const QList<Question> rows = rowsFromCsv("组别,题干,答案\n甲,问一,A\n\n乙,问二,B\n", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].number, QStringLiteral("1"));
    QCOMPARE(rows[1].number, QStringLiteral("2"));
    // Columns the file does not have leave their fields at no or empty.
    for (const Question& row : rows) {
        QVERIFY(!row.subjective && !row.drawn);
        QCOMPARE(row.presets, (std::array<bool, 3>{false, false, false}));
        QVERIFY(row.type.isEmpty() && row.options[0].isEmpty() && row.options[3].isEmpty());
    }
}

void TestCsvImport::emptyNumberCellsNumberedByPlace()
{
    QString error;
    const QList<Question> rows = rowsFromCsv("题号,组别,题干,答案\n,甲,问,A\n9,甲,问,A\n,甲,问,A\n", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList numbers;
    for (const Question& row : rows)
        numbers << row.number;
    // An empty cell takes the question's own place, not the number after the one before it: the
    // third question becomes 3, not 10.
    QCOMPARE(numbers, (QStringList{"1", "9", "3"}));
}

void TestCsvImport::lineBreaksStoredAsCrLf()
{
    QString error;
    // LF, a lone CR and CR LF each occur inside one quoted cell, and all three have to come out as
    // CR LF. The CR LF must not be doubled on the way.
    const QList<Question> rows = rowsFromCsv("组别,题干,答案,选项一\n甲,\"a\nb\",\"c\rd\",\"e\r\nf\"\n", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].stem, QStringLiteral("a\r\nb"));
    QCOMPARE(rows[0].answer, QStringLiteral("c\r\nd"));
    QCOMPARE(rows[0].options[0], QStringLiteral("e\r\nf"));
}

void TestCsvImport::errorNamesPhysicalLineAndColumn()
{
    // The bad record starts on line 5 of the file although it is the third question.
    QString error;
    const QList<Question> rows = rowsFromCsv("组别,题干,答案,是否作弊二\n甲,\"两\n行\",A,否\n甲,问,B,\n甲,问,C,maybe\n", &error);
    QVERIFY(rows.isEmpty());
    QVERIFY2(error.contains(QStringLiteral("第 5 行")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("“是否作弊二”")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("maybe")), qPrintable(error));
}

// Runs the same one-question file through each mode. The steps build on each other: Append relies
// on the row that the first import put into the bank.
void TestCsvImport::importModes()
{
    QTemporaryDir dir;
    const QString bank = dir.filePath("bank.db");
    const QString source = dir.filePath("题目.csv");
    writeFile(source, "题号,组别,题干,答案\n7,新组,新题,B\n");
    QString error;
    int imported = 0;

    // A bank whose table exists but holds nothing takes an import without a mode.
    QVERIFY(createBank(bank, {}, bankPassword()));
    QVERIFY2(importFileIntoBank(source, {}, bank, bankPassword(), ImportMode::Refuse, &imported, &error), qPrintable(error));

    // The bank now holds one question, and the same file adds a second. Both have number 7, so
    // appending neither merges nor refuses questions with equal numbers.
    QVERIFY(importFileIntoBank(source, {}, bank, bankPassword(), ImportMode::Append, &imported, &error));
    bool ok = false;
    QCOMPARE(bankRows(bank, bankPassword(), &ok).size(), 2);

    QVERIFY(createBank(bank, {sampleRow("1", "甲"), sampleRow("2", "乙")}, bankPassword()));
    // Neither 1 nor 2 may survive: the one row left has to be the file's question 7.
    QVERIFY(importFileIntoBank(source, {}, bank, bankPassword(), ImportMode::Replace, &imported, &error));
    const QList<Question> rows = bankRows(bank, bankPassword(), &ok);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].number, QStringLiteral("7"));
    QCOMPARE(rows[0].group, QStringLiteral("新组"));
}

// Supplies main with a QCoreApplication, so the test runs without a display. The two functions
// defined after it still belong to the run, because the class declares them as slots.
QTEST_GUILESS_MAIN(TestCsvImport)
void TestCsvImport::reportHoldsTheGroupsAgainstTheList_data()
{
    // The mode travels as an int and is turned back into an ImportMode where the import is called.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("list"); // the group list file; null: none asked for
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("groups"); // the bank's groups after it, in order
    QTest::addColumn<QStringList>("notListed");
    QTest::addColumn<QStringList>("leftEmpty");

    // The bank holds 甲 and 乙 before each import.
    const QByteArray header = "题号,组别,题干,答案\n";
    QTest::newRow("append: a new group the list lacks")
        << int(ImportMode::Append) << QByteArray("甲\n乙\n") << header + "1,丙,问,答\n"
        << QStringList{"甲", "乙", "丙"} << QStringList{"丙"} << QStringList{};
    // 丁 is on the list and has no questions, yet leftEmpty stays empty: only a replacing import
    // reports such groups.
    QTest::newRow("append never leaves a group empty")
        << int(ImportMode::Append) << QByteArray("甲\n乙\n丁\n") << header + "1,甲,问,答\n"
        << QStringList{"甲", "乙"} << QStringList{} << QStringList{};
    // Only 甲 remains after the import. 乙 lost its questions and 丁 never had any, but both are
    // reported, in the list's order.
    QTest::newRow("replace: the list's groups now empty")
        << int(ImportMode::Replace) << QByteArray("甲\n乙\n丁\n") << header + "1,甲,问,答\n"
        << QStringList{"甲"} << QStringList{} << QStringList{"乙", "丁"};
    QTest::newRow("replace: both ways at once") << int(ImportMode::Replace) << QByteArray("乙\n") << header + "1,丙,问,答\n"
                                                << QStringList{"丙"} << QStringList{"丙"} << QStringList{"乙"};
    // QByteArray("") is empty but not null, and the test tells the two apart. Here a list path is
    // passed without a file behind it, which reads as an empty list and does not fail the import.
    QTest::newRow("no list file: every group unlisted") << int(ImportMode::Append) << QByteArray("") << header + "1,甲,问,答\n"
                                                        << QStringList{"甲", "乙"} << QStringList{"甲", "乙"} << QStringList{};
    QTest::newRow("no list asked for: nothing counted") << int(ImportMode::Replace) << QByteArray() << header + "1,丙,问,答\n"
                                                        << QStringList{} << QStringList{} << QStringList{};
}

void TestCsvImport::reportHoldsTheGroupsAgainstTheList()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, notListed);
    QFETCH(QStringList, leftEmpty);
    QTemporaryDir dir;
    const QString bank = dir.filePath("bank.db");
    const QString first = dir.filePath("first.csv");
    writeFile(first, "题号,组别,题干,答案\n1,甲,问,答\n2,乙,问,答\n3,乙,问,答\n");
    // The bank starts with three questions, one in 甲 and two in 乙. Refuse works here because the
    // bank does not exist yet.
    QVERIFY(importIntoBank({first, {}, bank, bankPassword(), ImportMode::Refuse, {}}).ok);

    QString listPath;
    // Testing for null and not for emptiness keeps the two cases apart: a null list leaves
    // listPath empty, so no group check is asked for, while an empty one sets the path but writes
    // no file.
    if (!list.isNull()) {
        listPath = dir.filePath("组别列表.txt");
        // An empty entry stands for a list file that is not there.
        if (!list.isEmpty())
            writeFile(listPath, list);
    }
    const QString source = dir.filePath("题目.csv");
    writeFile(source, csv);
    const ImportReport report = importIntoBank({source, {}, bank, bankPassword(), ImportMode(mode), listPath});
    QVERIFY2(report.ok, qPrintable(report.error));
    QCOMPARE(report.imported, 1);
    // The groups are counted only when a list path was given, whether or not the file exists.
    QCOMPARE(report.groupsCounted, !listPath.isEmpty());
    QCOMPARE(groupNames(report.groups), groups);
    QCOMPARE(report.notListed, notListed);
    QCOMPARE(report.leftEmpty, leftEmpty);
    // Without a list there are no tallies to add up, so the total is checked only where groups are
    // expected.
    if (!groups.isEmpty()) {
        // The counts are the bank's as it now stands, not the file's.
        qint64 total = 0;
        for (const GroupTally& tally : report.groups)
            total += tally.counts.total;
        // Appending gives the 3 questions from before plus 1 new one; replacing leaves just the 1
        // from the file.
        QCOMPARE(total, mode == int(ImportMode::Append) ? 4 : 1);
    }
}

#include "tst_csvimport.moc"
