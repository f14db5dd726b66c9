// Workbook import: the fixture workbook as a real input, and small workbooks
// made to measure for each kind of cell and each way a package can be wrong.
#include "ToolTestSupport.h"

#include "core/bank/Database.h"
#include "formats/RecordConverter.h"
#include "formats/XlsxReader.h"
#include "formats/XlsxScanner.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using QuestionsPerGroup = QMap<QString, int>;

namespace {

// Parses a workbook held in memory and turns its table into questions. A failure in either step
// returns an empty list and leaves the reason in error, so callers check the number of rows and
// print that text. An empty sheet name leaves the choice of sheet to the reader.
QList<Question> rowsOf(const QByteArray& workbook, QString* error, const QString& sheet = {})
{
    SourceTable table;
    QList<Question> rows;
    if (!parseXlsx(workbook, QStringLiteral("题目.xlsx"), sheet, &table, error) || !questionsFromTable(table, &rows, error))
        return {};
    return rows;
}

} // namespace

// Works from the bottom up: the XML scanner alone, then its walk over child elements, then whole
// workbooks. Those built in memory go through rowsOf, which skips files and the bank, so a failure
// there lies in parsing or conversion. The fixture workbook takes the full way through
// readQuestionFile or importFileIntoBank. Slots ending in _data fill the table for the slot of the
// same name, which runs once per row.
class TestXlsxImport : public QObject {
    Q_OBJECT

private slots:
    void scanner_data();
    void scanner();
    void childWalk_data();
    void childWalk();
    void prefixedSheet();
    void fixtureWorkbook();
    void fixtureSheetChoice_data();
    void fixtureSheetChoice();
    void cells_data();
    void cells();
    void datesAsShown_data();
    void datesAsShown();
    void firstSheetWhenNoQuestionSheet();
    void errorNamesSheetRowAndColumn();
};

void TestXlsxImport::scanner_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("trace"); // start <n>, end </n>, text [t]; "!" and the line on an error

    // The comment contains something that looks like a tag. Nothing inside it may reach the trace,
    // and neither may the declaration.
    QTest::newRow("declaration, comment and whitespace skipped")
        << QByteArray("<?xml version=\"1.0\"?><!-- a <b> --><a>x</a>") << "<a>[x]</a>";
    // A self-closing element reports a start and an end like any other, so code that uses the
    // scanner needs no case of its own for it.
    QTest::newRow("self-closing element") << QByteArray("<a><b r=\"1\"/></a>") << "<a><b></b></a>";
    QTest::newRow("prefix dropped") << QByteArray("<x:a xmlns:x=\"u\"><x:b>1</x:b></x:a>") << "<a><b>[1]</b></a>";
    // Covers the five entities XML defines itself and both number forms. The last reference lies
    // beyond 16 bits and must become a surrogate pair in the QString.
    QTest::newRow("entities and character references")
        << QByteArray("<t>&lt;&gt;&amp;&quot;&apos;&#20013;&#x20BB7;</t>")
        << QStringLiteral("<t>[<>&\"'中") + QString::fromUcs4(U"\U00020BB7") + "]</t>";
    QTest::newRow("CDATA kept literally") << QByteArray("<t><![CDATA[a<b&c]]></t>") << "<t>[a<b&c]</t>";
    // The tag ends at the first > outside quotes; stopping at the one inside v would leave y'> as
    // text.
    QTest::newRow("'>' inside an attribute value") << QByteArray("<a v='x>y'>z</a>") << "<a>[z]</a>";
    QTest::newRow("mismatched end") << QByteArray("<a>\n<b></a>") << "<a>[\n]<b>!2";
    // The unfinished b is not reported as a start. The row below differs: there the tag is
    // complete, so its start and text come before the error.
    QTest::newRow("cut inside a tag") << QByteArray("<a><b r=\"1") << "<a>!1";
    QTest::newRow("cut inside an element") << QByteArray("<a><b>x") << "<a><b>[x]!1";
    // nbsp is an entity of HTML, not of XML, so without a declaration it is an error and must not
    // be passed on as text.
    QTest::newRow("unknown entity") << QByteArray("<a>&nbsp;</a>") << "<a>!1";
    QTest::newRow("reference to NUL") << QByteArray("<a>&#0;</a>") << "<a>!1";
    // Refused before any element is reported, so entities declared in a document type never come
    // into use.
    QTest::newRow("doctype refused") << QByteArray("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>") << "!1";
    QTest::newRow("unterminated comment") << QByteArray("<a><!-- x") << "<a>!1";
}

