// The 题库 window against a temporary data folder: what each action does to
// the bank, the group list and the record, and to the counts both contest
// windows show.
#include "core/contest/Contest.h"
#include "core/files/GroupListFile.h"
#include "formats/Export.h"
#include "formats/Import.h"
#include "gui/bank/BankWindow.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/settings/SettingsWindow.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <optional>

// Answers the window's file dialogs with the next path the test gave.
class ScriptedDialogs : public FileDialogs {
public:
    // Open and save dialogs take from the same queue, so a test lists its paths in the order the
    // window will ask for them. With the queue empty the answer is an empty path, which the tests
    // use as a cancelled dialog.
    QString openFile(QWidget*, const QString&, const QString& filter) override
    {
        // The filter is kept even when no path is waiting, so a cancelled dialog leaves its trace
        // in filters too.
        filters << filter;
        return next.isEmpty() ? QString() : next.takeFirst();
    }
    QString saveFile(QWidget*, const QString&, const QString&, const QString& filter) override
    {
        filters << filter;
        return next.isEmpty() ? QString() : next.takeFirst();
    }
    // Must be filled before the click that opens the dialog. Each dialog uses up one path, so a
    // second click needs a second entry.
    QStringList next;
    QStringList filters;
};

// A bank of 甲组 (two questions, the second drawn) and 乙组 (one, drawn),
// the list naming both, the program started with the console open and the
// 题库 window over it, 甲组 chosen.
struct BankFixture {
    // bank replaces those three questions when given.
    explicit BankFixture(const std::optional<QList<QuestionValues>>& bank = std::nullopt)
    {
        // The list is written before the program starts and the window is built, so both find it
        // in place. Its last line has no line end.
        dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QByteArray("甲组\r\n乙组"));
        QString error;
        // The result goes into ok, and each test that uses the fixture checks it first with
        // QVERIFY. The error text itself ends with the constructor.
        ok = createBank(dirs.bankPath(),
                        bank.value_or(QList<QuestionValues>{question(QStringLiteral("1"), QStringLiteral("甲组")),
                                                            question(QStringLiteral("2"), QStringLiteral("甲组"), 1),
                                                            question(QStringLiteral("3"), QStringLiteral("乙组"), 1)}),
                        &error);
        // The program starts after the bank file has been created, and the window after the
        // console, which is passed to it as its last argument.
        program = std::make_unique<StartedProgram>(dirs);
        program->windows->openConsole();
        window = std::make_unique<BankWindow>(dirs.paths(), program->contest, program->notices, dialogs,
                                              program->windows->console());
        // The choice gives the starting counts the tests build on: 甲组 has two questions, one of
        // them drawn, so the console shows 共2题，未抽1题.
        program->contest.chooseGroup(QStringLiteral("甲组"));
    }

    // Writes a question file into the program folder and returns its path.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        dirs.writeProgramFile(name, bytes);
        return dirs.programDir() + u'/' + name;
    }
    // What the console and the audience window show for the chosen group.
    QString consoleCounts() const { return control<QLabel>(*program->windows->console(), "标签题数")->text(); }
    // The tests look for a part of this text, while they compare the console's counts whole.
    QString audienceStatus() const { return control<QLabel>(*program->window, "透明标签2")->text(); }
    // The table's row for group: its total, undrawn and list columns.
    QStringList tableRow(const QString& group) const
    {
        // Column 0 holds the group's name and columns 1 to 3 are returned, so index 1 of the
        // result is the undrawn count. A group without a row gives an empty list, which is how
        // listEntries sees that a row has gone.
        auto* table = control<QTableWidget>(*window, "表格组别");
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == group)
                return {table->item(row, 1)->text(), table->item(row, 2)->text(), table->item(row, 3)->text()};
        }
        return {};
    }
    void select(const QString& group) const
    {
        // Selects the row as a user's click would, for the buttons that act on the selected group.
        // A name that is not in the table leaves the selection as it was.
        auto* table = control<QTableWidget>(*window, "表格组别");
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == group)
                table->selectRow(row);
        }
    }
    // Reads the file on disk and not the table, so a comparison with it shows that a change was
    // really saved.
    QStringList listed() const { return splitGroups(readGroupListFile(dirs.paths().groupListFile()).text); }
    // Starts an import without the file dialog and waits for its end. False can mean refused at
    // the start, failed, or not finished within 20 seconds; a test that needs to know which one
    // looks at the notices.
    bool runImport(const QString& path, ImportMode mode)
    {
        // The spy is set up before the start, so the end of even a very short import is recorded.
        QSignalSpy finished(window.get(), &BankWindow::importFinished);
        if (!window->startImport(path, mode))
            return false;
        // wait runs the event loop until the signal arrives; the signal's first argument tells
        // whether the import succeeded.
        return finished.wait(20000) && finished.first().first().toBool();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // window goes before the program and the dialogs it was given, and the folder goes after
    // everything that uses files in it.
    TestDirectories dirs;
    bool ok = false;
    ScriptedDialogs dialogs;
    std::unique_ptr<StartedProgram> program;
    std::unique_ptr<BankWindow> window;
};

