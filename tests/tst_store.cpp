// The bank store: counts per group, questions read field by field, open
// failures, random picks within their set, presets, durable marks, resets.
#include "core/bank/QuestionStore.h"
#include "core/bank/Schema.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Checks the bank store against real bank files: each test writes its own file in a fresh
// TestDirectories, opens it and compares what the store answers with the rows written, so no test
// depends on another. createBank numbers the rows in the order given, from 1, and the ids passed
// to setDrawn rest on that order. Marks are read back with columnValues, apart from the store
// under test. The random generators have fixed seeds, so that a failing pick can be repeated.
// Tests with a _data function run once for each of its rows.
class TestStore : public QObject {
    Q_OBJECT
private slots:
    void countsPerGroup_data();
    void countsPerGroup();
    void questionReadFieldByField();
    void openFailures_data();
    void openFailures();
    void pickStaysWithinGroupAndUndrawn();
    void presetNarrowsWithinGroupOrFallsBack_data();
    void presetNarrowsWithinGroupOrFallsBack();
    void drawnMarkIsOnDisk();
    void randomPickStaysInTheSet();
    void resetAllOrOneGroup();
    void damagedPageToldAtOpening();
};

namespace {

// Builds one row with just the columns these tests care about; the other columns are left to
// createBank. The two flags go in as 0 or 1, and q(group, 0, 1, "1") is an undrawn question with
// flag one and number 1.
QuestionValues q(const QString& group, int drawn = 0, int flagOne = 0, const QString& number = {})
{
    QuestionValues v = {
        {QStringLiteral("组别"), group}, {QStringLiteral("是否抽过"), drawn}, {QStringLiteral("是否作弊一"), flagOne}};
    // Without a number the key stays out of the map altogether, which is not the same as storing
    // an empty text in that column.
    if (!number.isEmpty())
        v.insert(QStringLiteral("题号"), number);
    return v;
}

// Opens with the same password createBank uses by default. QVERIFY2 returns from this helper and
// not from the calling test, which is marked as failed and goes on with the store as it is.
void openStore(QuestionStore& store, const TestDirectories& dirs)
{
    QString error;
    QVERIFY2(store.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
}

} // namespace

// The expected numbers belong to the seven rows written in countsPerGroup: change one and the
// other must follow. 必答题 has three rows there, one of them drawn, hence 3 and 2.
void TestStore::countsPerGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("undrawn");
    QTest::newRow("group with drawn questions") << QStringLiteral("必答题") << 3 << 2;
    // The quote must reach the query as part of the name. Two rows carry it and one is drawn,
    // hence 2 and 1.
    QTest::newRow("group name with a quote") << QStringLiteral("O'Brien组") << 2 << 1;
    // A question without a group forms a group of its own and is found by asking for the same
    // empty name.
    QTest::newRow("empty group text") << QString() << 1 << 1;
    QTest::newRow("unknown group") << QStringLiteral("没有这组") << 0 << 0;
    // Pasted between quotes into the SQL, this text would make the condition true for every row
    // and the total 7; taken as a plain name it matches nothing.
    QTest::newRow("quote that would close an SQL string") << QStringLiteral("' OR '1'='1") << 0 << 0;
}

void TestStore::countsPerGroup()
{
    QFETCH(QString, group);
    QFETCH(int, total);
    QFETCH(int, undrawn);
    TestDirectories dirs;
    QString error;
    // The lone 抢答题 row and the other groups are there so that a count over the whole table, 7,
    // cannot pass for the count of one group.
    QVERIFY2(
        createBank(dirs.bankPath(),
                   {q(QStringLiteral("必答题")), q(QStringLiteral("必答题"), 1), q(QStringLiteral("必答题")),
                    q(QStringLiteral("抢答题")), q(QStringLiteral("O'Brien组"), 1), q(QStringLiteral("O'Brien组")), q(QString())},
                   &error),
        qPrintable(error));
    QuestionStore store;
    openStore(store, dirs);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(store.counts(group), (GroupCounts{total, undrawn}));
}

