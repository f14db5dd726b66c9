// 比赛设置 and 比赛.ini: the dialog edits every setting of the file and the
// timer's seconds, saving only the lines it changed, comments and order kept;
// it works before the file exists and creates it; a key is taken by pressing
// it, the program's own keys refused; wrong input is refused with a message
// that names it; and a file written or changed on disk while the program
// runs counts at once, through the console's button as well as by an editor.
#include "core/contest/AnswerTimer.h"
#include "core/contest/ContestRules.h"
#include "core/contest/RoundPlan.h"
#include "core/contest/Scores.h"
#include "core/files/ContestRulesFile.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/settings/ContestSettingsDialog.h"
#include "gui/settings/SettingsWindow.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {

// A file as a presenter edits it by hand: comments everywhere, sections in
// an odd order, blanks around the parts, a section of their own, LF endings.
const QByteArray kOddRules = "; 我们单位的比赛\n"
                             "[rules]\n"
                             "; 风险题押分\n"
                             "风险题 = 10/20/30\n"
                             "抢答题=10,-10,-10\n"
                             "\n"
                             "[teams]\n"
                             "; 一班\n"
                             "1=红队,1\n"
                             "; 二班\n"
                             "2 = 黄队 , 2\n"
                             "3=蓝队,Q\n"
                             "\n"
                             "[contest]\n"
                             "buzz = after\n"
                             "start=100\n"
                             "[备注]\n"
                             "随便写=什么\n";

// The display settings file as CRLF text. The dialog's two timer fields map to 1t (客观题) and 2t
// (主观题); q, auto and the comment stand around them to show that a save leaves foreign lines alone.
const QByteArray kSettings = "[myset]\r\nq=24\r\n; 计时：秒\r\n[timer]\r\n1t=30\r\n2t=60\r\nauto=0\r\n";

// The group list as it lies in data/组别列表.txt, one group to a line, for the tests that start the
// whole program and not just the dialog.
const QByteArray kGroups = "必答题\r\n抢答题\r\n风险题\r\n";

// A plan as a presenter writes it: a comment over most rounds, blanks
// around one line's parts, a [rules] line one round's group shares, a
// section of their own after it, LF endings.
const QByteArray kPlanRules = "; 单位知识竞赛\n"
                              "[contest]\n"
                              "start=100\n"
                              "\n"
                              "[teams]\n"
                              "1=红队,1\n"
                              "2=黄队,2\n"
                              "3=蓝队,3\n"
                              "\n"
                              "[rules]\n"
                              "; 抢答题\n"
                              "抢答题=10,-10,-10\n"
                              "\n"
                              "[rounds]\n"
                              "; 环节名=组别,类型,题数,答题时间,计分\n"
                              "; 先必答\n"
                              "第一环节=必答题,必答,每队2题,30秒,10,0\n"
                              "; 抢答淘汰一队\n"
                              "第二环节 = 抢答题 , 抢答 , 共10题 , 20秒 , 10,-10,-10 , 淘汰=1\n"
                              "第三环节=风险题,风险,每队1题,60秒,10/20/30\n"
                              "; 最后评委\n"
                              "第四环节=评委题,评委,每队1题,120秒\n"
                              "\n"
                              "[备注]\n"
                              "随便写=什么\n";

// The groups handed to the dialog along with kPlanRules. 选答题 has no round in that plan, so the
// "add" row can pick a group no other line mentions.
const QStringList kPlanGroups{"必答题", "抢答题", "风险题", "评委题", "选答题"};

// The control named name in row of the rounds table.
template <typename Control> Control* roundCell(QTableWidget* table, int row, const char* name)
{
    // Searching by object name keeps the tests free of column numbers. Cells without a widget, or
    // with one of another type, give null from qobject_cast and are passed over.
    for (int column = 0; column < table->columnCount(); ++column)
        if (auto* control = qobject_cast<Control*>(table->cellWidget(row, column));
            control && control->objectName() == QString::fromUtf8(name))
            return control;
    // qFatal ends the test program, so callers use the result without a null check; the return
    // below it just satisfies the signature.
    qFatal("no %s in row %d of the rounds table", name, row);
    return nullptr;
}

// Selects row of the rounds table and clicks the button named name.
void clickOnRound(ContestSettingsDialog& dialog, int row, const char* name)
{
    // The dialog's buttons act on the table's current row, so the row is selected before the
    // click. A negative row leaves the selection as it is, which the "first" case needs because
    // its table is still empty.
    auto* table = control<QTableWidget>(dialog, "roundsTable");
    if (row >= 0)
        table->setCurrentCell(row, 0);
    control<QPushButton>(dialog, name)->click();
}

// Builds expected file contents from a fixture. The text is taken by value, so the shared
// constants stay as they are. Each occurrence of from is replaced, so from has to be long enough
// to match just the line meant.
QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to)
{
    // Without this stop a fixture edited later would yield an expectation equal to the unchanged
    // text, and the test would check something other than its name says.
    if (!text.contains(from))
        qFatal("no %s in the fixture", from.constData());
    return text.replace(from, to);
}

// Reads a saved file the way the program does. Problems go to the log as warnings and do not fail
// the test here; the caller's comparisons do that, with the reason printed beside them.
ContestRules readBack(const QString& path)
{
    QStringList problems;
    const ContestRules rules = readContestRules(path, &problems);
    if (!problems.isEmpty())
        qWarning("%s", qPrintable(problems.join(u'\n')));
    return rules;
}

// Reduces teams to their names in file order, so that one comparison covers number, order and
// naming and a failure prints readable text.
QStringList teamNames(const QList<TeamSpec>& teams)
{
    QStringList names;
    for (const TeamSpec& team : teams)
        names << team.name;
    return names;
}

// What the audience window's strip shows: each team's name.
QStringList stripNames(MainWindow& window)
{
    // A window without a strip gives an empty list, which is what the tests expect when there are
    // no teams. A cell's text is cut at its first space to leave the name, so team names used with
    // this helper must have no space in them.
    QStringList names;
    if (auto* strip = window.findChild<ScoreStrip*>()) {
        for (int team = 0; team < strip->teamCount(); ++team)
            names << strip->cellText(team).section(u' ', 0, 0);
    }
    return names;
}

// Runs check on the modal window that opens next (other than except), once it is up.
void whenModalOpens(std::function<void(QWidget*)> check, QWidget* except = nullptr)
{
    // A modal window blocks its caller in a nested event loop, so the check is armed before the
    // click or exec that opens the window, and this timer fires inside that loop. If no other
    // modal window comes up, check does not run; callers therefore record what they saw in locals
    // and compare afterwards. Those locals are captured by reference and must outlive the modal
    // call.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check, except] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == except)
            return;
        // Stopped before check runs, because check may itself spin the event loop (a wait, a
        // nested dialog) and a live timer would call it a second time. The timer is deleted later,
        // not here, since this code runs inside its own signal.
        poll->stop();
        poll->deleteLater();
        check(modal);
    });
    poll->start(10);
}

} // namespace

// QtTest runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once for each row. The class has no fields: a test
// builds its dialog or program locally, so a row starts from its own files and not from what the
// row before left behind.
class TestContestSettings : public QObject {
    Q_OBJECT
private slots:
    void savesOnlyWhatChanged_data();
    void savesOnlyWhatChanged();
    void withoutFileSavingCreatesIt();
    void roundsTableSavesLineByLine_data();
    void roundsTableSavesLineByLine();
    void roundsTableShowsEachLinesProblems_data();
    void roundsTableShowsEachLinesProblems();
    void judgesCountSavesLineByLine_data();
    void judgesCountSavesLineByLine();
    void judgesCountTakesWhatTheFileTakes();
    void roundsOfAFileChangedMeanwhileAreNotWritten();
    void roundsOfferTheBanksGroups();
    void brokenFileKeepsItsTeams();
    void keyIsTakenByPressing_data();
    void keyIsTakenByPressing();
    void wrongInputIsRefused_data();
    void wrongInputIsRefused();
    void fileChangeCountsWithoutRestart_data();
    void fileChangeCountsWithoutRestart();
    void changeWaitsForAnOpenWindow();
    void reachableWithoutTeams();
    void shippedExampleReads();
};