// Every test builds its own folder and program, so none depends on what another left behind. A
// slot whose name ends in _data supplies the rows for the slot of the same name, which runs once
// per row.
class TestBankWindow : public QObject {
    Q_OBJECT
private slots:
    void shows();
    void import_data();
    void import();
    void failedImportLeavesTheBank_data();
    void failedImportLeavesTheBank();
    void warningsListedUntilTheNextImport();
    void replaceRefusedWhileRolling();
    void replaceAsksFirst_data();
    void replaceAsksFirst();
    void writesFiles_data();
    void writesFiles();
    void reset_data();
    void reset();
    void listEntries();
    void listChangesReachTheChoosers();
    void opens_data();
    void opens();
    void passwordButtonOnlyAsks();
};

// Rewrites the list behind the window's back so that the three states of a group occur together:
// 甲组 is listed and has questions, 乙组 has a question but is no longer listed, and 丁组 is listed
// without any.
void TestBankWindow::shows()
{
    BankFixture f;
    QVERIFY(f.ok);
    f.dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QByteArray("甲组\r\n丁组"));
    // The window was built with the earlier list; the reload makes it read the changed file.
    f.window->reload();
    QVERIFY(control<QLabel>(*f.window, "标签题库文件")->text().contains(QDir::toNativeSeparators(f.dirs.bankPath())));
    QVERIFY(control<QLabel>(*f.window, "标签数据文件夹")->text().contains(QDir::toNativeSeparators(f.dirs.paths().dataFolder())));
    QCOMPARE(f.tableRow(QStringLiteral("甲组")), (QStringList{"2", "1", "在列表中"}));
    QCOMPARE(f.tableRow(QStringLiteral("乙组")), (QStringList{"1", "0", "不在列表中"}));
    QCOMPARE(f.tableRow(QStringLiteral("丁组")), (QStringList{"0", "0", "在列表中，没有题"}));
    auto* missing = control<QLabel>(*f.window, "标签缺少的组别");
    // isHidden asks for the label's own state, so the check does not depend on whether the window
    // is on screen.
    QVERIFY2(missing->text().contains(QStringLiteral("乙组")) && !missing->isHidden(), qPrintable(missing->text()));
    QVERIFY(control<QLabel>(*f.window, "标签没有题的组别")->text().contains(QStringLiteral("丁组")));
}

void TestBankWindow::import_data()
{
    // The mode travels as an int and is compared with, or cast back to, ImportMode in the tests.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("groups");
    // For 甲组. Both of its questions are drawn by the time of the import, so two new ones make
    // 共4题，未抽2题 after an append. A replace leaves just the file's two, hence 共2题，未抽2题.
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("status");
    // Whether the draw made before the import can still be undone after it.
    QTest::addColumn<bool>("drawStands");
    QTest::addColumn<QByteArray>("recorded"); // the record's last line after its time
    QTest::addColumn<bool>("namesEmptied");   // whether 乙组, left without questions, is named
    // The file: two more of 甲组 (the second without an answer) and one of a
    // group the list lacks. Before it, 甲组's one undrawn question is drawn.
    QTest::newRow("append") << int(ImportMode::Append) << QStringList{"甲组", "甲组", "乙组", "甲组", "甲组", "新组"}
                            << QStringLiteral("共4题，未抽2题") << QStringLiteral("共有4题，还有2题未抽") << true
                            << QStringLiteral(",导入,全部组别,,,导入3题，来自 新题.csv\r\n").toUtf8() << false;
    // The two modes are recorded under different words, 导入 and 换题库, and both lines count the
    // file's three questions. 乙组 stays on the list but loses its one question, so this row expects
    // it to be named.
    QTest::newRow("replace") << int(ImportMode::Replace) << QStringList{"甲组", "甲组", "新组"}
                             << QStringLiteral("共2题，未抽2题") << QStringLiteral("共有2题，还有2题未抽") << false
                             << QStringLiteral(",换题库,全部组别,,,共3题，来自 新题.csv\r\n").toUtf8() << true;
}

