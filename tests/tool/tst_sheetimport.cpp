// Workbooks of every kind a presenter may have: the same questions saved by
// a spreadsheet program as .xlsx, .xls and .ods; files told apart by their
// content; and .ods sheets made to measure for each way cells are written.
#include "ToolTestSupport.h"

#include "core/bank/Database.h"
#include "formats/CellDates.h"
#include "formats/OdsReader.h"
#include "formats/RecordConverter.h"
#include "formats/XlsReader.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace {

// Fills only the five text fields. Flags, presets and options keep what a new Question starts
// with, and presenterBank sets them afterwards on the rows that differ.
Question presenterRow(const QString& number, const QString& group, const QString& type, const QString& stem,
                      const QString& answer)
{
    Question row;
    row.number = number;
    row.group = group;
    row.type = type;
    row.stem = stem;
    row.answer = answer;
    return row;
}

// What tests/data/spreadsheets/libreoffice-source.csv shows in the spreadsheet
// program: dates, times and percentages as numbers, a formula as its result.
QList<Question> presenterBank()
{
    // The list index is the question number less one, which the assignments after the list rely
    // on: rows[6] is question 7. A row put in the middle would shift them all. The stem of
    // question 7 expects CR LF for a line break inside a cell, and question 8 starts with a
    // character that takes two UTF-16 units, so code that splits or counts units wrongly shows up
    // here.
    QList<Question> rows = {
        presenterRow("1", "必答题", "填空题", "元旦是哪一天？", "2024-01-01"),
        // Typed 13:45:00; the spreadsheet program gave it its own time format, hh:mm:ss AM/PM.
        presenterRow("2", "必答题", "填空题", "比赛几点开始？", "01:45:00 PM"),
        presenterRow("3", "抢答题", "填空题", "开幕式的日期和时间？", "2024-01-01 13:45:00"),
        presenterRow("4", "抢答题", "填空题", "四分之一写成百分数是多少？", "0.25"),
        presenterRow("5", "风险题", "填空题", "圆周率取两位小数是多少？", "3.14"),
        presenterRow("6", "风险题", "填空题", "一加二等于几？", "3"),
        presenterRow("7", "风险题", "简答题", "请说明理由：\r\n含\"引号\", 和逗号", "言之有理即可"),
        presenterRow("8", "必答题", "单选题", QString::fromUcs4(U"\U00020BB7") + "字读什么？", "A"),
    };
    rows[1].presets[0] = true;
    rows[2].drawn = true;
    rows[6].subjective = true;
    rows[6].options = {"甲", "乙", "丙", "丁"};
    rows[6].presets[2] = true;
    rows[7].options = {"jí", "gé", "yì", "shì"};
    return rows;
}

// An OLE file header with one directory entry name, as the format stores it.
QByteArray oleWith(const char* entry)
{
    QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The padding puts the entry name at byte 8 + 4096 = 4104, so a check that looks only at the
    // opening bytes cannot tell these files apart.
    bytes += QByteArray(4096, '\0');
    // Names in an OLE directory are UTF-16, little end first, so each ASCII letter is followed by
    // a zero byte: "W" becomes 57 00. A search for the plain ASCII name would find nothing.
    for (const char* c = entry; *c; ++c)
        bytes += QByteArray(1, *c) + '\0';
    bytes += QByteArray(64, '\0');
    return bytes;
}

// What a test makes the .xls reader's child do before the library reads,
// standing in for a file that sends the library astray.
enum class ChildWork { None, EndlessLoop, EndlessAllocation, Crash };

