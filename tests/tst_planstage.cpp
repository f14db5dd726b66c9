// The plan on the stage, in the program as main() builds it: the plan line
// (whose turn, a stake, a pass, a void), the title card between rounds and
// Ctrl+→ on either window, where they sit on 4:3 and 16:9 screens, and a
// buzz-in question nobody takes within the round's time void by itself, on
// the fake clock the answer timer runs on.
#include "core/bank/Journal.h"
#include "core/contest/AnswerTimer.h"
#include "core/contest/BuzzLog.h"
#include "core/contest/BuzzSession.h"
#include "core/contest/ContestResults.h"
#include "core/contest/RoundLog.h"
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestKeys.h"
#include "gui/console/ContestWindows.h"
#include "gui/scores/ScoreColours.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/scores/ScoreWindows.h"
#include "gui/scores/Scoreboard.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/PlanStage.h"
#include "gui/timer/TimerDisplay.h"
#include "tests/support/ProgramFixture.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

const QByteArray kBuzzFirst = "[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                              "[rounds]\n"
                              "第一环节=抢答题,抢答,共5题,20秒,10,-10,-10\n"
                              "第二环节=必答题,必答,每队1题,不计时,10,0\n";

QList<QuestionValues> planQuestions()
{
    return questionsIn({QStringLiteral("抢答题"), QStringLiteral("必答题")}, 6);
}

const QByteArray kPlan = "[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n\n"
                         "[members]\n红队=张三,李四\n\n"
                         "[rounds]\n"
                         "第一环节=必答题,必答,每队1题,30秒,10,0\n"
                         "第二环节=风险题,风险,每队1题,60秒,10/20/30,淘汰=1\n"
                         "第三环节=选答题,选答,共60题,30秒,20,0\n";

QList<QuestionValues> stageQuestions()
{
    return questionsIn({QStringLiteral("必答题"), QStringLiteral("风险题"), QStringLiteral("选答题")}, 60);
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A key event as the window system delivers it, with its own time.
void tap(QWidget* window, Qt::Key key, quint64 at)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, QString());
        event.setTimestamp(type == QEvent::KeyPress ? at : at + 40);
        QApplication::sendEvent(target, &event);
    }
}

int rowsOf(const QString& bankPath, const QString& kind)
{
    int rows = 0;
    for (const JournalEntry& entry : journalOf(bankPath))
        rows += entry.kind == kind && !entry.undone ? 1 : 0;
    return rows;
}

} // namespace

class TestPlanStage : public QObject {
    Q_OBJECT
private slots:
    void planKeepsClearOfTheStage_data();
    void planKeepsClearOfTheStage();
    void lineSaysWhereThePlanStands_data();
    void lineSaysWhereThePlanStands();
    void titleCardBetweenRoundsAndCtrlRightInBothWindows();
    void keysOfTeamsOutOrNotInTurnDoNothing();
    void boardPicksUndoAndRestart();
    void stepByStepStemThenOptionsThenAnswer();
    void buzzInNobodyTakesInTimeIsVoid_data();
    void buzzInNobodyTakesInTimeIsVoid();
    void drawKeyInBoardRoundPicksNothingAtRandom_data();
    void drawKeyInBoardRoundPicksNothingAtRandom();
    void scoreboardGreysTeamsOut();
    void scoreboardPutsTeamsOutBelowThoseStanding_data();
    void scoreboardPutsTeamsOutBelowThoseStanding();
    void voidTakesTimeUpOffTheStage_data();
    void voidTakesTimeUpOffTheStage();
};

void TestPlanStage::planKeepsClearOfTheStage_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("4:3, 1024x768") << QSize(1024, 768);
    QTest::newRow("4:3, 1600x1200") << QSize(1600, 1200);
    QTest::newRow("16:9, 1920x1080") << QSize(1920, 1080);
    QTest::newRow("16:9, 3840x2160") << QSize(3840, 2160);
}

