// One presenter at a venue: the same keys in the stage and the console, the
// right-click menu and the F1 page built from the same actions, where the
// console opens on one screen or two, what the stage hides from the hall
// while the console is elsewhere, and the console's layout on a laptop.
// Built three times, each with the screens of one venue from Qt's offscreen
// screen file: one 1920 × 1080 screen (ONE_WIDE), one 1024 × 768 screen
// (ONE_SMALL), and a 1366 × 768 laptop beside a 1920 × 1080 projector (TWO).
#include "core/contest/AnswerTimer.h"
#include "core/contest/Contest.h"
#include "core/contest/Scores.h"
#include "core/files/DisplaySettingsFile.h"
#include "gui/buzz/BuzzWindows.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestKeys.h"
#include "gui/console/ContestWindows.h"
#include "gui/scores/ScorePanel.h"
#include "gui/scores/ScoreWindows.h"
#include "gui/scores/Scoreboard.h"
#include "gui/settings/SettingsWindow.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

namespace {

// Expected totals in the tests follow from these lines: every team starts at 100, a right 必答题
// gives 110, a confirmed foul in 抢答题 takes 5 and gives 95, and the second stake of 风险题 gives 120.
// The digits after the team names are their buzz keys, so changing one also changes which key a
// test must press.
const QByteArray kRules = "[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                          "[rules]\n必答题=10,0\n抢答题=10,-10,-5\n风险题=10/20/30\n";

// The source the timer reads its limits from. Both limits are 30 seconds, so the 31000 ms that the
// laptop test adds to the clock are just past the end.
TimerSettings thirtySeconds()
{
    TimerSettings settings;
    settings.objectiveSeconds = 30;
    settings.subjectiveSeconds = 30;
    return settings;
}

// A program with teams, a timer and its console open, as a presenter starts it.
struct Venue {
    // Members are destroyed in reverse order: the program goes before the timer it was shown, the
    // timer before the clock and sound it was built with, and the directories last.
    TestDirectories dirs;
    FakeClock clock;
    RecordingSound sound;
    AnswerTimer timer{clock, sound};
    std::unique_ptr<StartedProgram> program;
    ConsoleWindow* console = nullptr;

    // The order matters: the bank, the group list and both settings files must be on disk before
    // StartedProgram is built, and the stage must be showing before the console opens, because the
    // console's place is judged against it. An empty rules or displaySettings writes no file at
    // all.
    explicit Venue(const QByteArray& rules = kRules, const QByteArray& displaySettings = {})
    {
        QList<QuestionValues> questions;
        // Three questions for each group, named from the group's first character: 必1, 必2, 必3, 抢1
        // and so on, nine in all.
        for (const QString& group : {QStringLiteral("必答题"), QStringLiteral("抢答题"), QStringLiteral("风险题")})
            for (int i = 1; i <= 3; ++i)
                questions << question(group.left(1) + QString::number(i), group);
        QString error;
        // Ends the whole run, because a check that failed in a constructor would return only from
        // the constructor and leave the test working on half a venue.
        if (!createBank(dirs.bankPath(), questions, &error))
            qFatal("%s", qPrintable(error));
        dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题\r\n抢答题\r\n风险题").toUtf8());
        if (!rules.isEmpty())
            dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), rules);
        if (!displaySettings.isEmpty())
            dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), displaySettings);
        program = std::make_unique<StartedProgram>(dirs);
        timer.setSettingsSource(thirtySeconds);
        timer.follow(program->contest);
        program->windows->showTimer(timer);
        // The stage as the program shows it on its own screen, as a window.
        program->windows->showOn(QGuiApplication::primaryScreen(), false);
        program->windows->openConsole();
        console = program->windows->console();
    }
    // The accessors are const yet hand out changeable objects, since const on Venue does not reach
    // through its pointers.
    MainWindow& stage() const { return *program->window; }
    Contest& contest() const { return program->contest; }
    // Needs a venue with teams: without them the windows have no scores and the pointer is null,
    // so withoutTeamsTheirKeysStayFree() asks the windows directly.
    Scores& scores() const { return *program->windows->scores(); }
    void draw(const QString& group)
    {
        // The first press starts the rolling, the second stops it on a question, so the caller is
        // left with a drawn question of the group.
        contest().chooseGroup(group);
        contest().pressDraw();
        contest().pressDraw();
    }
    QWidget* window(const QString& which) const
    {
        // Any name but "console" means the stage.
        return which == QLatin1String("console") ? static_cast<QWidget*>(console) : &stage();
    }
    // Window shortcuts reach only the active window, and activation arrives through the event
    // loop, so a key sent without this wait could go nowhere. False when the window did not become
    // active in time.
    bool activate(QWidget* window)
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
    bool stageControlsShown() const
    {
        // True only when all three controls are visible. It is not the opposite of
        // stageControlsHidden(): with one control hidden and two visible both are false, so a test
        // that checks both also catches a half-done change.
        return control<QComboBox>(stage(), "组合框1")->isVisible() && control<QLabel>(stage(), "透明标签2")->isVisible()
            && control<QLabel>(stage(), "透明标签1")->isVisible();
    }
    bool stageControlsHidden() const
    {
        return !control<QComboBox>(stage(), "组合框1")->isVisible() && !control<QLabel>(stage(), "透明标签2")->isVisible()
            && !control<QLabel>(stage(), "透明标签1")->isVisible();
    }
};