// Only None returns. The loops have no exit of their own and Crash aborts, so the missing breaks
// never let one case run into the next. The parent has to end the two endless cases by deadline,
// memory limit or cancelling.
void doChildWork(ChildWork work)
{
    switch (work) {
    case ChildWork::None:
        break;
    case ChildWork::EndlessLoop: {
        // A loop without side effects may be assumed to end, and a compiler could then remove it.
        // Writing a volatile variable counts as a side effect and keeps it spinning.
        volatile quint64 spins = 0;
        for (;;)
            spins = spins + 1;
    }
    case ChildWork::EndlessAllocation: {
        // Storing each pointer in a volatile variable keeps the allocations from being optimised
        // away. The blocks are not freed, so the memory in use only grows.
        static char* volatile kept = nullptr;
        for (;;) {
            // Each round takes 1 MiB, so an allowance of 64 MB is used up after some 64 rounds at
            // most. From then on new throws std::bad_alloc instead of returning null.
            char* block = new char[1 << 20];
            // Writing to the whole block makes the system back it with real pages; untouched
            // memory might be reserved without being used.
            std::memset(block, 1, 1 << 20);
            kept = block;
            (void)kept;
        }
    }
    case ChildWork::Crash:
        // The test framework's own crash handler, inherited through the fork,
        // would run a debugger for a stack trace first: seconds under load,
        // which made the crash look like a reading past its deadline.
        std::signal(SIGABRT, SIG_DFL);
        // With the default action restored, abort ends the child by a signal, so the parent meets
        // a process that died and not one that returned an exit status.
        std::abort();
    }
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a partner ending in _data runs once per
// row of the table that partner fills, and QFETCH picks the columns by name, so names and types
// must agree on both sides. Saved fixtures go through readQuestionFile, importFileIntoBank or
// readXlsFile. Sheets built in memory go through parseOds and then questionsFromTable, which keeps
// the way cells are read apart from how a file is opened.
class TestSheetImport : public QObject {
    Q_OBJECT

private slots:
    void everyFormatGivesTheSameBank_data();
    void everyFormatGivesTheSameBank();
    void xlsFormulaResults();
    void timesAsShown_data();
    void timesAsShown();
    void sheetChoice_data();
    void sheetChoice();
    void formatByContent_data();
    void formatByContent();
    void xlsChildLimits_data();
    void xlsChildLimits();
    void odsCells_data();
    void odsCells();
    void odsRepeatsWithoutExpanding();
    void formatCodes_data();
    void formatCodes();
    void codesShowDates_data();
    void codesShowDates();
};

void TestSheetImport::everyFormatGivesTheSameBank_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "spreadsheets/libreoffice.xlsx";
    QTest::newRow("xls") << "spreadsheets/libreoffice.xls";
    QTest::newRow("ods") << "spreadsheets/libreoffice.ods";
}

// Takes the whole way of an import: the fixture goes into a new bank, and the bank is read back
// and compared. A value lost while storing fails here just as one misread from the workbook does.
void TestSheetImport::everyFormatGivesTheSameBank()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString bank = dir.filePath("bank.db");
    QString error;
    int imported = 0;
    QVERIFY2(importFileIntoBank(fixturePath(file), {}, bank, bankPassword(), ImportMode::Refuse, &imported, &error),
             qPrintable(error));
    bool ok = false;
    const QList<Question> rows = bankRows(bank, bankPassword(), &ok);
    QVERIFY(ok);
    const QList<Question> expected = presenterBank();
    // Must come before the loop, which runs to rows.size() and indexes expected with the same i.
    // QCOMPARE returns from the test on a mismatch, so expected is not read past its end.
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        // Compares whole questions, and on failure names the number, stem and answer, which point
        // to the row in the source file.
        QVERIFY2(rows[i] == expected[i],
                 qPrintable(QStringLiteral("题号 %1：题干“%2”答案“%3”").arg(rows[i].number, rows[i].stem, rows[i].answer)));
    }
}

void TestSheetImport::timesAsShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "spreadsheets/time-formats.xlsx";
    QTest::newRow("xls") << "spreadsheets/time-formats.xls";
    QTest::newRow("ods") << "spreadsheets/time-formats.ods";
}