// Each row names an edit and gives both files as they must be afterwards, byte for byte.
void TestContestSettings::savesOnlyWhatChanged_data()
{
    // A keyword matched by the if chain in savesOnlyWhatChanged. A word without a branch there,
    // such as "none", means saving with nothing touched.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<QByteArray>("settings");

    QTest::newRow("nothing changed: both files byte for byte") << "none" << kOddRules << kSettings;
    // Just the changed line loses the presenter's blanks: "2 = 黄队 , 2" is rewritten as "2=金队,2",
    // while "风险题 = 10/20/30" further up keeps its spacing.
    QTest::newRow("team renamed in place") << "rename" << replaced(kOddRules, "2 = 黄队 , 2", "2=金队,2") << kSettings;
    QTest::newRow("key taken by pressing") << "key" << replaced(kOddRules, "1=红队,1", "1=红队,小键盘5") << kSettings;
    // The numbers stay on their lines and the values change places, so the comment 二班 ends up over
    // 蓝队. The inner replacement writes "3=黄队,2" without blanks, which the outer search for "2 = 黄队
    // , 2" cannot match by mistake.
    QTest::newRow("team moved up: lines swap, comments stay")
        << "move" << replaced(replaced(kOddRules, "3=蓝队,Q", "3=黄队,2"), "2 = 黄队 , 2", "2=蓝队,Q") << kSettings;
    QTest::newRow("team added after the last") << "add" << replaced(kOddRules, "3=蓝队,Q\n", "3=蓝队,Q\n4=绿队,4\n") << kSettings;
    QTest::newRow("team removed") << "remove" << replaced(kOddRules, "3=蓝队,Q\n", "") << kSettings;
    // The group goes from buzz-in points to stakes on the same line. The stakes are typed with a
    // full-width slash and must reach the file with a plain one.
    QTest::newRow("rule changed in place") << "rule" << replaced(kOddRules, "抢答题=10,-10,-10", "抢答题=5/10") << kSettings;
    // 必答题 comes first in the group list but has no line in [rules]. Its new line goes below the
    // last rule there is and does not move the others to follow the list.
    QTest::newRow("rule of a group without a line goes after the last rule")
        << "new rule" << replaced(kOddRules, "抢答题=10,-10,-10\n", "抢答题=10,-10,-10\n必答题=20,-5\n") << kSettings;
    // The slash after 50 is what marks a single number as a stake, so the dialog adds it although
    // the user typed a bare 50.
    QTest::newRow("one stake still reads as a stake")
        << "one stake" << replaced(kOddRules, "风险题 = 10/20/30", "风险题=50/") << kSettings;
    // A start score may be negative; the field and the file both have to take -20.
    QTest::newRow("start score in place") << "start" << replaced(kOddRules, "start=100", "start=-20") << kSettings;
    QTest::newRow("buzz mode in place") << "buzz" << replaced(kOddRules, "buzz = after", "buzz=during") << kSettings;
    // The rules file must come out untouched here, and zero has to be accepted as a number of
    // seconds.
    QTest::newRow("timer seconds, settings comments kept")
        << "timer" << kOddRules << replaced(replaced(kSettings, "1t=30", "1t=45"), "2t=60", "2t=0");
}

// Opens the dialog on both files, makes one edit as a user would, saves, and compares the bytes on
// disk. It then reads the files back with the program's own readers, so that correct bytes and
// correct meaning are both checked.
void TestContestSettings::savesOnlyWhatChanged()
{
    QFETCH(QString, edit);
    QFETCH(QByteArray, rules);
    QFETCH(QByteArray, settings);
    // The fixture writes the files before the dialog reads them. The second list holds the groups
    // the dialog offers rules for.
    RulesDialog d({{QStringLiteral("data/比赛.ini"), kOddRules}, {QStringLiteral("data/字号大小.ini"), kSettings}},
                  {QStringLiteral("必答题"), QStringLiteral("抢答题"), QStringLiteral("风险题")});
    QVERIFY(d.show());
    auto* teams = control<QTableWidget>(d.dialog, "表格队伍");
    QCOMPARE(teams->rowCount(), 3);
    // The line reads "2 = 黄队 , 2"; the blanks around its parts must not reach the table.
    QCOMPARE(teams->item(1, 1)->text(), QStringLiteral("2"));
    // Index 2 of the rule combo box is stakes and index 1 is buzz-in; the edits below rely on the
    // same numbering.
    QCOMPARE(control<QComboBox>(d.dialog, "规则方式_风险题")->currentIndex(), 2);
    QCOMPARE(control<QLineEdit>(d.dialog, "规则押分_风险题")->text(), QStringLiteral("10/20/30"));
    QCOMPARE(control<QSpinBox>(d.dialog, "数值客观题秒数")->value(), 30);

    if (edit == QLatin1String("rename")) {
        // Typed with blanks at both ends; the expected line "2=金队,2" shows they are trimmed.
        teams->item(1, 0)->setText(QStringLiteral(" 金队 "));
    } else if (edit == QLatin1String("key")) {
        // The key goes to the current row, so the team is selected before the button starts the
        // taking.
        teams->setCurrentCell(0, 0);
        control<QPushButton>(d.dialog, "按钮按键")->click();
        // The modifier is what tells the keypad's 5 from the one in the digit row, hence 小键盘5 in
        // the cell and in the file.
        QTest::keyClick(teams, Qt::Key_5, Qt::KeypadModifier);
        QCOMPARE(teams->item(0, 1)->text(), QStringLiteral("小键盘5"));
    } else if (edit == QLatin1String("move")) {
        teams->setCurrentCell(2, 0);
        control<QPushButton>(d.dialog, "按钮上移")->click();
    } else if (edit == QLatin1String("add")) {
        // The added team becomes the current row. The key button below relies on that: no row is
        // selected in between, yet the 4 must land on 绿队.
        control<QPushButton>(d.dialog, "按钮添加队伍")->click();
        teams->item(3, 0)->setText(QStringLiteral("绿队"));
        control<QPushButton>(d.dialog, "按钮按键")->click();
        QTest::keyClick(teams, Qt::Key_4);
    } else if (edit == QLatin1String("remove")) {
        teams->setCurrentCell(2, 0);
        control<QPushButton>(d.dialog, "按钮删除队伍")->click();
    } else if (edit == QLatin1String("rule")) {
        // The combo box comes first so that the group is one of stakes when its stakes are filled
        // in.
        control<QComboBox>(d.dialog, "规则方式_抢答题")->setCurrentIndex(2);
        control<QLineEdit>(d.dialog, "规则押分_抢答题")->setText(QStringLiteral("5／10"));
    } else if (edit == QLatin1String("new rule")) {
        control<QSpinBox>(d.dialog, "规则答对_必答题")->setValue(20);
        control<QSpinBox>(d.dialog, "规则答错_必答题")->setValue(-5);
    } else if (edit == QLatin1String("one stake")) {
        control<QLineEdit>(d.dialog, "规则押分_风险题")->setText(QStringLiteral("50"));
    } else if (edit == QLatin1String("start")) {
        control<QSpinBox>(d.dialog, "数值起始分")->setValue(-20);
    } else if (edit == QLatin1String("buzz")) {
        // Index 1 writes buzz=during; the fixture's buzz=after is the other choice.
        control<QComboBox>(d.dialog, "选择抢答方式")->setCurrentIndex(1);
    } else if (edit == QLatin1String("timer")) {
        control<QSpinBox>(d.dialog, "数值客观题秒数")->setValue(45);
        control<QSpinBox>(d.dialog, "数值主观题秒数")->setValue(0);
    }

    // Taken before the save, so that the comparison further down is with what the user had on the
    // screen and not with anything the save may have changed.
    const ContestRules shown = d.dialog.rules();
    QVERIFY(d.dialog.save());
    // A save that succeeds is silent; any notice would appear in this list.
    QCOMPARE(d.notices.texts, QStringList());
    QCOMPARE(d.dirs.readProgramFile(QStringLiteral("data/比赛.ini")), rules);
    QCOMPARE(d.dirs.readProgramFile(QStringLiteral("data/字号大小.ini")), settings);

    // What the program reads back is what the dialog showed.
    const ContestRules saved = readBack(d.dirs.paths().contestRulesFile());
    // The start score, the buzz mode, the names, the keys and the group rules are compared one by
    // one, so that a failure points at the setting that was lost.
    QCOMPARE(saved.start, shown.start);
    QVERIFY(saved.buzz == shown.buzz);
    QCOMPARE(teamNames(saved.teams), teamNames(shown.teams));
    for (int team = 0; team < shown.teams.size(); ++team)
        QVERIFY(saved.teams[team].key == shown.teams[team].key);
    // Rules are compared in their written form, which covers the kind and the numbers at once and
    // makes a mismatch readable in the failure message.
    for (const QString& group : shown.groups.keys())
        QCOMPARE(ruleText(saved.ruleFor(group)), ruleText(shown.groups[group]));
    // Read through the program's own timer reader, so the seconds have to come back from the keys
    // it really looks at.
    const TimerSettings timer = readTimerSettings(d.dirs.paths().displaySettingsFile(), d.dirs.programDir());
    QCOMPARE(timer.objectiveSeconds, control<QSpinBox>(d.dialog, "数值客观题秒数")->value());
    QCOMPARE(timer.subjectiveSeconds, control<QSpinBox>(d.dialog, "数值主观题秒数")->value());
}

