// The group list file, the group chooser and the status line under it.
#include "core/bank/QuestionStore.h"
#include "core/contest/Contest.h"
#include "gui/common/Fonts.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>
#include <random>

#include <sys/stat.h>

// Runs the main window on temporary program directories and checks what the group chooser and the
// status line show. A test writes the group list file, and a question bank where counts matter,
// before it builds the window, because the window fills the chooser as it is built. Choosing an
// item passes through the combo box's activated signal to the contest, which counts the group's
// questions and sends the status text. Widgets are found by their object names, so renaming one in
// the window breaks these tests.
class TestGroups : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls initTestCase once before the first test, so the fonts are there before any
    // window is built.
    void initTestCase() { installChineseFonts(); }

    void groupListFile_data();
    void groupListFile();
    void missingGroupListFile();
    void startNoticeForAFileThatIsNoList_data();
    void startNoticeForAFileThatIsNoList();
    void choosingAGroupCounts_data();
    void choosingAGroupCounts();
    void choosingTheSameGroupAgainRecounts();
    void statusAfterDraws_data();
    void statusAfterDraws();
};

namespace {

// Gives only the two columns that the counts depend on; drawn is 0 or 1.
QuestionValues question(const QString& group, int drawn = 0)
{
    return {{QStringLiteral("组别"), group}, {QStringLiteral("是否抽过"), drawn}};
}

// 必答题: 3, one drawn; 抢答题: 2, both drawn; empty group: 2, none drawn.
QList<QuestionValues> sampleBank()
{
    // The order of the rows matters: statusAfterDraws reads the 是否抽过 column back as a list. It
    // starts as 0, 1, 0, 1, 1, 0, 0 and must end as 1, 1, 1, 1, 1, 0, 0 once 必答题 is used up.
    return {question(QStringLiteral("必答题")),
            question(QStringLiteral("必答题"), 1),
            question(QStringLiteral("必答题")),
            question(QStringLiteral("抢答题"), 1),
            question(QStringLiteral("抢答题"), 1),
            question(QString()),
            question(QString())};
}

// Gives four items, numbered 0 to 3. Item 1 is the empty line, which stands for questions without
// a group, and item 3, 风险题, has no questions in sampleBank.
const QByteArray kSampleGroupList = QStringLiteral("必答题\r\n\r\n抢答题\r\n风险题").toUtf8();

// The group chooser as the window fills it from the group list file of paths.
QStringList chooserItems(const ProgramPaths& paths, int* currentIndex)
{
    // The store is not opened: filling the chooser needs no bank. The contest is built on the bank
    // and the bank on the store, so they are declared in this order and destroyed in reverse, the
    // window first.
    QuestionStore store;
    ContestBank bank(store);
    Contest contest(bank);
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
    // The fixed seed makes the same pick on each run.
    std::mt19937 generator(1);
    const std::optional<Question> question = store.pickUndrawn(group, Preset::None, generator);
    if (!question) {
        *error = QStringLiteral("no undrawn question left in ") + group;
        return false;
    }
    return store.setDrawn(question->id, true, error);
}

// Acts like a user's choice. setCurrentIndex alone does not send activated, which Qt keeps for
// user action, so it is sent by hand. It goes out even if the index is unchanged, just as when a
// user picks the current item again.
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

    // The names of the first row in two-byte codes, written as hex because the source itself is
    // UTF-8. Nothing in the file names its encoding, so the reader has to tell it from the bytes.
    const QByteArray gbk = QByteArray::fromHex("b1d8b4f0cce2") + "\r\n" + QByteArray::fromHex("c7c0b4f0cce2");
    QTest::newRow("two lines without a final line break")
        << QStringLiteral("必答题\r\n抢答题").toUtf8() << QStringList{QStringLiteral("必答题"), QStringLiteral("抢答题")};
    // The empty line must stay an item: dropping it would leave no way to choose the questions
    // without a group.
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
    // The three BOM bytes must not end up in the first name, or it would match no group in the
    // bank.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("必答题\r\n抢答题").toUtf8()
                                    << QStringList{QStringLiteral("必答题"), QStringLiteral("抢答题")};
    // Editors on other systems end lines with LF or CR alone.
    const QStringList three{QStringLiteral("必答题"), QStringLiteral("抢答题"), QStringLiteral("风险题")};
    QTest::newRow("LF") << QStringLiteral("必答题\n抢答题\n风险题").toUtf8() << three;
    QTest::newRow("CR") << QStringLiteral("必答题\r抢答题\r风险题").toUtf8() << three;
    // CR LF has to count as one line break; taken as two, it would put an empty item between the
    // first two names.
    QTest::newRow("mixed endings") << QStringLiteral("必答题\r\n抢答题\n风险题").toUtf8() << three;
}