void TestPlanStage::planKeepsClearOfTheStage()
{
    QFETCH(QSize, window);
    ProgramFixture f(stageQuestions(), {{QStringLiteral("data/比赛.ini"), kPlan}});
    MainWindow& stage = *f.window;
    stage.setFixedSize(window);
    QVERIFY(QTest::qWaitForWindowExposed(&stage));
    QTRY_COMPARE(stage.size(), window);
    PlanStage& plan = *f.program->windows->planStage();
    const SceneScale scale = stage.sceneScale();
    const QRect strip = f.program->windows->scoreWindows()->strip().geometry();
    // The controls the presenter and the hall still need with the card or the board up.
    QList<std::pair<QString, QRect>> kept = {{QStringLiteral("score strip"), strip},
                                             {QStringLiteral("timer"), scale.map(MainWindow::timerArea())}};
    for (const char* name : {"按钮抽题", "按钮答案", "透明标签1", "组合框1", "透明标签2"}) {
        auto* control = stage.findChild<QWidget*>(QString::fromUtf8(name));
        QVERIFY2(control, name);
        kept << std::pair{QString::fromUtf8(name), control->geometry()};
    }
    QVERIFY(plan.card().isVisible());
    QVERIFY(plan.line().isVisible());
    // The card and the line: inside the window, clear of each other and of every control kept.
    const QList<std::pair<QString, QWidget*>> shown = {
        {QStringLiteral("card"), &plan.card()}, {QStringLiteral("line"), &plan.line()}, {QStringLiteral("board"), &plan.board()}};
    for (const auto& [what, widget] : shown) {
        const QRect at = widget->geometry();
        QVERIFY2(stage.rect().contains(at), qPrintable(what + u' ' + rectText(at)));
        for (const auto& [name, rect] : kept)
            QVERIFY2(!at.intersects(rect), qPrintable(what + QStringLiteral(" covers ") + name));
    }
    QVERIFY(!plan.line().geometry().intersects(plan.card().geometry()));
    // The name over the rule, both inside the card.
    const RoundTitleCard& card = plan.card();
    QVERIFY(card.rect().contains(card.nameRect()));
    QVERIFY(card.rect().contains(card.ruleRect()));
    QVERIFY(!card.nameRect().intersects(card.ruleRect()));
    QCOMPARE(card.name(), QStringLiteral("第一环节"));
    // The board's 60 tiles: each inside the board, none touching another, each big enough to read.
    QuestionBoard& board = plan.board();
    board.showBoard(60, {});
    for (int number = 1; number <= 60; ++number) {
        const QRect tile = board.tileRect(number);
        QVERIFY2(board.rect().contains(tile), qPrintable(QString::number(number) + u' ' + rectText(tile)));
        if (number > 1)
            QVERIFY2(!tile.intersects(board.tileRect(number - 1)), qPrintable(QString::number(number)));
        QVERIFY(tile.height() >= scale.length(40));
    }
    QVERIFY(!board.tileRect(1).intersects(board.tileRect(13)));
}

void TestPlanStage::lineSaysWhereThePlanStands_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("line");
    // d a draw, y/n a ruling, p a pass, s<stake>, a the next round.
    const QString firstRound = "d y d y d n d y";
    QTest::newRow("the team in turn and its member") << ""
                                                     << "轮到 红队（张三）";
    QTest::newRow("the next team after a ruling") << "d y"
                                                  << "轮到 黄队";
    QTest::newRow("a stake round asks for a stake") << firstRound + " a"
                                                    << "轮到 红队（张三）：押分或弃权";
    QTest::newRow("the stake, before the question") << firstRound + " a s20"
                                                    << "红队 押 20 分";
    QTest::newRow("a pass, until the next question") << firstRound + " a p"
                                                     << "红队 弃权";
    QTest::newRow("the next team's stake after the pass") << firstRound + " a p s30"
                                                          << "黄队 押 30 分";
    QTest::newRow("the question after a pass") << firstRound + " a p s30 d"
                                               << "黄队 押 30 分";
    QTest::newRow("the board asks for a number") << firstRound + " a p p p p a"
                                                 << "轮到 红队（张三）：请选题号";
}

void TestPlanStage::lineSaysWhereThePlanStands()
{
    QFETCH(QString, script);
    QFETCH(QString, line);
    ProgramFixture f(stageQuestions(), {{QStringLiteral("data/比赛.ini"), kPlan}});
    Rounds& rounds = *f.program->windows->rounds();
    Scores& scores = *f.program->windows->scores();
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        QString error;
        bool done = true;
        switch (step.front().unicode()) {
        case 'd':
            f.draw();
            break;
        case 'y':
        case 'n':
            done = scores.rule(step == u'y', &error);
            break;
        case 'p':
            done = rounds.pass(&error);
            break;
        case 's':
            done = scores.chooseStake(step.mid(1).toLongLong(), &error);
            break;
        case 'a':
            done = rounds.advance(&error);
            break;
        }
        QVERIFY2(done, qPrintable(step + u' ' + error));
    }
    const PlanLine& shown = f.program->windows->planStage()->line();
    QCOMPARE(shown.text(), line);
    QVERIFY(shown.isVisibleTo(f.window));
    QCOMPARE(shown.accessibleName(), line);
}