// Starts with neither file on disk. Two teams, one key, one rule and the number of judges are
// entered, and the save has to build a complete rules file from nothing.
void TestContestSettings::withoutFileSavingCreatesIt()
{
    RulesDialog d({}, {QStringLiteral("必答题"), QStringLiteral("抢答题")});
    auto* teams = control<QTableWidget>(d.dialog, "表格队伍");
    QCOMPARE(teams->rowCount(), 0);
    // The dialog is not shown in this test, so isVisible would be false for any label. isVisibleTo
    // asks whether the label would show once the dialog does.
    QVERIFY(!control<QLabel>(d.dialog, "标签文件问题")->isVisibleTo(&d.dialog));
    for (const char* name : {"红队", "蓝队"}) {
        control<QPushButton>(d.dialog, "按钮添加队伍")->click();
        teams->item(teams->rowCount() - 1, 0)->setText(QString::fromUtf8(name));
    }
    // The team added last is still the current row, so F5 goes to 蓝队. 红队 stays without a key and
    // is written as "1=红队", with no comma after the name.
    control<QPushButton>(d.dialog, "按钮按键")->click();
    QTest::keyClick(teams, Qt::Key_F5);
    control<QComboBox>(d.dialog, "规则方式_抢答题")->setCurrentIndex(1);
    // Five judges is what the dialog shows when no file gives a number.
    QCOMPARE(control<QSpinBox>(d.dialog, "judgesCount")->value(), 5);
    control<QSpinBox>(d.dialog, "judgesCount")->setValue(7);
    QVERIFY(d.dialog.save());
    QCOMPARE(d.notices.texts, QStringList());

    const QByteArray bytes = d.dirs.readProgramFile(QStringLiteral("data/比赛.ini"));
    // The settings nobody touched are written out too: start=0 and buzz=after stand beside the
    // judges=7 that was entered.
    QVERIFY2(bytes.contains("\r\n[contest]\r\nstart=0\r\nbuzz=after\r\njudges=7\r\n"), bytes.constData());
    // UTF-8 with its mark and CRLF, as Notepad on a venue's PC shows it right,
    // under a header that says what the file is.
    QVERIFY2(bytes.startsWith("\xEF\xBB\xBF; "), bytes.constData());
    QVERIFY(bytes.contains("\r\n[teams]\r\n1=红队\r\n2=蓝队,F5\r\n"));
    QVERIFY(!bytes.contains("\n\n\n"));
    const ContestRules saved = readBack(d.dirs.paths().contestRulesFile());
    QCOMPARE(teamNames(saved.teams), (QStringList{"红队", "蓝队"}));
    // Index 1 of the rule combo box has to read back as a buzz-in rule, not just as some line for
    // the group.
    QVERIFY(saved.ruleFor(QStringLiteral("抢答题")).kind == GroupRule::Kind::BuzzIn);
    QCOMPARE(saved.judges, 7);
    // The timer was not touched: no display settings file is made for it.
    QVERIFY(!QFileInfo::exists(d.dirs.paths().displaySettingsFile()));
}

// Each row gives the file before, a keyword for the edit, and the file after. The rows share
// kPlanRules except the last, which starts from a file without a plan.
void TestContestSettings::roundsTableSavesLineByLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QByteArray>("after");

    // Spelled with the presenter's blanks. An edit that rewrites this line drops them; an edit
    // that leaves it alone must keep them.
    const QByteArray second = "第二环节 = 抢答题 , 抢答 , 共10题 , 20秒 , 10,-10,-10 , 淘汰=1\n";
    QTest::newRow("nothing changed: byte for byte, no [rules] line for the rounds' groups") << kPlanRules << "none" << kPlanRules;
    // The seconds go from 20 to 15. The whole line is written anew, so its blanks go, but 淘汰=1 at
    // the end must survive.
    QTest::newRow("answer time edited in place, its comment kept")
        << kPlanRules << "time" << replaced(kPlanRules, second, "第二环节=抢答题,抢答,共10题,15秒,10,-10,-10,淘汰=1\n");
    // One line takes three edits: the new name, 每队2题 turned into 共8题, and 分步 added as the last
    // part.
    QTest::newRow("renamed, per team made in all, stepwise")
        << kPlanRules << "count"
        << replaced(kPlanRules, "第一环节=必答题,必答,每队2题,30秒,10,0\n", "开场=必答题,必答,共8题,30秒,10,0,分步\n");
    // A round whose points differ from its group's line in [rules] is reported as a problem, so
    // changing one without the other would leave a plan the dialog itself refuses.
    QTest::newRow("points of a group [rules] names: the round and its [rules] line change together")
        << kPlanRules << "points"
        << replaced(replaced(kPlanRules, second, "第二环节=抢答题,抢答,共10题,20秒,20,-10,-10,淘汰=1\n"), "抢答题=10,-10,-10\n",
                    "抢答题=20,-10,-10\n");
    // Stakes of 10/20/30 make no sense for a 必答 round, so changing the kind puts in that kind's
    // 10,0. [rules] has no line for 风险题, so nothing changes there.
    QTest::newRow("another kind takes its own points")
        << kPlanRules << "kind"
        << replaced(kPlanRules, "第三环节=风险题,风险,每队1题,60秒,10/20/30\n", "第三环节=风险题,必答,每队1题,60秒,10,0\n");
    // With the third of four rounds selected, the new line goes right below it and above the
    // comment that belongs to the fourth. Its name counts the rounds there are, so it is 第五环节
    // although it stands fourth.
    QTest::newRow("added after the selected round")
        << kPlanRules << "add"
        << replaced(kPlanRules, "第三环节=风险题,风险,每队1题,60秒,10/20/30\n",
                    "第三环节=风险题,风险,每队1题,60秒,10/20/30\n第五环节=选答题,选答,共12题,30秒,20,0\n");
    // The comment 先必答 then stands directly above the next one, since comments are the presenter's
    // and a removal takes the round's line alone.
    QTest::newRow("removed: its line only, the comment over it stays")
        << kPlanRules << "remove" << replaced(kPlanRules, "第一环节=必答题,必答,每队2题,30秒,10,0\n", "");
    // The inner replacement leaves the first round's line in the text twice. The outer one
    // includes the comment that follows the upper copy, so that it matches just that copy and
    // turns it into the second round.
    QTest::newRow("moved down: the lines swap places, the comments stay")
        << kPlanRules << "down"
        << replaced(replaced(kPlanRules, second, "第一环节=必答题,必答,每队2题,30秒,10,0\n"),
                    "第一环节=必答题,必答,每队2题,30秒,10,0\n; 抢答淘汰一队\n",
                    "第二环节=抢答题,抢答,共10题,20秒,10,-10,-10,淘汰=1\n; 抢答淘汰一队\n");
    // The stakes 风险题 had from its round, shown on the first page, stay its rule.
    QTest::newRow("every round removed: the section header goes, the comments stay")
        << kPlanRules << "remove all"
        << QByteArray("; 单位知识竞赛\n[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                      "[rules]\n; 抢答题\n抢答题=10,-10,-10\n风险题=10/20/30\n\n"
                      "; 环节名=组别,类型,题数,答题时间,计分\n; 先必答\n; 抢答淘汰一队\n; 最后评委\n\n"
                      "[备注]\n随便写=什么\n");
    // CRLF on purpose: the added section must follow the endings of the file it goes into, where
    // kPlanRules has LF.
    const QByteArray withoutPlan = "[contest]\r\nstart=0\r\n\r\n[teams]\r\n1=红队,1\r\n2=黄队,2\r\n";
    // One click on the add button is enough for a complete line: the first group offered, kind 必答,
    // one question for each team, 30 seconds and points 10,0. A blank line sets the new section
    // apart.
    QTest::newRow("the first round of a file without a plan: [rounds] at its end, in its line endings")
        << withoutPlan << "first" << withoutPlan + "\r\n[rounds]\r\n第一环节=必答题,必答,每队1题,30秒,10,0\r\n";
}