// Writes one question with all its columns filled and picks it back. It is the sole undrawn
// question of its group, so the pick has one candidate whatever the generator yields.
void TestStore::questionReadFieldByField()
{
    TestDirectories dirs;
    QString error;
    // The texts all differ, so that two swapped columns show up. The stem keeps its \r\n as
    // written, and 𠮷 lies outside the 16-bit range, so it takes two QChars and is lost if text is
    // cut or converted carelessly.
    const QuestionValues full = {
        {QStringLiteral("题号"), QStringLiteral("17")},
        {QStringLiteral("组别"), QStringLiteral("风险题")},
        {QStringLiteral("是否主观题"), 1},
        {QStringLiteral("题型"), QStringLiteral("简答题")},
        {QStringLiteral("题干"), QStringLiteral("第一行\r\n第二行")},
        {QStringLiteral("选项一"), QStringLiteral("甲")},
        {QStringLiteral("选项二"), QStringLiteral("乙")},
        {QStringLiteral("选项三"), QStringLiteral("丙")},
        {QStringLiteral("选项四"), QStringLiteral("𠮷")},
        {QStringLiteral("答案"), QStringLiteral("答")},
        {QStringLiteral("是否抽过"), 0},
        {QStringLiteral("是否作弊一"), 0},
        {QStringLiteral("是否作弊二"), 1},
        {QStringLiteral("是否作弊三"), 0},
    };
    // The row in front belongs to another group and is already drawn. It moves the wanted question
    // to id 2, so an id that was simply left at 1 would be noticed.
    QVERIFY2(createBank(dirs.bankPath(), {q(QStringLiteral("其他组"), 1), full}, &error), qPrintable(error));
    QuestionStore store;
    openStore(store, dirs);
    std::mt19937 generator(1);
    const std::optional<Question> c = store.pickUndrawn(QStringLiteral("风险题"), Preset::None, generator);
    QVERIFY(c);
    QCOMPARE(c->id, 2);
    QCOMPARE(c->number, QStringLiteral("17"));
    QCOMPARE(c->group, QStringLiteral("风险题"));
    QCOMPARE(c->subjective, true);
    QCOMPARE(c->type, QStringLiteral("简答题"));
    QCOMPARE(c->stem, QStringLiteral("第一行\r\n第二行"));
    QCOMPARE(c->options, (std::array<QString, 4>{"甲", "乙", "丙", "𠮷"}));
    QCOMPARE(c->answer, QStringLiteral("答"));
    QCOMPARE(c->drawn, false);
    // With the middle flag alone set, presets read one column too early or too late give another
    // array.
    QCOMPARE(c->presets, (std::array<bool, 3>{false, true, false}));
}

// The first column names how the bank is spoiled before the open, the second a piece of the
// message the presenter must then read. "missing" has no branch in openFailures: nothing is
// written, so there is no file.
void TestStore::openFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expectedInMessage");
    QTest::newRow("missing file") << "missing" << QStringLiteral("找不到题库文件");
    QTest::newRow("wrong password") << "password" << QStringLiteral("密码不对");
    QTest::newRow("not a bank") << "garbage" << QStringLiteral("不是本软件的题库文件");
    QTest::newRow("no question table") << "notable" << QStringLiteral("没有题目表");
    QTest::newRow("missing column") << "nocolumn" << QStringLiteral("缺少列：是否作弊三");
}

