// The question bank store on a temporary encrypted bank.
#include "app/ApplicationState.h"
#include "bank/QuestionBank.h"
#include "core/Schema.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void init() { applicationState = ApplicationState{}; }
    void countsPerGroup_data();
    void countsPerGroup();
    void readCurrentQuestionFieldByField();
    void connectFailures_data();
    void connectFailures();
    void preparedFiltersNarrow();
    void drawnMarkIsOnDisk();
    void randomPickStaysInTheSet();
};

namespace {
QuestionValues q(const QString& group, int drawn = 0, int flagOne = 0)
{
    return {{QStringLiteral("组别"), group}, {QStringLiteral("是否抽过"), drawn}, {QStringLiteral("是否作弊一"), flagOne}};
}
}

void TestStore::countsPerGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("undrawn");
    QTest::newRow("group with drawn questions") << QStringLiteral("必答题") << 3 << 2;
    QTest::newRow("group name with a quote") << QStringLiteral("O'Brien组") << 2 << 1;
    QTest::newRow("empty group text") << QString() << 1 << 1;
    QTest::newRow("unknown group") << QStringLiteral("没有这组") << 0 << 0;
    QTest::newRow("quote that would close an SQL string") << QStringLiteral("' OR '1'='1") << 0 << 0;
}

void TestStore::countsPerGroup()
{
    QFETCH(QString, group);
    QFETCH(int, total);
    QFETCH(int, undrawn);
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(),
                        {q(QStringLiteral("必答题")), q(QStringLiteral("必答题"), 1), q(QStringLiteral("必答题")),
                         q(QStringLiteral("抢答题")), q(QStringLiteral("O'Brien组"), 1), q(QStringLiteral("O'Brien组")),
                         q(QString())},
                        &error),
             qPrintable(error));
    QuestionBank bank;
    QVERIFY2(connectBank(bank, bankFilePath(), &error), qPrintable(error));
    applicationState.currentGroup = group;
    countGroup(bank);
    QCOMPARE(applicationState.groupTotal, total);
    QCOMPARE(applicationState.groupUndrawn, undrawn);
    QVERIFY(!bank.记录集2.isOpen());
    QVERIFY(!bank.记录集3.isOpen());
}

void TestStore::readCurrentQuestionFieldByField()
{
    TestDirectories dirs;
    QString error;
    const QuestionValues full = {
        {QStringLiteral("题号"), QStringLiteral("17")},      {QStringLiteral("组别"), QStringLiteral("风险题")},
        {QStringLiteral("是否主观题"), 1},                    {QStringLiteral("题型"), QStringLiteral("简答题")},
        {QStringLiteral("题干"), QStringLiteral("第一行\r\n第二行")}, {QStringLiteral("选项一"), QStringLiteral("甲")},
        {QStringLiteral("选项二"), QStringLiteral("乙")},     {QStringLiteral("选项三"), QStringLiteral("丙")},
        {QStringLiteral("选项四"), QStringLiteral("𠮷")},     {QStringLiteral("答案"), QStringLiteral("答")},
        {QStringLiteral("是否抽过"), 0},                      {QStringLiteral("是否作弊一"), 0},
        {QStringLiteral("是否作弊二"), 1},                    {QStringLiteral("是否作弊三"), 0},
    };
    QVERIFY2(createBank(dirs.bankPath(), {full}, &error), qPrintable(error));
    QuestionBank bank;
    QVERIFY2(connectBank(bank, bankFilePath(), &error), qPrintable(error));
    bank.记录集1.setConnection(&bank.数据库连接1);
    QVERIFY(bank.记录集1.open(kQuestionTable, Condition{QStringLiteral("是否抽过"), 0}));
    QCOMPARE(bank.记录集1.recordCount(), 1);
    QVERIFY(bank.记录集1.goTo(0));
    readCurrentQuestion(bank.记录集1);
    const CurrentQuestion& c = applicationState.CurrentQuestion;
    QCOMPARE(c.题号, QStringLiteral("17"));
    QCOMPARE(c.组别, QStringLiteral("风险题"));
    QCOMPARE(c.是否主观题, true);
    QCOMPARE(c.题型, QStringLiteral("简答题"));
    QCOMPARE(c.题干, QStringLiteral("第一行\r\n第二行"));
    QCOMPARE(c.选项一, QStringLiteral("甲"));
    QCOMPARE(c.选项二, QStringLiteral("乙"));
    QCOMPARE(c.选项三, QStringLiteral("丙"));
    QCOMPARE(c.选项四, QStringLiteral("𠮷"));
    QCOMPARE(c.答案, QStringLiteral("答"));
    QCOMPARE(c.是否抽过, false);
    QCOMPARE(c.是否作弊一, false);
    QCOMPARE(c.是否作弊二, true);
    QCOMPARE(c.是否作弊三, false);

    // Past the last row there is no current row: reads give empty values.
    QVERIFY(!bank.记录集1.goTo(1));
    readCurrentQuestion(bank.记录集1);
    QCOMPARE(applicationState.CurrentQuestion.题干, QString());
}

