// The group list file, the group chooser and the status line under it.
#include "core/Contest.h"
#include "core/QuestionStore.h"
#include "gui/Fonts.h"
#include "gui/MainWindow.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>
#include <random>

class TestGroups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installChineseFonts(); }

    void groupListFile_data();
    void groupListFile();
    void missingGroupListFile();
    void choosingAGroupCounts_data();
    void choosingAGroupCounts();
    void choosingTheSameGroupAgainRecounts();
    void statusAfterDraws_data();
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
    return {question(QStringLiteral("必答题")),
            question(QStringLiteral("必答题"), 1),
            question(QStringLiteral("必答题")),
            question(QStringLiteral("抢答题"), 1),
            question(QStringLiteral("抢答题"), 1),
            question(QString()),
            question(QString())};
}

const QByteArray kSampleGroupList = QStringLiteral("必答题\r\n\r\n抢答题\r\n风险题").toUtf8();

// The group chooser as the window fills it from the group list file of paths.
QStringList chooserItems(const ProgramPaths& paths, int* currentIndex)
{
    QuestionStore store;
    Contest contest(store);
    RecordingNotices notices;
    MainWindow window(contest, paths, notices);
    QStringList items;
    for (int i = 0; i < control<QComboBox>(window, "组合框1")->count(); ++i)
        items << control<QComboBox>(window, "组合框1")->itemText(i);
    *currentIndex = control<QComboBox>(window, "组合框1")->currentIndex();
    return items;
}

// What a draw does to the bank: marks one undrawn question of the group drawn.
bool drawOne(QuestionStore& store, const QString& group, QString* error)
{
    std::mt19937 generator(1);
    const std::optional<Question> question = store.pickUndrawn(group, Preset::None, generator);
    if (!question) {
        *error = QStringLiteral("no undrawn question left in ") + group;
        return false;
    }
    return store.setDrawn(question->id, true, error);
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
    QTest::newRow("GB18030 four-byte character") << QByteArray::fromHex("9534b235d7e9") + "\r\n" + QByteArray::fromHex("bcd7")
                                                 << QStringList{QStringLiteral("𠮷组"), QStringLiteral("甲")};
    QTest::newRow("UTF-8 without BOM") << QStringLiteral("第一组\r\n第二组").toUtf8()
                                       << QStringList{QStringLiteral("第一组"), QStringLiteral("第二组")};
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("必答题\r\n抢答题").toUtf8()
                                    << QStringList{QStringLiteral("必答题"), QStringLiteral("抢答题")};
}

void TestGroups::groupListFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), bytes);
    int currentIndex = 0;
    QCOMPARE(chooserItems(dirs.paths(), &currentIndex), items);
    QCOMPARE(currentIndex, -1);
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

    int currentIndex = 0;
    const QStringList items = chooserItems(ProgramPaths::at(dirs.programDir(), QDir::currentPath()), &currentIndex);
    // Splitting the empty text gives one empty piece; no named group may appear.
    QVERIFY2(items.isEmpty() || items == QStringList{QString()},
             qPrintable(QStringLiteral("%1 items, first \"%2\"").arg(items.size()).arg(items.value(0))));
    QCOMPARE(currentIndex, -1);
}

void TestGroups::choosingAGroupCounts_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("status");

    QTest::newRow("group with a drawn question")
        << 0 << QStringLiteral("必答题") << QStringLiteral("该组题库共有3题，还有2题未抽");
    QTest::newRow("empty item counts the questions without a group")
        << 1 << QString() << QStringLiteral("该组题库共有2题，还有2题未抽");
    QTest::newRow("all drawn still shows both counts")
        << 2 << QStringLiteral("抢答题") << QStringLiteral("该组题库共有2题，还有0题未抽");
    QTest::newRow("group with no questions in the bank")
        << 3 << QStringLiteral("风险题") << QStringLiteral("该组题库共有0题，还有0题未抽");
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

    StartedProgram started(dirs);
    QVERIFY2(started.notices.texts.isEmpty(), qPrintable(started.notices.texts.join(u'\n')));
    auto* combo = started.window->findChild<QComboBox*>(QStringLiteral("组合框1"));
    auto* statusLine = started.window->findChild<QLabel*>(QStringLiteral("透明标签2"));
    QVERIFY2(combo && statusLine, "组合框1 or 透明标签2 missing from the main window");
    QCOMPARE(combo->count(), 4);
    QCOMPARE(statusLine->text(), QString());

    // Something else chosen first, so that a stale count would show.
    started.contest.chooseGroup(QStringLiteral("未选"));
    choose(*combo, index);
    QCOMPARE(started.contest.group(), group);
    QCOMPARE(statusLine->text(), status);
}