void TestPlanStage::titleCardBetweenRoundsAndCtrlRightInBothWindows()
{
    ProgramFixture f(stageQuestions(), {{QStringLiteral("data/比赛.ini"), kPlan}}, true);
    ContestWindows& windows = *f.program->windows;
    RoundTitleCard& card = windows.planStage()->card();
    QVERIFY(card.isVisibleTo(f.window));
    QCOMPARE(card.rule(), QStringLiteral("必答 每队1题，每题30秒；答对 10 分，答错 0 分"));
    // Gone at the first draw: the rolling preview already.
    f.contest().pressDraw();
    QVERIFY(!card.isVisibleTo(f.window));
    f.contest().pressDraw();
    QVERIFY(!card.isVisibleTo(f.window));
    // Ctrl+→ on the stage: the next round, and its card.
    QVERIFY(f.activate(f.window));
    QTest::keyClick(f.window, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(windows.rounds()->state().round, 1);
    QVERIFY(card.isVisibleTo(f.window));
    QCOMPARE(card.name(), QStringLiteral("第二环节"));
    // A pass before the first question leaves the card up, with the pass on the line under it.
    QString error;
    QVERIFY2(windows.rounds()->pass(&error), qPrintable(error));
    QVERIFY(card.isVisibleTo(f.window));
    QCOMPARE(windows.planStage()->line().text(), QStringLiteral("红队 弃权"));
    // The undo of the move brings the first round back, which has had its card.
    QVERIFY2(windows.rounds()->undoNewest(&error), qPrintable(error));
    QVERIFY2(windows.rounds()->undoNewest(&error), qPrintable(error));
    QCOMPARE(windows.rounds()->state().round, 0);
    QVERIFY(!card.isVisibleTo(f.window));
    // Ctrl+→ in the console too, the same action.
    QVERIFY(f.activate(f.console));
    QTest::keyClick(f.console, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(windows.rounds()->state().round, 1);
    QVERIFY(card.isVisibleTo(f.window));
    // In the right-click menu with its key, and on the F1 page.
    QAction* next = windows.action(QStringLiteral("动作下一环节"));
    QVERIFY(next);
    std::unique_ptr<QMenu> menu(windows.buildContextMenu(f.window));
    QVERIFY(menu->actions().contains(next));
    QCOMPARE(next->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Right));
    windows.showKeysHelp();
    QDialog* page = windows.keysHelp();
    QVERIFY(page);
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("按键表"));
    QVERIFY(table);
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << table->item(row, 0)->text() + u'|' + table->item(row, 1)->text();
    QVERIFY2(rows.contains(next->shortcut().toString(QKeySequence::NativeText) + u'|' + next->text()),
             qPrintable(rows.join(u'\n')));
    page->close();
}