// Spoils a bank in one of five ways, then checks that the open fails with the right message,
// leaves the file as it was, and leaves a store that can still be asked without harm.
void TestStore::openFailures()
{
    QFETCH(QString, setup);
    QFETCH(QString, expectedInMessage);
    TestDirectories dirs;
    QString error;
    if (setup == "password") {
        // The other password holds just while the bank is written. It is taken back before the
        // open, so that the store tries a password the file was not made with.
        qputenv("QUIZDRAW_BANK_PASSWORD", "another secret");
        QVERIFY(createBank(dirs.bankPath(), {q(QStringLiteral("必答题"))}, &error));
        qunsetenv("QUIZDRAW_BANK_PASSWORD");
    } else if (setup == "garbage") {
        dirs.writeProgramFile(QStringLiteral("data/数据库.db"), QByteArray(4096, 'x'));
    } else if (setup == "notable" || setup == "nocolumn") {
        // Opened with the right password, so that the later open gets past the password and
        // stumbles over the tables alone. The connection ends with this block, before the file is
        // read and opened again.
        DatabaseConnection raw;
        QVERIFY(raw.open(dirs.bankPath(), bankPassword(), &error, DatabaseConnection::OpenMode::CreateIfMissing));
        // The second statement has thirteen of the fourteen columns. 是否作弊三 is the one left out,
        // and the message must name it.
        const char* sql =
            setup == "notable"
                ? "CREATE TABLE other (x)"
                : "CREATE TABLE \"题库\" (题号, 组别, 是否主观题, 题型, 题干, 选项一, 选项二, 选项三, 选项四, 答案, 是否抽过, 是否作弊一, 是否作弊二)";
        QVERIFY(raw.exec(sql, &error));
    }
    // Read after the spoiling and before the open, so that the comparison further down shows what
    // open() itself did to the file.
    const QByteArray before = dirs.readProgramFile(QStringLiteral("data/数据库.db"));

    QuestionStore store;
    QVERIFY(!store.open(dirs.bankPath(), bankPassword(), &error));
    QVERIFY(!store.isOpen());
    QVERIFY2(error.contains(expectedInMessage), qPrintable(error));
    // The full path tells the presenter which file is meant when several copies of a bank lie
    // about.
    QVERIFY2(error.contains(QFileInfo(dirs.bankPath()).absoluteFilePath()), qPrintable(error));
    // The message may be shown on a screen, so the password that was tried must not be in it.
    QVERIFY(!error.contains(bankPassword()));
    // Nothing was created or changed, and the program can go on counting and drawing nothing.
    QCOMPARE(dirs.readProgramFile(QStringLiteral("data/数据库.db")), before);
    QCOMPARE(store.counts(QStringLiteral("必答题")), GroupCounts{});
    std::mt19937 generator(1);
    QVERIFY(!store.pickUndrawn(QStringLiteral("必答题"), Preset::None, generator));
    QVERIFY(!store.pickAnyUndrawn(generator));
    QVERIFY(!store.setDrawn(1, true, &error));
}

// Four rows, one drawn and one undrawn in each of two groups: question 3 is the only answer for
// 必答题, while a pick over all groups may give 2 or 3.
void TestStore::pickStaysWithinGroupAndUndrawn()
{
    TestDirectories dirs;
    QString error;
    QVERIFY(createBank(dirs.bankPath(),
                       {q(QStringLiteral("必答题"), 1, 0, "1"), q(QStringLiteral("抢答题"), 0, 0, "2"),
                        q(QStringLiteral("必答题"), 0, 0, "3"), q(QStringLiteral("抢答题"), 1, 0, "4")},
                       &error));
    QuestionStore store;
    openStore(store, dirs);
    std::mt19937 generator(7);
    QSet<QString> any;
    // Fifty rounds make it next to impossible for an even pick to miss one of two candidates, and
    // they give a wrong candidate many chances to turn up.
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(store.pickUndrawn(QStringLiteral("必答题"), Preset::None, generator)->number, QStringLiteral("3"));
        any << store.pickAnyUndrawn(generator)->number;
    }
    // The preview takes every group's undrawn questions, and only those.
    QCOMPARE(any, (QSet<QString>{"2", "3"}));
    QVERIFY(!store.pickUndrawn(QStringLiteral("没有这组"), Preset::None, generator));
}

// A preset narrows the choice when the group has an undrawn question with that flag; otherwise the
// whole group's undrawn questions stand, so a preset by itself does not leave the draw
// empty-handed. The preset travels as an int and is turned back into a Preset by the test.
void TestStore::presetNarrowsWithinGroupOrFallsBack_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QSet<QString>>("expected");
    // 1: flagged one, in the group; 2: plain; 3: flagged one in another group;
    // 4: flagged two but drawn.
    QTest::newRow("flag one within the group") << int(Preset::One) << QSet<QString>{"1"};
    QTest::newRow("no undrawn question with flag two: whole group") << int(Preset::Two) << QSet<QString>{"1", "2"};
    QTest::newRow("no flag three at all: whole group") << int(Preset::Three) << QSet<QString>{"1", "2"};
    QTest::newRow("no preset") << int(Preset::None) << QSet<QString>{"1", "2"};
}