void TestGroups::choosingTheSameGroupAgainRecounts()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), sampleBank(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), kSampleGroupList);
    StartedProgram started(dirs);
    auto* combo = started.window->findChild<QComboBox*>(QStringLiteral("组合框1"));
    auto* statusLine = started.window->findChild<QLabel*>(QStringLiteral("透明标签2"));
    QVERIFY2(combo && statusLine, "组合框1 or 透明标签2 missing from the main window");

    choose(*combo, 0);
    QCOMPARE(statusLine->text(), QStringLiteral("该组题库共有3题，还有2题未抽"));

    // Another program adds a question, this one draws one; the index stays the same.
    DatabaseConnection other;
    QVERIFY2(other.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    QVERIFY2(other.exec("INSERT INTO \"题库\" (\"组别\") VALUES ('必答题')", &error), qPrintable(error));
    other.close();
    QVERIFY2(drawOne(started.store, QStringLiteral("必答题"), &error), qPrintable(error));

    choose(*combo, 0);
    QCOMPARE(started.contest.counts(), (GroupCounts{4, 2}));
    QCOMPARE(statusLine->text(), QStringLiteral("该组题库共有4题，还有2题未抽"));
}

void TestGroups::statusAfterDraws_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::newRow("the contest alone") << false;
    QTest::newRow("the status line") << true;
}

void TestGroups::statusAfterDraws()
{
    QFETCH(bool, onScreen);
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), sampleBank(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), kSampleGroupList);
    std::unique_ptr<StartedProgram> started;
    QuestionStore store;
    Contest contest(store);
    QStringList statusTexts;
    QObject::connect(&contest, &Contest::statusChanged, [&](const QString& text) { statusTexts << text; });
    QLabel* statusLine = nullptr;
    if (onScreen) {
        started = std::make_unique<StartedProgram>(dirs);
        statusLine = started->window->findChild<QLabel*>(QStringLiteral("透明标签2"));
        QVERIFY2(statusLine, "透明标签2 missing from the main window");
    } else {
        QVERIFY2(store.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    }
    Contest& drawing = onScreen ? started->contest : contest;
    auto status = [&] { return onScreen ? statusLine->text() : statusTexts.value(statusTexts.size() - 1); };
    // Start the rolling preview, then stop it on a question.
    auto drawOnce = [&] {
        for (int press = 0; press < 2; ++press) {
            if (onScreen)
                QTest::mouseClick(control<QPushButton>(*started->window, "按钮抽题"), Qt::LeftButton);
            else
                drawing.pressDraw();
        }
    };

    if (onScreen)
        choose(*control<QComboBox>(*started->window, "组合框1"), 0);
    else
        contest.chooseGroup(QStringLiteral("必答题"));
    QCOMPARE(status(), QStringLiteral("该组题库共有3题，还有2题未抽"));

    drawOnce();
    QCOMPARE(status(), QStringLiteral("该组题库共有3题，还有1题未抽"));

    drawOnce();
    QCOMPARE(status(), QStringLiteral("该组题已经抽完了！"));
    QCOMPARE(drawing.counts(), (GroupCounts{3, 0}));
    // Draws in this group leave the others alone.
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{1, 1, 1, 1, 1, 0, 0}));
    if (!onScreen)
        QCOMPARE(statusTexts.size(), 3);
}

QTEST_MAIN(TestGroups)
#include "tst_groups.moc"