// The popup that a right click on window opens.
QMenu* rightClick(QWidget* window)
{
    // The event needs the point twice, in the window's coordinates and on the screen. sendEvent()
    // returns once the handler has, so the menu has to open without blocking; the result is null
    // when no popup is open or it is not a QMenu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 200), window->mapToGlobal(QPoint(200, 200)));
    QApplication::sendEvent(window, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

// QtTest runs the private slots in the order declared here, each building its own Venue. The
// ONE_SMALL build runs placement() alone. moc has to see the same macros as the compiler, or the
// slots inside the #ifdef blocks would not be found as tests.
class TestOneScreen : public QObject {
    Q_OBJECT
private slots:
    void placement();
#ifdef ONE_WIDE
    void everyKeyInBothWindows_data();
    void everyKeyInBothWindows();
    void lettersTypedIntoABoxAreText();
    void menuListsEveryActionWithItsKey_data();
    void menuListsEveryActionWithItsKey();
    void menuItemDoesItsAction();
    void f1OpensTheKeysPage();
    void withoutTeamsTheirKeysStayFree();
    void aTeamThatBuzzesWithF1KeepsIt();
    void stageKeepsItsControlsOnOneScreen();
#endif
#ifdef TWO
    void stageHidesItsControlsWhileTheConsoleIsElsewhere_data();
    void stageHidesItsControlsWhileTheConsoleIsElsewhere();
    void settingsWindowAppliesTheHidingAtOnce();
    void laptopConsoleShowsTheBuzzLogAndNothingMoves();
#endif
};

void TestOneScreen::placement()
{
    Venue v;
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect desk = primary->availableGeometry();
    // Frames, not bare contents, are compared here, so that a title bar lying over the stage or
    // off the screen would count too.
    const QRect console = v.console->frameGeometry();
    const QRect stage = v.stage().frameGeometry();
    QVERIFY(v.console->isVisible());
#ifdef ONE_WIDE
    // Checks that the screen file took effect; the numbers below mean nothing on another desktop.
    QCOMPARE(desk, QRect(0, 0, 1920, 1080));
    // Room to the right of the 1024 × 768 stage: the console goes there, over none of it.
    QCOMPARE(stage, QRect(0, 0, 1024, 768));
    QVERIFY2(!console.intersects(stage), qPrintable(QStringLiteral("console at %1,%2, its least size %3 × %4")
                                                        .arg(console.x())
                                                        .arg(console.y())
                                                        .arg(v.console->pageSize().width())
                                                        .arg(v.console->pageSize().height())));
    QVERIFY(desk.contains(console));
    // The stage covers the columns 0 to 1023, so 1024 is the first free one: the console touches
    // the stage without overlapping it.
    QCOMPARE(console.left(), 1024);
    QVERIFY(!v.stage().isFullScreen());
#elif defined(ONE_SMALL)
    QCOMPARE(desk, QRect(0, 0, 1024, 768));
    QCOMPARE(stage, desk);
    // No room beside it: small, in the bottom-right corner, the stage mostly in view.
    QVERIFY(desk.contains(console));
    // QRect's bottom-right is the last pixel inside, here 1023,767 for both.
    QCOMPARE(console.bottomRight(), desk.bottomRight());
    const QRect covered = console & stage;
    // Less than half of the stage may be covered. The stage has 1024 × 768 = 786432 pixels, so the
    // overlap must stay below 393216; a console of 640 × 480 would cover 307200 and pass.
    QVERIFY2(covered.width() * covered.height() * 2 < stage.width() * stage.height(),
             qPrintable(QStringLiteral("the console covers %1 × %2 of the stage").arg(covered.width()).arg(covered.height())));
#elif defined(TWO)
    // The console on the laptop, whole; the stage full screen on the projector.
    QCOMPARE(v.console->screen()->name(), QStringLiteral("laptop"));
    QVERIFY(QRect(0, 0, 1366, 768).contains(console));
    QCOMPARE(v.stage().screen()->name(), QStringLiteral("projector"));
    // Venue asked for a plain window on the primary screen, so full screen on the projector is the
    // result of opening the console. The change of window state may need the event loop, hence the
    // retrying checks.
    QTRY_VERIFY(v.stage().isFullScreen());
    QTRY_COMPARE(v.stage().geometry(), QRect(1366, 0, 1920, 1080));
#endif
}

#ifdef ONE_WIDE

// Crosses every row with both windows, 20 keys by 2 windows, so 40 runs. A new key needs a row
// here and, if its effect is new, a branch in everyKeyInBothWindows().
void TestOneScreen::everyKeyInBothWindows_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect");
    struct Row {
        const char* name;
        const char* group; // drawn first; empty: nothing drawn
        // Key and modifiers travel through the test columns as plain ints and are cast back where
        // the key is sent.
        int key;
        int modifiers;
        // Picks both the preparation and the check in everyKeyInBothWindows(), so it must match
        // one of the strings there exactly; an unknown one ends in QFAIL.
        const char* effect;
    };
    const Row rows[] = {
        {"PageDown", "", Qt::Key_PageDown, 0, "rolling"},
        {"PageUp", "必答题", Qt::Key_PageUp, 0, "answer shown"},
        {"Ctrl+Z", "必答题", Qt::Key_Z, Qt::ControlModifier, "draw undone"},
        {"A", "", Qt::Key_A, 0, "preset one"},
        {"S", "", Qt::Key_S, 0, "preset two"},
        {"D", "", Qt::Key_D, 0, "preset three"},
        {"F", "", Qt::Key_F, 0, "preset none"},
        {"T", "必答题", Qt::Key_T, 0, "timer running"},
        {"R", "必答题", Qt::Key_R, 0, "timer running"},
        {"Y", "必答题", Qt::Key_Y, 0, "red +10"},
        {"N", "必答题", Qt::Key_N, 0, "ruled wrong"},
        {"Ctrl+1", "风险题", Qt::Key_1, Qt::ControlModifier, "stake 10"},
        {"Ctrl+3", "风险题", Qt::Key_3, Qt::ControlModifier, "stake 30"},
        {"B", "抢答题", Qt::Key_B, 0, "buzzing open"},
        {"K", "抢答题", Qt::Key_K, 0, "foul confirmed"},
        {"F2", "", Qt::Key_F2, 0, "scoreboard shown"},
        {"F11", "", Qt::Key_F11, 0, "full screen"},
        {"Ctrl+P", "", Qt::Key_P, Qt::ControlModifier, "console shown"},
        // Ctrl+I opens the 题库 window in both windows: tst_bankwindow's opens().
        {"F1", "", Qt::Key_F1, 0, "keys page"},
        {"Ctrl+Q", "", Qt::Key_Q, Qt::ControlModifier, "quit"},
    };
    for (const char* which : {"stage", "console"})
        for (const Row& row : rows)
            QTest::addRow("%s in the %s", row.name, which) << QString::fromLatin1(which) << QString::fromUtf8(row.group)
                                                           << row.key << row.modifiers << QString::fromUtf8(row.effect);
}

// Works in three steps steered by the effect: bring the venue to a state in which the key has
// something to change, send the key to the chosen window, then look for the change in the contest,
// the scores, the timer or the windows.
void TestOneScreen::everyKeyInBothWindows()
{
    QFETCH(QString, which);
    QFETCH(QString, group);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);

    Venue v;
    if (!group.isEmpty())
        v.draw(group);
    else
        v.contest().chooseGroup(QStringLiteral("必答题"));
    if (effect == QLatin1String("foul confirmed")) {
        // Blue's key before B: a foul waiting for the presenter.
        QVERIFY(v.activate(v.console));
        // The key 3 belongs to 蓝队 in kRules. Pressed before the buzzing opens it costs nothing
        // yet: the totals stay at 100 until K confirms the foul, after which blue is expected at
        // 95.
        QTest::keyClick(v.console, Qt::Key_3);
        QCOMPARE(v.scores().totals(), (QList<qint64>{100, 100, 100}));
    }
    // None is also where a fresh contest stands, so another preset is armed first; otherwise F
    // would pass without doing anything.
    if (effect == QLatin1String("preset none"))
        v.contest().armPreset(Preset::Two);
    // Starts the timer and pauses it again, so T and R are both tried on a paused timer and both
    // must leave it running.
    if (effect == QLatin1String("timer running")) {
        v.timer.startOrPause();
        v.timer.startOrPause();
        QCOMPARE(v.timer.state(), AnswerTimer::State::Paused);
    }
    // The console cannot take a key while it is hidden: there Ctrl+P only brings it forward.
    if (effect == QLatin1String("console shown") && which == QLatin1String("stage"))
        v.console->hide();
    QWidget* window = v.window(which);
    QVERIFY(v.activate(window));
    // Attached before the key is sent, since a spy records only what is emitted after it was made.
    QSignalSpy quit(v.program->windows, &ContestWindows::quitRequested);

    QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Only full screen is checked with a retry; every other effect must be there as soon as
    // keyClick() returns.
    if (effect == QLatin1String("rolling"))
        QCOMPARE(v.contest().phase(), Contest::Phase::Rolling);
    else if (effect == QLatin1String("answer shown"))
        QVERIFY(v.contest().answerShown());
    else if (effect == QLatin1String("draw undone"))
        QVERIFY(!v.contest().undoableDraw());
    else if (effect == QLatin1String("preset one"))
        QCOMPARE(v.contest().pendingPreset(), Preset::One);
    else if (effect == QLatin1String("preset two"))
        QCOMPARE(v.contest().pendingPreset(), Preset::Two);
    else if (effect == QLatin1String("preset three"))
        QCOMPARE(v.contest().pendingPreset(), Preset::Three);
    else if (effect == QLatin1String("preset none"))
        QCOMPARE(v.contest().pendingPreset(), Preset::None);
    else if (effect == QLatin1String("timer running"))
        QCOMPARE(v.timer.state(), AnswerTimer::State::Running);
    else if (effect == QLatin1String("red +10"))
        QCOMPARE(v.scores().totals(), (QList<qint64>{110, 100, 100}));
    else if (effect == QLatin1String("ruled wrong"))
        QVERIFY(v.scores().runEvents().size() == 1 && !v.scores().runEvents().first().right);
    else if (effect == QLatin1String("stake 10"))
        QCOMPARE(v.scores().stake(), std::optional<qint64>(10));
    else if (effect == QLatin1String("stake 30"))
        QCOMPARE(v.scores().stake(), std::optional<qint64>(30));
    else if (effect == QLatin1String("buzzing open"))
        QCOMPARE(v.program->windows->buzzWindows()->round().state(), BuzzRound::State::Open);
    else if (effect == QLatin1String("foul confirmed"))
        QCOMPARE(v.scores().totals(), (QList<qint64>{100, 100, 95}));
    else if (effect == QLatin1String("scoreboard shown"))
        QVERIFY(v.program->windows->scoreWindows()->scoreboard().isVisible());
    else if (effect == QLatin1String("full screen"))
        QTRY_VERIFY(v.stage().isFullScreen());
    else if (effect == QLatin1String("console shown"))
        QVERIFY(v.console->isVisible());
    else if (effect == QLatin1String("keys page"))
        QVERIFY(v.program->windows->keysHelp() && v.program->windows->keysHelp()->isVisible());
    else if (effect == QLatin1String("quit"))
        QCOMPARE(quit.size(), 1);
    else
        QFAIL("no such effect");
    // An action that did its work but also raised a message to the presenter fails here, with the
    // message as the reason.
    QVERIFY2(v.program->notices.texts.isEmpty(), qPrintable(v.program->notices.texts.join(u'\n')));
}