void TestPlanStage::keysOfTeamsOutOrNotInTurnDoNothing()
{
    const QByteArray rules = "[contest]\nstart=0\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                             "[rounds]\n必答=必答题,必答,每队1题,30秒,10,0,淘汰=1\n抢答=抢答题,抢答,共5题,20秒,10,-10,-10\n";
    ProgramFixture f(questionsIn({QStringLiteral("必答题"), QStringLiteral("抢答题")}, 6),
                     {{QStringLiteral("data/比赛.ini"), rules}});
    StartedProgram& p = *f.program;
    QVERIFY2(p.notices.texts.isEmpty(), qPrintable(p.notices.texts.join(u'\n')));
    QVERIFY(f.activate(f.window));
    BuzzSession& buzz = *p.windows->buzzSession();
    const QString bank = f.dirs.bankPath();
    // 必答: the teams not in turn are barred, the one in turn is not.
    f.draw();
    QCOMPARE((QList<BuzzRecord::Why>{buzz.barred(0), buzz.barred(1), buzz.barred(2)}),
             (QList<BuzzRecord::Why>{BuzzRecord::Why::None, BuzzRecord::Why::NotInTurn, BuzzRecord::Why::NotInTurn}));
    QString error;
    Scores& scores = *p.windows->scores();
    QVERIFY2(scores.rule(true, &error), qPrintable(error));
    QCOMPARE((QList<BuzzRecord::Why>{buzz.barred(0), buzz.barred(1), buzz.barred(2)}),
             (QList<BuzzRecord::Why>{BuzzRecord::Why::NotInTurn, BuzzRecord::Why::None, BuzzRecord::Why::NotInTurn}));
    for (const bool right : {true, false}) {
        f.draw();
        QVERIFY2(scores.rule(right, &error), qPrintable(error));
    }
    // 蓝队 the lowest: out at the round's end, grey on the strip.
    QVERIFY2(p.windows->rounds()->advance(&error), qPrintable(error));
    ScoreStrip& strip = p.windows->scoreWindows()->strip();
    QCOMPARE((QList<bool>{strip.isOut(0), strip.isOut(1), strip.isOut(2)}), (QList<bool>{false, false, true}));
    QVERIFY2(strip.accessibleName().contains(QStringLiteral("蓝队 0（已淘汰）")), qPrintable(strip.accessibleName()));
    // In the buzz-in round its key does nothing, before the others' presses and after.
    f.draw();
    QCOMPARE(rowsOf(bank, JournalKind::BuzzOpen), 0);
    const int pressesBefore = rowsOf(bank, JournalKind::BuzzPress);
    tap(f.window, Qt::Key_B, 5000);
    tap(f.window, Qt::Key_3, 5100);
    QCoreApplication::processEvents();
    QCOMPARE(buzz.round().winner(), -1);
    QCOMPARE(rowsOf(bank, JournalKind::BuzzPress), pressesBefore);
    tap(f.window, Qt::Key_2, 5200);
    QCoreApplication::processEvents();
    QCOMPARE(buzz.round().winner(), 1);
    // After a restart the team is still out.
    f.program.reset();
    f.program = std::make_unique<StartedProgram>(f.dirs);
    QCOMPARE(f.program->windows->buzzSession()->barred(2), BuzzRecord::Why::Out);
    QVERIFY(f.program->windows->scoreWindows()->strip().isOut(2));
}

void TestPlanStage::boardPicksUndoAndRestart()
{
    const QByteArray rules = "[contest]\nstart=0\n\n[teams]\n1=红队,1\n2=黄队,2\n\n"
                             "[rounds]\n选答=选答题,选答,共6题,30秒,20,0\n";
    ProgramFixture f(questionsIn({QStringLiteral("选答题")}, 8), {{QStringLiteral("data/比赛.ini"), rules}}, true);
    const auto board = [&f]() -> QuestionBoard& { return f.program->windows->planStage()->board(); };
    const auto current = [&f] { return f.contest().current() ? f.contest().current()->number : QString(); };
    RoundTitleCard& card = f.program->windows->planStage()->card();
    QVERIFY(card.isVisibleTo(f.window));
    QVERIFY(!board().isVisibleTo(f.window));
    // A click puts the card away: the board is there to pick from.
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.rect().center());
    QVERIFY(board().isVisibleTo(f.window));
    QCOMPARE(board().count(), 6);

    // A click on tile 2: the group's second question shows, and the board goes for it.
    QTest::mouseClick(&board(), Qt::LeftButton, {}, board().tileRect(2).center());
    QCOMPARE(current(), QStringLiteral("选2"));
    QVERIFY(!board().isVisibleTo(f.window));
    QString error;
    QVERIFY2(f.program->windows->scores()->rule(true, &error), qPrintable(error));
    QVERIFY(board().isVisibleTo(f.window));
    QCOMPARE(board().picked(), QList<int>{2});

    // A picked tile does nothing.
    QTest::mouseClick(&board(), Qt::LeftButton, {}, board().tileRect(2).center());
    QCOMPARE(board().picked(), QList<int>{2});
    QCOMPARE(f.contest().draws().size(), 1);

    // The number typed on the console, and Enter.
    auto* entry = f.console->findChild<QLineEdit*>(QStringLiteral("输入环节"));
    QVERIFY(entry);
    entry->setText(QStringLiteral("5"));
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(current(), QStringLiteral("选5"));
    QCOMPARE(f.program->windows->rounds()->state().picked, (QList<int>{2, 5}));
    // The draw's undo (Ctrl+Z takes the newest draw) gives the tile back.
    QVERIFY(f.contest().undoLastDraw());
    QCOMPARE(f.program->windows->rounds()->state().picked, QList<int>{2});
    QVERIFY(board().isVisibleTo(f.window));
    QCOMPARE(f.drawn(), (QVariantList{0, 1, 0, 0, 0, 0, 0, 0}));

    // After a restart: tile 2 still picked, its question still drawn, the board up (the round under way).
    f.program.reset();
    f.program = std::make_unique<StartedProgram>(f.dirs);
    QVERIFY(!f.program->exitStatus);
    QCOMPARE(board().picked(), QList<int>{2});
    QVERIFY(board().isVisibleTo(f.program->window));
    QCOMPARE(f.drawn(), (QVariantList{0, 1, 0, 0, 0, 0, 0, 0}));
}