// Goes the whole way a user does, from the mode button through the file dialog to the warning's
// button, and compares the bank, both windows, the notice and the record after the same import.
void TestBankWindow::import()
{
    QFETCH(int, mode);
    QFETCH(QStringList, groups);
    QFETCH(QString, counts);
    QFETCH(QString, status);
    QFETCH(bool, drawStands);
    QFETCH(QByteArray, recorded);
    QFETCH(bool, namesEmptied);
    BankFixture f;
    QVERIFY(f.ok);
    // A draw of this run: an append leaves it standing, a replace makes it void.
    f.program->contest.pressDraw();
    // The first press starts the rolling and the second settles it, so the draw exists from here
    // on. It takes question 1, the last undrawn one of 甲组.
    f.program->contest.pressDraw();
    QVERIFY(f.program->contest.undoableDraw());

    const QString file = f.writeFile(QStringLiteral("新题.csv"),
                                     QByteArray("组别,题干,答案\r\n甲组,新题一,A\r\n甲组,新题二,\r\n新组,新题三,C\r\n"));
    // Queued before the click, because the dialog answers at once from this list.
    f.dialogs.next << file;
    auto* choice = control<QRadioButton>(*f.window, mode == int(ImportMode::Replace) ? "单选替换" : "单选追加");
    choice->setChecked(true);
    QSignalSpy finished(f.window.get(), &BankWindow::importFinished);
    control<QPushButton>(*f.window, "按钮导入")->click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toBool(), true);
    // The dialog must offer Access files too, although this test picks a CSV file.
    QVERIFY(f.dialogs.filters.first().contains(QStringLiteral("*.accdb")));

    // Compares the order as well: appended questions come after the ones already in the bank, in
    // the order of the file.
    QCOMPARE(columnValues(f.dirs.bankPath(), QStringLiteral("组别")), QVariantList(groups.begin(), groups.end()));
    QCOMPARE(f.consoleCounts(), counts);
    QVERIFY2(f.audienceStatus().contains(status), qPrintable(f.audienceStatus()));
    QCOMPARE(f.program->contest.undoableDraw().has_value(), drawStands);
    QVERIFY2(f.program->notices.texts.last().contains(QStringLiteral("已导入 3 道题")),
             qPrintable(f.program->notices.texts.last()));
    QVERIFY(f.program->notices.texts.last().contains(QStringLiteral("新组")));
    // An import brings in questions but leaves the group list alone, so the new group has a row
    // with one undrawn question and is marked as not listed.
    QCOMPARE(f.tableRow(QStringLiteral("新组")), (QStringList{"1", "1", "不在列表中"}));
    // The same warnings the tool gives: the empty answer, and after a replace the list's group left without questions.
    const QString told = f.program->notices.texts.last();
    // The number is 2 in both modes: the empty answer is in the file's second question, although
    // after an append the bank already holds another question 2.
    QVERIFY2(told.contains(QStringLiteral("有 1 道题的答案是空的（题号 2）")), qPrintable(told));
    // Compared with == so that both directions are tested: the text must be there after a replace
    // and must be missing after an append, where 乙组 keeps its question.
    QVERIFY2(told.contains(QStringLiteral("在新题库中没有题：乙组")) == namesEmptied, qPrintable(told));
    // The import is in the record at once, not only at the next start.
    QFile record(f.dirs.paths().contestRecordFile());
    // The program is still running here, so the line must already have reached the file.
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray lines = record.readAll();
    // The line begins with a time that differs from run to run, so only its end is compared.
    QVERIFY2(lines.endsWith(recorded), lines.constData());

    // The groups warning's button puts the new group on the list.
    control<QPushButton>(*f.window, "按钮加入缺少的组别")->click();
    // The new group goes to the end and the existing order is kept. The file is checked first,
    // then the table and the label, which must follow without a reload by the test.
    QCOMPARE(f.listed(), (QStringList{"甲组", "乙组", "新组"}));
    QCOMPARE(f.tableRow(QStringLiteral("新组")).last(), QStringLiteral("在列表中"));
    QVERIFY(control<QLabel>(*f.window, "标签缺少的组别")->isHidden());
}

void TestBankWindow::failedImportLeavesTheBank_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("message");
    QTest::newRow("bad yes/no on line 3") << QByteArray("组别,题干,答案,是否抽过\r\n甲组,一,A,否\r\n甲组,二,B,也许\r\n") << false
                                          << QStringList{"第 3 行", "是否抽过", "也许"};
    QTest::newRow("no answer column") << QByteArray("组别,题干\r\n甲组,一\r\n") << false << QStringList{"缺少必需的列", "答案"};
    QByteArray many("组别,题干,答案\r\n");
    // The many rows give the import enough work to be still under way when the cancel button is
    // clicked.
    for (int i = 0; i < 20000; ++i)
        many += "甲组,题" + QByteArray::number(i) + ",A\r\n";
    QTest::newRow("cancelled") << many << true << QStringList{importCancelledMessage()};
}