// Y, A and T would rule an answer right, arm a preset and start the timer. With the cursor in the
// reason box they must come out as text and leave all three untouched.
void TestOneScreen::lettersTypedIntoABoxAreText()
{
    Venue v;
    v.draw(QStringLiteral("必答题"));
    QVERIFY(v.activate(v.console));
    auto* reason = control<QLineEdit>(*v.console, "编辑框加减分理由");
    reason->setFocus();
    for (const Qt::Key key : {Qt::Key_Y, Qt::Key_A, Qt::Key_T})
        QTest::keyClick(reason, key);
    // Lower case because the keys are sent without Shift.
    QCOMPARE(reason->text(), QStringLiteral("yat"));
    QVERIFY(v.scores().runEvents().isEmpty());
    QCOMPARE(v.contest().pendingPreset(), Preset::None);
    // Drawing alone does not start the timer, so Hidden is the state from before the typing.
    QCOMPARE(v.timer.state(), AnswerTimer::State::Hidden);
}

void TestOneScreen::menuListsEveryActionWithItsKey_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("stage") << "stage";
    QTest::newRow("console") << "console";
}

// Opens the menu on a 风险题, the group with stakes, so that the stake actions have something to
// offer, and compares it with the table of action specs.
void TestOneScreen::menuListsEveryActionWithItsKey()
{
    QFETCH(QString, which);
    Venue v;
    v.draw(QStringLiteral("风险题"));
    QWidget* window = v.window(which);
    QVERIFY(v.activate(window));
    QMenu* menu = rightClick(window);
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("右键菜单"));

    // The lists are compared in order, so the menu must follow the sequence of
    // contestActionSpecs(), not just hold the same entries.
    QStringList listed;
    for (QAction* item : menu->actions())
        if (!item->isSeparator())
            listed << item->objectName();
    QStringList expected;
    // The venue has teams but no plan of rounds.
    for (const ContestActionSpec& spec : contestActionSpecs())
        if (!spec.planOnly)
            expected << spec.id;
    // Of the stakes, those of the group on screen: 10, 20 and 30.
    for (int i = 3; i < kStakeKeys; ++i)
        expected.removeOne(stakeActionId(i));
    QCOMPARE(listed, expected);
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        // The search cannot come back empty, since the comparison above has already matched every
        // listed name with a spec. cbegin() and cend() come from separate calls, so
        // contestActionSpecs() must return a reference to one lasting list.
        const ContestActionSpec& spec = *std::find_if(contestActionSpecs().cbegin(), contestActionSpecs().cend(),
                                                      [item](const ContestActionSpec& s) { return s.id == item->objectName(); });
        // The same action as the key's, showing the key.
        QCOMPARE(item, v.program->windows->action(spec.id));
        QCOMPARE(item->shortcut(), spec.key);
        QVERIFY(!item->text().isEmpty());
    }
    // Index 1 is the second stake, hence 押20 on the key Ctrl+2: the id counts from 0 and the key
    // from 1.
    QCOMPARE(v.program->windows->action(stakeActionId(1))->text(), QStringLiteral("押20"));
    QCOMPARE(v.program->windows->action(stakeActionId(1))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    menu->close();
}

