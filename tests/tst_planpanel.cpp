// The plan on the console, in the program as main() builds it: where the
// contest stands, whose turn, the move to the next round by button and by
// Ctrl+→, its undo, the cut's warning, and the same after a restart.
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Each test writes a question bank and a rules file into its own temporary directories, starts the
// program on them and works the console as a presenter would. What it checks is mostly the text of
// labels and buttons found by name, so a change of wording in the panel fails here too. The steps
// in a test build on each other: scores, picks and undo entries left by one step are what the next
// expects. Files have to be written before the program starts, since the plan must be there from
// the first label read.
const QByteArray kRules = "[contest]\nstart=0\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                          "[members]\n红队=张三,李四\n\n"
                          "[rounds]\n"
                          "第一环节=必答题,必答,每队1题,30秒,10,0,淘汰=1\n"
                          "第二环节=抢答题,抢答,共5题,20秒,10,-10,-10\n";

QList<QuestionValues> questions()
{
    QList<QuestionValues> all;
    // The group names must match those in the rules, or the round has nothing to draw. Five
    // questions each are enough for the first round, which takes four draws: one replaced and
    // three ruled on.
    for (const QString& group : {QStringLiteral("必答题"), QStringLiteral("抢答题")})
        for (int i = 1; i <= 5; ++i)
            all << question(group.left(1) + QString::number(i), group);
    return all;
}

// Reads the text whether or not the label is showing, so visibility has to be checked apart, with
// isVisibleTo().
QString labelText(const QWidget& console, const char* name)
{
    return control<QLabel>(console, name)->text();
}

} // namespace

class TestPlanPanel : public QObject {
    Q_OBJECT
private slots:
    void consoleShowsThePlanAndMovesOn();
    void boardAndJudgesAreTypedWithEnter();
    void withoutRoundsThereIsNoPanel();
};