void TestStore::connectFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expectedInMessage");
    QTest::newRow("missing file") << "missing" << QStringLiteral("找不到题库文件");
    QTest::newRow("wrong password") << "password" << QStringLiteral("密码不对");
    QTest::newRow("not a bank") << "garbage" << QStringLiteral("不是本软件的题库文件");
    QTest::newRow("no question table") << "notable" << QStringLiteral("没有题目表");
    QTest::newRow("missing column") << "nocolumn" << QStringLiteral("缺少列：是否作弊三");
}

void TestStore::connectFailures()
{
    QFETCH(QString, setup);
    QFETCH(QString, expectedInMessage);
    TestDirectories dirs;
    QString error;
    if (setup == "password") {
        qputenv("QUIZDRAW_BANK_PASSWORD", "another secret");
        QVERIFY(createBank(dirs.bankPath(), {q(QStringLiteral("必答题"))}, &error));
        qunsetenv("QUIZDRAW_BANK_PASSWORD");
    } else if (setup == "garbage") {
        dirs.writeProgramFile(QStringLiteral("data/数据库.db"), QByteArray(4096, 'x'));
    } else if (setup == "notable" || setup == "nocolumn") {
        DatabaseConnection raw;
        QVERIFY(raw.open(dirs.bankPath(), bankPassword(), &error, DatabaseConnection::OpenMode::CreateIfMissing));
        const char* sql = setup == "notable"
            ? "CREATE TABLE other (x)"
            : "CREATE TABLE \"题库\" (题号, 组别, 是否主观题, 题型, 题干, 选项一, 选项二, 选项三, 选项四, 答案, 是否抽过, 是否作弊一, 是否作弊二)";
        QVERIFY(raw.exec(sql, &error));
    }
    const QByteArray before = dirs.readProgramFile(QStringLiteral("data/数据库.db"));

    QuestionBank bank;
    QVERIFY(!connectBank(bank, bankFilePath(), &error));
    QVERIFY2(error.contains(expectedInMessage), qPrintable(error));
    QVERIFY2(error.contains(QFileInfo(dirs.bankPath()).absoluteFilePath()), qPrintable(error));
    QVERIFY(!error.contains(bankPassword()));
    // Nothing was created or changed, and the program can go on counting.
    QCOMPARE(dirs.readProgramFile(QStringLiteral("data/数据库.db")), before);
    applicationState.currentGroup = QStringLiteral("必答题");
    countGroup(bank);
    QCOMPARE(applicationState.groupTotal, 0);
    QCOMPARE(applicationState.groupUndrawn, 0);
}