// Writes what the scanner reports into one string, so the order of tokens, their contents and the
// place of an error are compared together. The loop ends at End or at the first error; nothing is
// read after an error.
void TestXlsxImport::scanner()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, trace);
    XmlScanner scanner(xml);
    QString got;
    for (;;) {
        const XmlScanner::Token token = scanner.next();
        if (token == XmlScanner::Token::End)
            break;
        if (token == XmlScanner::Token::Error) {
            got += QStringLiteral("!%1").arg(scanner.lineNumber());
            break;
        }
        if (token == XmlScanner::Token::StartElement)
            got += "<" + QString::fromUtf8(scanner.name()) + ">";
        else if (token == XmlScanner::Token::EndElement)
            got += "</" + QString::fromUtf8(scanner.name()) + ">";
        else {
            QString text;
            // Getting the text can fail even though the token itself was accepted. Such a failure
            // is written just like an error token, so the tables need not know which of the two
            // calls found it.
            if (!scanner.text(&text)) {
                got += QStringLiteral("!%1").arg(scanner.lineNumber());
                break;
            }
            got += "[" + text + "]";
        }
    }
    QCOMPARE(got, trace);
}

void TestXlsxImport::childWalk_data()
{
    // The walk starts inside <r>; g is entered, s skipped, c read by the
    // step itself, q stops the walk. The trace lists what the steps saw:
    // (c) a read child with its text, [t] text the walk handed on, then
    // "=1" for a walk that reached the end, "=0" for one that stopped and
    // "!" for broken XML.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("trace");

    QTest::newRow("children in order") << QByteArray("<r><c>1</c><c>2</c></r>") << "(1)(2)=1";
    // Entering g does not start a walk of its own: its child and its text go to the same two
    // callbacks, and the walk carries on behind </g>.
    QTest::newRow("an entered child's children are the walk's") << QByteArray("<r><g><c>1</c>x</g><c>2</c></r>") << "(1)[x](2)=1";
    // The skipped child contains elements that would otherwise be read or entered, at two levels.
    // None of them may show, and the walk has to resume after the matching </s>.
    QTest::newRow("a skipped child is passed over whole, text and all")
        << QByteArray("<r><s><c>1</c>x<g><c>2</c></g></s><c>3</c></r>") << "(3)=1";
    QTest::newRow("text of the element itself") << QByteArray("<r>a<c>1</c>b</r>") << "[a](1)[b]=1";
    QTest::newRow("a stop ends the walk") << QByteArray("<r><c>1</c><q/><c>2</c></r>") << "(1)=0";
    // The second c belongs to w, not to r. Reading it would mean that the walk had run past the
    // end of its own element.
    QTest::newRow("the walk ends with its element") << QByteArray("<w><r><c>1</c></r><c>2</c></w>") << "(1)=1";
    // Here </r> comes while g is still open. The walk must report broken XML and not take the tag
    // for the end of r.
    QTest::newRow("broken inside an entered child") << QByteArray("<r><g><c>1</c></r>") << "(1)!";
    QTest::newRow("cut short") << QByteArray("<r><c>1</c><g>") << "(1)!";
}