void TestSheetImport::timesAsShown()
{
    // Each stem names its answer's number format; the answers are what the
    // spreadsheet program showed (the .ods keeps that text beside the value).
    QFETCH(QString, file);
    QList<Question> rows;
    QString error;
    // No bank is involved here: this covers only the reading of the file and its conversion into
    // questions.
    QVERIFY2(readQuestionFile(fixturePath(file), {}, &rows, &error), qPrintable(error));
    // Collecting both columns first lets one comparison cover all rows, and a failed comparison of
    // lists reports the first index that differs.
    QStringList stems, answers;
    for (const Question& row : rows) {
        stems << row.stem;
        answers << row.answer;
    }
    // Checking the stems first proves that the rows came in the expected order, so each answer
    // below belongs to the format at the same place. The extra parentheses keep the commas inside
    // the braces from splitting the macro's arguments.
    QCOMPARE(stems, (QStringList{"hh:mm:ss AM/PM", "h:mm AM/PM", "h:mm AM/PM, half past midnight", "hh:mm", "yyyy年m月d日",
                                 "yyyy/m/d h:mm"}));
    // The same evening time, 20:08, gives "08:08:00 PM", "8:08 PM" or "20:08" depending on the
    // format, so the code of the cell's format must be followed and not just its kind. Half past
    // midnight is 12:30 AM, not 0:30.
    QCOMPARE(answers, (QStringList{"08:08:00 PM", "8:08 PM", "12:30 AM", "20:08", "2024年1月1日", "2024/1/1 20:08"}));
}

// Covers formula cells of the .xls format, where the stored result has to be read, whether it is a
// text, a number or a true/false value.
void TestSheetImport::xlsFormulaResults()
{
    // Question numbers =ROW()-1; a number and two true/false results.
    QList<Question> rows;
    QString error;
    QVERIFY2(readQuestionFile(fixturePath("spreadsheets/libreoffice-formulas.xls"), {}, &rows, &error), qPrintable(error));
    QCOMPARE(rows.size(), 3);
    QStringList numbers, answers;
    QList<bool> drawn;
    for (const Question& row : rows) {
        numbers << row.number;
        answers << row.answer;
        drawn << row.drawn;
    }
    // The header takes row 1, so =ROW()-1 gives 1 on the first question's row. The numbers must
    // come out as "1" and not "1.0", while the answer 1.5 below keeps its fraction.
    QCOMPARE(numbers, (QStringList{"1", "2", "3"}));
    QCOMPARE(answers, (QStringList{"甲乙", "A", "1.5"}));
    QCOMPARE(drawn, (QList<bool>{false, true, false}));
}

void TestSheetImport::sheetChoice_data()
{
    QTest::addColumn<QByteArray>("tables");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("group"); // empty: the import fails naming every sheet

    // Each sheet holds the header and one question, and the two differ only in the group, 一 or 二.
    // The group that arrives therefore tells which sheet was read.
    const QByteArray first = odsSheet("说明", kOdsHeader + "<table:table-row>" + odsCell("一") + odsCell("问") + odsCell("A")
                                                  + "</table:table-row>");
    const QByteArray questions = odsSheet("题库", kOdsHeader + "<table:table-row>" + odsCell("二") + odsCell("问") + odsCell("A")
                                                      + "</table:table-row>");
    // An empty sheet name leaves the choice to the reader: a sheet called 题库 wins wherever it
    // stands, and otherwise the first sheet is taken. A name that is given overrides both, and one
    // that does not exist is an error, not a reason to fall back.
    QTest::newRow("题库 although it is second") << first + questions << QString() << "二";
    QTest::newRow("the first when none is 题库") << first << QString() << "一";
    QTest::newRow("named") << first + questions << QStringLiteral("说明") << "一";
    QTest::newRow("missing") << first + questions << QStringLiteral("Sheet9") << QString();
}

void TestSheetImport::sheetChoice()
{
    QFETCH(QByteArray, tables);
    QFETCH(QString, sheet);
    QFETCH(QString, group);
    SourceTable table;
    QList<Question> rows;
    QString error;
    // The conversion runs only when parsing succeeded, so error holds the message of the step that
    // failed.
    const bool ok = parseOds(odsPackage(tables), QStringLiteral("题目.ods"), sheet, &table, &error)
                 && questionsFromTable(table, &rows, &error);
    // An empty group marks the row that must fail. Its message has to repeat the name asked for
    // and list both sheets the workbook has, so the user can pick one.
    if (group.isEmpty()) {
        QVERIFY(!ok);
        for (const QString& m : {QStringLiteral("Sheet9"), QStringLiteral("“说明”"), QStringLiteral("“题库”")})
            QVERIFY2(error.contains(m), qPrintable(error));
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].group, group);
}