// Collects the numbers of 60 picks and compares the whole set, which checks both that nothing
// outside it was drawn and that each expected question did come up.
void TestStore::presetNarrowsWithinGroupOrFallsBack()
{
    QFETCH(int, preset);
    QFETCH(QSet<QString>, expected);
    TestDirectories dirs;
    QString error;
    // q() sets flag one at most, so flag two is added by hand. As the question is drawn already,
    // the preset for flag two finds nothing and falls back.
    QuestionValues drawnFlagTwo = q(QStringLiteral("必答题"), 1, 0, "4");
    drawnFlagTwo.insert(QStringLiteral("是否作弊二"), 1);
    // Question 3 carries flag one in another group: a preset that looked at the flag before the
    // group would let it in.
    QVERIFY(createBank(dirs.bankPath(),
                       {q(QStringLiteral("必答题"), 0, 1, "1"), q(QStringLiteral("必答题"), 0, 0, "2"),
                        q(QStringLiteral("抢答题"), 0, 1, "3"), drawnFlagTwo},
                       &error));
    QuestionStore store;
    openStore(store, dirs);
    std::mt19937 generator(3);
    QSet<QString> seen;
    for (int i = 0; i < 60; ++i)
        seen << store.pickUndrawn(QStringLiteral("必答题"), Preset(preset), generator)->number;
    QCOMPARE(seen, expected);
}

// Sets and clears the mark of the second of two rows. The first row shows that no other question
// is touched: {0, 1} after setting, {0, 0} after clearing.
void TestStore::drawnMarkIsOnDisk()
{
    TestDirectories dirs;
    QString error;
    QVERIFY(createBank(dirs.bankPath(), {q(QStringLiteral("必答题")), q(QStringLiteral("必答题"))}, &error));
    QuestionStore store;
    openStore(store, dirs);
    QVERIFY2(store.setDrawn(2, true, &error), qPrintable(error));
    // A second connection sees the mark while the first is still open: it was committed.
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{0, 1}));
    QVERIFY2(store.setDrawn(2, false, &error), qPrintable(error));
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{0, 0}));
    // A row that is gone is a failure, not a silent success.
    QVERIFY(!store.setDrawn(99, true, &error));
    QVERIFY2(error.contains(QStringLiteral("找不到这道题")), qPrintable(error));
    store.close();
    // A closed store refuses as well, and the file read afterwards still has both marks at 0.
    QVERIFY(!store.setDrawn(1, true, &error));
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{0, 0}));
}

void TestStore::randomPickStaysInTheSet()
{
    // Two candidates among 500 rows: most rowid probes miss, so both the
    // probing and the exact fallback get their turn. Every pick must be a
    // candidate, and both candidates must come up.
    TestDirectories dirs;
    QString error;
    QList<QuestionValues> questions;
    for (int i = 0; i < 500; ++i)
        questions << q(i == 17 || i == 420 ? QStringLiteral("必答题") : QStringLiteral("抢答题"), 0, 0, QString::number(i));
    QVERIFY(createBank(dirs.bankPath(), questions, &error));
    QuestionStore store;
    openStore(store, dirs);
    // The seed makes the 200 picks repeatable, so the test does not fail now and then by chance.
    std::mt19937 generator(12345);
    QMap<QString, int> picks;
    for (int i = 0; i < 200; ++i) {
        const auto pick = store.pickUndrawn(QStringLiteral("必答题"), Preset::None, generator);
        QVERIFY(pick);
        ++picks[pick->number];
    }
    // QMap hands out its keys sorted as text, "17" before "420", so the list also proves that no
    // third question was picked.
    QCOMPARE(picks.keys(), (QStringList{QStringLiteral("17"), QStringLiteral("420")}));
    // An even choice gives about 100 each with a spread of about 7, so 60 is a bound that chance
    // hardly reaches, yet a pick leaning heavily to one side falls below it.
    QVERIFY2(picks.value(QStringLiteral("17")) > 60 && picks.value(QStringLiteral("420")) > 60,
             "the two candidates should come up about equally often");
    // The numbers count from 0 and the row ids from 1: question 17 is row 18 and question 420 is
    // row 421. With both drawn, 498 undrawn questions remain, all of the other group.
    QVERIFY(store.setDrawn(18, true, &error) && store.setDrawn(421, true, &error));
    QVERIFY(!store.pickUndrawn(QStringLiteral("必答题"), Preset::None, generator));
}