void TestXlsxImport::childWalk()
{
    using Child = XmlScanner::Child;
    QFETCH(QByteArray, xml);
    QFETCH(QString, trace);
    // The scanner is moved forward by hand because readChildren works on the element whose start
    // was read last. The loop stops at r, or at the first token that is no start element.
    XmlScanner scanner(xml);
    // To the start of the first <r>.
    while (scanner.next() == XmlScanner::Token::StartElement && scanner.name() != "r") {
    }
    QString got;
    // The first callback decides what happens to each child element, and the second takes text
    // that lies directly in r or in an entered child. The result is true only when the walk came
    // to the end of its element.
    const bool ended = scanner.readChildren(
        [&] {
            const QByteArrayView name = scanner.name();
            if (name == "g")
                return Child::Enter;
            if (name == "s")
                return Child::Skip;
            if (name == "q")
                return Child::Stop;
            QString text;
            // Broken XML inside the child also stops the walk. The scanner remembers the error,
            // which is how the trace later tells this stop from the one asked for by q.
            if (!scanner.readElementText(&text))
                return Child::Stop;
            got += "(" + text + ")";
            // Read says that the callback has already consumed the element up to its end tag.
            // Returning Enter or Skip here would treat the content that follows as though it
            // belonged to this child.
            return Child::Read;
        },
        [&] {
            QString text;
            scanner.text(&text);
            got += "[" + text + "]";
        });
    // The error is asked for first, because a walk broken by bad XML did not reach its end either
    // and would otherwise show as "=0".
    got += scanner.hasError() ? QStringLiteral("!") : ended ? QStringLiteral("=1") : QStringLiteral("=0");
    QCOMPARE(got, trace);
}

void TestXlsxImport::prefixedSheet()
{
    // Some libraries write the main namespace with a prefix on every element.
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The sheet is found in three steps: its r:id in the workbook, rId1, is looked up in the
    // relationships, and the Target there names the part. The target starts with a slash, so it
    // counts from the root of the package and must not be joined to the xl folder.
    const QByteArray workbook = zipParts({
        {"xl/workbook.xml", "<x:workbook xmlns:x=\"" + ns + "\" xmlns:r=\"" + rels
                                + "\"><x:sheets><x:sheet name=\"题库\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                       "<Relationship Id=\"rId1\" Type=\""
                                           + rels
                                           + "/worksheet\" Target=\"/xl/worksheets/s.xml\"/>"
                                             "</Relationships>"},
        {"xl/worksheets/s.xml", "<x:worksheet xmlns:x=\"" + ns
                                    + "\"><x:sheetData>"
                                      "<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>组别</x:t></x:is></x:c>"
                                      "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>题干</x:t></x:is></x:c>"
                                      "<x:c r=\"C1\" t=\"inlineStr\"><x:is><x:t>答案</x:t></x:is></x:c></x:row>"
                                      "<x:row r=\"2\"><x:c r=\"A2\" t=\"inlineStr\"><x:is><x:t>甲</x:t></x:is></x:c>"
                                      "<x:c r=\"C2\"><x:v>3</x:v></x:c></x:row></x:sheetData></x:worksheet>"},
    });
    QString error;
    // Row 2 has no B2 cell, so the 3 from C2 reaches the answer only if columns come from the cell
    // references, which must be read correctly under the prefix too.
    const QList<Question> rows = rowsOf(workbook, &error);
    QVERIFY2(rows.size() == 1, qPrintable(error));
    QCOMPARE(rows[0].group, QStringLiteral("甲"));
    QCOMPARE(rows[0].answer, QStringLiteral("3"));
}