// Each row gives the bytes, the name they are saved under, words the error must contain and words
// it must not. Names and contents disagree in many rows on purpose, since the contents decide what
// the file is.
void TestSheetImport::formatByContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<QStringList>("absent");

    // These files are whole, only of the wrong kind. Telling the user that they are damaged (损坏)
    // would mislead, so that word must be absent.
    const QStringList damaged = {"损坏"};
    // A workbook protected by a password is an OLE file around the encrypted package, even when it
    // is named .xlsx. The message should ask for the password to be removed and not take the file
    // for an old .xls.
    QTest::newRow("password-protected workbook")
        << oleWith("EncryptedPackage") << "题目.xlsx" << QStringList{"加密的工作簿", "取消密码", ".xlsx"} << damaged;
    QTest::newRow("Word document in an OLE file")
        << oleWith("WordDocument") << "题目.xls" << QStringList{"Word 文档", "不是工作簿"} << damaged;
    QTest::newRow("Word document in a zip") << zipParts(
        {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>"}})
                                            << "题目.xlsx" << QStringList{"Word 文档", "不是工作簿"} << damaged;
    // An OpenDocument text is a zip with the same layout as an .ods file; the mimetype entry is
    // what sets them apart.
    QTest::newRow("OpenDocument text") << zipParts(
        {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<x/>"}})
                                       << "题目.ods" << QStringList{"OpenDocument 文本文档", "不是工作簿"} << damaged;
    QTest::newRow("a zip of other files") << zipParts({{"hello.txt", "hi"}}) << "题目.xlsx" << QStringList{"压缩包", "不是工作簿"}
                                          << damaged;
    QTest::newRow("PDF") << QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") << "题目.xlsx" << QStringList{"PDF", "不是工作簿"}
                         << damaged;
    // The length is given because the literal holds zero bytes, at the first of which QByteArray
    // would otherwise stop: 8 bytes of signature, 4 of length and 4 for IHDR make 16. The .csv
    // name checks that binary data is not read as text.
    QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << "题目.csv" << QStringList{"图片", "不是工作簿"}
                             << damaged;
    // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
    // and the E of ELF is one. The length, 1 + 3 + 3 + 3 = 10, keeps the zero bytes at the end.
    QTest::newRow("unknown binary") << QByteArray("\x7F"
                                                  "ELF\x02\x01\x01\0\0\0",
                                                  10)
                                    << "题目.xls" << QStringList{"认不出", ".ods", "另存为"} << damaged;
    // The file is read as far as its header and fails on a column nobody knows. That complaint,
    // with no mention of xl/workbook.xml, shows that the .ods reader was used in spite of the
    // name.
    QTest::newRow("an .ods file named .xlsx is read as .ods")
        << odsPackage(odsSheet("题库", "<table:table-row>" + odsCell("组别") + odsCell("不认识") + "</table:table-row>"))
        << "题目.xlsx" << QStringList{"不认识的列", "“不认识”"} << QStringList{"xl/workbook.xml", "损坏"};
    QTest::newRow("an .xls that makes the library read past its buffers")
        << fileBytes(fixturePath("spreadsheets/damaged-iconv.xls")) << "题目.xls" << QStringList{".xls", "损坏"} << QStringList{};
    // The signature is right, but the file ends after 12 bytes, well inside the 512 an OLE header
    // takes. Here 损坏 is the right word, so nothing is listed as absent.
    QTest::newRow("a damaged .xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12) << "题目.xls"
                                    << QStringList{".xls", "损坏"} << QStringList{};
}

// Every row must fail. The bytes are written under the row's name first, because the reader sees
// both, and each message has to name the file.
void TestSheetImport::formatByContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QStringList, mentions);
    QFETCH(QStringList, absent);
    QTemporaryDir dir;
    writeFile(dir.filePath(name), bytes);
    QList<Question> rows;
    QString error;
    QVERIFY(!readQuestionFile(dir.filePath(name), {}, &rows, &error));
    QVERIFY2(error.contains(name), qPrintable(error));
    for (const QString& m : mentions)
        QVERIFY2(error.contains(m), qPrintable(error));
    for (const QString& a : absent)
        QVERIFY2(!error.contains(a), qPrintable(error));
}

void TestSheetImport::xlsChildLimits_data()
{
    QTest::addColumn<int>("work");
    QTest::addColumn<int>("deadlineMs"); // 0: the default, ten seconds and more
    QTest::addColumn<int>("memoryMb");   // 0: the default
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("mentions"); // empty: the file reads

    // The control case: with nothing added, an ordinary workbook must still be read under 64 MB.
    // Without it, a limit too tight for real files would go unnoticed.
    QTest::newRow("within a small allowance") << int(ChildWork::None) << 0 << 64 << false << QStringList{};
    // The deadline of 1000 ms must return in the message as 1 秒, so the text follows the limit
    // that was set and not the default.
    QTest::newRow("endless loop") << int(ChildWork::EndlessLoop) << 1000 << 0 << false
                                  << QStringList{"题目.xls", "超过了 1 秒", "已损坏", "另存为 .xlsx"};
    QTest::newRow("endless allocation") << int(ChildWork::EndlessAllocation) << 0 << 64 << false
                                        << QStringList{"题目.xls", "超过了 64 MB", "太大", "另存为 .xlsx"};
    // The flag is already set when reading starts, while the child would loop for ever. The test
    // therefore passes in time only if the flag is heeded well before the default deadline.
    QTest::newRow("cancelled") << int(ChildWork::EndlessLoop) << 0 << 0 << true << QStringList{"取消"};
    QTest::newRow("crash") << int(ChildWork::Crash) << 0 << 0 << false << QStringList{"题目.xls", "已损坏", ".xlsx"};
}

void TestSheetImport::xlsChildLimits()
{
    QFETCH(int, work);
    QFETCH(int, deadlineMs);
    QFETCH(int, memoryMb);
    QFETCH(bool, cancel);
    QFETCH(QStringList, mentions);

#if defined(__SANITIZE_ADDRESS__)
    // Out of address space, AddressSanitizer's allocator fails a check and
    // hangs, so its builds set no limit on it; the deadline still ends them.
    if (ChildWork(work) == ChildWork::EndlessAllocation)
        QSKIP("AddressSanitizer cannot run under a limit on address space");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath("题目.xls");
    writeFile(path, fileBytes(fixturePath("spreadsheets/libreoffice.xls")));
    // The reader gets only a pointer to this flag, and the table in turn a pointer to control. All
    // three live in this function and so outlast the call that uses them.
    std::atomic<bool> cancelled{cancel};
    ImportControl control;
    control.accessDeadline = std::chrono::milliseconds(deadlineMs);
    // Widened before the shift, so a large number of megabytes cannot overflow an int. 64 becomes
    // 67108864 bytes, and 0 stays 0, which asks for the default.
    control.childMemory = qint64(memoryMb) << 20;
    control.cancel = &cancelled;
    // Captures work by value, so the callback does not depend on this function's variable when it
    // runs in the child.
    control.childWork = [work] { doChildWork(ChildWork(work)); };
    SourceTable table;
    table.control = &control;
    QString error;
    QElapsedTimer timer;
    timer.start();
    const bool ok = readXlsFile(path, {}, &table, &error);
    // Well before the default deadline of ten seconds.
    QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    // Killed and reaped however the reading ended: no child is left, not even a zombie.
    QCOMPARE(waitpid(-1, nullptr, WNOHANG), -1);
    // waitpid returns 0 for a child still running and a process id for one that had ended but was
    // not reaped. Only -1 with ECHILD says that there is no child at all; -1 alone could be
    // another error.
    QCOMPARE(errno, ECHILD);
    if (mentions.isEmpty()) {
        QVERIFY2(ok, qPrintable(error));
        QList<Question> rows;
        // A reading that ended well must also be complete: the file is the workbook that
        // presenterBank describes, so the number of questions has to match.
        QVERIFY2(questionsFromTable(table, &rows, &error), qPrintable(error));
        QCOMPARE(rows.size(), presenterBank().size());
        return;
    }
    QVERIFY(!ok);
    for (const QString& m : mentions)
        QVERIFY2(error.contains(m), qPrintable(error));
    // The message must stay on one line, whichever limit ended the child.
    QVERIFY2(!error.contains(u'\n'), qPrintable(error));
}

void TestSheetImport::odsCells_data()
{
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("drawn");

    // As the rows below show, the columns are group, stem, answer, number and drawn. Where a row
    // has no number cell, the only question is expected to come out as number "1".
    const QByteArray group = odsCell("甲");
    const QByteArray answer = odsCell("A");
    // text:c="3" stands for three spaces. A line break inside a paragraph and the border between
    // two paragraphs both become CR LF, while a span adds its text without any break.
    QTest::newRow("paragraphs, spaces, tab and line break")
        << group
               + "<table:table-cell office:value-type=\"string\"><text:p>一<text:s text:c=\"3\"/>二<text:tab/>三</text:p>"
                 "<text:p>四<text:line-break/>五<text:span>六</text:span></text:p></table:table-cell>"
               + answer
        << "一   二\t三\r\n四\r\n五六"
        << "1" << false;
    QTest::newRow("comment left out")
        << group
               + "<table:table-cell office:value-type=\"string\"><office:annotation><text:p>批注</text:p>"
                 "</office:annotation><text:p>问</text:p></table:table-cell>"
               + answer
        << "问"
        << "1" << false;
    // For a plain number the stored value counts, so 12.00 on the screen gives "12". Dates and
    // times in the next row go the other way and keep the shown text.
    QTest::newRow("float value, not the shown text")
        << group + odsCell("问") + answer
               + "<table:table-cell office:value-type=\"float\" office:value=\"12\"><text:p>12.00</text:p></table:table-cell>"
        << "问"
        << "12" << false;
    QTest::newRow("date and time as shown")
        << group
               + "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-01T13:45:00.000\">"
                 "<text:p>2024/1/1</text:p></table:table-cell>"
               + answer
               + "<table:table-cell office:value-type=\"time\" office:time-value=\"PT37H05M09S\"><text:p>37:05</text:p></table:table-cell>"
        << "2024/1/1"
        << "37:05" << false;
    // With no paragraph, or an empty one, there is no shown text to keep, so the stored value is
    // written out. PT37H05M09S becomes 37:05:09: hours past 24 are not turned into days.
    QTest::newRow("date and time values where the shown text is left out")
        << group + "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-01T13:45:00.000\"/>" + answer
               + "<table:table-cell office:value-type=\"time\" office:time-value=\"PT37H05M09S\"><text:p/></table:table-cell>"
        << "2024-01-01 13:45:00"
        << "37:05:09" << false;
    // The empty cell holds the place of the number column; without it the boolean would land there
    // and not in the drawn column.
    QTest::newRow("boolean")
        << group + odsCell("问") + answer + "<table:table-cell/>"
               + "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>TRUE</text:p></table:table-cell>"
        << "问"
        << "1" << true;
    QTest::newRow("formula result")
        << group + odsCell("问") + answer
               + "<table:table-cell table:formula=\"of:=1+2\" office:value-type=\"float\" office:value=\"3\"><text:p>3</text:p></table:table-cell>"
        << "问"
        << "3" << false;
    // The repeated cell fills group and stem, the covered cell takes up the answer column, and 7
    // lands in the fourth column as the number. Skipping the covered cell would make 7 the answer.
    QTest::newRow("repeated and covered cells keep the columns")
        << "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"string\"><text:p>同</text:p></table:table-cell>"
           "<table:covered-table-cell/>"
               + odsCell("7")
        << "同"
        << "7" << false;
    QTest::newRow("markup entities decoded")
        << group + odsCell("&lt;a&gt; &amp; &#x20BB7;") + answer << "<a> & " + QString::fromUcs4(U"\U00020BB7") << "1" << false;
}

void TestSheetImport::odsCells()
{
    QFETCH(QByteArray, cells);
    QFETCH(QString, stem);
    QFETCH(QString, number);
    QFETCH(bool, drawn);
    SourceTable table;
    QList<Question> rows;
    QString error;
    const QByteArray sheet = odsSheet("题库", kOdsHeader + "<table:table-row>" + cells + "</table:table-row>");
    QVERIFY2(parseOds(odsPackage(sheet), QStringLiteral("题目.ods"), {}, &table, &error)
                 && questionsFromTable(table, &rows, &error),
             qPrintable(error));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].stem, stem);
    QCOMPARE(rows[0].number, number);
    QCOMPARE(rows[0].drawn, drawn);
}