void TestPlanStage::stepByStepStemThenOptionsThenAnswer()
{
    const QByteArray rules = "[contest]\nstart=0\n\n[teams]\n1=红队,1\n2=黄队,2\n\n"
                             "[rounds]\n分步=必答题,必答,每队2题,30秒,10,0,分步\n一次=风险题,必答,每队1题,30秒,10,0\n";
    ProgramFixture f(questionsIn({QStringLiteral("必答题"), QStringLiteral("风险题")}, 6),
                     {{QStringLiteral("data/比赛.ini"), rules}});
    auto* stem = f.window->findChild<QLabel*>(QStringLiteral("透明标签题干"));
    auto* answer = f.window->findChild<QLabel*>(QStringLiteral("标签答案"));
    QVERIFY(stem && answer);
    QVERIFY(f.activate(f.window));
    const auto whole = [&f] { return f.contest().current()->stem + QStringLiteral("\n\nA.甲\nB.乙\n"); };
    // The stem alone, then the options on O.
    f.draw();
    QCOMPARE(stem->text(), f.contest().current()->stem);
    QTest::keyClick(f.window, Qt::Key_O);
    QCOMPARE(stem->text(), whole());
    QVERIFY(!answer->isVisible());
    // O again does nothing more; the answer comes last.
    QTest::keyClick(f.window, Qt::Key_O);
    QCOMPARE(stem->text(), whole());
    QTest::keyClick(f.window, Qt::Key_PageUp);
    QVERIFY(answer->isVisible());
    // The answer before the options brings them too.
    f.draw();
    QCOMPARE(stem->text(), f.contest().current()->stem);
    QTest::keyClick(f.window, Qt::Key_PageUp);
    QCOMPARE(stem->text(), whole());
    QVERIFY(answer->isVisible());
    // A round without 分步: all at once, as without a plan.
    QString error;
    QVERIFY2(f.program->windows->rounds()->advance(&error), qPrintable(error));
    f.draw();
    QCOMPARE(f.contest().current()->group, QStringLiteral("风险题"));
    QCOMPARE(stem->text(), whole());
}

void TestPlanStage::buzzInNobodyTakesInTimeIsVoid_data()
{
    QTest::addColumn<QString>("presses"); // before the time: w a win ruled wrong, h a win held
    QTest::addColumn<qint64>("waitMs");
    QTest::addColumn<bool>("voided");
    QTest::newRow("nobody within the time") << "" << qint64(20000) << true;
    QTest::newRow("nobody, but the time not yet up") << "" << qint64(19900) << false;
    QTest::newRow("a team holds the question: its time, not a void") << "h" << qint64(20000) << false;
    QTest::newRow("wrong, then nobody again") << "w" << qint64(20000) << true;
}

void TestPlanStage::buzzInNobodyTakesInTimeIsVoid()
{
    QFETCH(QString, presses);
    QFETCH(qint64, waitMs);
    QFETCH(bool, voided);
    ProgramFixture f(planQuestions(), {{QStringLiteral("data/比赛.ini"), kBuzzFirst}});
    StartedProgram& p = *f.program;
    QVERIFY(!p.exitStatus);
    Rounds* rounds = p.windows->rounds();
    BuzzSession* buzz = p.windows->buzzSession();
    QVERIFY(rounds && buzz);
    f.draw();
    QCOMPARE(p.contest.current()->group, QStringLiteral("抢答题"));
    // The round's 20 seconds, though the settings file gives no time at all.
    AnswerTimer& timer = p.program->timer();
    QCOMPARE(timer.fullSeconds(), 20);
    buzz->open(5000);
    QCOMPARE(timer.state(), AnswerTimer::State::Running);
    if (!presses.isEmpty()) {
        buzz->press({0, QString(), 5100, false});
        QCoreApplication::processEvents();
        QCOMPARE(buzz->round().winner(), 0);
        if (presses == "w") {
            QString error;
            QVERIFY2(p.windows->scores()->rule(false, &error), qPrintable(error));
            buzz->open(6000);
        }
    }
    const QList<qint64> totals = p.windows->scores()->totals();
    p.clock.now += waitMs;
    timer.update();
    QCOMPARE(rowsOf(f.dirs.bankPath(), JournalKind::Void), voided ? 1 : 0);
    QCOMPARE(rounds->state().voided, voided);
    QCOMPARE(p.windows->scores()->totals(), totals);
    if (voided) {
        QCOMPARE(rounds->state().settled, 1);
        // Buzzing is over with the question: a late press does nothing.
        QVERIFY(!buzz->isBuzzing());
    }
}