// Imports the fixture into a new bank and checks what the bank gives back: first the totals, then
// the flags, then single cells that are easy to misread, and last the agreement with the CSV file.
void TestXlsxImport::fixtureWorkbook()
{
    QTemporaryDir dir;
    const QString bank = dir.filePath("bank.db");
    QString error;
    int imported = 0;
    QVERIFY2(importFileIntoBank(fixturePath("spreadsheets/questions.xlsx"), {}, bank, bankPassword(), ImportMode::Refuse,
                                &imported, &error),
             qPrintable(error));
    QCOMPARE(imported, 12);
    bool ok = false;
    const QList<Question> rows = bankRows(bank, bankPassword(), &ok);
    QVERIFY(ok);
    // The groups add up to the 12 imported: 4 + 4 + 3 + 1. The apostrophe in O'Brien组 would break
    // an SQL statement that pasted the name in without quoting.
    QCOMPARE(countByGroup(rows), (QuestionsPerGroup{{"必答题", 4}, {"抢答题", 4}, {"风险题", 3}, {"O'Brien组", 1}}));

    // Each list collects the numbers of the questions that carry one flag, so a failure shows
    // which question gained or lost it. Order counts as well, since the lists follow the order of
    // rows.
    QStringList drawn, one, two, three, subjective;
    for (const Question& r : rows) {
        if (r.drawn)
            drawn << r.number;
        if (r.presets[0])
            one << r.number;
        if (r.presets[1])
            two << r.number;
        if (r.presets[2])
            three << r.number;
        if (r.subjective)
            subjective << r.number;
    }
    QCOMPARE(drawn, QStringList{"7"});
    QCOMPARE(one, QStringList{"2"});
    QCOMPARE(two, QStringList{"4"});
    QCOMPARE(three, QStringList{"5"});
    // Rows 3 and 4 hold the texts 是/否 where the others hold boolean cells.
    QCOMPARE(subjective, (QStringList{"4", "7", "8"}));

    // The line break inside the cell must arrive as CR LF, the form the .ods and generated .xlsx
    // tests expect too.
    QCOMPARE(findNumber(rows, "6")->stem, QStringLiteral("下列属于可再生能源的有：\r\n（可多选）"));
    QCOMPARE(findNumber(rows, "10")->group, QStringLiteral("O'Brien组"));
    QCOMPARE(findNumber(rows, "10")->options[1], QStringLiteral("双引号 \""));
    QVERIFY(findNumber(rows, "11")->stem.startsWith(QString::fromUcs4(U"\U00020BB7")));
    // The formula ROW()-1 reads as its cached 12, and the rich text as its three runs.
    const Question* last = findNumber(rows, "12");
    // Ends the test when question 12 was not found, before the pointer is used below.
    QVERIFY(last);
    QCOMPARE(last->stem, QStringLiteral("下列哪一项是国家一级保护动物？"));
    QCOMPARE(last->options[1], QStringLiteral("大熊猫"));

    // The workbook and the CSV file written from it give the same first 11 rows.
    QList<Question> fromCsv;
    QVERIFY2(readQuestionFile(fixturePath("spreadsheets/questions-utf8.csv"), {}, &fromCsv, &error), qPrintable(error));
    // Compares whole questions from two formats, so a difference in any compared field shows up.
    // Question 12, with its formula and rich text, is left out of the comparison.
    QCOMPARE(rows.mid(0, 11), fromCsv);
}

void TestXlsxImport::fixtureSheetChoice_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("mentions"); // empty: 12 questions read

    QTest::newRow("题库 although it is the second sheet") << QString() << QStringList{};
    QTest::newRow("named 题库") << QStringLiteral("题库") << QStringList{};
    // Naming a sheet overrides the preference for 题库. The note sheet is then really read and fails
    // on its columns, and the message names the sheet that was tried.
    QTest::newRow("the note sheet has no question header") << QStringLiteral("说明") << QStringList{"工作表“说明”", "不认识的列"};
    QTest::newRow("no such sheet") << QStringLiteral("Sheet9") << QStringList{"Sheet9", "“说明”", "“题库”", "--sheet"};
}

void TestXlsxImport::fixtureSheetChoice()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, mentions);
    QList<Question> rows;
    QString error;
    ReadOptions options;
    options.sheet = sheet;
    const bool ok = readQuestionFile(fixturePath("spreadsheets/questions.xlsx"), options, &rows, &error);
    // One check covers both directions: a row with no expected words must be read, and one with
    // words must fail.
    QCOMPARE(ok, mentions.isEmpty());
    if (ok) {
        QCOMPARE(rows.size(), 12);
        return;
    }
    for (const QString& m : mentions)
        QVERIFY2(error.contains(m), qPrintable(error));
}