void TestOneScreen::menuItemDoesItsAction()
{
    Venue v;
    v.draw(QStringLiteral("风险题"));
    QVERIFY(v.activate(&v.stage()));
    QMenu* menu = rightClick(&v.stage());
    QVERIFY(menu);
    // The cast gives both returns the type QAction*; a bare nullptr would leave the lambda with
    // two return types.
    const auto item = [menu](const QString& id) {
        for (QAction* action : menu->actions())
            if (action->objectName() == id)
                return action;
        return static_cast<QAction*>(nullptr);
    };
    // trigger() runs the action but does not close the popup, so one menu serves all four steps.
    item(QStringLiteral("动作答案"))->trigger();
    QVERIFY(v.contest().answerShown());
    // The stake has to be set before the ruling, which takes its points from it: 100 + 20 = 120
    // for 红队.
    item(stakeActionId(1))->trigger();
    QCOMPARE(v.scores().stake(), std::optional<qint64>(20));
    item(QStringLiteral("动作对"))->trigger();
    QCOMPARE(v.scores().totals(), (QList<qint64>{120, 100, 100}));
    item(QStringLiteral("动作比分榜"))->trigger();
    QVERIFY(v.program->windows->scoreWindows()->scoreboard().isVisible());
    menu->close();
}

void TestOneScreen::f1OpensTheKeysPage()
{
    Venue v;
    QVERIFY(v.activate(&v.stage()));
    QTest::keyClick(&v.stage(), Qt::Key_F1);
    // A guarded pointer, which turns null when the dialog is destroyed. The end of the test relies
    // on that to see that closing the page also deletes it.
    QPointer<QDialog> page = v.program->windows->keysHelp();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("keysHelp"));
    QCOMPARE(page->windowTitle(), QStringLiteral("按键一览"));
    // In front of the presenter: over the console, which the hall does not see.
    QCOMPARE(page->parentWidget(), v.console);
    auto* table = control<QTableWidget>(*page, "按键表");
    QStringList rows;
    // Each table row is joined as key|text, so one lookup checks that a key stands beside the
    // right description.
    for (int row = 0; row < table->rowCount(); ++row)
        rows << table->item(row, 0)->text() + u'|' + table->item(row, 1)->text();
    for (const ContestActionSpec& spec : contestActionSpecs()) {
        // Dropping the last character of the first stake's id leaves the prefix that the stake ids
        // share. The page gives all stakes one common row, checked below, and the venue has no
        // plan of rounds.
        if (spec.id.startsWith(stakeActionId(0).chopped(1)) || spec.planOnly)
            continue;
        // An action without a key is still listed, with a pointer to the right-click menu in place
        // of the key.
        const QString key = spec.key.isEmpty() ? QStringLiteral("（右键菜单）") : spec.key.toString(QKeySequence::NativeText);
        QVERIFY2(rows.contains(key + u'|' + spec.text), qPrintable(key));
    }
    QVERIFY(rows.contains(QStringLiteral("Ctrl+1 … Ctrl+9|风险题押分：按押分选项的顺序，Ctrl+1 是第一个")));
    // This row is made from the venue's own teams and their keys, so it changes with kRules.
    QVERIFY(rows.contains(QStringLiteral("各队的抢答键|抢答（红队：1，黄队：2，蓝队：3）")));
    // F1 again, from the console: the same page, not a second one.
    QVERIFY(v.activate(v.console));
    QTest::keyClick(v.console, Qt::Key_F1);
    QCOMPARE(v.program->windows->keysHelp(), page.data());
    page->close();
    // Retried because a dialog that deletes itself on closing may do so only when control is back
    // in the event loop.
    QTRY_VERIFY(!page);
}

