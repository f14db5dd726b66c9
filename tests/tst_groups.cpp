// The group list file, the group chooser and the status line under it.
#include "app/ApplicationState.h"
#include "app/Startup.h"
#include "bank/Groups.h"
#include "bank/QuestionBank.h"
#include "core/Schema.h"
#include "tests/support/TestSupport.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

class TestGroups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installChineseFonts(); }
    void init() { applicationState = ApplicationState{}; }

    void groupListFile_data();
    void groupListFile();
    void missingGroupListFile();
    void choosingAGroupCounts_data();
    void choosingAGroupCounts();
    void choosingTheSameGroupAgainRecounts();
    void statusAfterDraws();
};

namespace {

QuestionValues question(const QString& group, int drawn = 0)
{
    return {{QStringLiteral("组别"), group}, {QStringLiteral("是否抽过"), drawn}};
}

// 必答题: 3, one drawn; 抢答题: 2, both drawn; empty group: 2, none drawn.
QList<QuestionValues> sampleBank()
{
    return {question(QStringLiteral("必答题")), question(QStringLiteral("必答题"), 1), question(QStringLiteral("必答题")),
            question(QStringLiteral("抢答题"), 1), question(QStringLiteral("抢答题"), 1),
            question(QString()), question(QString())};
}

const QByteArray kSampleGroupList = QStringLiteral("必答题\r\n\r\n抢答题\r\n风险题").toUtf8();

// A main window started over the current test directories.
struct StartedWindow {
    StartedWindow()
    {
        bindMainWindow(window);
        mainWindowCreated(window);
    }
    MainWindow window;
};

// What the draw does to the bank: marks one undrawn question of the group drawn.
bool drawOne(QuestionBank& bank, const QString& group, QString* error)
{
    RecordSet& r = bank.记录集1;
    r.setConnection(&bank.数据库连接1);
    if (!r.open(kQuestionTable, std::vector<Condition>{{QStringLiteral("组别"), group}, {QStringLiteral("是否抽过"), 0}})
        || !r.goTo(0)) {
        *error = QStringLiteral("no undrawn question left in ") + group;
        return false;
    }
    const bool written = r.writeBool(QStringLiteral("是否抽过"), true, error);
    r.close();
    return written;
}

void choose(QComboBox& combo, int index)
{
    combo.setCurrentIndex(index);
    emit combo.activated(index);
}

} // namespace

void TestGroups::groupListFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("items");

    const QByteArray gbk = QByteArray::fromHex("b1d8b4f0cce2") + "\r\n" + QByteArray::fromHex("c7c0b4f0cce2");
    QTest::newRow("two lines without a final line break")
        << QStringLiteral("必答题\r\n抢答题").toUtf8() << QStringList{QStringLiteral("必答题"), QStringLiteral("抢答题")};
    QTest::newRow("empty middle line is an empty group")
        << QStringLiteral("必答题\r\n\r\n抢答题").toUtf8()
        << QStringList{QStringLiteral("必答题"), QString(), QStringLiteral("抢答题")};
    QTest::newRow("single group") << QStringLiteral("风险题").toUtf8() << QStringList{QStringLiteral("风险题")};
    QTest::newRow("GB18030 bytes") << gbk << QStringList{QStringLiteral("必答题"), QStringLiteral("抢答题")};
    // A character outside GBK takes four bytes; a GBK-only decoder loses it.
    QTest::newRow("GB18030 four-byte character")
        << QByteArray::fromHex("9534b235d7e9") + "\r\n" + QByteArray::fromHex("bcd7")
        << QStringList{QStringLiteral("𠮷组"), QStringLiteral("甲")};
    QTest::newRow("UTF-8 without BOM")
        << QStringLiteral("第一组\r\n第二组").toUtf8() << QStringList{QStringLiteral("第一组"), QStringLiteral("第二组")};
    QTest::newRow("UTF-8 with BOM")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("必答题\r\n抢答题").toUtf8()
        << QStringList{QStringLiteral("必答题"), QStringLiteral("抢答题")};
}

void TestGroups::groupListFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), bytes);
    QComboBox combo;
    fillGroups(combo);
    QStringList actual;
    for (int i = 0; i < combo.count(); ++i)
        actual << combo.itemText(i);
    QCOMPARE(actual, items);
    QCOMPARE(combo.currentIndex(), -1);
}