void TestSheetImport::odsRepeatsWithoutExpanding()
{
    // A sheet as spreadsheet programs save it: empty rows and columns repeated
    // to the sheet's edge, and one question row repeated three times.
    const QByteArray row = "<table:table-row table:number-rows-repeated=\"3\">" + odsCell("甲") + odsCell("问") + odsCell("A")
                         + "<table:table-cell table:number-columns-repeated=\"16381\"/></table:table-row>";
    // Written out in full, the last element alone would be 1048566 × 16384, some 17 billion cells.
    // The reader has to step over empty repeats by counting, not by making rows.
    const QByteArray sheet = odsSheet("题库",
                                      "<table:table-header-rows>" + kOdsHeader + "</table:table-header-rows>"
                                          + "<table:table-row table:number-rows-repeated=\"5\"><table:table-cell "
                                            "table:number-columns-repeated=\"1024\"/></table:table-row>"
                                          + row
                                          + "<table:table-row table:number-rows-repeated=\"1048566\">"
                                            "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>");
    SourceTable table;
    QString error;
    QVERIFY2(parseOds(odsPackage(sheet), QStringLiteral("题目.ods"), {}, &table, &error), qPrintable(error));
    QCOMPARE(table.records.size(), 3);
    // The location is the row in the sheet: 1 header row and 5 empty ones put the first question
    // on row 7, and its two repeats on rows 8 and 9. Empty rows give no record but still count.
    QCOMPARE(table.records[0].location, 7);
    QCOMPARE(table.records[2].location, 9);
    // The 16381 empty cells at the end of the row are dropped, which leaves the three that were
    // filled.
    QCOMPARE(table.records[2].cells.size(), 3);
}