// Makes one edit in the rounds table and saves, then checks the bytes and reads the plan back. The
// edits go through the cell widgets, so the signals between the cells and the first page are
// exercised too.
void TestContestSettings::roundsTableSavesLineByLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, edit);
    QFETCH(QByteArray, after);
    RulesDialog d({{QStringLiteral("data/比赛.ini"), before}}, kPlanGroups);
    QVERIFY(d.show());
    auto* table = control<QTableWidget>(d.dialog, "roundsTable");
    QCOMPARE(table->rowCount(), before.contains("[rounds]") ? 4 : 0);
    if (table->rowCount() > 0) {
        // These parts are written with blanks around them in the file; the cells must show them
        // without.
        QCOMPARE(roundCell<QComboBox>(table, 1, "环节组别")->currentText(), QStringLiteral("抢答题"));
        QCOMPARE(roundCell<QSpinBox>(table, 1, "环节淘汰")->value(), 1);
        QCOMPARE(roundCell<QLineEdit>(table, 2, "环节计分")->text(), QStringLiteral("10/20/30"));
        // Judges give the scores in the last round, so its line has no points and the field for
        // them is switched off.
        QVERIFY(!roundCell<QLineEdit>(table, 3, "环节计分")->isEnabled());
    }
    if (edit == QLatin1String("time")) {
        roundCell<QSpinBox>(table, 1, "环节时间")->setValue(15);
    } else if (edit == QLatin1String("count")) {
        roundCell<QLineEdit>(table, 0, "环节名")->setText(QStringLiteral("开场"));
        // Index 1 means questions in all (共8题); index 0 means questions for each team (每队2题).
        roundCell<QComboBox>(table, 0, "环节题数方式")->setCurrentIndex(1);
        roundCell<QSpinBox>(table, 0, "环节题数")->setValue(8);
        roundCell<QCheckBox>(table, 0, "环节分步")->setChecked(true);
    } else if (edit == QLatin1String("points")) {
        // The group's line in [rules] and the round say the same thing, so one edit here has to
        // reach both.
        roundCell<QLineEdit>(table, 1, "环节计分")->setText(QStringLiteral("20,-10,-10"));
        // The group's rule follows on the first page, where it cannot be set apart from its round.
        QCOMPARE(control<QSpinBox>(d.dialog, "规则答对_抢答题")->value(), 20);
        QVERIFY(!control<QSpinBox>(d.dialog, "规则答对_抢答题")->isEnabled());
    } else if (edit == QLatin1String("kind")) {
        // Index 0 is 必答. The points must change right away, before any save, so that the user sees
        // what will be written.
        roundCell<QComboBox>(table, 2, "环节类型")->setCurrentIndex(0);
        QCOMPARE(roundCell<QLineEdit>(table, 2, "环节计分")->text(), QStringLiteral("10,0"));
    } else if (edit == QLatin1String("add")) {
        // The new round goes in below row 2 and becomes the current one, so the edits that follow
        // address row 3.
        clickOnRound(d.dialog, 2, "按钮添加环节");
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->currentRow(), 3);
        QCOMPARE(roundCell<QLineEdit>(table, 3, "环节名")->text(), QStringLiteral("第五环节"));
        roundCell<QComboBox>(table, 3, "环节组别")->setCurrentText(QStringLiteral("选答题"));
        roundCell<QComboBox>(table, 3, "环节类型")->setCurrentIndex(3);
        roundCell<QComboBox>(table, 3, "环节题数方式")->setCurrentIndex(1);
        roundCell<QSpinBox>(table, 3, "环节题数")->setValue(12);
        // A full-width comma, as a Chinese input method types it; the file must get a plain one.
        roundCell<QLineEdit>(table, 3, "环节计分")->setText(QStringLiteral("20，0"));
    } else if (edit == QLatin1String("remove")) {
        clickOnRound(d.dialog, 0, "按钮删除环节");
    } else if (edit == QLatin1String("down")) {
        clickOnRound(d.dialog, 0, "按钮环节下移");
        // The selection travels with the round. Another click would move the same round further,
        // and the button for moving up is now of use because it no longer stands first.
        QCOMPARE(table->currentRow(), 1);
        QCOMPARE(roundCell<QLineEdit>(table, 1, "环节名")->text(), QStringLiteral("第一环节"));
        QVERIFY(control<QPushButton>(d.dialog, "按钮环节上移")->isEnabled());
    } else if (edit == QLatin1String("remove all")) {
        // Row 0 is removed again and again until the table is empty; with nothing left to remove,
        // the button has to be switched off.
        while (table->rowCount() > 0)
            clickOnRound(d.dialog, 0, "按钮删除环节");
        QVERIFY(!control<QPushButton>(d.dialog, "按钮删除环节")->isEnabled());
    } else if (edit == QLatin1String("first")) {
        // There is no row to select in an empty table, hence -1.
        clickOnRound(d.dialog, -1, "按钮添加环节");
    }
    // One text for each round, empty where the line is in order. Checking it before the save shows
    // which round an edit spoiled instead of a bare refusal.
    for (const QString& problem : d.dialog.roundProblems())
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(d.dialog.save());
    QCOMPARE(d.notices.texts, QStringList());
    // Compared with QVERIFY2 so that a failure prints the written file itself.
    const QByteArray written = d.dirs.readProgramFile(QStringLiteral("data/比赛.ini"));
    QVERIFY2(written == after, written.constData());

    // The program reads the plan the table showed.
    QStringList problems;
    // Read directly and not through readBack, because here the problems must be compared and not
    // just logged.
    const ContestRules saved = readContestRules(d.dirs.paths().contestRulesFile(), &problems);
    QCOMPARE(problems, QStringList());
    // Each round read from disk is turned back into its line, so all its parts are compared with
    // the table's at once.
    QStringList lines;
    for (const RoundPlan& round : saved.rounds)
        lines << roundLineText(round);
    QCOMPARE(lines, d.dialog.roundLines());
}