void TestOneScreen::withoutTeamsTheirKeysStayFree()
{
    // Empty rules mean that no 比赛.ini is written, and the program starts without teams or scores.
    Venue v(QByteArray{});
    QVERIFY(!v.program->windows->scores());
    v.contest().chooseGroup(QStringLiteral("必答题"));
    QVERIFY(v.activate(&v.stage()));
    QMenu* menu = rightClick(&v.stage());
    QVERIFY(menu);
    QStringList listed;
    // Separators are not skipped here: the list is only asked whether it contains an action's id,
    // so their entries do no harm.
    for (QAction* item : menu->actions())
        listed << item->objectName();
    menu->close();
    // Checks both directions: a teamsOnly action must be missing and any other must be present.
    // There is no plan here either, so a planOnly action passes only if it is teamsOnly too.
    for (const ContestActionSpec& spec : contestActionSpecs())
        QCOMPARE(listed.contains(spec.id), !spec.teamsOnly);
    // Y is no ruling without teams, and its key is nobody's.
    QVERIFY(!v.program->windows->action(QStringLiteral("动作对"))->isVisible());
    QTest::keyClick(&v.stage(), Qt::Key_PageDown);
    QCOMPARE(v.contest().phase(), Contest::Phase::Rolling);
}

void TestOneScreen::aTeamThatBuzzesWithF1KeepsIt()
{
    // 红队 buzzes with F1, the key that otherwise opens the keys page. With the buzzing open, F1
    // must count as the buzz of team 0, the first in the list, and open no page.
    Venue v("[teams]\n1=红队,F1\n2=黄队,2\n\n[rules]\n抢答题=10,-10,-5\n");
    v.draw(QStringLiteral("抢答题"));
    QVERIFY(v.activate(&v.stage()));
    QTest::keyClick(&v.stage(), Qt::Key_B);
    QTest::keyClick(&v.stage(), Qt::Key_F1);
    QCOMPARE(v.scores().answeringTeam(), 0);
    QVERIFY(!v.program->windows->keysHelp());
    // The page is still in the menu.
    QVERIFY(v.program->windows->action(QStringLiteral("动作按键一览"))->shortcut().isEmpty());
}