// A pointer to a group name resets that group, a null pointer the whole bank. The call works on
// the store's connection and reports how many marks it took back.
void TestStore::resetAllOrOneGroup()
{
    TestDirectories dirs;
    QString error;
    QVERIFY(createBank(dirs.bankPath(),
                       {q(QStringLiteral("必答题"), 1), q(QStringLiteral("O'Brien组"), 1), q(QStringLiteral("必答题"), 0),
                        q(QStringLiteral("O'Brien组"), 1)},
                       &error));
    QuestionStore store;
    openStore(store, dirs);
    const QString group = QStringLiteral("O'Brien组");
    // No reset can give -1, so the comparison fails if the count is not written.
    int changed = -1;
    QVERIFY2(resetDrawnMarks(store.connection(), &group, &changed, &error), qPrintable(error));
    QCOMPARE(changed, 2);
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{1, 0, 0, 0}));
    QVERIFY2(resetDrawnMarks(store.connection(), nullptr, &changed, &error), qPrintable(error));
    // One, not four: rows whose mark was already clear are not counted.
    QCOMPARE(changed, 1);
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{0, 0, 0, 0}));
    store.close();
    QVERIFY(!resetDrawnMarks(store.connection(), nullptr, &changed, &error));
}

QTEST_MAIN(TestStore)
void TestStore::damagedPageToldAtOpening()
{
    TestDirectories dirs;
    QList<QuestionValues> questions;
    for (int i = 1; i <= 400; ++i) {
        QuestionValues v = question(QString::number(i), QStringLiteral("必答题"));
        // 68 characters of three bytes each in UTF-8 make 204 bytes a stem, over 80 000 for the
        // 400 rows, far more than the five pages asked for below.
        v.insert(QStringLiteral("题干"), QStringLiteral("一道足够长的题干，让题库有很多页。").repeated(4) + QString::number(i));
        questions << v;
    }
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), questions, &error), qPrintable(error));

    // Whole, it has nothing to say.
    BankOpening whole = openBankFile(dirs.bankPath(), bankPassword());
    QVERIFY2(whole.opened, qPrintable(whole.error));
    QCOMPARE(whole.damage, QString());
    whole.connection.close();

    // One 4 KB page in the middle of the rows zeroed, as a failing disk or
    // a copy cut short leaves it: the bank still opens and draws, the check finds it.
    {
        // The block closes the file at its end, so the zeroed bytes are written out before the
        // bank is opened again.
        QFile file(dirs.bankPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() >= 5 * 4096);
        // Whole-number division rounds the middle down to the start of a page: in a file of 25
        // pages, 102400 bytes, 51200 becomes page 12 at offset 49152.
        QVERIFY(file.seek(file.size() / 2 / 4096 * 4096));
        QVERIFY(file.write(QByteArray(4096, '\0')) == 4096);
    }
    BankOpening damaged = openBankFile(dirs.bankPath(), bankPassword());
    QVERIFY2(damaged.opened, qPrintable(damaged.error));
    // Kept apart because the opening is moved into the store two lines on, while the notice still
    // needs the text.
    const QString damage = damaged.damage;
    QVERIFY(!damage.isEmpty());
    QuestionStore store;
    QVERIFY2(store.open(std::move(damaged), bankPassword(), &error), qPrintable(error));
    QCOMPARE(store.counts(QStringLiteral("必答题")).total, 400);

    // The notice has to carry the file's path, the plain statement that it is damaged, the command
    // to run and the finding itself.
    const QString notice = damagedBankNotice(dirs.bankPath(), damage);
    QVERIFY2(notice.contains(QFileInfo(dirs.bankPath()).absoluteFilePath()) && notice.contains(QStringLiteral("已经损坏"))
                 && notice.contains(QStringLiteral("quizdraw-bank check")) && notice.contains(damage),
             qPrintable(notice));
}

#include "tst_store.moc"