// Runs each failing file as a replace, the mode with the most to lose, and then expects the old
// questions, counts and table row to be as they were.
void TestBankWindow::failedImportLeavesTheBank()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cancel);
    QFETCH(QStringList, message);
    BankFixture f;
    QVERIFY(f.ok);
    const QVariantList before = columnValues(f.dirs.bankPath(), QStringLiteral("题干"));
    const QString file = f.writeFile(QStringLiteral("题目.csv"), bytes);

    QSignalSpy finished(f.window.get(), &BankWindow::importFinished);
    QVERIFY(f.window->startImport(file, ImportMode::Replace));
    // No event loop has run since the start, so the import must count as running from the moment
    // startImport returns, and the button must be off to keep a second one out.
    QVERIFY(f.window->importRunning());
    QVERIFY(!control<QPushButton>(*f.window, "按钮导入")->isEnabled());
    // Still before the event loop runs again, so the cancel reaches the import before its end can
    // be handled in this thread.
    if (cancel)
        control<QPushButton>(*f.window, "按钮取消导入")->click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!f.window->importRunning());
    // A failure must give the button back, or no further import could be started from the window.
    QVERIFY(control<QPushButton>(*f.window, "按钮导入")->isEnabled());

    const QString shown = f.program->notices.texts.last();
    for (const QString& part : message)
        QVERIFY2(shown.contains(part), qPrintable(shown));
    QCOMPARE(columnValues(f.dirs.bankPath(), QStringLiteral("题干")), before);
    // The fixture's starting counts: two questions in 甲组, one of them drawn.
    QCOMPARE(f.consoleCounts(), QStringLiteral("共2题，未抽1题"));
    QCOMPARE(f.tableRow(QStringLiteral("甲组")), (QStringList{"2", "1", "在列表中"}));
}