void TestPlanStage::drawKeyInBoardRoundPicksNothingAtRandom_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("PageDown on the stage") << "stage key";
    QTest::newRow("PageDown on the console") << "console key";
    QTest::newRow("the stage's draw button") << "stage button";
    QTest::newRow("the console's draw button") << "console button";
}

void TestPlanStage::drawKeyInBoardRoundPicksNothingAtRandom()
{
    QFETCH(QString, how);
    const QByteArray rules = "[contest]\nstart=0\n\n[teams]\n1=红队,1\n2=黄队,2\n\n"
                             "[rounds]\n选答=选答题,选答,共2题,30秒,20,0\n必答=必答题,必答,每队1题,30秒,10,0\n";
    ProgramFixture f(questionsIn({QStringLiteral("选答题"), QStringLiteral("必答题")}, 4),
                     {{QStringLiteral("data/比赛.ini"), rules}}, true);
    StartedProgram& p = *f.program;
    QVERIFY2(p.notices.texts.isEmpty(), qPrintable(p.notices.texts.join(u'\n')));
    // The status lines of both windows: the stage's and the console's.
    auto* status = f.window->findChild<QLabel*>(QStringLiteral("透明标签2"));
    auto* consoleStatus = f.console->findChild<QLabel*>(QStringLiteral("标签状态"));
    QVERIFY(status && consoleStatus);
    QWidget* window = how.startsWith(QStringLiteral("stage")) ? static_cast<QWidget*>(f.window) : f.console;
    const auto press = [&] {
        if (how.endsWith(QStringLiteral("key"))) {
            QTest::keyClick(window, Qt::Key_PageDown);
        } else {
            auto* button = window->findChild<QPushButton*>(QStringLiteral("按钮抽题"));
            QVERIFY2(button, "按钮抽题");
            button->click();
        }
    };
    QVERIFY(f.activate(window));
    // Twice, as a draw is pressed: neither press rolls, nothing is drawn, and the stage says why.
    for (int i = 0; i < 2; ++i) {
        press();
        QCOMPARE(f.contest().phase(), Contest::Phase::Idle);
    }
    QVERIFY(f.contest().draws().isEmpty());
    QVERIFY(!f.contest().current());
    QCOMPARE(f.drawn(), (QVariantList{0, 0, 0, 0, 0, 0, 0, 0}));
    // The stage's line short enough to read at its size, the console's saying how to pick.
    QCOMPARE(status->text(), QStringLiteral("请先选题号"));
    QVERIFY2(consoleStatus->text().startsWith(QStringLiteral("请先选题号："))
                 && consoleStatus->text().contains(QStringLiteral("回车")),
             qPrintable(consoleStatus->text()));

    // The board still picks; both tiles picked, the key still draws nothing and says what comes next.
    Rounds& rounds = *p.windows->rounds();
    QString error;
    for (const int tile : {2, 1}) {
        QVERIFY2(rounds.pickTile(tile, &error), qPrintable(error));
        QVERIFY2(p.windows->scores()->rule(true, &error), qPrintable(error));
    }
    QCOMPARE(f.contest().draws().size(), 2);
    press();
    QCOMPARE(f.contest().phase(), Contest::Phase::Idle);
    QCOMPARE(f.contest().draws().size(), 2);
    QCOMPARE(status->text(), QStringLiteral("选答题已选完"));
    QVERIFY2(consoleStatus->text().contains(QStringLiteral("Ctrl+→")), qPrintable(consoleStatus->text()));

    // In the next round, taken in turn, the same press draws at random as ever.
    QVERIFY2(rounds.advance(&error), qPrintable(error));
    press();
    QCOMPARE(f.contest().phase(), Contest::Phase::Rolling);
    press();
    QCOMPARE(f.contest().draws().size(), 3);
    QCOMPARE(f.contest().current()->group, QStringLiteral("必答题"));
}