void TestGroups::groupListFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), bytes);
    int currentIndex = 0;
    QCOMPARE(chooserItems(dirs.paths(), &currentIndex), items);
    // A combo box selects its first item by itself when it is filled, so -1 shows that the window
    // cleared the selection and no group is chosen at start.
    QCOMPARE(currentIndex, -1);
}

void TestGroups::missingGroupListFile()
{
    TestDirectories dirs;
    // The list is read from the program directory, not the current one.
    QTemporaryDir elsewhere;
    // Puts a readable list in the current directory as bait: if 必答题 shows up in the chooser, the
    // wrong directory was read.
    QDir(elsewhere.path()).mkpath(QStringLiteral("data"));
    QFile other(elsewhere.path() + QStringLiteral("/data/组别列表.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(QStringLiteral("必答题").toUtf8());
    other.close();
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    int currentIndex = 0;
    // The program directory, which has no list, and the current directory, which has one, are
    // passed as separate arguments.
    const QStringList items = chooserItems(ProgramPaths::at(dirs.programDir(), QDir::currentPath()), &currentIndex);
    // Splitting the empty text gives one empty piece; no named group may appear.
    QVERIFY2(items.isEmpty() || items == QStringList{QString()},
             qPrintable(QStringLiteral("%1 items, first \"%2\"").arg(items.size()).arg(items.value(0))));
    QCOMPARE(currentIndex, -1);
}

void TestGroups::startNoticeForAFileThatIsNoList_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("make"); // "dir", "fifo", "binary" or "long" (a group list of 100,000 lines)
    QTest::addColumn<QString>("said");
    // The number of items the chooser must hold after the start, whatever the notice says.
    QTest::addColumn<int>("items");
    QTest::newRow("group list a folder") << "data/组别列表.txt"
                                         << "dir"
                                         << "文件夹" << 0;
#ifndef Q_OS_WIN
    // Windows has no named pipes in its file system.
    QTest::newRow("group list a pipe") << "data/组别列表.txt"
                                       << "fifo"
                                       << "管道" << 0;
#endif
    QTest::newRow("group list binary") << "data/组别列表.txt"
                                       << "binary"
                                       << "不是文本文件" << 0;
    // The list is cut, not refused: the first 1000 groups can still be chosen.
    QTest::newRow("group list of 100000 lines") << "data/组别列表.txt"
                                                << "long"
                                                << "只列出前 1000 个组别" << 1000;
#ifndef Q_OS_WIN
    // Here the group list itself stays good, so its three groups must all be listed although
    // another file draws the notice.
    QTest::newRow("display settings a pipe") << "data/字号大小.ini"
                                             << "fifo"
                                             << "管道" << 3;
#endif
}

// One notice at start names the file; the chooser holds what can be listed.
void TestGroups::startNoticeForAFileThatIsNoList()
{
    QFETCH(QString, file);
    QFETCH(QString, make);
    QFETCH(QString, said);
    QFETCH(int, items);
    TestDirectories dirs;
    QString error;
    // A good bank keeps the start from giving a notice of its own, since exactly one is expected
    // below.
    QVERIFY2(createBank(dirs.bankPath(), sampleBank(), &error), qPrintable(error));
    // A good list is written for each row first. Rows about the group list then replace it; the
    // display settings row keeps it.
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题\r\n抢答题\r\n风险题").toUtf8());
    const QString path = dirs.programDir() + u'/' + file;
    // The good file has to go first: neither a folder nor a pipe can be made under a name that is
    // taken. The result is ignored because the file may not exist.
    QFile::remove(path);
    if (make == QLatin1String("dir")) {
        QVERIFY(QDir().mkpath(path));
#ifndef Q_OS_WIN
    } else if (make == QLatin1String("fifo")) {
        // Opening a pipe for reading waits until something opens it for writing, and nothing here
        // does. A start that simply opened the file would hang instead of giving the notice.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    } else if (make == QLatin1String("binary")) {
        // The length is passed because the bytes contain zeros; without it the array would stop at
        // the first one, after 7 of the 11 bytes. The literal is split after \x7f because the E
        // that follows would be read as another hex digit.
        dirs.writeProgramFile(file, QByteArray("\x7f"
                                               "ELF\x02\x01\x01\0\0\0\0",
                                               11));
    } else {
        QByteArray lines;
        for (int i = 0; i < 100000; ++i)
            lines += "组" + QByteArray::number(i) + "\r\n";
        dirs.writeProgramFile(file, lines);
    }
    // Has to come after the files are in place, since the notices are collected during the start.
    StartedProgram program(dirs);
    QCOMPARE(program.notices.texts.size(), 1);
    const QString notice = program.notices.texts.first();
    QVERIFY2(notice.contains(said) && notice.contains(QFileInfo(path).absoluteFilePath()), qPrintable(notice));
    // The notice has to fit on one line.
    QCOMPARE(notice.count(u'\n'), 0);
    QCOMPARE(control<QComboBox>(*program.window, "组合框1")->count(), items);
}

void TestGroups::choosingAGroupCounts_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("status");

    // Three questions with one drawn leave 3 - 1 = 2. The index is the item's position in
    // kSampleGroupList.
    QTest::newRow("group with a drawn question")
        << 0 << QStringLiteral("必答题") << QStringLiteral("该组题库共有3题，还有2题未抽");
    QTest::newRow("empty item counts the questions without a group")
        << 1 << QString() << QStringLiteral("该组题库共有2题，还有2题未抽");
    // Choosing a used-up group shows its counts. The text that says the group is finished appears
    // only after a draw takes the last question, as statusAfterDraws checks.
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
    // Nothing is counted until a group is chosen.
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

    // Sets the first count, 3 and 2, which the second choice must not simply repeat.
    choose(*combo, 0);
    QCOMPARE(statusLine->text(), QStringLiteral("该组题库共有3题，还有2题未抽"));

    // Another program adds a question, this one draws one; the index stays the same.
    DatabaseConnection other;
    QVERIFY2(other.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    // Only the group is given. The count of 2 expected below holds only if such a row counts as
    // undrawn: 2 + 1 added - 1 drawn = 2, out of 3 + 1 = 4.
    QVERIFY2(other.exec("INSERT INTO \"题库\" (\"组别\") VALUES ('必答题')", &error), qPrintable(error));
    other.close();
    // Goes straight to the store instead of pressing the draw button, so the new numbers have to
    // come from choosing the group again.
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

// Plays the same draws in two ways: on a bare contest, whose status texts are collected from its
// signal, and through the window's button and label. The lambdas below hide the difference, so
// both rows meet the same expectations.
void TestGroups::statusAfterDraws()
{
    QFETCH(bool, onScreen);
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), sampleBank(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), kSampleGroupList);
    std::unique_ptr<StartedProgram> started;
    // Used only by the row without a window; StartedProgram brings its own store and contest, and
    // this store then stays closed.
    QuestionStore store;
    ContestBank bank(store);
    Contest contest(bank);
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
    // With no text received yet the index is -1, for which value() returns an empty string instead
    // of failing.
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

    // One full draw takes the undrawn count from 2 to 1.
    drawOnce();
    QCOMPARE(status(), QStringLiteral("该组题库共有3题，还有1题未抽"));

    // The second draw takes the last undrawn question, and the text changes from counts to the
    // finished message.
    drawOnce();
    QCOMPARE(status(), QStringLiteral("该组题已经抽完了！"));
    QCOMPARE(drawing.counts(), (GroupCounts{3, 0}));
    // Draws in this group leave the others alone.
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{1, 1, 1, 1, 1, 0, 0}));
    // One text for choosing the group and one for each of the two draws. The press that only
    // starts the preview must not send one.
    if (!onScreen)
        QCOMPARE(statusTexts.size(), 3);
}

// Widgets need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestGroups)
#include "tst_groups.moc"