// The row column counts from 0, as the table does. The text in told is a part of the message
// expected at that row.
void TestContestSettings::roundsTableShowsEachLinesProblems_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("told");

    // A lone 10 does not say what a wrong answer costs; this kind of round needs two numbers.
    QTest::newRow("points that are no rule") << "points" << 0 << "答对,答错两个分数";
    // 10,0 is a good rule for a 必答 round but not for a 抢答 one, so the points are judged by the
    // kind of their own row.
    QTest::newRow("points of another kind") << "kind points" << 1 << "抢答环节的计分不能写成“10,0”";
    // Rows 0 and 2 then share the name, and the later one is blamed; the first stays without a
    // message.
    QTest::newRow("a name twice") << "name" << 2 << "环节“第一环节”写了两次";
    // Written to the file, a name starting with a semicolon would turn its line into a comment and
    // the round would be gone on the next reading.
    QTest::newRow("a name that would make a comment of the line")
        << "comment name" << 1 << "环节名“; 第二环节”里有 = 或以 ; # [ 开头";
    QTest::newRow("no group") << "group" << 0 << "组别是空的";
    // Row 0 gives 必答题 10,0 and row 2 gives it 20,0. A group has one rule, and the round that comes
    // later is the one reported.
    QTest::newRow("one group, two rules") << "same group" << 2 << "组别“必答题”的计分和 [rules] 或前面的环节里写的不一样";
    // The fixture has three teams. The second round drops one, leaving two; dropping two more in
    // the third leaves 3 - 1 - 2 = 0.
    QTest::newRow("a cut that leaves nobody") << "cut" << 2 << "淘汰到“第三环节”就一支队伍也不剩了";
}

// Spoils one row and checks that the message appears in each place the user may look: the table,
// the label below it and the notice on saving. The file must stay as it was.
void TestContestSettings::roundsTableShowsEachLinesProblems()
{
    QFETCH(QString, edit);
    QFETCH(int, row);
    QFETCH(QString, told);
    RulesDialog d({{QStringLiteral("data/比赛.ini"), kPlanRules}}, kPlanGroups);
    QVERIFY(d.show());
    auto* table = control<QTableWidget>(d.dialog, "roundsTable");
    if (edit == QLatin1String("points")) {
        roundCell<QLineEdit>(table, 0, "环节计分")->setText(QStringLiteral("10"));
    } else if (edit == QLatin1String("kind points")) {
        roundCell<QLineEdit>(table, 1, "环节计分")->setText(QStringLiteral("10,0"));
    } else if (edit == QLatin1String("name")) {
        roundCell<QLineEdit>(table, 2, "环节名")->setText(QStringLiteral("第一环节"));
    } else if (edit == QLatin1String("comment name")) {
        roundCell<QLineEdit>(table, 1, "环节名")->setText(QStringLiteral("; 第二环节"));
    } else if (edit == QLatin1String("group")) {
        roundCell<QComboBox>(table, 0, "环节组别")->setCurrentText(QString());
    } else if (edit == QLatin1String("same group")) {
        // The kind is set first because changing it puts the new kind's own points, 10,0, into the
        // row; the differing 20,0 has to be entered after that.
        roundCell<QComboBox>(table, 2, "环节类型")->setCurrentIndex(0);
        roundCell<QComboBox>(table, 2, "环节组别")->setCurrentText(QStringLiteral("必答题"));
        roundCell<QLineEdit>(table, 2, "环节计分")->setText(QStringLiteral("20,0"));
    } else if (edit == QLatin1String("cut")) {
        roundCell<QSpinBox>(table, 2, "环节淘汰")->setValue(2);
    }
    // The row says it, and only that row; its line in the table says it too.
    const QStringList problems = d.dialog.roundProblems();
    // Rounds without a fault have an entry as well, an empty one, so that the index in the list is
    // the row in the table.
    QCOMPARE(problems.size(), 4);
    for (int r = 0; r < problems.size(); ++r) {
        if (r == row)
            QVERIFY2(problems[r].contains(told), qPrintable(problems[r]));
        else
            QVERIFY2(problems[r].isEmpty(), qPrintable(QStringLiteral("row %1: ").arg(r) + problems[r]));
    }
    // The last column of the table is the one that carries the message.
    QCOMPARE(table->item(row, table->columnCount() - 1)->text(), problems[row]);
    // Under the table in full, with the round it is about.
    const QString below = control<QLabel>(d.dialog, "标签环节问题")->text();
    QVERIFY2(below.startsWith(QStringLiteral("第 %1 个环节").arg(row + 1)) && below.contains(told), qPrintable(below));
    // Such a file would start the program without teams: it is not saved, and the notice names the round.
    QVERIFY(!d.dialog.save());
    QCOMPARE(d.notices.texts.size(), 1);
    QVERIFY2(d.notices.texts[0].startsWith(QStringLiteral("第 %1 个环节").arg(row + 1)), qPrintable(d.notices.texts[0]));
    QVERIFY2(d.notices.texts[0].contains(told), qPrintable(d.notices.texts[0]));
    QCOMPARE(d.dirs.readProgramFile(QStringLiteral("data/比赛.ini")), kPlanRules);
}

// Each row gives the file, the number the dialog must show for it, the number then set, and the
// file afterwards.
void TestContestSettings::judgesCountSavesLineByLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("set");
    QTest::addColumn<QByteArray>("after");

    const QByteArray withJudges = replaced(kPlanRules, "start=100\n", "start=100\n; 评委打分\njudges=7\n");
    // Blanks around the line and a full-width equals sign. The reader accepts this spelling, so a
    // save without a change has no reason to touch it.
    const QByteArray typed = replaced(kPlanRules, "start=100\n", "start=100\n; 评委打分\n judges ＝ 7 \n");
    QTest::newRow("unchanged: byte for byte") << withJudges << 7 << 7 << withJudges;
    QTest::newRow("unchanged as typed, blanks and full-width sign: byte for byte") << typed << 7 << 7 << typed;
    QTest::newRow("changed in place, its comment kept") << withJudges << 7 << 9 << replaced(withJudges, "judges=7", "judges=9");
    // A rewritten line gets the plain form "judges=3" but stays in its place under its comment.
    QTest::newRow("changed as typed: the line rewritten where it stands")
        << typed << 7 << 3 << replaced(typed, " judges ＝ 7 \n", "judges=3\n");
    // Five is also what counts without a line. Since a line is there already, it is changed and
    // not removed.
    QTest::newRow("back to five over its line") << withJudges << 7 << 5 << replaced(withJudges, "judges=7", "judges=5");
    QTest::newRow("added where missing, after the last setting of [contest]")
        << kPlanRules << 5 << 3 << replaced(kPlanRules, "start=100\n", "start=100\njudges=3\n");
    // The other half of the same rule: the default alone is no reason to add a line to a file that
    // has none.
    QTest::newRow("five where missing: no line, byte for byte") << kPlanRules << 5 << 5 << kPlanRules;
    // The new line has to end up under [contest]. At the end of the file it would fall into 备注 and
    // not count as a setting.
    QTest::newRow("added to a [contest] that comes last, before a section of the presenter's own")
        << kOddRules << 5 << 4 << replaced(kOddRules, "start=100\n[备注]", "start=100\njudges=4\n[备注]");
    // 40 is more than the reader takes, so the dialog falls back to showing five. Saving 6
    // replaces the refused line instead of adding a second one.
    QTest::newRow("a line the reader refuses shows five and is written over")
        << replaced(kPlanRules, "start=100\n", "start=100\njudges=40\n") << 5 << 6
        << replaced(kPlanRules, "start=100\n", "start=100\njudges=6\n");
    // The name is matched whatever its case, and the last line counts, so 8 is shown. Setting 8
    // changes nothing for the user, yet the save tidies the file: 7 becomes 8 in the first line
    // and JUDGES=8 goes.
    QTest::newRow("a repeated line: the first takes the number, the repeat goes")
        << replaced(kPlanRules, "start=100\n", "judges=7\nstart=100\nJUDGES=8\n") << 8 << 8
        << replaced(kPlanRules, "start=100\n", "judges=8\nstart=100\n");
}