void TestStore::preparedFiltersNarrow()
{
    TestDirectories dirs;
    QString error;
    QVERIFY(createBank(dirs.bankPath(),
                       {q(QStringLiteral("必答题"), 0, 1), q(QStringLiteral("抢答题"), 0, 1), q(QStringLiteral("必答题"), 1, 1),
                        q(QStringLiteral("必答题"), 0, 0)},
                       &error));
    QuestionBank bank;
    QVERIFY(connectBank(bank, bankFilePath(), &error));
    RecordSet& r = bank.记录集1;
    r.setConnection(&bank.数据库连接1);
    QVERIFY(r.open(kQuestionTable, Condition{QStringLiteral("是否抽过"), 0}));
    QCOMPARE(r.recordCount(), 3);
    QVERIFY(r.filter({QStringLiteral("组别"), QStringLiteral("必答题")}));
    QCOMPARE(r.recordCount(), 2);
    QVERIFY(r.filter({QStringLiteral("是否作弊一"), 1}));
    QCOMPARE(r.recordCount(), 1);
    QVERIFY(r.goTo(0));
    QCOMPARE(r.readText(QStringLiteral("组别")), QStringLiteral("必答题"));
    QVERIFY(!r.filter({QStringLiteral("不存在的列"), 1}));
}

void TestStore::drawnMarkIsOnDisk()
{
    TestDirectories dirs;
    QString error;
    QVERIFY(createBank(dirs.bankPath(), {q(QStringLiteral("必答题")), q(QStringLiteral("必答题"))}, &error));
    QuestionBank bank;
    QVERIFY(connectBank(bank, bankFilePath(), &error));
    RecordSet& r = bank.记录集1;
    r.setConnection(&bank.数据库连接1);
    QVERIFY(r.open(kQuestionTable, Condition{QStringLiteral("是否抽过"), 0}));
    QVERIFY(r.goTo(1));
    QVERIFY2(r.writeBool(QStringLiteral("是否抽过"), true, &error), qPrintable(error));
    // A second connection sees the mark while the first is still open: it was committed.
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{0, 1}));
    r.close();
    QVERIFY(!r.writeBool(QStringLiteral("是否抽过"), true, &error));
}

void TestStore::randomPickStaysInTheSet()
{
    // Two candidates among 500 rows: most rowid probes miss, so both the
    // probing and the exact fallback get their turn. Every pick must be a
    // candidate, and both candidates must come up.
    TestDirectories dirs;
    QString error;
    QList<QuestionValues> questions;
    for (int i = 0; i < 500; ++i) {
        QuestionValues v = q(i == 17 || i == 420 ? QStringLiteral("必答题") : QStringLiteral("抢答题"));
        v.insert(QStringLiteral("题号"), QString::number(i));
        questions << v;
    }
    QVERIFY(createBank(dirs.bankPath(), questions, &error));
    QuestionBank bank;
    QVERIFY(connectBank(bank, bankFilePath(), &error));
    RecordSet& r = bank.记录集1;
    r.setConnection(&bank.数据库连接1);
    QVERIFY(r.open(kQuestionTable, Condition{QStringLiteral("组别"), QStringLiteral("必答题")}));
    std::mt19937 generator(12345);
    QMap<QString, int> picks;
    for (int i = 0; i < 200; ++i) {
        QVERIFY(r.goToRandom(generator));
        ++picks[r.readText(QStringLiteral("题号"))];
    }
    QCOMPARE(picks.keys(), (QStringList{QStringLiteral("17"), QStringLiteral("420")}));
    QVERIFY2(picks.value(QStringLiteral("17")) > 60 && picks.value(QStringLiteral("420")) > 60,
             "the two candidates should come up about equally often");
    QVERIFY(r.filter({QStringLiteral("是否抽过"), 1}));
    QVERIFY(!r.goToRandom(generator));
    QVERIFY(!r.hasCurrentRow());
}

QTEST_MAIN(TestStore)
#include "tst_store.moc"
