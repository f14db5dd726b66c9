// The plan on the console, in the program as main() builds it: where the
// contest stands, whose turn, the move to the next round by button and by
// Ctrl+→, its undo, the cut's warning, and the same after a restart.
#include "core/Rounds.h"
#include "core/Scores.h"
#include "gui/ConsoleWindow.h"
#include "gui/ContestWindows.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

const QByteArray kRules = "[contest]\nstart=0\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                          "[members]\n红队=张三,李四\n\n"
                          "[rounds]\n"
                          "第一环节=必答题,必答,每队1题,30秒,10,0,淘汰=1\n"
                          "第二环节=抢答题,抢答,共5题,20秒,10,-10,-10\n";

QList<QuestionValues> questions()
{
    QList<QuestionValues> all;
    for (const QString& group : {QStringLiteral("必答题"), QStringLiteral("抢答题")})
        for (int i = 1; i <= 5; ++i)
            all << question(group.left(1) + QString::number(i), group);
    return all;
}

QString labelText(const QWidget& console, const char* name)
{
    return control<QLabel>(console, name)->text();
}

} // namespace

class TestPlanPanel : public QObject {
    Q_OBJECT
private slots:
    void consoleShowsThePlanAndMovesOn();
    void withoutRoundsThereIsNoPanel();
};

void TestPlanPanel::consoleShowsThePlanAndMovesOn()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), questions(), &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), kRules);
    {
        StartedProgram program(dirs, true);
        QVERIFY(!program.exitStatus);
        QVERIFY2(program.notices.texts.isEmpty(), qPrintable(program.notices.texts.join('\n')));
        ConsoleWindow* console = program.windows->console();
        QVERIFY(console);
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第一环节 必答题 0/3"));
        QCOMPARE(labelText(*console, "标签环节规则"),
                 QStringLiteral("必答 每队1题，每题30秒；答对 10 分，答错 0 分；结束时淘汰 1 队"));
        QCOMPARE(labelText(*console, "标签环节轮到"), QStringLiteral("轮到：红队（张三）"));
        // The round's group is up: a draw is one of its questions.
        QCOMPARE(program.contest.group(), QStringLiteral("必答题"));

        // 红队 right, 黄队 wrong, 蓝队 wrong: the cut would fall in a tie.
        Scores* scores = program.windows->scores();
        for (const bool right : {true, false, false}) {
            program.contest.pressDraw();
            program.contest.pressDraw();
            QVERIFY2(scores->rule(right, &error), qPrintable(error));
        }
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第一环节 必答题 3/3"));
        QCOMPARE(labelText(*console, "标签环节轮到"), QStringLiteral("这个环节的题已经答完，可以进入下一环节"));
        QCOMPARE(labelText(*console, "标签环节淘汰"),
                 QStringLiteral("淘汰线上同分，同分的队都留下，现在结束没有队出局。要分出高下，可以先加赛一题。"));

        auto* next = control<QPushButton>(*console, "按钮下一环节");
        next->click();
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第二环节 抢答题 0/5"));
        QCOMPARE(program.contest.group(), QStringLiteral("抢答题"));
        auto* undo = control<QPushButton>(*console, "按钮撤销环节");
        QCOMPARE(undo->text(), QStringLiteral("撤销：第一环节结束，进入第二环节（淘汰线上同分，同分的队都留下）"));
        undo->click();
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第一环节 必答题 3/3"));
        QVERIFY(!undo->isEnabled());

        // Ctrl+→ in the console moves on as the button does.
        console->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(console));
        QTest::keyClick(console, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("第二环节 抢答题 0/5"));
        next->click();
        QCOMPARE(labelText(*console, "标签环节"), QStringLiteral("比赛结束"));
        QVERIFY(!next->isEnabled());
        // Past the end there is nothing to move to; the button says nothing wrong meanwhile.
        QVERIFY(!control<QLabel>(*console, "标签环节提示")->isVisibleTo(console));
    }
    StartedProgram again(dirs, true);
    QVERIFY(!again.exitStatus);
    QCOMPARE(labelText(*again.windows->console(), "标签环节"), QStringLiteral("比赛结束"));
    QVERIFY(!control<QPushButton>(*again.windows->console(), "按钮撤销环节")->isEnabled());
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
    QVERIFY(!program.windows->rounds());
    QVERIFY(!program.windows->console()->findChild<QWidget*>(QStringLiteral("环节面板")));
}

QTEST_MAIN(TestPlanPanel)
#include "tst_planpanel.moc"