void TestPlanStage::scoreboardGreysTeamsOut()
{
    const QByteArray rules = "[contest]\nstart=0\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                             "[rounds]\n必答=必答题,必答,每队1题,30秒,10,0,淘汰=1\n抢答=抢答题,抢答,共5题,20秒,10,-10,-10\n";
    ProgramFixture f(questionsIn({QStringLiteral("必答题"), QStringLiteral("抢答题")}, 6),
                     {{QStringLiteral("data/比赛.ini"), rules}});
    StartedProgram& p = *f.program;
    QVERIFY(f.activate(f.window));
    Scores& scores = *p.windows->scores();
    QString error;
    // 红队 20 after a manual +10: 红队 and 黄队 10 or more, 蓝队 0 and out.
    for (const bool right : {true, true, false}) {
        f.draw();
        QVERIFY2(scores.rule(right, &error), qPrintable(error));
    }
    QVERIFY2(p.windows->rounds()->advance(&error), qPrintable(error));
    QTest::keyClick(f.window, Qt::Key_F2);
    Scoreboard& board = p.windows->scoreWindows()->scoreboard();
    QVERIFY(board.isVisible());
    QCOMPARE((QList<bool>{board.isOut(0), board.isOut(1), board.isOut(2)}), (QList<bool>{false, false, true}));
    QCOMPARE(board.rowTexts(), (QStringList{QStringLiteral("并列第一　红队　10"), QStringLiteral("并列第一　黄队　10"),
                                            QStringLiteral("第三　蓝队　0（已淘汰）")}));
    // The out team's row in the strip's grey, the others not: sampled at each row's left end, clear of its text.
    const QImage shot = board.grab().toImage();
    const qreal scale = shot.width() / qreal(board.width());
    const auto ground = [&](int row) {
        const QRectF line = board.rowRect(row);
        return shot.pixelColor(QPointF((line.left() + 4) * scale, line.center().y() * scale).toPoint());
    };
    QCOMPARE(ground(2), ScoreColours::outBand());
    for (const int row : {0, 1})
        QVERIFY2(ground(row) != ScoreColours::outBand(), qPrintable(ground(row).name()));
    // The strip says the same.
    QVERIFY(p.windows->scoreWindows()->strip().isOut(2));
}

void TestPlanStage::scoreboardPutsTeamsOutBelowThoseStanding_data()
{
    QTest::addColumn<bool>("planOver");
    QTest::addColumn<bool>("boardShownFirst");
    QTest::newRow("in the last round, board opened after the changes") << false << false;
    QTest::newRow("in the last round, board open while the scores change") << false << true;
    QTest::newRow("once the plan is over") << true << false;
}

void TestPlanStage::scoreboardPutsTeamsOutBelowThoseStanding()
{
    QFETCH(bool, planOver);
    QFETCH(bool, boardShownFirst);
    const QByteArray text = "[contest]\nstart=0\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n\n"
                            "[rounds]\n"
                            "初赛=必答题,必答,每队1题,30秒,10,0,淘汰=1\n"
                            "复赛=必答题,必答,每队1题,30秒,10,0,淘汰=1\n"
                            "决赛=抢答题,抢答,共5题,20秒,10,-10,-10\n";
    ProgramFixture f(questionsIn({QStringLiteral("必答题"), QStringLiteral("抢答题")}, 10),
                     {{QStringLiteral("data/比赛.ini"), text}});
    StartedProgram& p = *f.program;
    QVERIFY2(p.notices.texts.isEmpty(), qPrintable(p.notices.texts.join(u'\n')));
    QVERIFY(f.activate(f.window));
    Scores& scores = *p.windows->scores();
    Rounds& rounds = *p.windows->rounds();
    Scoreboard& board = p.windows->scoreWindows()->scoreboard();
    QString error;
    // 初赛 in turn 红 黄 蓝 绿: 绿队 alone without points goes out first.
    // 复赛 红 黄 蓝: 蓝队 the lowest goes out second.
    for (const QList<bool>& round : {QList<bool>{true, true, true, false}, QList<bool>{true, true, false}}) {
        for (const bool right : round) {
            f.draw();
            QVERIFY2(scores.rule(right, &error), qPrintable(error));
        }
        QVERIFY2(rounds.advance(&error), qPrintable(error));
    }
    QCOMPARE(rounds.state().outInRound, (QList<int>{-1, -1, 1, 0}));
    if (boardShownFirst) {
        QTest::keyClick(f.window, Qt::Key_F2);
        QVERIFY(board.isVisible());
    }
    // Manual changes after the cuts: the team out first now has the most
    // points, and a team still standing fewer than the team out second.
    QVERIFY2(scores.adjust(3, 40, QStringLiteral("复核"), &error), qPrintable(error));
    QVERIFY2(scores.adjust(0, -15, QStringLiteral("复核"), &error), qPrintable(error));
    if (planOver)
        QVERIFY2(rounds.advance(&error), qPrintable(error));
    QCOMPARE(rounds.state().round, planOver ? 3 : 2);
    if (!boardShownFirst)
        QTest::keyClick(f.window, Qt::Key_F2);
    QVERIFY(board.isVisible());

    // Those standing by score, then those out, the later out above the earlier, whatever their scores.
    QCOMPARE(board.rowTexts(),
             (QStringList{QStringLiteral("第一　黄队　20"), QStringLiteral("第二　红队　5"),
                          QStringLiteral("第三　蓝队　10（已淘汰）"), QStringLiteral("第四　绿队　40（已淘汰）")}));
    // The final ranking, as read from the journal for the ranking screen and the report, places them alike.
    const ContestResults results = contestResults(rounds.rules(), journalOf(f.dirs.bankPath()));
    QList<int> ranked;
    QList<int> places;
    for (const RankedTeam& team : results.ranking) {
        ranked << team.team;
        places << team.rank;
    }
    QList<int> shown;
    QList<int> shownPlaces;
    for (const Standing& standing : board.standings()) {
        shown << standing.team;
        shownPlaces << standing.rank;
    }
    QCOMPARE(shown, ranked);
    QCOMPARE(shownPlaces, places);
    // Still greyed, the rows of those out and only those.
    const QImage shot = board.grab().toImage();
    const qreal scale = shot.width() / qreal(board.width());
    for (int row = 0; row < 4; ++row) {
        const QRectF line = board.rowRect(row);
        const QColor ground = shot.pixelColor(QPointF((line.left() + 4) * scale, line.center().y() * scale).toPoint());
        QCOMPARE(ground == ScoreColours::outBand(), row >= 2);
    }
}