void TestSheetImport::formatCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    const int none = int(DateKind::None), date = int(DateKind::Date), time = int(DateKind::Time), both = int(DateKind::DateTime);
    QTest::newRow("General") << "General" << none;
    QTest::newRow("decimals") << "#,##0.00" << none;
    QTest::newRow("scientific") << "0.00E+00" << none;
    QTest::newRow("percent") << "0.00%" << none;
    // The d in [Red] and the quoted unit must not be taken for date letters, so brackets and
    // quotes have to be recognised before letters are looked at.
    QTest::newRow("colour and quoted unit") << "[Red]#,##0\"元\";[Blue]-0" << none;
    QTest::newRow("escaped letters") << "0\\d\\a\\y" << none;
    QTest::newRow("boolean texts") << "\"TRUE\";\"TRUE\";\"FALSE\"" << none;
    QTest::newRow("ISO date") << "yyyy\\-mm\\-dd" << date;
    QTest::newRow("month and year") << "mmm-yy" << date;
    QTest::newRow("month alone") << "mmmm" << date;
    QTest::newRow("Chinese date") << "yyyy\"年\"m\"月\"d\"日\"" << date;
    QTest::newRow("Chinese weekday") << "[$-804]aaaa" << date;
    // The letter m is ambiguous: beside seconds or after hours it means minutes, otherwise months.
    // That is why mm:ss is a time while mmmm alone is a date.
    QTest::newRow("minutes, not months") << "mm:ss" << time;
    QTest::newRow("12-hour clock") << "h:mm AM/PM" << time;
    QTest::newRow("elapsed") << "[h]:mm:ss" << time;
    // Brackets cannot simply be skipped: around h, m or s they mark elapsed time, unlike a colour
    // or a locale.
    QTest::newRow("elapsed minutes") << "[mm]" << time;
    QTest::newRow("date and time") << "yyyy/m/d h:mm" << both;
    QTest::newRow("only the first section counts") << "0;yyyy" << none;
}