void TestOneScreen::stageKeepsItsControlsOnOneScreen()
{
    // The setting is for a second screen: on one screen the presenter needs the chooser.
    Venue v(kRules, "[myset]\nhidegroup=1\n");
    // The console is open and the hiding is switched on, so the single screen is the only reason
    // left for the controls to stay.
    QVERIFY(v.console->isVisible());
    QVERIFY(v.stageControlsShown());
}

#endif

#ifdef TWO

// The controls may go only when the setting is on and the console is open. One row breaks each
// condition, and the last has a settings file without the hidegroup key, which must count as off.
void TestOneScreen::stageHidesItsControlsWhileTheConsoleIsElsewhere_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("consoleOpen");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("set, console open") << QByteArray("[myset]\nhidegroup=1\n") << true << true;
    QTest::newRow("set, console closed") << QByteArray("[myset]\nhidegroup=1\n") << false << false;
    QTest::newRow("off, console open") << QByteArray("[myset]\nhidegroup=0\n") << true << false;
    QTest::newRow("no key, console open") << QByteArray("[myset]\nq=24\n") << true << false;
}

void TestOneScreen::stageHidesItsControlsWhileTheConsoleIsElsewhere()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, consoleOpen);
    QFETCH(bool, hidden);
    Venue v(kRules, settings);
    // Waits for the stage to arrive on the projector, because the hiding depends on the two
    // windows being on different screens.
    QTRY_COMPARE(v.stage().screen()->name(), QStringLiteral("projector"));
    if (!consoleOpen)
        v.console->close();
    QCOMPARE(v.stageControlsHidden(), hidden);
    QCOMPARE(v.stageControlsShown(), !hidden);
    // Back when the console opens again, or gone again: it follows the console.
    if (hidden) {
        // Both changes are checked without waiting, so the stage has to react within close() and
        // openConsole() themselves.
        v.console->close();
        QVERIFY(v.stageControlsShown());
        v.program->windows->openConsole();
        QVERIFY(v.stageControlsHidden());
    }
}