// The rows of the warnings list, top to bottom.
QStringList warningRows(const BankWindow& window)
{
    // An empty list widget gives an empty list of rows, which the tests compare with to see that
    // the warnings were cleared.
    auto* list = control<QListWidget>(window, "importWarnings");
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

void TestBankWindow::warningsListedUntilTheNextImport()
{
    BankFixture f;
    QVERIFY(f.ok);
    auto* list = control<QListWidget>(*f.window, "importWarnings");
    // Without warnings the list takes no place in the window; it appears with the first one.
    QVERIFY(list->isHidden());

    // Seven warnings: six named pictures that are not there, and an empty answer.
    QByteArray rows("组别,题干,答案,图片\r\n");
    // The six rows have answers, so each gives exactly one warning, about its picture.
    for (int i = 1; i <= 6; ++i)
        rows += "甲组,题" + QByteArray::number(i) + ",A,没有" + QByteArray::number(i) + ".png\r\n";
    rows += "甲组,题七,,\r\n";
    const QString file = f.writeFile(QStringLiteral("缺图.csv"), rows);
    QVERIFY(f.runImport(file, ImportMode::Append));
    const QStringList listed = warningRows(*f.window);
    QCOMPARE(listed.size(), 7);
    QVERIFY(!list->isHidden());
    // Each row says which file, which row and what is wrong.
    for (int i = 1; i <= 6; ++i) {
        // i counts the questions from 1, the list from 0.
        const QString& row = listed[i - 1];
        QVERIFY2(row.contains(QDir::toNativeSeparators(file)) || row.contains(file), qPrintable(row));
        // The header is row 1, so question i stands in row i + 1: the missing picture 没有1.png is
        // reported for 第 2 行.
        QVERIFY2(row.contains(QStringLiteral("第 %1 行").arg(i + 1)), qPrintable(row));
        QVERIFY2(row.contains(QStringLiteral("没有%1.png").arg(i)) && row.contains(QStringLiteral("找不到")), qPrintable(row));
    }
    // Warnings keep the order of the file, so the empty answer, which is in the last row, comes
    // last.
    QVERIFY2(listed.last().contains(QStringLiteral("答案是空的")), qPrintable(listed.last()));
    QVERIFY(control<QLabel>(*f.window, "标签导入提醒")->text().contains(QStringLiteral("共 7 条")));
    // The notice counts them and repeats the first few, not all.
    const QString told = f.program->notices.texts.last();
    QVERIFY2(told.contains(QStringLiteral("有 7 条提醒")), qPrintable(told));
    QVERIFY2(told.contains(listed.first()) && !told.contains(listed.last()), qPrintable(told));
    // Seven warnings with five repeated leave two, so the first row is in the notice and the
    // seventh is not.
    QVERIFY2(told.contains(QStringLiteral("另外 2 条")), qPrintable(told));

    // They stay while the window is used for other things: a reload keeps them.
    f.window->reload();
    QCOMPARE(warningRows(*f.window), listed);

    // A failed import takes the last one's away: they were about another file.
    const QString bad = f.writeFile(QStringLiteral("坏.csv"), QByteArray("组别,题干\r\n甲组,一\r\n"));
    // The file has no 答案 column, so the import fails and runImport returns false.
    QVERIFY(!f.runImport(bad, ImportMode::Append));
    QCOMPARE(warningRows(*f.window), QStringList{});
    QVERIFY(list->isHidden());

    // An import with warnings again, then a clean one: the clean one empties the list.
    QVERIFY(f.runImport(file, ImportMode::Append));
    // Seven and not more: the list holds the warnings of one import and does not add them up.
    QCOMPARE(warningRows(*f.window).size(), 7);
    const QString clean = f.writeFile(QStringLiteral("好.csv"), QByteArray("组别,题干,答案\r\n甲组,好题,A\r\n"));
    QVERIFY(f.runImport(clean, ImportMode::Append));
    QCOMPARE(warningRows(*f.window), QStringList{});
    QVERIFY(list->isHidden());
    // With nothing to warn about, the notice must leave out the count altogether instead of giving
    // a zero.
    QVERIFY2(!f.program->notices.texts.last().contains(QStringLiteral("条提醒")), qPrintable(f.program->notices.texts.last()));
}

void TestBankWindow::replaceRefusedWhileRolling()
{
    BankFixture f;
    QVERIFY(f.ok);
    const QString file = f.writeFile(QStringLiteral("新题.csv"), QByteArray("组别,题干,答案\r\n甲组,新题,A\r\n"));
    // A single press leaves the contest rolling, the state in which a replace would remove
    // questions from under the preview.
    f.program->contest.pressDraw();
    QCOMPARE(f.program->contest.phase(), Contest::Phase::Rolling);
    // The refusal comes from startImport itself, so there is no finished signal to wait for.
    QVERIFY(!f.window->startImport(file, ImportMode::Replace));
    QVERIFY(f.program->notices.texts.last().contains(QStringLiteral("正在滚动抽题")));
    QCOMPARE(columnValues(f.dirs.bankPath(), QStringLiteral("题干")).size(), 3);
    // Adding questions takes none away from the preview: that one may run.
    QVERIFY(f.runImport(file, ImportMode::Append));
    QCOMPARE(columnValues(f.dirs.bankPath(), QStringLiteral("题干")).size(), 4);
    // The second press settles the draw, so the fixture is not taken down in the middle of the
    // rolling.
    f.program->contest.pressDraw();
}

void TestBankWindow::replaceAsksFirst_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bankSize");  // -1: the fixture's three questions, two drawn
    QTest::addColumn<QString>("asked"); // empty: no question
    QTest::newRow("replace, questions drawn")
        << int(ImportMode::Replace) << -1
        << QStringLiteral("用 新题.csv 替换会删除题库里现有的 3 道题，其中 2 道已抽的标记也会清除。确定替换吗？");
    // Without drawn questions the sentence about the marks is left out, as there are none to lose.
    QTest::newRow("replace, none drawn") << int(ImportMode::Replace) << 1
                                         << QStringLiteral("用 新题.csv 替换会删除题库里现有的 1 道题。确定替换吗？");
    // An empty bank has nothing to delete, so the replace starts without a question, just as an
    // append does.
    QTest::newRow("replace, empty bank") << int(ImportMode::Replace) << 0 << QString();
    QTest::newRow("append") << int(ImportMode::Append) << -1 << QString();
}