// Shows, sets and saves the number of judges, then reads it back. The rows where shown and set are
// equal test that a save without a change leaves a file's lines alone.
void TestContestSettings::judgesCountSavesLineByLine()
{
    QFETCH(QByteArray, before);
    QFETCH(int, shown);
    QFETCH(int, set);
    QFETCH(QByteArray, after);
    RulesDialog d({{QStringLiteral("data/比赛.ini"), before}}, kPlanGroups);
    QVERIFY(d.show());
    auto* judges = control<QSpinBox>(d.dialog, "judgesCount");
    QCOMPARE(judges->value(), shown);
    judges->setValue(set);
    // The dialog's own view of the rules must follow the spin box before anything is saved.
    QCOMPARE(d.dialog.rules().judges, set);
    QVERIFY(d.dialog.save());
    QCOMPARE(d.notices.texts, QStringList());
    const QByteArray written = d.dirs.readProgramFile(QStringLiteral("data/比赛.ini"));
    QVERIFY2(written == after, written.constData());
    // The result must read without a problem too, which for the row with judges=40 means that the
    // save has mended the file.
    QStringList problems;
    const ContestRules saved = readContestRules(d.dirs.paths().contestRulesFile(), &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(saved.judges, set);
}

// Ties the spin box to the file reader, so that the limits of the one cannot drift away from those
// of the other.
void TestContestSettings::judgesCountTakesWhatTheFileTakes()
{
    RulesDialog d({{QStringLiteral("data/比赛.ini"), kPlanRules}}, kPlanGroups);
    QVERIFY(d.show());
    auto* judges = control<QSpinBox>(d.dialog, "judgesCount");
    // On the 环节 page, with the rounds it counts for, and there whatever the plan holds.
    auto* pages = control<QTabWidget>(d.dialog, "页比赛设置");
    // Widgets on a page that is not current are hidden, so the page is brought up before isVisible
    // is asked.
    pages->setCurrentIndex(1);
    QCOMPARE(pages->tabText(1), QStringLiteral("环节"));
    QVERIFY(pages->currentWidget()->isAncestorOf(judges));
    QVERIFY(judges->isVisible());
    QVERIFY(judges->isEnabled());
    // Every number the spin box can hold the reader takes, and none beyond it.
    for (int count = -1; count <= kMaxJudges + 2; ++count) {
        QStringList problems;
        // The judges line is the one part that varies between the passes, so a problem that comes
        // and goes is about that number.
        const ContestRules rules = readContestRulesText(
            QStringLiteral("[contest]\njudges=%1\n[teams]\n1=红队\n2=黄队\n").arg(count), QStringLiteral("比赛.ini"), &problems);
        // The loop starts at -1 and ends two past kMaxJudges, so both ends of the range are
        // crossed. The reader must be content exactly when the spin box can hold the number.
        const bool held = count >= judges->minimum() && count <= judges->maximum();
        QVERIFY2(problems.isEmpty() == held, qPrintable(QString::number(count) + problems.join(u'\n')));
        if (held)
            QCOMPARE(rules.judges, count);
    }
}

// A row is tied to its line in the file by position. If the lines have shifted since the dialog
// read them, writing could hit the wrong round, so the save must give up.
void TestContestSettings::roundsOfAFileChangedMeanwhileAreNotWritten()
{
    RulesDialog d({{QStringLiteral("data/比赛.ini"), kPlanRules}}, kPlanGroups);
    QVERIFY(d.show());
    // Another editor puts a round line in first: the rows no longer match the lines they came from.
    const QByteArray changed = replaced(kPlanRules, "; 先必答\n", "; 先必答\n开场=必答题,必答,共1题,30秒,10,0\n");
    d.dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), changed);
    // Row 0 is still 第一环节 to the dialog, while the first round on disk is now 开场. Deleting by
    // position would take out the other editor's new line.
    clickOnRound(d.dialog, 0, "按钮删除环节");
    QVERIFY(!d.dialog.save());
    QCOMPARE(d.notices.texts.size(), 1);
    QVERIFY2(d.notices.texts[0].contains(QStringLiteral("被别的程序改过了")), qPrintable(d.notices.texts[0]));
    QVERIFY2(d.notices.texts[0].contains(QStringLiteral("比赛.ini")), qPrintable(d.notices.texts[0]));
    // The other editor's version stays on disk, with neither the removal nor any part of it
    // applied.
    QCOMPARE(d.dirs.readProgramFile(QStringLiteral("data/比赛.ini")), changed);
}

void TestContestSettings::roundsOfferTheBanksGroups()
{
    // 附加题 is in the bank, not on the group list: a round may still be of it.
    TestDirectories dirs;
    // The bank gets two questions, one of a group the list has and one of a group it lacks.
    QString error;
    QVERIFY2(createBank(dirs.bankPath(),
                        {question(QStringLiteral("1"), QStringLiteral("附加题")),
                         question(QStringLiteral("2"), QStringLiteral("必答题"))},
                        &error),
             qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), kGroups);
    StartedProgram program(dirs);
    program.windows->openConsole();
    QStringList offered;
    // Armed before the click, because the click does not return until the dialog is closed again.
    whenModalOpens([&](QWidget* modal) {
        auto* table = control<QTableWidget>(*modal, "roundsTable");
        // The bank has no plan beside it, so a round is added first to get a group combo box to
        // look into.
        control<QPushButton>(*modal, "按钮添加环节")->click();
        auto* group = roundCell<QComboBox>(table, 0, "环节组别");
        for (int i = 0; i < group->count(); ++i)
            offered << group->itemText(i);
        modal->close();
    });
    control<QPushButton>(*program.windows->console(), "按钮打开比赛设置")->click();
    // The groups of the list come first, in its order, and the bank's extra one follows. 必答题 is in
    // both and is offered once.
    QCOMPARE(offered, (QStringList{"必答题", "抢答题", "风险题", "附加题"}));
}

void TestContestSettings::brokenFileKeepsItsTeams()
{
    // The program reads no teams from a file with a wrong line; the dialog
    // must still show them, or its save would wipe what the presenter wrote.
    RulesDialog d({{QStringLiteral("data/比赛.ini"), "[teams]\n1=红队,1\n2=黄队,B\n"}});
    auto* problems = control<QLabel>(d.dialog, "标签文件问题");
    QVERIFY(problems->isVisibleTo(&d.dialog));
    QVERIFY2(problems->text().contains(QStringLiteral("第 3 行")), qPrintable(problems->text()));
    auto* teams = control<QTableWidget>(d.dialog, "表格队伍");
    QCOMPARE(teams->rowCount(), 2);
    QCOMPARE(teams->item(1, 0)->text(), QStringLiteral("黄队"));
    // The refused key is shown as none, so the user sees which team still needs one.
    QCOMPARE(teams->item(1, 1)->text(), QStringLiteral("（没有）"));
    // Saving without an edit mends the file: the refused key is dropped, both teams stay, and the
    // missing [contest] section is written with LF endings like the rest.
    QVERIFY(d.dialog.save());
    QCOMPARE(d.dirs.readProgramFile(QStringLiteral("data/比赛.ini")),
             QByteArray("[contest]\nstart=0\n\n[teams]\n1=红队,1\n2=黄队\n"));
    QStringList found;
    // What kept the teams out is gone, so the program's own reader now returns both without a
    // complaint.
    QCOMPARE(teamNames(readContestRules(d.dirs.paths().contestRulesFile(), &found).teams), (QStringList{"红队", "黄队"}));
    QCOMPARE(found, QStringList());
}