void TestOneScreen::settingsWindowAppliesTheHidingAtOnce()
{
    Venue v;
    QVERIFY(v.stageControlsShown());
    // openSettings() returns only when its modal window closes, so the steps inside the window are
    // queued first and run from the window's own event loop. A QVERIFY that fails in here leaves
    // only the lambda, not the test function.
    QTimer::singleShot(0, [] {
        auto* settings = qobject_cast<SettingsWindow*>(QApplication::activeModalWidget());
        QVERIFY(settings);
        auto* box = control<QCheckBox>(*settings, "复选隐藏组别");
        QCOMPARE(box->text(), QStringLiteral("控制台在另一屏幕时，大屏幕不显示组别框和题数行"));
        QVERIFY(!box->isChecked());
        box->setChecked(true);
        control<QPushButton>(*settings, "按钮1")->click();
        // Closes the window if the button left it open; otherwise openSettings() would never
        // return and the test would hang.
        if (settings->isVisible())
            settings->reject();
    });
    v.program->windows->openSettings();
    // Checks the saved file and then the running stage: the choice must be stored and must also
    // take effect without a restart.
    QVERIFY(readDisplaySettings(v.dirs.paths().displaySettingsFile()).hideGroupOnStage);
    QVERIFY(v.stageControlsHidden());
    QVERIFY2(v.program->notices.texts.isEmpty(), qPrintable(v.program->notices.texts.join(u'\n')));
}

