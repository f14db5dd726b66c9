// A bank asked about as a whole: its groups in import order with their
// counts, whether a group or the table is there, the groups a group list
// leaves out, a new password, and the reset that is recorded.
#include "core/bank/BankContents.h"
#include "core/bank/Database.h"
#include "core/bank/Schema.h"
#include "core/contest/ContestRecord.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Exercises the functions that look at or change a whole bank, mostly against a bank file created
// for the test. The usual path is createBank with a few short question rows, a DatabaseConnection
// opened on that file, one call, then a check of its outputs. Outputs are often preset to a wrong
// value, so a function that returns success without filling them in still fails the test. The list
// comparison needs no file and works on plain string lists. The password and reset tests depend on
// the order of their steps, since each step uses the state the one before it left behind.
class TestBankContents : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its data by name: the _data slot runs first, then the test slot
    // runs once for each row. Renaming one without the other breaks the pair.
    void groupsInImportOrderWithCounts_data();
    void groupsInImportOrderWithCounts();
    void groupExists_data();
    void groupExists();
    void groupsMissingFromList_data();
    void groupsMissingFromList();
    void tableOfANewFile();
    void newPasswordOpensTheBank();
    void resetIsRecordedOnlyWhenItHappens();
};

namespace {

// Sets just the two columns these tests depend on. A question counts as undrawn unless the caller
// passes 1.
QuestionValues q(const QString& group, int drawn = 0)
{
    return {{QStringLiteral("组别"), group}, {QStringLiteral("是否抽过"), drawn}};
}

// "group total/undrawn", so that a case reads as one line.
QStringList tallyTexts(const QList<GroupTally>& tallies)
{
    QStringList texts;
    for (const GroupTally& t : tallies)
        texts << QStringLiteral("%1 %2/%3").arg(t.group).arg(t.counts.total).arg(t.counts.undrawn);
    return texts;
}

// Returns void because QVERIFY2 leaves the enclosing function with a plain return when it fails.
void connectToBank(DatabaseConnection& connection, const TestDirectories& dirs)
{
    QString error;
    QVERIFY2(connection.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
}

} // namespace

void TestBankContents::groupsInImportOrderWithCounts_data()
{
    QTest::addColumn<QList<QuestionValues>>("questions");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty bank") << QList<QuestionValues>{} << QStringList{};
    // 乙 comes first in the file though 甲 sorts first; a later 乙 does not move it.
    QTest::newRow("order of the first question, not of the name")
        << QList<QuestionValues>{q("乙"), q("甲", 1), q("乙", 1), q("甲"), q("丙")} << QStringList{"乙 2/1", "甲 2/1", "丙 1/1"};
    // A group with nothing left to draw must still be listed, with 0 undrawn, rather than drop out
    // of the result.
    QTest::newRow("every question drawn") << QList<QuestionValues>{q("必答题", 1), q("必答题", 1)} << QStringList{"必答题 2/0"};
    // The expected " 2/1" starts with a space because the group name before it is empty: two such
    // questions, one of them drawn.
    QTest::newRow("questions without a group are a group of their own")
        << QList<QuestionValues>{q("必答题"), q(""), q("", 1)} << QStringList{"必答题 1/1", " 2/1"};
    // "A组  1/1" has two spaces, one belonging to the name and one from the text format. Grouping
    // must neither fold case nor trim.
    QTest::newRow("names that differ only in case or a space")
        << QList<QuestionValues>{q("A组"), q("a组"), q("A组 ")} << QStringList{"A组 1/1", "a组 1/1", "A组  1/1"};
}

void TestBankContents::groupsInImportOrderWithCounts()
{
    QFETCH(QList<QuestionValues>, questions);
    QFETCH(QStringList, expected);
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), questions, &error), qPrintable(error));
    DatabaseConnection connection;
    connectToBank(connection, dirs);
    // The list starts with a false entry, which groupsWithCounts must replace rather than append
    // to. In the "empty bank" row, nothing else would reveal a leftover.
    QList<GroupTally> groups{{QStringLiteral("left over"), {9, 9}}};
    QVERIFY2(groupsWithCounts(connection, &groups, &error), qPrintable(error));
    QCOMPARE(tallyTexts(groups), expected);
}

void TestBankContents::groupExists_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("exists");
    // The bank holds this group's single question with its mark at 1, so existence must not depend
    // on undrawn questions.
    QTest::newRow("a group whose questions are all drawn") << QStringLiteral("必答题") << true;
    QTest::newRow("a name with quotes") << QStringLiteral("O'Brien\"组") << true;
    // Spliced into SQL text, this name would turn the condition into one that is true for every
    // row. It has to be compared as a plain value.
    QTest::newRow("a quote that would close an SQL string") << QStringLiteral("' OR '1'='1") << false;
    QTest::newRow("the name with a trailing space") << QStringLiteral("必答题 ") << false;
    QTest::newRow("no questions without a group") << QString() << false;
}

void TestBankContents::groupExists()
{
    QFETCH(QString, group);
    QFETCH(bool, exists);
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {q("必答题", 1), q("O'Brien\"组")}, &error), qPrintable(error));
    DatabaseConnection connection;
    connectToBank(connection, dirs);
    // Starting from the opposite of the expected answer makes an output left untouched fail in
    // every row.
    bool found = !exists;
    // The leading :: is required, since inside the class the plain name finds the test slot
    // instead of the function under test.
    QVERIFY2(::groupExists(connection, group, &found, &error), qPrintable(error));
    QCOMPARE(found, exists);
}