void TestBankWindow::replaceAsksFirst()
{
    QFETCH(int, mode);
    QFETCH(int, bankSize);
    QFETCH(QString, asked);
    std::optional<QList<QuestionValues>> bank;
    if (bankSize >= 0) {
        // Makes an empty list, which is not the same as no list: with a size of 0 the fixture gets
        // a bank without questions, while -1 leaves it with its own three.
        bank.emplace();
        for (int i = 0; i < bankSize; ++i)
            bank->append(question(QString::number(i + 1), QStringLiteral("甲组")));
    }
    BankFixture f(bank);
    QVERIFY(f.ok);
    const QVariantList before = columnValues(f.dirs.bankPath(), QStringLiteral("题干"));
    const QString file = f.writeFile(QStringLiteral("新题.csv"), QByteArray("组别,题干,答案\r\n甲组,新题,A\r\n"));
    f.dialogs.next << file;
    control<QRadioButton>(*f.window, mode == int(ImportMode::Replace) ? "单选替换" : "单选追加")->setChecked(true);

    // 取消, the default, leaves every question and mark where it was.
    f.program->notices.answer = false;
    // Set up before the click because in the rows without a question the import starts from the
    // click itself.
    QSignalSpy finished(f.window.get(), &BankWindow::importFinished);
    control<QPushButton>(*f.window, "按钮导入")->click();
    if (!asked.isEmpty()) {
        QCOMPARE(f.program->notices.questions, QStringList{asked});
        QCOMPARE(f.program->notices.defaults, QList<bool>{false});
        QVERIFY(!f.window->importRunning());
        // Here the wait is meant to run out: for 200 ms no import may end, which shows that 取消
        // started none.
        QVERIFY(!finished.wait(200));
        QCOMPARE(columnValues(f.dirs.bankPath(), QStringLiteral("题干")), before);
        f.program->notices.answer = true;
        // The click has used up the queued path, so the second try passes the file directly.
        QVERIFY(f.runImport(file, ImportMode(mode)));
    } else {
        QVERIFY(finished.wait(20000));
        QVERIFY(finished.first().first().toBool());
        // The answer was still set to 取消 in this branch, so a question would have been recorded
        // here and would have stopped the import.
        QCOMPARE(f.program->notices.questions, QStringList{});
    }
    // The file holds one question. A replace leaves that one; an append to the fixture's bank
    // gives 3 + 1 = 4.
    QCOMPARE(columnValues(f.dirs.bankPath(), QStringLiteral("题干")).size(),
             mode == int(ImportMode::Replace) ? 1 : before.size() + 1);
}

void TestBankWindow::writesFiles_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("stems");
    const QStringList bank{"题1", "题2", "题3"};
    QTest::newRow("export csv") << QStringLiteral("按钮导出") << QStringLiteral("导出.csv") << bank;
    QTest::newRow("export xlsx") << QStringLiteral("按钮导出") << QStringLiteral("导出.xlsx") << bank;
    // A template holds one example question, so reading it back gives that question's stem and
    // nothing else.
    const QStringList example{templateExampleRow().stem};
    QTest::newRow("template csv") << QStringLiteral("按钮生成模板") << QStringLiteral("模板.csv") << example;
    QTest::newRow("template xlsx") << QStringLiteral("按钮生成模板") << QStringLiteral("模板.xlsx") << example;
}

// Checks a written file by reading it with the program's own importer, so whatever the window
// exports can also be imported again. The ending of the name selects CSV or xlsx.
void TestBankWindow::writesFiles()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QStringList, stems);
    BankFixture f;
    QVERIFY(f.ok);
    auto* action = control<QPushButton>(*f.window, button.toUtf8().constData());

    // A cancelled dialog writes nothing and says nothing.
    const int noticesBefore = f.program->notices.texts.size();
    // No path is queued yet, so the dialog returns an empty one.
    action->click();
    QCOMPARE(f.program->notices.texts.size(), noticesBefore);

    const QString target = f.dirs.programDir() + u'/' + name;
    f.dialogs.next << target;
    action->click();
    QVERIFY2(f.program->notices.texts.last().contains(QDir::toNativeSeparators(target)),
             qPrintable(f.program->notices.texts.last()));
    QList<Question> rows;
    QString error;
    QVERIFY2(readQuestionFile(target, {}, &rows, &error), qPrintable(error));
    QStringList read;
    for (const Question& row : rows)
        read << row.stem;
    // Compares the order too: an export keeps the order of the bank.
    QCOMPARE(read, stems);
}

void TestBankWindow::reset_data()
{
    QTest::addColumn<bool>("oneGroup");
    // The marks of questions 1, 2 and 3, which start as 0, 1, 1. Resetting 甲组 clears question 2
    // and leaves 乙组's question 3 drawn; resetting everything clears both.
    QTest::addColumn<QVariantList>("marks");
    QTest::addColumn<QString>("recordGroup");
    QTest::newRow("one group") << true << QVariantList{0, 0, 1} << QStringLiteral("甲组");
    QTest::newRow("all groups") << false << QVariantList{0, 0, 0} << QStringLiteral("全部组别");
}