void TestPlanStage::voidTakesTimeUpOffTheStage_data()
{
    QTest::addColumn<bool>("buzzIn"); // the void: by itself at the buzz-in time, or the presenter's after an answer time
    QTest::newRow("buzz-in: nobody within the time") << true;
    QTest::newRow("in turn: 作废 after the time ran out") << false;
}

void TestPlanStage::voidTakesTimeUpOffTheStage()
{
    QFETCH(bool, buzzIn);
    const QByteArray rules = "[contest]\nstart=0\n\n[teams]\n1=红队,1\n2=黄队,2\n\n[rounds]\n"
                           + QByteArray(buzzIn ? "抢答=抢答题,抢答,共5题,20秒,10,-10,-10\n"
                                               : "必答=必答题,必答,每队2题,20秒,10,0\n");
    ProgramFixture f(planQuestions(), {{QStringLiteral("data/比赛.ini"), rules}}, true);
    StartedProgram& p = *f.program;
    QVERIFY2(p.notices.texts.isEmpty(), qPrintable(p.notices.texts.join(u'\n')));
    AnswerTimer& timer = p.program->timer();
    auto* display = f.window->findChild<TimerDisplay*>(QStringLiteral("计时显示"));
    QVERIFY(display);
    PlanLine& line = p.windows->planStage()->line();
    f.draw();
    if (buzzIn)
        p.windows->buzzSession()->open(5000);
    else
        timer.startOrPause();
    QCOMPARE(timer.state(), AnswerTimer::State::Running);
    p.clock.now += 20000;
    timer.update();
    if (!buzzIn) {
        // The team's time is up: 时间到 is right here, until the presenter voids the question.
        QCOMPARE(display->caption(), QStringLiteral("时间到"));
        auto* voidButton = f.console->findChild<QPushButton*>(QStringLiteral("按钮作废"));
        QVERIFY(voidButton && voidButton->isEnabled());
        voidButton->click();
    }
    QCOMPARE(rowsOf(f.dirs.bankPath(), JournalKind::Void), 1);
    QVERIFY2(line.text().contains(QStringLiteral("作废")), qPrintable(line.text()));
    QCOMPARE(display->caption(), QString());
    QVERIFY(!display->isVisible());
    // The next question: neither the void nor a time up.
    f.draw();
    QVERIFY2(!line.text().contains(QStringLiteral("作废")), qPrintable(line.text()));
    QCOMPARE(display->caption(), QString());
    QVERIFY(timer.state() != AnswerTimer::State::Expired);
}

QTEST_MAIN(TestPlanStage)
#include "tst_planstage.moc"