// The key is pressed for team 1, which holds "1" in kOddRules. A row that expects "1" afterwards
// therefore expects the refused key to have changed nothing.
void TestContestSettings::keyIsTakenByPressing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("shown"); // the key column afterwards
    QTest::addColumn<QString>("told");  // part of the notice; empty: none

    QTest::newRow("a digit") << int(Qt::Key_7) << false << "7"
                             << "";
    // 蓝队 already holds Q in the fixture. The press is accepted without a notice all the same; a
    // key shared by two teams is refused on saving, which wrongInputIsRefused covers.
    QTest::newRow("a letter") << int(Qt::Key_Q) << false << "Q"
                              << "";
    // The two keys have the same code and differ in the modifier, so both have to be kept for the
    // buzz to tell them apart.
    QTest::newRow("keypad 1 differs from 1") << int(Qt::Key_1) << true << "小键盘1"
                                             << "";
    QTest::newRow("F12") << int(Qt::Key_F12) << false << "F12"
                         << "";
    QTest::newRow("B starts the buzz") << int(Qt::Key_B) << false << "1"
                                       << "“B”是程序自己用的键";
    QTest::newRow("K confirms a foul") << int(Qt::Key_K) << false << "1"
                                       << "“K”是程序自己用的键";
    QTest::newRow("space draws") << int(Qt::Key_Space) << false << "1"
                                 << "“空格”是程序自己用的键";
    QTest::newRow("Enter") << int(Qt::Key_Return) << false << "1"
                           << "“回车”是程序自己用的键";
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true << "1"
                                  << "“小键盘回车”是程序自己用的键";
    QTest::newRow("F2 the scoreboard") << int(Qt::Key_F2) << false << "1"
                                       << "“F2”是程序自己用的键";
    // Home is not one of the program's own keys. It is refused because the file has no word for
    // it, so it could not be read back.
    QTest::newRow("a key the file cannot name") << int(Qt::Key_Home) << false << "1"
                                                << "不能当抢答键";
    // Tab would normally move the focus. While a key is awaited it must reach the dialog as a
    // press and get an answer.
    QTest::newRow("Tab is taken, not a move") << int(Qt::Key_Tab) << false << "1"
                                              << "不能当抢答键";
}

// Follows one taking from the button to its end, for keys that are accepted and keys that are
// refused.
void TestContestSettings::keyIsTakenByPressing()
{
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(QString, shown);
    QFETCH(QString, told);
    RulesDialog d({{QStringLiteral("data/比赛.ini"), kOddRules}});
    QVERIFY(d.show());
    auto* teams = control<QTableWidget>(d.dialog, "表格队伍");
    teams->setCurrentCell(0, 0);
    control<QPushButton>(d.dialog, "按钮按键")->click();
    QVERIFY(d.dialog.isTakingKey());
    // A modifier alone is no key: the next one still counts.
    QTest::keyClick(teams, Qt::Key_Shift);
    QVERIFY(d.dialog.isTakingKey());
    // Sent to the widget that has the focus, as a real press would be, and to the table when none
    // has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : teams, Qt::Key(key),
                    keypad ? Qt::KeypadModifier : Qt::NoModifier);
    // A refused key ends the taking as well; the user presses the button again to try another.
    QVERIFY(!d.dialog.isTakingKey());
    QCOMPARE(teams->item(0, 1)->text(), shown);
    if (told.isEmpty()) {
        QCOMPARE(d.notices.texts, QStringList());
    } else {
        QCOMPARE(d.notices.texts.size(), 1);
        QVERIFY2(d.notices.texts[0].contains(told), qPrintable(d.notices.texts[0]));
    }
    // Without a press the next key is the table's again.
    QTest::keyClick(teams, Qt::Key_9);
    QCOMPARE(teams->item(0, 1)->text(), shown);
}

// Each row names an edit that must be refused and the part of the notice that tells the user which
// team or group is at fault.
void TestContestSettings::wrongInputIsRefused_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("told");

    // The cell holds nothing but blanks, which counts as no name. The message counts teams from 1,
    // so row 1 is the second.
    QTest::newRow("empty name") << "empty"
                                << "第 2 个队伍没有名字";
    QTest::newRow("same name twice") << "same name"
                                     << "两个队伍都叫“红队”";
    QTest::newRow("same key twice") << "same key"
                                    << "“红队”和“黄队”的抢答键都是“1”";
    QTest::newRow("a stake that is no number") << "bad stake"
                                               << "组别“风险题”的押分选项里“十”不是";
    // A slash between blanks parts two empty pieces, so no stake is left once they are dropped.
    QTest::newRow("no stake at all") << "no stake"
                                     << "组别“风险题”是押分，但押分选项是空的";
    QTest::newRow("a single team") << "one team"
                                   << "只有一个队伍";
}

// One wrong entry leads to one notice and an unsaved file. The edits themselves go through without
// a notice; the checks come with the save.
void TestContestSettings::wrongInputIsRefused()
{
    QFETCH(QString, edit);
    QFETCH(QString, told);
    RulesDialog d({{QStringLiteral("data/比赛.ini"), kOddRules}});
    QVERIFY(d.show());
    auto* teams = control<QTableWidget>(d.dialog, "表格队伍");
    if (edit == QLatin1String("empty")) {
        teams->item(1, 0)->setText(QStringLiteral("  "));
    } else if (edit == QLatin1String("same name")) {
        teams->item(2, 0)->setText(QStringLiteral("红队"));
    } else if (edit == QLatin1String("same key")) {
        teams->setCurrentCell(1, 0);
        control<QPushButton>(d.dialog, "按钮按键")->click();
        // Accepted at the press although 红队 has the same key, since the list below must hold a
        // single notice, the one from saving.
        QTest::keyClick(teams, Qt::Key_1);
    } else if (edit == QLatin1String("bad stake")) {
        control<QLineEdit>(d.dialog, "规则押分_风险题")->setText(QStringLiteral("10/十/30"));
    } else if (edit == QLatin1String("no stake")) {
        control<QLineEdit>(d.dialog, "规则押分_风险题")->setText(QStringLiteral(" / "));
    } else if (edit == QLatin1String("one team")) {
        // Row 0 is removed twice, because the teams move up after each removal; of three teams 蓝队
        // is left.
        for (int i = 0; i < 2; ++i) {
            teams->setCurrentCell(0, 0);
            control<QPushButton>(d.dialog, "按钮删除队伍")->click();
        }
    }
    QVERIFY(!d.dialog.save());
    QCOMPARE(d.notices.texts.size(), 1);
    QVERIFY2(d.notices.texts[0].contains(told), qPrintable(d.notices.texts[0]));
    QCOMPARE(d.dirs.readProgramFile(QStringLiteral("data/比赛.ini")), kOddRules);
}

// Each row gives the file before and after a change made while the program runs, and the teams the
// windows must show then.
void TestContestSettings::fileChangeCountsWithoutRestart_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QByteArray>("after");  // empty: the file removed
    QTest::addColumn<QStringList>("teams"); // shown afterwards
    QTest::addColumn<QString>("told");      // part of the notice; empty: none

    const QByteArray two = "[teams]\n1=红队,1\n2=黄队,2\n";
    const QByteArray three = "[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n";
    QTest::newRow("a file made while running") << QByteArray() << two << QStringList{"红队", "黄队"} << "";
    QTest::newRow("a team added") << two << three << QStringList{"红队", "黄队", "蓝队"} << "";
    QTest::newRow("the file removed: no teams") << two << QByteArray() << QStringList() << "";
    // B is the program's own key, so the new file reads with a problem and the program goes on
    // with what it had.
    QTest::newRow("a slip keeps the teams shown")
        << two << QByteArray("[teams]\n1=红队,1\n2=黄队,B\n") << QStringList{"红队", "黄队"} << "仍按原来的队伍和规则计分";
}