void TestBankWindow::reset()
{
    QFETCH(bool, oneGroup);
    QFETCH(QVariantList, marks);
    QFETCH(QString, recordGroup);
    BankFixture f;
    QVERIFY(f.ok);
    // 甲组 is selected in both rows, so the button for all groups must also show that it does not
    // stop at the selection.
    f.select(QStringLiteral("甲组"));
    QCOMPARE(f.window->selectedGroup(), QStringLiteral("甲组"));
    auto* button = control<QPushButton>(*f.window, oneGroup ? "按钮重设本组" : "按钮全部重设");

    // Asked first, with 取消 as the default; 取消 changes nothing.
    f.program->notices.answer = false;
    button->click();
    QCOMPARE(f.program->notices.defaults, QList<bool>{false});
    QCOMPARE(columnValues(f.dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{0, 1, 1}));

    f.program->notices.answer = true;
    button->click();
    QCOMPARE(columnValues(f.dirs.bankPath(), QStringLiteral("是否抽过")), marks);
    // 甲组 is the chosen group and is reset in both rows, so the counts shown are the same.
    QCOMPARE(f.consoleCounts(), QStringLiteral("共2题，未抽2题"));
    QVERIFY2(f.audienceStatus().contains(QStringLiteral("还有2题未抽")), qPrintable(f.audienceStatus()));
    // Index 1 is the undrawn count: 乙组's one question stays drawn when just 甲组 is reset.
    QCOMPARE(f.tableRow(QStringLiteral("乙组")).at(1), oneGroup ? QStringLiteral("0") : QStringLiteral("1"));
    QFile record(f.dirs.paths().contestRecordFile());
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(record.readAll());
    QVERIFY2(lines.contains(QStringLiteral("重设")) && lines.contains(recordGroup), qPrintable(lines));
}

void TestBankWindow::listEntries()
{
    BankFixture f;
    QVERIFY(f.ok);
    // Counts the changes over the whole test; the total is compared at the end.
    QSignalSpy changed(f.window.get(), &BankWindow::groupListChanged);
    auto* entry = control<QLineEdit>(*f.window, "编辑框新组别");
    auto* add = control<QPushButton>(*f.window, "按钮添加组别");
    auto* remove = control<QPushButton>(*f.window, "按钮删除组别");

    entry->setText(QStringLiteral("丙组"));
    add->click();
    QCOMPARE(f.listed(), (QStringList{"甲组", "乙组", "丙组"}));
    QCOMPARE(f.tableRow(QStringLiteral("丙组")), (QStringList{"0", "0", "在列表中，没有题"}));
    // The field is emptied after a successful entry, which is why the text is typed again for the
    // second try.
    QVERIFY(entry->text().isEmpty());
    // Twice is refused: the list names a group once.
    entry->setText(QStringLiteral("丙组"));
    add->click();
    QCOMPARE(f.listed().count(QStringLiteral("丙组")), 1);
    QVERIFY(f.program->notices.texts.last().contains(QStringLiteral("已经在组别列表中")));

    // An entry without questions goes without asking.
    f.select(QStringLiteral("丙组"));
    remove->click();
    QVERIFY(f.program->notices.questions.isEmpty());
    QCOMPARE(f.listed(), (QStringList{"甲组", "乙组"}));
    QVERIFY(f.tableRow(QStringLiteral("丙组")).isEmpty());

    // One that still has questions asks first, with 取消 as the default.
    f.select(QStringLiteral("甲组"));
    f.program->notices.answer = false;
    remove->click();
    QCOMPARE(f.program->notices.defaults, QList<bool>{false});
    // The question gives the number of questions in the group, two for 甲组.
    QVERIFY(f.program->notices.questions.last().contains(QStringLiteral("2 道题")));
    QCOMPARE(f.listed(), (QStringList{"甲组", "乙组"}));
    f.program->notices.answer = true;
    remove->click();
    QCOMPARE(f.listed(), QStringList{"乙组"});
    // The row stays because the bank still has the group's questions; 丙组's row went because it had
    // none.
    QCOMPARE(f.tableRow(QStringLiteral("甲组")), (QStringList{"2", "1", "不在列表中"}));
    // Adding 丙组, removing it and removing 甲组 make three. The refused second entry and the removal
    // answered with 取消 must not send the signal.
    QCOMPARE(changed.size(), 3);
    // The questions themselves stay in the bank.
    QCOMPARE(columnValues(f.dirs.bankPath(), QStringLiteral("题干")).size(), 3);
}