void TestXlsxImport::cells_data()
{
    // The cells make up row 2 below a header, and shared holds the shared strings. Columns A to E
    // are group, stem, answer, number and drawn, which is how the references in the rows are to be
    // read.
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QByteArray>("shared");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("drawn");

    // Fills the answer in C2. Some rows append it after D2 or E2, so there the cells come out of
    // column order and only their references put them right.
    const QByteArray tail = "<c r=\"C2\" t=\"inlineStr\"><is><t>A</t></is></c>";
    QTest::newRow("shared strings") << QByteArray("<c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>") + tail
                                    << QByteArray("<si><t>甲</t></si><si><t>问</t></si>") << "甲"
                                    << "问"
                                    << "1" << false;
    // The value of such a cell is an index counted from 0: 3 picks 甲, the fourth entry, and 1
    // picks 问. The spaces around the 1 must not make the index invalid, and unused entries still
    // count.
    QTest::newRow("shared strings out of order among unused ones")
        << QByteArray("<c r=\"A2\" t=\"s\"><v>3</v></c><c r=\"B2\" t=\"s\"><v> 1 </v></c>") + tail
        << QByteArray("<si><t>x</t></si><si><t>问</t></si><si><t>y</t></si><si><t>甲</t></si><si><t>z</t></si>") << "甲"
        << "问"
        << "1" << false;
    // The runs are joined as they stand, so the spaces around 二 stay. The phonetic guide also
    // keeps its text in a t element; taking every t would add yi to the stem.
    QTest::newRow("rich text runs, phonetic guide left out")
        << QByteArray("<c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>") + tail
        << QByteArray("<si><t>甲</t></si><si><r><t>一</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> 二 </t></r>"
                      "<rPh sb=\"0\" eb=\"1\"><t>yi</t></rPh></si>")
        << "甲"
        << "一 二 "
        << "1" << false;
    // A stored 12.0 gives "12", as the cell shows a whole number. The next row makes sure that a
    // real fraction is not cut: 3.5 stays 3.5.
    QTest::newRow("whole number is an integer")
        << QByteArray("<c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c><c r=\"B2\"><v>12.0</v></c>"
                      "<c r=\"D2\"><v>7</v></c>")
               + tail
        << QByteArray() << "甲"
        << "12"
        << "7" << false;
    QTest::newRow("fraction kept") << QByteArray("<c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c><c r=\"B2\"><v>3.5</v></c>")
                                          + tail
                                   << QByteArray() << "甲"
                                   << "3.5"
                                   << "1" << false;
    QTest::newRow("boolean cell in a flag column")
        << QByteArray("<c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t>问</t></is></c>"
                      "<c r=\"E2\" t=\"b\"><v>1</v></c>")
               + tail
        << QByteArray() << "甲"
        << "问"
        << "1" << true;
    // A flag can also be typed as a number, so a plain 1 must count as yes just like the boolean
    // cell in the row before.
    QTest::newRow("number 1 in a flag column")
        << QByteArray("<c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t>问</t></is></c>"
                      "<c r=\"E2\"><v>1</v></c>")
               + tail
        << QByteArray() << "甲"
        << "问"
        << "1" << true;
    // The formula is not calculated. Its stored result is read, here 5, and the text inside the f
    // element must not end up in the value.
    QTest::newRow("formula with cached string and number")
        << QByteArray("<c r=\"A2\" t=\"str\"><f>\"甲\"</f><v>甲</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>问</t></is></c>"
                      "<c r=\"D2\"><f>ROW()+3</f><v>5</v></c>")
               + tail
        << QByteArray() << "甲"
        << "问"
        << "5" << false;
    // A2 and C2 are missing and nothing is appended for them. Filling columns in order would make
    // 问 the group and 9 the stem.
    QTest::newRow("omitted cells keep later ones in their columns")
        << QByteArray("<c r=\"B2\" t=\"inlineStr\"><is><t>问</t></is></c><c r=\"D2\"><v>9</v></c>") << QByteArray() << ""
        << "问"
        << "9" << false;
    // Without references each cell takes the column after the one before, starting at A, so the
    // fourth cell becomes the number.
    QTest::newRow("cells without references follow each other")
        << QByteArray("<c t=\"inlineStr\"><is><t>甲</t></is></c><c t=\"inlineStr\"><is><t>问</t></is></c>"
                      "<c t=\"inlineStr\"><is><t>A</t></is></c><c><v>4</v></c>")
        << QByteArray() << "甲"
        << "问"
        << "4" << false;
    // _x0009_ stands for a tab, and _x005F_ for an underscore that protects what follows. After it
    // is decoded, the resulting _x0041_ must stay as it is; decoding twice would turn it into the
    // letter A.
    QTest::newRow("line break and escaped control character")
        << QByteArray("<c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c>"
                      "<c r=\"B2\" t=\"inlineStr\"><is><t>上\n下_x0009_尾_x005F_x0041_</t></is></c>")
               + tail
        << QByteArray() << "甲"
        << "上\r\n下\t尾_x0041_"
        << "1" << false;
}