// Runs the program with its windows and changes the file from outside, once as the row says and
// once more after that.
void TestContestSettings::fileChangeCountsWithoutRestart()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, teams);
    QFETCH(QString, told);
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {question(QStringLiteral("1"), QStringLiteral("必答题"))}, &error), qPrintable(error));
    // No file is written for the row that starts without one; an empty file would be another case.
    if (!before.isEmpty())
        dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), before);
    StartedProgram program(dirs);
    program.windows->openConsole();
    QCOMPARE(program.notices.texts, QStringList());

    // As an editor saves: a new file renamed over the old one.
    const QString file = dirs.paths().contestRulesFile();
    if (after.isEmpty()) {
        QVERIFY(QFile::remove(file));
    } else {
        dirs.writeProgramFile(QStringLiteral("data/比赛.ini.new"), after);
        // The result is not checked because one row has no file yet. The removal is needed since
        // QFile::rename does not replace an existing file.
        QFile::remove(file);
        QVERIFY(QFile::rename(file + QStringLiteral(".new"), file));
    }
    if (told.isEmpty()) {
        // The program learns of the change through its event loop, so the comparison is repeated
        // until it holds or the time is up.
        QTRY_COMPARE(stripNames(*program.window), teams);
        QCOMPARE(program.notices.texts, QStringList());
    } else {
        // Here the names are the same before and after, so waiting for them would succeed before
        // the file was even read. The notice is the sign that the change was handled.
        QTRY_COMPARE(program.notices.texts.size(), 1);
        QVERIFY2(program.notices.texts[0].contains(told), qPrintable(program.notices.texts[0]));
        QCOMPARE(stripNames(*program.window), teams);
    }
    // The console has to follow as well: its team buttons are numbered from 1 in the order of the
    // file.
    ConsoleWindow* console = program.windows->console();
    for (int team = 0; team < teams.size(); ++team) {
        const QString shown = control<QPushButton>(*console, QStringLiteral("按钮队伍%1").arg(team + 1))->text();
        QVERIFY2(shown.endsWith(teams[team]), qPrintable(shown)); // the answering team's has a mark before it
    }
    // The console's own button stands in for the score panel's while there are no teams.
    QCOMPARE(control<QPushButton>(*console, "按钮打开比赛设置")->isVisibleTo(console), teams.isEmpty());

    // A second change after a replace is still seen: the watch follows the new file.
    const QByteArray again = "[teams]\n1=甲队,1\n2=乙队,2\n";
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini.new"), again);
    QFile::remove(file);
    QVERIFY(QFile::rename(file + QStringLiteral(".new"), file));
    // These names occur in no row, so they can come from this second change alone.
    QTRY_COMPARE(stripNames(*program.window), (QStringList{"甲队", "乙队"}));
}

void TestContestSettings::changeWaitsForAnOpenWindow()
{
    // A question from the score panel (新比赛, 划掉) may still be open over
    // the widgets a reload replaces: the change counts once it is answered.
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {question(QStringLiteral("1"), QStringLiteral("必答题"))}, &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), "[teams]\n1=红队,1\n2=黄队,2\n");
    StartedProgram program(dirs);
    // Filled while the window is open and compared after it has closed, because a failed check
    // inside the lambda would end the lambda and not the test.
    QStringList whileOpen;
    whenModalOpens([&](QWidget* modal) {
        dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), "[teams]\n1=甲队,1\n2=乙队,2\n");
        // Runs the event loop for a second, long enough for the change to be noticed, so that
        // unchanged names mean it was held back.
        QTest::qWait(1000);
        whileOpen = stripNames(*program.window);
        modal->close();
    });
    // Any modal window will do. exec runs the event loop in which the check above writes the file
    // and then closes this dialog.
    QDialog question(program.window);
    question.exec();
    QCOMPARE(whileOpen, (QStringList{"红队", "黄队"}));
    // The file is not touched again after the window closes, so the program must remember the
    // change it put off.
    QTRY_COMPARE(stripNames(*program.window), (QStringList{"甲队", "乙队"}));
}

// A program without a rules file must still lead to the settings, from the console and from the
// settings window.
void TestContestSettings::reachableWithoutTeams()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {question(QStringLiteral("1"), QStringLiteral("必答题"))}, &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), kGroups);
    StartedProgram program(dirs);
    program.windows->openConsole();
    ConsoleWindow* console = program.windows->console();
    // Without teams there is no score panel, so its button cannot be the way in.
    QVERIFY(!program.windows->scores());
    auto* open = control<QPushButton>(*console, "按钮打开比赛设置");
    QVERIFY(open->isVisibleTo(console));

    // From the console: the dialog opens over it, and its save counts at once.
    QWidget* openedOver = nullptr;
    QStringList rows;
    whenModalOpens([&](QWidget* modal) {
        // Recorded here, as the dialog may be gone by the time the click returns.
        openedOver = modal->parentWidget();
        auto* teams = control<QTableWidget>(*modal, "表格队伍");
        auto* rules = control<QTableWidget>(*modal, "表格计分规则");
        for (int row = 0; row < rules->rowCount(); ++row)
            rows << rules->item(row, 0)->text();
        for (const char* name : {"红队", "蓝队"}) {
            control<QPushButton>(*modal, "按钮添加队伍")->click();
            teams->item(teams->rowCount() - 1, 0)->setText(QString::fromUtf8(name));
        }
        // Nothing else in this lambda closes the dialog, so the button has to do it after a
        // successful save; the click that opened it could not return otherwise.
        control<QPushButton>(*modal, "按钮保存")->click();
    });
    open->click();
    QCOMPARE(openedOver, console);
    QCOMPARE(rows, (QStringList{"必答题", "抢答题", "风险题"}));
    // Checked without a retry: the teams have to count by the time the dialog is closed, not when
    // a file watch notices the save.
    QVERIFY(program.windows->scores());
    QCOMPARE(stripNames(*program.window), (QStringList{"红队", "蓝队"}));
    QVERIFY(!open->isVisibleTo(console));

    // From the settings window: over it, so that the audience never sees it.
    bool settingsOpened = false;
    bool overSettings = false;
    // Two checks nested in each other: the outer one gets the settings window, arms the inner one
    // for the contest dialog, and then clicks the button that opens it.
    whenModalOpens([&](QWidget* settings) {
        settingsOpened = qobject_cast<SettingsWindow*>(settings) != nullptr;
        whenModalOpens(
            [&, settings](QWidget* dialog) {
                overSettings = dialog->parentWidget() == settings && dialog->objectName() == QStringLiteral("比赛设置");
                dialog->close();
                // Posted so that the settings window closes once the contest dialog has returned
                // to it, not from within that dialog's loop.
                QTimer::singleShot(0, settings, &QWidget::close);
            },
            settings);
        // The settings window is modal and still active when the inner poll begins, which is why
        // it is passed as the window to skip.
        control<QPushButton>(*settings, "按钮比赛设置")->click();
    });
    // Returns when the settings window has been closed, so both flags have their final values in
    // the checks that follow.
    program.windows->openSettings();
    QVERIFY(settingsOpened);
    QVERIFY(overSettings);

    // The one entry point any other window can connect to.
    QVERIFY(program.windows->metaObject()->indexOfSlot("openContestSettings()") >= 0);
}

void TestContestSettings::shippedExampleReads()
{
    // The example must read without a problem, or a presenter who copies it
    // starts a contest without scores.
    QStringList problems;
    // Read from the source tree, so the file tested is the one that is shipped and not a copy made
    // for the test.
    const ContestRules rules = readContestRules(QStringLiteral(QUIZDRAW_SOURCE_DIR "/data/比赛示例.ini"), &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(teamNames(rules.teams), (QStringList{"红队", "黄队", "蓝队"}));
    // 风险题 is the group whose rule must come out as stakes; a slip in the slashes would read as
    // another kind or as a problem.
    QVERIFY(rules.ruleFor(QStringLiteral("风险题")).kind == GroupRule::Kind::Stakes);
}

// Makes a main with a QApplication, which the widgets need. The moc file is included below because
// a Q_OBJECT class declared in a source file needs its generated code in the same unit.
QTEST_MAIN(TestContestSettings)
#include "tst_contestsettings.moc"