void TestPlanPanel::consoleShowsThePlanAndMovesOn()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), questions(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), kRules);
    {
        // The inner scope ends this program before another starts on the same directories below;
        // two must not be alive on one bank.
        StartedProgram program(dirs, true);
        QVERIFY(!program.exitStatus);
        QVERIFY2(program.notices.texts.isEmpty(), qPrintable(program.notices.texts.join('\n')));
        ConsoleWindow* console = program.windows->console();
        QVERIFY(console);
        // The total is worked out from the rule: 3 teams with 1 question each make 3.
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第一环节 必答题 0/3"));
        QCOMPARE(labelText(*console, "标签环节规则"),
                 QStringLiteral("必答 每队1题，每题30秒；答对 10 分，答错 0 分；结束时淘汰 1 队"));
        QCOMPARE(labelText(*console, "标签环节轮到"), QStringLiteral("轮到：红队（张三）"));
        // The round's group is up: a draw is one of its questions.
        QCOMPARE(program.contest.group(), QStringLiteral("必答题"));

        // A question replaced: its place goes to the next draw, and the journal says why.
        program.contest.pressDraw();
        // One draw takes two presses: the first starts the rolling, the second stops it on a
        // question.
        program.contest.pressDraw();
        QVERIFY(control<QPushButton>(*console, "按钮换题")->isEnabled());
        control<QPushButton>(*console, "按钮换题")->click();
        QCOMPARE(control<QPushButton>(*console, "按钮撤销环节")->text(), QStringLiteral("撤销：换题：题目有误"));
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第一环节 必答题 1/3"));

        // 红队 right, 黄队 wrong, 蓝队 wrong: the cut would fall in a tie.
        Scores* scores = program.windows->scores();
        // The totals become 10, 0 and 0. One team is to go out, but the two lowest are level at 0,
        // so the cut can't choose between them.
        for (const bool right : {true, false, false}) {
            program.contest.pressDraw();
            program.contest.pressDraw();
            QVERIFY2(scores->rule(right, &error), qPrintable(error));
        }
        // Four questions were drawn, yet the count is 3: the one replaced doesn't use up a place.
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第一环节 必答题 3/3"));
        QCOMPARE(labelText(*console, "标签环节轮到"), QStringLiteral("这个环节的题已经答完，可以进入下一环节"));
        QCOMPARE(labelText(*console, "标签环节淘汰"),
                 QStringLiteral("淘汰线上同分，同分的队都留下，现在结束没有队出局。要分出高下，可以先加赛一题。"));

        // The wide space stands where a round still to come has no mark, keeping the names in
        // line.
        QCOMPARE(labelText(*console, "标签环节列表"), QStringLiteral("▶ 第一环节（必答）\n\u3000 第二环节（抢答）"));
        auto* next = control<QPushButton>(*console, "按钮下一环节");
        next->click();
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第二环节 抢答题 0/5"));
        QCOMPARE(labelText(*console, "标签环节列表"), QStringLiteral("✓ 第一环节（必答）\n▶ 第二环节（抢答）"));
        QCOMPARE(program.contest.group(), QStringLiteral("抢答题"));
        auto* undo = control<QPushButton>(*console, "按钮撤销环节");
        // The entry also gives the outcome of the cut, so the presenter can see why no team left.
        QCOMPARE(undo->text(), QStringLiteral("撤销：第一环节结束，进入第二环节（淘汰线上同分，同分的队都留下）"));
        undo->click();
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第一环节 必答题 3/3"));
        // The next undo is the step before: the question replaced.
        QCOMPARE(undo->text(), QStringLiteral("撤销：换题：题目有误"));

        // Ctrl+→ in the console moves on as the button does.
        console->activateWindow();
        // Qt matches shortcuts against the active window, so the key sent before activation could
        // be lost.
        QVERIFY(QTest::qWaitForWindowActive(console));
        QTest::keyClick(console, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第二环节 抢答题 0/5"));
        // None of the second round's 5 questions has been drawn: moving on doesn't wait for a
        // round to be finished.
        next->click();
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("比赛结束"));
        QVERIFY(!next->isEnabled());
        // Past the end there is nothing to move to; the button says nothing wrong meanwhile.
        QVERIFY(!control<QLabel>(*console, "标签环节提示")->isVisibleTo(console));
    }
    // Everything this program knows comes from the directories. The end of the contest is kept,
    // but no step is left to undo.
    StartedProgram again(dirs, true);
    QVERIFY(!again.exitStatus);
    QCOMPARE(labelText(*again.windows->console(), "标签环节"), QStringLiteral("比赛结束"));
    QVERIFY(!control<QPushButton>(*again.windows->console(), "按钮撤销环节")->isEnabled());
}