// Builds a workbook with the one row and checks four of the five columns. The size is checked
// first, because rows[0] does not exist after a failed import.
void TestXlsxImport::cells()
{
    QFETCH(QByteArray, cells);
    QFETCH(QByteArray, shared);
    QFETCH(QString, group);
    QFETCH(QString, stem);
    QFETCH(QString, number);
    QFETCH(bool, drawn);

    QString error;
    const QList<Question> rows = rowsOf(oneRow(cells, shared), &error);
    QVERIFY2(rows.size() == 1, qPrintable(error));
    QCOMPARE(rows[0].group, group);
    QCOMPARE(rows[0].stem, stem);
    QCOMPARE(rows[0].number, number);
    QCOMPARE(rows[0].drawn, drawn);
}

void TestXlsxImport::datesAsShown_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("answer");

    // Styles: 0 General, 1 built-in 14, 2 built-in 20, 3 built-in 22, 4 yyyy-mm-dd,
    // 5 [h]:mm:ss, 6 built-in 10 (percent), 7 a quoted "d" before a number,
    // 8 built-in 47, 9 yyyy"年"m"月"d"日" with a locale, 10 built-in 27 (not counted).
    QTest::newRow("general number") << 0 << QByteArray("45292") << false << "45292";
    QTest::newRow("built-in date") << 1 << QByteArray("45292") << false << "2024-01-01";
    // Typing 1/2 into a cell makes the spreadsheet program store a date. The serial lies 732 days
    // after 45292, 366 for 2024, 365 for 2025 and one more, which gives 2026-01-02.
    QTest::newRow("\"1/2\" made a date") << 1 << QByteArray("46024") << false << "2026-01-02";
    QTest::newRow("built-in time") << 2 << QByteArray("0.5729166666666666") << false << "13:45";
    // The fraction 0.572916… is 13.75 of 24 hours, so 13:45. The whole part alone gives the date.
    QTest::newRow("built-in date and time") << 3 << QByteArray("45292.572916666664") << false << "2024-01-01 13:45:00";
    QTest::newRow("custom date") << 4 << QByteArray("45292") << false << "2024-01-01";
    // A quarter of a day is 6 hours. The bracketed hour has one letter, so there is no leading
    // zero.
    QTest::newRow("elapsed hours are a time") << 5 << QByteArray("0.25") << false << "6:00:00";
    QTest::newRow("percent stays a number") << 6 << QByteArray("0.25") << false << "0.25";
    QTest::newRow("quoted letters are no date") << 7 << QByteArray("3.14") << false << "3.14";
    QTest::newRow("built-in minutes and seconds") << 8 << QByteArray("0.001") << false << "01:26.4";
    QTest::newRow("Chinese date with locale") << 9 << QByteArray("45292") << false << "2024年1月1日";
    // An id without a format code in the file can be understood only through the ids the reader
    // knows. 27 is not among them, so the number is kept.
    QTest::newRow("built-in id outside the date ids") << 10 << QByteArray("45292") << false << "45292";
    QTest::newRow("1900: the last day before the false leap day") << 1 << QByteArray("59") << false << "1900-02-28";
    // The rows for 59, 60 and 61 stand on both sides of the false leap day: from 61 on, serials
    // run one ahead of a plain count of calendar days, and below 60 they do not.
    QTest::newRow("1900: the 29 February that never was") << 1 << QByteArray("60") << false << "1900-02-29";
    QTest::newRow("1900: the day after it") << 1 << QByteArray("61") << false << "1900-03-01";
    QTest::newRow("1900: day 1") << 1 << QByteArray("1") << false << "1900-01-01";
    QTest::newRow("1904: day 0") << 1 << QByteArray("0") << true << "1904-01-01";
    // The two ways of counting lie 1462 days apart: 43830 + 1462 = 45292, the serial that gives
    // this same date above. Missing the date1904 setting would put answers four years off.
    QTest::newRow("1904: the same date four years and a day on") << 1 << QByteArray("43830") << true << "2024-01-01";
    QTest::newRow("rounds to the next midnight") << 3 << QByteArray("45292.999999999") << false << "2024-01-02 00:00:00";
    // A serial that cannot be a date is kept as the number the cell holds, not dropped or replaced
    // by an empty answer.
    QTest::newRow("negative is no date") << 1 << QByteArray("-1") << false << "-1";
    // The last day of 9999 is serial 2958465, so 3000000 lies beyond what a date can show.
    QTest::newRow("past the year 9999 is no date") << 1 << QByteArray("3000000") << false << "3000000";
}