void TestOneScreen::laptopConsoleShowsTheBuzzLogAndNothingMoves()
{
    Venue v;
    v.draw(QStringLiteral("必答题"));
    // Lets the layout settle after the draw, so that the heights measured below are final.
    QTest::qWait(50);
    QCOMPARE(v.console->screen()->name(), QStringLiteral("laptop"));
    // The buzz log: several presses in view (four; a list's bare least shows
    // three here and one on a laptop's real fonts).
    auto* log = control<QListWidget>(*v.console, "列表抢答");
    for (int i = 0; i < 6; ++i)
        log->addItem(QStringLiteral("黄队 +0.04%1 s").arg(i));
    // Measured from a real row rather than written as a number, because the height follows the
    // font. With rows of 20 px, for example, the viewport must be at least 80 px high.
    const int row = log->visualItemRect(log->item(0)).height();
    QVERIFY(row > 0);
    QVERIFY2(log->viewport()->height() >= 4 * row,
             qPrintable(QStringLiteral("%1 px for rows of %2 px").arg(log->viewport()->height()).arg(row)));

    // The answer time runs out: the hint appears and every button stays put.
    QTest::qWait(50);
    QList<QPushButton*> buttons = v.console->findChildren<QPushButton*>();
    QList<QPoint> before;
    // Positions are taken relative to the console, not to the button's parent, so a whole panel
    // sliding down is noticed even when its buttons keep their places inside it.
    for (QPushButton* button : buttons)
        before << button->mapTo(v.console, QPoint());
    v.timer.startOrPause();
    // The fake clock jumps 31 s past a limit of 30 s, and update() makes the timer look at it, so
    // nothing has to wait for real time.
    v.clock.now += 31000;
    v.timer.update();
    QCOMPARE(v.timer.state(), AnswerTimer::State::Expired);
    QTRY_VERIFY(control<QLabel>(*v.console, "标签超时")->isVisible());
    // Gives the layout its chance to react to the new label before the positions are compared;
    // without it a shift could come after the check.
    QApplication::processEvents();
    for (int i = 0; i < buttons.size(); ++i)
        QVERIFY2(buttons[i]->mapTo(v.console, QPoint()) == before[i], qPrintable(buttons[i]->objectName()));
}

#endif

int main(int argc, char** argv)
{
    // The venue's screens, named from the working folder: the platform's
    // options are split at colons, which a drive letter has.
    QTemporaryFile file(QStringLiteral("screens-XXXXXX.json"));
    // The file gets its real name only when it is opened. It is removed when the object goes out
    // of scope, so it must be declared before the application and outlive it.
    if (!file.open())
        return 1;
#ifdef ONE_WIDE
    file.write(R"({"screens":[{"name":"wide","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"dpr":1}]})");
#elif defined(ONE_SMALL)
    file.write(R"({"screens":[{"name":"small","x":0,"y":0,"width":1024,"height":768,"logicalDpi":96,"dpr":1}]})");
#else
    // The projector starts at x = 1366, exactly where the laptop ends, so the two screens meet
    // without gap or overlap. placement() expects the same numbers.
    file.write(R"({"screens":[{"name":"laptop","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,"dpr":1},)"
               R"({"name":"projector","x":1366,"y":0,"width":1920,"height":1080,"logicalDpi":96,"dpr":1}]})");
#endif
    // Writes out what is still buffered; closing does not delete the temporary file, and Qt reads
    // it by name below.
    file.close();
    const QString config = QDir::current().relativeFilePath(file.fileName());
    // Must be set before QApplication is constructed, which is when Qt loads its platform plugin
    // and reads the screens.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication application(argc, argv);
    TestOneScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_onescreen.moc"