void TestPlanPanel::boardAndJudgesAreTypedWithEnter()
{
    TestDirectories dirs;
    QString error;
    QList<QuestionValues> bank;
    for (const QString& group : {QStringLiteral("选答题"), QStringLiteral("评委题")})
        for (int i = 1; i <= 4; ++i)
            bank << question(group.left(1) + QString::number(i), group);
    QVERIFY2(createBank(dirs.bankPath(), bank, &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"),
                          "[contest]\njudges=5\n\n[teams]\n1=红队,1\n2=黄队,2\n\n"
                          "[rounds]\n甲=选答题,选答,共4题,30秒,20,0\n乙=评委题,评委,每队1题,60秒\n");
    StartedProgram program(dirs, true);
    QVERIFY(!program.exitStatus);
    QVERIFY2(program.notices.texts.isEmpty(), qPrintable(program.notices.texts.join('\n')));
    ConsoleWindow* console = program.windows->console();
    auto* entry = control<QLineEdit>(*console, "输入环节");
    QVERIFY(entry->isVisibleTo(console));
    QCOMPARE(labelText(*console, "标签题板"), QStringLiteral("题板共 4 题；已选：无"));

    // One entry typed and the hint expected after it, used for tile numbers and for judges' marks.
    struct Typed {
        QString text;
        QString problem; // empty: taken
    };
    // The order matters: the second 3 is refused only because the first was taken. The closing 1
    // also shows that a good entry wipes the hint left by x.
    const QList<Typed> board{
        {QStringLiteral("3"), {}},
        {QStringLiteral("3"), QStringLiteral("3 号已经选过了，请选别的号。")},
        {QStringLiteral("9"), QStringLiteral("题板上没有 9 号，请选 1 到 4 号。")},
        {QStringLiteral("x"), QStringLiteral("“x”不是题板上的号，请输入 1 到 4 的数字再按回车。")},
        {QStringLiteral("1"), {}},
    };
    // Typed key by key: 1 is 红队's buzz key, which outside a buzz-in round is a digit like any other.
    for (const Typed& typed : board) {
        // Refused text stays in the field, so without this x would be typed after the 9 and read
        // as 9x.
        entry->clear();
        QTest::keyClicks(entry, typed.text);
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(labelText(*console, "标签环节提示"), typed.problem);
        // A number taken clears the entry for the next; a refused one stays to be corrected.
        QCOMPARE(entry->text(), typed.problem.isEmpty() ? QString() : typed.text);
    }
    // Picks are listed in the order made, not sorted, and the three refused entries count for
    // nothing: 2 of 4.
    QCOMPARE(labelText(*console, "标签题板"), QStringLiteral("题板共 4 题；已选：3、1"));
    QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("甲 选答题 2/4"));

    control<QPushButton>(*console, "按钮下一环节")->click();
    QVERIFY(!control<QLabel>(*console, "标签题板")->isVisibleTo(console));
    QCOMPARE(labelText(*console, "标签环节轮到"), QStringLiteral("轮到：红队"));
    // Refused rows must record nothing, so 红队 is still in turn for the last one. That row also
    // mixes a full-width comma with spaces, and both separate marks.
    const QList<Typed> marks{
        {QStringLiteral("9.5 9 8.5"), QStringLiteral("有 5 位评委，录入了 3 个分数。请每位评委录入一个分数。")},
        {QStringLiteral("9.5 9 8.5 8 9.55"),
         QStringLiteral("评委打分“9.55”看不懂：每个分数是 0 到 100，最多一位小数，用空格隔开。")},
        {QStringLiteral("9.5，9 8.5 8 7"), {}},
    };
    for (const Typed& typed : marks) {
        entry->setText(typed.text);
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(labelText(*console, "标签环节提示"), typed.problem);
    }
    // The highest and lowest marks are dropped and the rest averaged: (9.0 + 8.5 + 8.0) / 3 = 8.5.
    QCOMPARE(labelText(*console, "标签评委打分"), QStringLiteral("红队：9.5 9.0 8.5 8.0 7.0，去掉 9.5、7.0，得 8.5 分"));
    QCOMPARE(labelText(*console, "标签环节轮到"), QStringLiteral("轮到：黄队"));
    QCOMPARE(control<QPushButton>(*console, "按钮撤销环节")->text(), QStringLiteral("撤销：红队 评委打分 9.5 9.0 8.5 8.0 7.0"));
    // 黄队 passes, which uses up its place as marks would: the count reaches 2/2 and no team is left
    // that could pass.
    control<QPushButton>(*console, "按钮弃权")->click();
    QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("乙 评委题 2/2"));
    QVERIFY(!control<QPushButton>(*console, "按钮弃权")->isEnabled());
    // Marks are held as whole tenths, so 8.5 is 85; the pass leaves 黄队 at 0.
    QCOMPARE(program.windows->rounds()->state().tenths, (QList<qint64>{85, 0}));
}

void TestPlanPanel::withoutRoundsThereIsNoPanel()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), questions(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), "[teams]\n1=红队,1\n2=黄队,2\n");
    StartedProgram program(dirs, true);
    QVERIFY(!program.exitStatus);
    QVERIFY(program.windows->scores());
    // Without a [rounds] section rounds() is null while scores() is not, so code using the plan
    // has to check for it.
    QVERIFY(!program.windows->rounds());
    QVERIFY(!program.windows->console()->findChild<QWidget*>(QStringLiteral("环节面板")));
}

// Creates the application object that widgets need, then runs the private slots in the order
// declared.
QTEST_MAIN(TestPlanPanel)
#include "tst_planpanel.moc"