void TestSheetImport::formatCodes()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    QCOMPARE(int(dateKindOfFormatCode(code)), kind);
}

void TestSheetImport::codesShowDates_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("serial");
    QTest::addColumn<QString>("shown");
    // The serial counts days, and the time is the fraction of a day: 20 × 60 + 8 = 1208 minutes of
    // 1440, about 0.8389.
    const double evening = 45292 + (20 * 60 + 8) / 1440.0; // 2024-01-01 (a Monday) 20:08
    QTest::newRow("12-hour clock") << "h:mm AM/PM" << evening << "8:08 PM";
    QTest::newRow("12-hour, locale and text section") << "[$-409]hh:mm:ss AM/PM;@" << evening << "08:08:00 PM";
    QTest::newRow("noon is 12 PM") << "h:mm AM/PM" << 0.5 << "12:00 PM";
    // The half day is written in the case the code uses, so am/pm gives "am". One letter, A/P,
    // gives one letter in the next row.
    QTest::newRow("midnight is 12 AM") << "h:mm am/pm" << 45292.0 << "12:00 am";
    QTest::newRow("one letter") << "h:mm A/P" << 0.25 << "6:00 A";
    QTest::newRow("Chinese half days") << "上午/下午h\"时\"mm\"分\"" << evening << "下午8时08分";
    QTest::newRow("Chinese locale names the half day") << "[$-804]h:mm AM/PM" << 0.25 << "6:00 上午";
    QTest::newRow("24-hour clock") << "hh:mm" << evening << "20:08";
    // Both meanings in one code: the first m is the month, 1, and the one after h is the minutes,
    // 8, with no leading zero because the code has a single letter.
    QTest::newRow("m after hours is minutes, alone the month") << "m/d h:m" << evening << "1/1 20:8";
    QTest::newRow("m before seconds is minutes") << "m:ss" << 0.001 << "1:26";
    // 0.001 of a day is 86.4 seconds, or 1 minute 26.4. The row above has no place for tenths and
    // shows 1:26.
    QTest::newRow("tenths of a second") << "mm:ss.0" << 0.001 << "01:26.4";
    QTest::newRow("elapsed hours") << "[h]:mm" << 1.5 << "36:00";
    QTest::newRow("Chinese date") << "yyyy\"年\"m\"月\"d\"日\"" << evening << "2024年1月1日";
    QTest::newRow("escaped Chinese date") << "yyyy\\年m\\月d\\日" << evening << "2024年1月1日";
    QTest::newRow("two-digit year") << "yy-mm-dd" << evening << "24-01-01";
    QTest::newRow("month and weekday names") << "dddd, mmmm d" << evening << "Monday, January 1";
    QTest::newRow("short names") << "ddd mmm" << evening << "Mon Jan";
    QTest::newRow("Chinese weekday") << "aaaa" << evening << "星期一";
    QTest::newRow("Chinese locale's names") << "[$-804]mmmm dddd" << evening << "一月 星期一";
    QTest::newRow("colour left out") << "[Red]yyyy/m/d" << evening << "2024/1/1";
    // Serial 60 is 29 February 1900, a day that spreadsheets count though the calendar had none. A
    // calendar library cannot give this date, so it needs a case of its own.
    QTest::newRow("1900's false leap day") << "yyyy-mm-dd" << 60.0 << "1900-02-29";
    QTest::newRow("1900's day 0") << "yyyy-mm-dd" << 0.0 << "1900-01-00";
    // The serial is less than a thousandth of a second short of midnight. Rounding has to carry
    // into the date as well, or the text would show 24:00:00 or the wrong day.
    QTest::newRow("rounds to the next midnight") << "yyyy-mm-dd hh:mm:ss" << 45292.999999999 << "2024-01-02 00:00:00";
    // An empty text means that the serial cannot be shown as a date, which leaves the caller to
    // decide what to show instead.
    QTest::newRow("negative is no date") << "yyyy-mm-dd" << -1.0 << "";
}

void TestSheetImport::codesShowDates()
{
    QFETCH(QString, code);
    QFETCH(double, serial);
    QFETCH(QString, shown);
    QCOMPARE(cellDateText(serial, dateFormatOfCode(code), false), shown);
}

// Provides a main without a GUI application, so the tests need no display. The .moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSheetImport)
#include "tst_sheetimport.moc"