void TestGroups::missingGroupListFile()
{
    TestDirectories dirs;
    // The list is read from the program directory, not the current one.
    QTemporaryDir elsewhere;
    QDir(elsewhere.path()).mkpath(QStringLiteral("data"));
    QFile other(elsewhere.path() + QStringLiteral("/data/组别列表.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(QStringLiteral("必答题").toUtf8());
    other.close();
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    QComboBox combo;
    fillGroups(combo);
    // Splitting the empty text gives one empty piece; no named group may appear.
    QVERIFY2(combo.count() == 0 || (combo.count() == 1 && combo.itemText(0).isEmpty()),
             qPrintable(QStringLiteral("%1 items, first \"%2\"").arg(combo.count()).arg(combo.itemText(0))));
    QCOMPARE(combo.currentIndex(), -1);
}

void TestGroups::choosingAGroupCounts_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("status");

    QTest::newRow("group with a drawn question") << 0 << QStringLiteral("必答题") << QStringLiteral("该组题库共有3题，还有2题未抽");
    QTest::newRow("empty item counts the questions without a group")
        << 1 << QString() << QStringLiteral("该组题库共有2题，还有2题未抽");
    QTest::newRow("all drawn still shows both counts") << 2 << QStringLiteral("抢答题") << QStringLiteral("该组题库共有2题，还有0题未抽");
    QTest::newRow("group with no questions in the bank") << 3 << QStringLiteral("风险题") << QStringLiteral("该组题库共有0题，还有0题未抽");
}

void TestGroups::choosingAGroupCounts()
{
    QFETCH(int, index);
    QFETCH(QString, group);
    QFETCH(QString, status);
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), sampleBank(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), kSampleGroupList);

    NoticeCatcher notices;
    StartedWindow started;
    QVERIFY2(notices.texts.isEmpty(), qPrintable(notices.texts.join(u'\n')));
    auto* combo = started.window.findChild<QComboBox*>(QStringLiteral("组合框1"));
    auto* statusLine = started.window.findChild<QLabel*>(QStringLiteral("透明标签2"));
    QVERIFY2(combo && statusLine, "组合框1 or 透明标签2 missing from the main window");
    QCOMPARE(combo->count(), 4);
    QCOMPARE(statusLine->text(), QString());

    // Something else chosen first, so that a stale count would show.
    applicationState.currentGroup = QStringLiteral("未选");
    choose(*combo, index);
    QCOMPARE(applicationState.currentGroup, group);
    QCOMPARE(statusLine->text(), status);
}

void TestGroups::choosingTheSameGroupAgainRecounts()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), sampleBank(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), kSampleGroupList);
    NoticeCatcher notices;
    StartedWindow started;
    auto* combo = started.window.findChild<QComboBox*>(QStringLiteral("组合框1"));
    auto* statusLine = started.window.findChild<QLabel*>(QStringLiteral("透明标签2"));
    QVERIFY2(combo && statusLine, "组合框1 or 透明标签2 missing from the main window");

    choose(*combo, 0);
    QCOMPARE(statusLine->text(), QStringLiteral("该组题库共有3题，还有2题未抽"));

    // Another program adds a question, this one draws one; the index stays the same.
    DatabaseConnection other;
    QVERIFY2(other.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    QVERIFY2(other.exec("INSERT INTO \"题库\" (\"组别\") VALUES ('必答题')", &error), qPrintable(error));
    other.close();
    QVERIFY2(drawOne(started.window.bank, QStringLiteral("必答题"), &error), qPrintable(error));

    choose(*combo, 0);
    QCOMPARE(applicationState.groupTotal, 4);
    QCOMPARE(applicationState.groupUndrawn, 2);
    QCOMPARE(statusLine->text(), QStringLiteral("该组题库共有4题，还有2题未抽"));
}

void TestGroups::statusAfterDraws()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), sampleBank(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), kSampleGroupList);
    NoticeCatcher notices;
    StartedWindow started;
    MainWindow& window = started.window;
    auto* combo = window.findChild<QComboBox*>(QStringLiteral("组合框1"));
    auto* statusLine = window.findChild<QLabel*>(QStringLiteral("透明标签2"));
    QVERIFY2(combo && statusLine, "组合框1 or 透明标签2 missing from the main window");
    choose(*combo, 0);
    QCOMPARE(statusLine->text(), QStringLiteral("该组题库共有3题，还有2题未抽"));

    QVERIFY2(drawOne(window.bank, QStringLiteral("必答题"), &error), qPrintable(error));
    refreshStatusAfterDraw(window.bank, *statusLine);
    QCOMPARE(statusLine->text(), QStringLiteral("该组题库共有3题，还有1题未抽"));

    QVERIFY2(drawOne(window.bank, QStringLiteral("必答题"), &error), qPrintable(error));
    refreshStatusAfterDraw(window.bank, *statusLine);
    QCOMPARE(statusLine->text(), QStringLiteral("该组题已经抽完了！"));
    QCOMPARE(applicationState.groupTotal, 3);
    QCOMPARE(applicationState.groupUndrawn, 0);
    // Draws in this group leave the others alone.
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{1, 1, 1, 1, 1, 0, 0}));
}

QTEST_MAIN(TestGroups)
#include "tst_groups.moc"