void TestXlsxImport::datesAsShown()
{
    QFETCH(int, style);
    QFETCH(QByteArray, value);
    QFETCH(bool, date1904);
    QFETCH(QString, answer);
    // A cell's s attribute counts within cellXfs only. The entry in cellStyleXfs is a decoy with
    // date format 14: a reader that counted it too would shift every style by one and show the
    // general number as a date.
    const QByteArray styles =
        "<numFmts count=\"4\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm:ss\"/><numFmt numFmtId=\"166\" formatCode=\"&quot;d&quot;0.00\"/>"
        "<numFmt numFmtId=\"167\" formatCode=\"[$-804]yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"11\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"20\"/><xf numFmtId=\"22\"/>"
        "<xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"10\"/><xf numFmtId=\"166\"/><xf numFmtId=\"47\"/>"
        "<xf numFmtId=\"167\"/><xf numFmtId=\"27\"/></cellXfs>";
    const QByteArray sheet =
        kHeaderRow
        + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t>问</t></is></c>"
          "<c r=\"C2\" s=\""
        + QByteArray::number(style) + "\"><v>" + value + "</v></c></row>";
    QString error;
    const QList<Question> rows = rowsOf(workbookWith(sheet, {}, QStringLiteral("题库"), styles, date1904), &error);
    QVERIFY2(rows.size() == 1, qPrintable(error));
    QCOMPARE(rows[0].answer, answer);
}

// With no sheet called 题库 the first one is read, as in an .ods file. The row fills only the group,
// and that is enough for it to count as a question.
void TestXlsxImport::firstSheetWhenNoQuestionSheet()
{
    QString error;
    const QList<Question> rows = rowsOf(
        workbookWith(kHeaderRow + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c></row>", {},
                     QStringLiteral("Sheet1")),
        &error);
    QVERIFY2(rows.size() == 1, qPrintable(error));
    QCOMPARE(rows[0].group, QStringLiteral("甲"));
}

void TestXlsxImport::errorNamesSheetRowAndColumn()
{
    // Rows 2 and 3 are blank; the bad row is row 5 of the sheet, the second question.
    QString error;
    // The file simply leaves out rows 2 and 3, so the message must use the row's own number, 5.
    // Counting questions would give 2, and counting the rows present would give 3. 也许 (perhaps) is
    // neither yes nor no, so the flag column refuses it.
    const QList<Question> rows = rowsOf(workbookWith(kHeaderRow
                                                     + "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>甲</t></is></c></row>"
                                                       "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>甲</t></is></c>"
                                                       "<c r=\"E5\" t=\"inlineStr\"><is><t>也许</t></is></c></row>"),
                                        &error);
    // One bad cell makes the whole import fail; the good question on row 4 is not handed out by
    // itself.
    QVERIFY(rows.isEmpty());
    // The message has to lead the user to the cell: sheet and row, the heading of the column, and
    // the text that was not understood.
    for (const QString& m : {QStringLiteral("工作表“题库”第 5 行"), QStringLiteral("“是否抽过”"), QStringLiteral("也许")})
        QVERIFY2(error.contains(m), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestXlsxImport)
#include "tst_xlsximport.moc"