// Opens the window the way the program does and changes the list inside it, then looks at the
// choosers of both contest windows after it has closed.
void TestBankWindow::listChangesReachTheChoosers()
{
    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QByteArray("甲组\r\n乙组"));
    StartedProgram program(dirs);
    program.windows->openConsole();
    // Chooses a group other than the first, so a refill that falls back to the first entry would
    // be noticed below.
    program.contest.chooseGroup(QStringLiteral("乙组"));
    // Queued before the window opens: openBankWindow returns only after the window has closed, so
    // this has to run from the window's own event loop.
    QTimer::singleShot(0, [] {
        QWidget* bank = QApplication::activeModalWidget();
        QVERIFY(bank);
        control<QLineEdit>(*bank, "编辑框新组别")->setText(QStringLiteral("丙组"));
        control<QPushButton>(*bank, "按钮添加组别")->click();
        bank->close();
    });
    program.windows->openBankWindow();

    for (QComboBox* chooser :
         {control<QComboBox>(*program.window, "组合框1"), control<QComboBox>(*program.windows->console(), "组合框组别")}) {
        QStringList items;
        for (int i = 0; i < chooser->count(); ++i)
            items << chooser->itemText(i);
        QCOMPARE(items, (QStringList{"甲组", "乙组", "丙组"}));
        // The refill must keep the group that was chosen before the list changed.
        QCOMPARE(chooser->currentText(), QStringLiteral("乙组"));
    }
}

void TestBankWindow::opens_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("console");
    // The window the 题库 window must belong to; empty means the audience window.
    QTest::addColumn<QString>("over");
    QTest::newRow("Ctrl+I, audience window") << QStringLiteral("audience key") << false << QString();
    // With the console open, the same key in the audience window puts the 题库 window over the
    // console.
    QTest::newRow("Ctrl+I, audience window with console") << QStringLiteral("audience key") << true << QStringLiteral("console");
    QTest::newRow("Ctrl+I, console") << QStringLiteral("console key") << true << QStringLiteral("console");
    QTest::newRow("console button") << QStringLiteral("按钮题库") << true << QStringLiteral("console");
    QTest::newRow("settings button") << QStringLiteral("按钮题库 in settings") << false << QStringLiteral("设置窗口");
}

void TestBankWindow::opens()
{
    QFETCH(QString, how);
    QFETCH(bool, console);
    QFETCH(QString, over);
    TestDirectories dirs;
    StartedProgram program(dirs);
    // Waits until the window is on screen before keys are sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(program.window));
    if (console)
        program.windows->openConsole();
    // The two windows are of different classes, so both are cast to QWidget for the conditional to
    // have one type.
    QWidget* expectedParent = over == QStringLiteral("console") ? static_cast<QWidget*>(program.windows->console())
                                                                : static_cast<QWidget*>(program.window);

    QStringList seen;
    QWidget* parentSeen = nullptr;
    // Each modal window is looked at and closed from the event loop it runs.
    std::function<void()> closeModal = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer may fire before the modal window is up; then it tries again every 10 ms until
        // there is one.
        if (!modal) {
            QTimer::singleShot(10, closeModal);
            return;
        }
        seen << modal->objectName();
        // From the settings window the 题库 window is one step further. The next look is queued
        // before the click, because the click does not return while the 题库 window is open; that
        // look closes it, and then the settings window is closed here.
        if (modal->objectName() == QStringLiteral("设置窗口")) {
            QTimer::singleShot(10, closeModal);
            control<QPushButton>(*modal, "按钮题库")->click();
            modal->close();
            return;
        }
        // The parent is noted before the window is closed.
        parentSeen = modal->parentWidget();
        modal->close();
    };
    // Must come before the action below, which does not return until the modal window has been
    // closed.
    QTimer::singleShot(0, closeModal);
    if (how == QStringLiteral("audience key"))
        QTest::keyClick(program.window, Qt::Key_I, Qt::ControlModifier);
    else if (how == QStringLiteral("console key"))
        QTest::keyClick(program.windows->console(), Qt::Key_I, Qt::ControlModifier);
    else if (how == QStringLiteral("按钮题库"))
        control<QPushButton>(*program.windows->console(), "按钮题库")->click();
    else
        program.windows->openSettings();

    // The last one seen counts: by way of the settings there are two, 设置窗口 and then 题库窗口.
    QCOMPARE(seen.last(), QStringLiteral("题库窗口"));
    if (over == QStringLiteral("设置窗口"))
        QCOMPARE(parentSeen->objectName(), over);
    else
        QCOMPARE(parentSeen, expectedParent);
}

// One click must send one request. The window passes the wish on as a signal, and what is done
// about it is outside this test.
void TestBankWindow::passwordButtonOnlyAsks()
{
    BankFixture f;
    QVERIFY(f.ok);
    QSignalSpy asked(f.window.get(), &BankWindow::changePasswordRequested);
    control<QPushButton>(*f.window, "修改密码按钮")->click();
    QCOMPARE(asked.size(), 1);
}

// Supplies main with the application object the widgets need and runs the slots. The include after
// it brings in the moc code, needed here because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestBankWindow)
#include "tst_bankwindow.moc"