void TestBankContents::groupsMissingFromList_data()
{
    QTest::addColumn<QStringList>("bank");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("missing");
    QTest::newRow("all listed") << QStringList{"甲", "乙"} << QStringList{"乙", "甲"} << QStringList{};
    QTest::newRow("in the bank's order, not the list's")
        << QStringList{"丙", "甲", "乙"} << QStringList{"甲"} << QStringList{"丙", "乙"};
    // The comparison runs one way: 丁 is listed but absent from the bank, and that is not reported.
    QTest::newRow("a listed group with no questions is not missing")
        << QStringList{"甲"} << QStringList{"甲", "丁"} << QStringList{};
    QTest::newRow("no list at all") << QStringList{"甲", "乙"} << QStringList{} << QStringList{"甲", "乙"};
    QTest::newRow("questions without a group are never reported") << QStringList{"", "甲"} << QStringList{} << QStringList{"甲"};
    QTest::newRow("a listed name with a space is another group") << QStringList{"甲"} << QStringList{"甲 "} << QStringList{"甲"};
}

void TestBankContents::groupsMissingFromList()
{
    QFETCH(QStringList, bank);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, missing);
    QCOMPARE(::groupsMissingFromList(bank, listed), missing);
}

void TestBankContents::tableOfANewFile()
{
    TestDirectories dirs;
    // The bank file is about to be created in this folder, so the folder has to be there first.
    QDir().mkpath(QFileInfo(dirs.bankPath()).absolutePath());
    DatabaseConnection connection;
    QString error;
    QVERIFY2(connection.open(dirs.bankPath(), bankPassword(), &error, DatabaseConnection::OpenMode::CreateIfMissing),
             qPrintable(error));
    bool exists = true;
    qint64 count = -1;
    QVERIFY2(questionTableExists(connection, &exists, &error), qPrintable(error));
    QVERIFY(!exists);
    // Without the table, counting must succeed and give 0, not report an error. The preset -1
    // shows that the 0 was really written.
    QVERIFY2(countQuestions(connection, &count, &error), qPrintable(error));
    QCOMPARE(count, 0);
    QVERIFY2(createQuestionTable(connection, &error), qPrintable(error));
    // Adds one row without naming a column, which works only while the schema lets every column be
    // left out.
    QVERIFY(connection.exec("INSERT INTO \"题库\" DEFAULT VALUES", &error));
    QVERIFY2(questionTableExists(connection, &exists, &error), qPrintable(error));
    QVERIFY(exists);
    QVERIFY2(countQuestions(connection, &count, &error), qPrintable(error));
    QCOMPARE(count, 1);
}

void TestBankContents::newPasswordOpensTheBank()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {q("必答题")}, &error), qPrintable(error));
    {
        // The inner block destroys this connection before the file is opened again, so both later
        // opens start afresh.
        DatabaseConnection connection;
        connectToBank(connection, dirs);
        QVERIFY2(changeBankPassword(connection, QStringLiteral("新密码 2026"), &error), qPrintable(error));
    }
    DatabaseConnection old;
    QVERIFY(!old.open(dirs.bankPath(), bankPassword(), &error));
    DatabaseConnection renewed;
    QVERIFY2(renewed.open(dirs.bankPath(), QStringLiteral("新密码 2026"), &error), qPrintable(error));
    // Reading the question back shows that the content survived the password change, beyond the
    // file merely opening.
    QList<Question> questions;
    QVERIFY2(readAllQuestions(renewed, &questions, &error), qPrintable(error));
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions.first().group, QStringLiteral("必答题"));
}

void TestBankContents::resetIsRecordedOnlyWhenItHappens()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {q("必答题", 1), q("抢答题", 1)}, &error), qPrintable(error));
    const QString recordPath = dirs.paths().contestRecordFile();
    ContestRecord record(recordPath);
    DatabaseConnection connection;
    connectToBank(connection, dirs);
    const QString group = QStringLiteral("抢答题");
    int changed = -1;
    QString recordError = QStringLiteral("left over");
    // A group pointer limits the reset to that group. Both questions start drawn, so one changes
    // and the column reads 1, 0 afterwards.
    QVERIFY2(resetDrawnMarksAndRecord(connection, record, &group, &changed, &error, &recordError), qPrintable(error));
    QCOMPARE(changed, 1);
    QCOMPARE(recordError, QString());
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{1, 0}));
    QFile file(recordPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The commas on both sides pin the action and the group as whole neighbouring fields of the
    // record line.
    QVERIFY2(file.readAll().contains(",重设,抢答题,"), qPrintable(recordPath));
    file.close();

    // A record that cannot be written leaves the reset standing and says so.
    QVERIFY(QFile::remove(recordPath));
    // A folder now occupies the record's path, so it cannot be opened as a file for writing.
    QVERIFY(QDir().mkpath(recordPath));
    // A null group resets the whole bank. Only 必答题 is still marked, hence a count of 1 and not 2.
    // The call returns true despite the failed record, which is reported through recordError
    // alone.
    QVERIFY2(resetDrawnMarksAndRecord(connection, record, nullptr, &changed, &error, &recordError), qPrintable(error));
    QCOMPARE(changed, 1);
    QVERIFY(recordError.contains(QFileInfo(recordPath).fileName()));
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{0, 0}));

    // Nothing reset, nothing recorded.
    QVERIFY(QDir(recordPath).removeRecursively());
    // Closing the connection makes the reset itself fail. With the folder gone from the record's
    // path, anything found there afterwards would have come from this call.
    connection.close();
    QVERIFY(!resetDrawnMarksAndRecord(connection, record, nullptr, &changed, &error, &recordError));
    QVERIFY(!QFile::exists(recordPath));
}

// The moc include after this is needed because the Q_OBJECT class is declared in a source file,
// not a header.
QTEST_MAIN(TestBankContents)
#include "tst_bankcontents.moc"
