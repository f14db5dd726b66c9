// The teams' windows as views: the audience window's score strip and its
// scoreboard, and the console's score panel, fed with plain totals and
// events and read back through their texts, geometry and signals.
#include "core/bank/ContestBank.h"
#include "core/bank/QuestionStore.h"
#include "core/contest/Contest.h"
#include "core/files/DisplaySettingsFile.h"
#include "gui/scores/ScorePanel.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/scores/Scoreboard.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/TestSupport.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

namespace {

// Gives the first count names, so a name's index is the team number used throughout the tests.
// mid() stops at the end of the list: a count above 12 still yields twelve names, and indexing by
// team beyond that would fail.
QStringList teamNames(int count)
{
    static const QStringList kNames = {QStringLiteral("红队"),   QStringLiteral("黄队"),   QStringLiteral("蓝队"),
                                       QStringLiteral("绿队"),   QStringLiteral("紫队"),   QStringLiteral("橙队"),
                                       QStringLiteral("第七队"), QStringLiteral("第八队"), QStringLiteral("第九队"),
                                       QStringLiteral("第十队"), QStringLiteral("十一队"), QStringLiteral("十二队")};
    return kNames.mid(0, count);
}

// Builds the event a ruling would leave behind. The total is taken as given, not worked out from
// change, so callers must pass a matching pair. A change of 0 counts as not right, and id keeps
// its default until a test sets it.
ScoreEvent ruling(int team, const QString& name, qint64 change, qint64 total)
{
    ScoreEvent event;
    event.kind = JournalKind::Ruling;
    event.team = team;
    event.teamName = name;
    event.change = change;
    event.total = total;
    event.right = change > 0;
    return event;
}

// The audience window alone at size, with the score strip of teams
// teams at total each and the scoreboard, shown.
struct StageWithScores {
    // The teams are set before the window is shown, and the size is fixed before show(), so the
    // first layout already has the final team count and window size.
    StageWithScores(const QSize& size, int teams, qint64 total)
        : audience(contest, dirs.paths(), notices)
    {
        strip.setTeams(teamNames(teams), QList<qint64>(teams, total));
        audience.showScores(strip, board);
        audience.setFixedSize(size);
        audience.show();
    }
    // Members are built in this order and destroyed in reverse, and the order matters: bank needs
    // store, contest needs bank, and audience needs contest, dirs and notices. strip and board
    // come last, so they are gone before audience is destroyed; a parent widget must not be left
    // to delete them.
    TestDirectories dirs;
    QuestionStore store;
    ContestBank bank{store};
    Contest contest{bank};
    RecordingNotices notices;
    MainWindow audience;
    ScoreStrip strip;
    Scoreboard board;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name without that ending. The class has no fields: every test builds its own
// widgets, so rows cannot affect one another.
class TestScoreViews : public QObject {
    Q_OBJECT
private slots:
    void stripKeepsClearOfTheQuestion_data();
    void stripKeepsClearOfTheQuestion();
    void stripShowsRulingAndStake();
    void stripShowsNoChangeAsNothing_data();
    void stripShowsNoChangeAsNothing();
    void stripTextsFitTheirTiles_data();
    void stripTextsFitTheirTiles();
    void scoreboardRanks_data();
    void scoreboardRanks();
    void stakeButtonsOnlyInStakeGroups_data();
    void stakeButtonsOnlyInStakeGroups();
    void rulingKeysAndButtons();
    void newContestAsksFirst_data();
    void newContestAsksFirst();
    void strikeOutOneEvent();
    void manualChangeCarriesItsReason();
};

void TestScoreViews::stripKeepsClearOfTheQuestion_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("teams");
    QTest::addColumn<bool>("inMargin");
    // Whether a margin exists follows from the 1024x768 scene filling the window's height. At
    // 1920x1080 the factor is 1080/768 = 1.40625, the scene is 1440 wide, and 480 pixels remain
    // beside it, 240 a side if centred. Nine teams is the first count expected to leave the
    // column.
    for (int teams : {2, 6, 8, 9, 12}) {
        QTest::addRow("1024x768, %d teams", teams) << QSize(1024, 768) << teams << false;
        // Up to eight teams fit a margin's column with each name over its total.
        QTest::addRow("1920x1080, %d teams", teams) << QSize(1920, 1080) << teams << (teams <= 8);
        // 5:4 is narrower than the 4:3 scene and 1600x1200 matches it exactly, so neither leaves
        // room at the sides, whatever the number of teams.
        QTest::addRow("1280x1024, %d teams", teams) << QSize(1280, 1024) << teams << false;
        QTest::addRow("1600x1200, %d teams", teams) << QSize(1600, 1200) << teams << false;
        QTest::addRow("3840x2160, %d teams", teams) << QSize(3840, 2160) << teams << (teams <= 8);
    }
    // 16:10 leaves margins too narrow for a column: the strip stays in the scene.
    QTest::addRow("1920x1200") << QSize(1920, 1200) << 12 << false;
}

// Checks one window size and team count: the strip must lie inside the window, in the expected
// place, off everything the audience has to read, with text large enough and names uncut.
void TestScoreViews::stripKeepsClearOfTheQuestion()
{
    QFETCH(QSize, window);
    QFETCH(int, teams);
    QFETCH(bool, inMargin);
    StageWithScores stage(window, teams, 100);
    MainWindow& audience = stage.audience;
    ScoreStrip& strip = stage.strip;
    QVERIFY(QTest::qWaitForWindowExposed(&audience));

    // Scene coordinates become window pixels through this scale. Its factor also sets the least
    // text size: with 28 scene pixels and a factor of 1.40625, 39.375 rounds to 39 window pixels.
    const SceneScale scale = audience.sceneScale();
    // geometry() is relative to the strip's parent, so comparing it with the window's rect and the
    // mapped scene areas relies on both sharing the window's origin.
    const QRect at = strip.geometry();
    QVERIFY(strip.isVisible());
    QVERIFY2(audience.rect().contains(at),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
    QCOMPARE(strip.inColumn(), inMargin);
    if (inMargin)
        QVERIFY(!at.intersects(scale.sceneRect()));
    // The stem with its options, the question's type, and both kinds of answer box as the settings file sizes them.
    QList<QRect> kept = {QRect(72, 232, 880, 400), QRect(32, 129, 216, 40), MainWindow::timerArea()};
    for (const QString& kind : {QStringLiteral("1"), QStringLiteral("2")}) {
        // Read from the same directories the window was given, so the sizes tested are those in
        // that settings file. The flag is true for kind "2" only.
        const AnswerBoxSettings box = readDisplaySettings(stage.dirs.paths().displaySettingsFile()).answerBox(kind == u'2');
        // The box is centred across the scene and sits 20 below the middle. A box of 600 by 400
        // would start at x = (1024 - 600) / 2 = 212 and y = (768 - 400) / 2 + 20 = 204.
        kept << QRect(int((1024 - box.width) / 2.0), int((768 - box.height) / 2.0 + 20), box.width, box.height);
    }
    // The kept areas are in scene units while the strip is in window pixels, so each is mapped
    // before the overlap test. The message names the scene corner, which tells the areas apart.
    for (const QRect& scene : kept)
        QVERIFY2(!at.intersects(scale.map(scene)), qPrintable(QStringLiteral("covers %1,%2").arg(scene.x()).arg(scene.y())));
    // Readable from the back of the hall: 28 scene pixels at least.
    QVERIFY(strip.textPixels() >= qRound(ScoreStrip::kLeastTextPixels * scale.factor));
    // And every name whole, however narrow a margin's column is.
    for (int team = 0; team < teams; ++team)
        QCOMPARE(strip.shownName(team), teamNames(teams)[team]);
}

void TestScoreViews::stripShowsRulingAndStake()
{
    ScoreStrip strip;
    strip.setTeams(teamNames(3), {100, 100, 100});
    // The stake is shown beside the answering team only, so team 1 gets the bracket and team 0
    // stays a bare total.
    strip.setAnsweringTeam(1);
    strip.setStake(20);
    QCOMPARE(strip.cellText(1), QStringLiteral("黄队 100（押20）"));
    QCOMPARE(strip.cellText(0), QStringLiteral("红队 100"));
    // A fresh change takes the bracket from the stake. The stake itself is kept: once another
    // team's ruling is the newest, team 1 shows 押20 again beside its new total of 80.
    strip.showScored(ruling(1, QStringLiteral("黄队"), -20, 80));
    QCOMPARE(strip.cellText(1), QStringLiteral("黄队 80（−20）"));
    QVERIFY(strip.accessibleName().contains(QStringLiteral("黄队 80（−20）")));
    strip.showScored(ruling(0, QStringLiteral("红队"), 10, 110));
    // Only the newest change stands beside its total.
    QCOMPARE(strip.cellText(0), QStringLiteral("红队 110（+10）"));
    QCOMPARE(strip.cellText(1), QStringLiteral("黄队 80（押20）"));
}

void TestScoreViews::stripShowsNoChangeAsNothing_data()
{
    QTest::addColumn<qint64>("change");
    QTest::addColumn<QString>("shown");
    // "100 0" reads as 1000 from the back of the hall.
    QTest::newRow("no change") << 0LL << "红队 100";
    QTest::newRow("a gain") << 10LL << "红队 110（+10）";
    QTest::newRow("a loss") << -10LL << "红队 90（−10）";
}

void TestScoreViews::stripShowsNoChangeAsNothing()
{
    QFETCH(qint64, change);
    QFETCH(QString, shown);
    ScoreStrip strip;
    strip.setTeams(teamNames(2), {100, 100});
    // An older change of another team never stands beside the newest ruling.
    strip.showScored(ruling(1, QStringLiteral("黄队"), 20, 120));
    // With a change of 0 this ruling still replaces team 1's: both totals then stand without a
    // bracket, rather than the older +20 staying on show.
    strip.showScored(ruling(0, QStringLiteral("红队"), change, 100 + change));
    QCOMPARE(strip.cellText(0), shown);
    QCOMPARE(strip.cellText(1), QStringLiteral("黄队 120"));
    // The text must be followed by the separator or end the name. Looking for "红队 100" alone would
    // also accept "红队 100（+0）", the very thing this test rules out.
    QVERIFY(strip.accessibleName().contains(shown + u'，') || strip.accessibleName().endsWith(shown));
    strip.clearChange();
    // Clearing drops the bracket only; the total already includes the change, so a gain of 10
    // leaves 110.
    QCOMPARE(strip.cellText(0), QStringLiteral("红队 %1").arg(100 + change));
}

void TestScoreViews::stripTextsFitTheirTiles_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("teams");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("change"); // beside the first team's total; 0: a stake of 30 instead
    for (const QSize window : {QSize(1024, 768), QSize(1920, 1080)}) {
        for (int teams : {2, 6, 8, 12}) {
            // Two windows, four team counts and three score texts give 24 rows, and the window and
            // team count in the row's name show which layout failed.
            const QByteArray row = QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height()) + ", "
                                 + QByteArray::number(teams) + " teams";
            QTest::newRow(row + ", 150（+10）") << window << teams << 150LL << 10LL;
            QTest::newRow(row + ", −1250（−300）") << window << teams << -1250LL << -300LL;
            QTest::newRow(row + ", 100（押30）") << window << teams << 100LL << 0LL;
        }
    }
}

void TestScoreViews::stripTextsFitTheirTiles()
{
    QFETCH(QSize, window);
    QFETCH(int, teams);
    QFETCH(qint64, total);
    QFETCH(qint64, change);
    StageWithScores stage(window, teams, total);
    MainWindow& audience = stage.audience;
    ScoreStrip& strip = stage.strip;
    QVERIFY(QTest::qWaitForWindowExposed(&audience));
    // The first team has to be the answering one, or the stake set below would not appear beside
    // its total and the widest stake text would go unmeasured.
    strip.setAnsweringTeam(0);
    // total is the score before the change. 150 with +10 therefore puts 160（+10） on the strip, and
    // -1250 with -300 puts −1550（−300）. The other teams keep the plain total.
    if (change != 0) {
        strip.showScored(ruling(0, teamNames(teams)[0], change, total + change));
    } else {
        strip.setStake(30);
    }

    const QFontMetricsF metrics(strip.textFont());
    for (int team = 0; team < teams; ++team) {
        // QRect::right() is left + width - 1, but QRectF::right() is left + width. For a tile from
        // 0 and 100 wide, right() is 99, so the score may reach 97 at most, one pixel stricter
        // than on the left.
        const QRect tile = strip.tileRect(team);
        const QRectF score = strip.scoreTextRect(team);
        const QRectF name = strip.nameBox(team);
        const QString row = QStringLiteral("%1: %2 painted %3 wide from %4, tile %5 wide from %6")
                                .arg(team)
                                .arg(strip.scoreText(team))
                                .arg(score.width())
                                .arg(score.left())
                                .arg(tile.width())
                                .arg(tile.left());
        // Whole, inside its tile, and clear of the tile's rounded border.
        QVERIFY2(score.left() - tile.left() >= 2 && tile.right() - score.right() >= 2, qPrintable(row));
        // Only the horizontal extent is tested: the painted width is laid as a one-pixel line at
        // the top of the score box, so the text's height plays no part.
        QVERIFY2(QRectF(strip.scoreBox(team)).contains(QRectF(score.left(), strip.scoreBox(team).top(), score.width(), 1)),
                 qPrintable(row));
        QVERIFY(QRectF(tile).contains(name));
        // This checks that the name as shown fits its box. That it is also the full name is
        // checked in stripKeepsClearOfTheQuestion.
        QVERIFY(metrics.horizontalAdvance(strip.shownName(team)) <= name.width());
    }
}

void TestScoreViews::scoreboardRanks_data()
{
    QTest::addColumn<QList<int>>("ranks");
    QTest::addColumn<QStringList>("rankTexts");
    // Teams that share a rank use up the places after it, so two seconds are followed by a fourth.
    // Both sharers get 并列, the first of them too, so the board has to know about the row below.
    QTest::newRow("all apart") << QList<int>{1, 2, 3} << QStringList{"第一", "第二", "第三"};
    QTest::newRow("second shared") << QList<int>{1, 2, 2, 4} << QStringList{"第一", "并列第二", "并列第二", "第四"};
    QTest::newRow("first shared") << QList<int>{1, 1, 3} << QStringList{"并列第一", "并列第一", "第三"};
    QTest::newRow("all level") << QList<int>{1, 1} << QStringList{"并列第一", "并列第一"};
    QTest::newRow("tenth to twelfth") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11}
                                      << QStringList{"第一", "第二", "第三", "第四", "第五",       "第六",
                                                     "第七", "第八", "第九", "第十", "并列第十一", "并列第十一"};
}

void TestScoreViews::scoreboardRanks()
{
    QFETCH(QList<int>, ranks);
    QFETCH(QStringList, rankTexts);
    const QStringList names = teamNames(int(ranks.size()));
    QList<Standing> standings;
    // Scores are derived from ranks so that equal ranks have equal scores: ranks 1, 2, 2, 4 give
    // 90, 80, 80, 60. Rank 11 gives -10, which also covers a negative score, written with a plain
    // hyphen.
    for (int row = 0; row < ranks.size(); ++row)
        standings << Standing{row, names[row], 100 - 10 * ranks[row], ranks[row]};
    Scoreboard board;
    board.setStandings(standings);
    const QStringList rows = board.rowTexts();
    QCOMPARE(rows.size(), ranks.size());
    for (int row = 0; row < rows.size(); ++row) {
        QCOMPARE(rows[row], QStringLiteral("%1　%2　%3").arg(rankTexts[row], names[row]).arg(standings[row].score));
        QVERIFY(board.accessibleName().contains(rows[row]));
    }
}

void TestScoreViews::stakeButtonsOnlyInStakeGroups_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<qint64>>("menu");
    QTest::newRow("plain") << int(GroupRule::Kind::Plain) << QList<qint64>{};
    QTest::newRow("buzz-in") << int(GroupRule::Kind::BuzzIn) << QList<qint64>{};
    QTest::newRow("stakes") << int(GroupRule::Kind::Stakes) << QList<qint64>{10, 20, 30};
    QTest::newRow("one stake") << int(GroupRule::Kind::Stakes) << QList<qint64>{50};
}

void TestScoreViews::stakeButtonsOnlyInStakeGroups()
{
    QFETCH(int, kind);
    QFETCH(QList<qint64>, menu);
    RecordingNotices notices;
    ScorePanel panel(notices);
    // No event loop runs between the two rules, so old buttons that were only marked for later
    // deletion would still be children of the row and turn up in the list below.
    panel.setTeams(teamNames(3), {0, 0, 0});
    // A stake group first, so that its buttons have to go again.
    panel.setRule(GroupRule{GroupRule::Kind::Stakes, 0, 0, 0, {5, 15}});
    GroupRule rule;
    rule.kind = GroupRule::Kind(kind);
    rule.stakes = menu;
    panel.setRule(rule);
    // isVisible() is false for a child of a hidden window, so the panel must be shown before the
    // stake row's own visibility can be read.
    panel.show();
    auto* row = control<QWidget>(panel, "押分行");
    QCOMPARE(row->isVisible(), !menu.isEmpty());
    QList<qint64> shown;
    for (QPushButton* button : row->findChildren<QPushButton*>())
        shown << button->objectName().mid(QStringLiteral("按钮押分").size()).toLongLong();
    QCOMPARE(shown, menu);
    if (menu.isEmpty())
        return;
    QSignalSpy chosen(&panel, &ScorePanel::stakeChosen);
    control<QPushButton>(panel, qUtf8Printable(QStringLiteral("按钮押分%1").arg(menu.last())))->click();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0][0].value<qint64>(), menu.last());
}

void TestScoreViews::rulingKeysAndButtons()
{
    RecordingNotices notices;
    QWidget console;
    // The console owns the panel and deletes it. notices is declared first, so it outlives both.
    auto* panel = new ScorePanel(notices, &console);
    panel->setTeams(teamNames(3), {0, 0, 0});
    console.show();
    QVERIFY(QTest::qWaitForWindowActive(&console));
    QSignalSpy ruled(panel, &ScorePanel::ruled);
    QSignalSpy picked(panel, &ScorePanel::answeringTeamPicked);

    // No answering team: nothing to rule. (Y and N are the windows' keys, in tst_onescreen.)
    control<QPushButton>(*panel, "按钮对")->click();
    QCOMPARE(ruled.size(), 0);
    // From here every click is one ruling. Three in a row give three signals, so the panel neither
    // blocks a second ruling nor drops the answering team after the first.
    panel->setAnsweringTeam(1);
    control<QPushButton>(*panel, "按钮对")->click();
    control<QPushButton>(*panel, "按钮错")->click();
    control<QPushButton>(*panel, "按钮对")->click();
    QCOMPARE(ruled.size(), 3);
    QCOMPARE(ruled[0][0].toBool(), true);
    QCOMPARE(ruled[1][0].toBool(), false);
    QCOMPARE(ruled[2][0].toBool(), true);

    // Button names count from 1 and signals from 0, so 按钮队伍3 reports team 2. click() toggles a
    // checkable button by itself, so the panel has to put the highlight back on the answering
    // team.
    control<QPushButton>(*panel, "按钮队伍3")->click();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked[0][0].toInt(), 2);
    // The scores decide who answers: a click alone does not move the highlight.
    QVERIFY(control<QPushButton>(*panel, "按钮队伍2")->isChecked());
    QVERIFY(!control<QPushButton>(*panel, "按钮队伍3")->isChecked());

    // A timeout offers 错 and rules nothing by itself.
    panel->offerTimeout();
    QVERIFY(control<QLabel>(*panel, "标签超时")->isVisible());
    QVERIFY(control<QLabel>(*panel, "标签超时")->text().contains(QStringLiteral("黄队")));
    QCOMPARE(ruled.size(), 3);
    // The scored event is what takes the timeout notice away. In the ruling text the change
    // carries a true minus sign and the new total a plain hyphen, so the two are not
    // interchangeable in the expected string.
    panel->showScored(ruling(1, QStringLiteral("黄队"), -10, -10));
    QVERIFY(!control<QLabel>(*panel, "标签超时")->isVisible());
    QCOMPARE(control<QLabel>(*panel, "标签评判")->text(), QStringLiteral("黄队　−10　新总分 -10"));
    // Y typed into the reason is text, not a ruling: see tst_onescreen, where the key is bound.
}

void TestScoreViews::newContestAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("确定") << true;
    QTest::newRow("取消") << false;
}

// The recorded notices answer in place of a person, so the click returns with the question already
// settled. The question is asked in both rows, but the request goes out only on 确定.
void TestScoreViews::newContestAsksFirst()
{
    QFETCH(bool, answer);
    RecordingNotices notices;
    notices.answer = answer;
    ScorePanel panel(notices);
    panel.setTeams(teamNames(2), {30, 40});
    QSignalSpy requested(&panel, &ScorePanel::newContestRequested);
    control<QPushButton>(panel, "按钮新比赛")->click();
    QCOMPARE(notices.questions.size(), 1);
    QCOMPARE(notices.defaults, QList<bool>{false}); // 取消 is the default
    QCOMPARE(requested.size(), answer ? 1 : 0);
}

void TestScoreViews::strikeOutOneEvent()
{
    RecordingNotices notices;
    ScorePanel panel(notices);
    panel.setTeams(teamNames(2), {0, 0});
    QList<ScoreEvent> events;
    events << ruling(0, QStringLiteral("红队"), 10, 10) << ruling(1, QStringLiteral("黄队"), 10, 10)
           << ruling(0, QStringLiteral("红队"), 10, 20);
    // The ids differ from the list positions on purpose of the last check: a request carrying a
    // row or an index instead of the id could not pass for 11.
    events[0].id = 11;
    events[1].id = 12;
    events[1].undone = true;
    events[1].number = QStringLiteral("7");
    events[2].id = 13;
    ScoreEvent fresh;
    fresh.id = 14;
    fresh.kind = JournalKind::NewContest;
    events << fresh;
    panel.setEvents(events);
    // Row 0 is the last event, so four events map to ids 14, 13, 12 and 11 from top to bottom. The
    // rows picked below rely on this reversal.
    auto* list = control<QListWidget>(panel, "列表本场比分");
    auto* strike = control<QPushButton>(panel, "按钮划掉");
    QSignalSpy requested(&panel, &ScorePanel::strikeRequested);

    // Newest first; a struck event and a new contest cannot be struck.
    QCOMPARE(list->count(), 4);
    QVERIFY(list->item(0)->text().contains(QStringLiteral("新比赛")));
    list->setCurrentRow(0);
    QVERIFY(!strike->isEnabled());
    list->setCurrentRow(2);
    QVERIFY(list->item(2)->text().startsWith(QStringLiteral("［已划掉］")));
    QVERIFY(list->item(2)->text().contains(QStringLiteral("第7题")));
    QVERIFY(list->item(2)->font().strikeOut());
    QVERIFY(!strike->isEnabled());

    list->setCurrentRow(3);
    QVERIFY(strike->isEnabled());
    // Refusing sends nothing and leaves row 3 selected, so the second click asks about the same
    // event. Both questions are recorded, which is why the accepted one is at index 1.
    notices.answer = false;
    strike->click();
    QCOMPARE(requested.size(), 0);
    notices.answer = true;
    strike->click();
    QCOMPARE(notices.questions.size(), 2);
    QVERIFY(notices.questions[1].contains(QStringLiteral("红队　+10　总分 10")));
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested[0][0].value<qint64>(), qint64(11));
}

void TestScoreViews::manualChangeCarriesItsReason()
{
    RecordingNotices notices;
    ScorePanel panel(notices);
    panel.setTeams(teamNames(3), {0, 0, 0});
    QSignalSpy adjusted(&panel, &ScorePanel::adjustRequested);
    // Each team has its own amount, but the reason field is shared. The button gives the sign, so
    // 5 with 按钮减分3 becomes -5 for team 2, and the reason arrives without its surrounding spaces.
    control<QSpinBox>(panel, "数值加减分3")->setValue(5);
    control<QLineEdit>(panel, "编辑框加减分理由")->setText(QStringLiteral("  评委复核  "));
    control<QPushButton>(panel, "按钮减分3")->click();
    // The first team's amount was not touched, so the 10 expected below is the box's starting
    // value. The reason must have been emptied after the first change, or it would be attached to
    // this one as well.
    control<QPushButton>(panel, "按钮加分1")->click();
    QCOMPARE(adjusted.size(), 2);
    QCOMPARE(adjusted[0][0].toInt(), 2);
    QCOMPARE(adjusted[0][1].value<qint64>(), qint64(-5));
    QCOMPARE(adjusted[0][2].toString(), QStringLiteral("评委复核"));
    // The reason went with its change.
    QCOMPARE(adjusted[1][1].value<qint64>(), qint64(10));
    QCOMPARE(adjusted[1][2].toString(), QString());
}

// Creates the application object before the test object, which widgets need. The moc file is
// included below because the Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_MAIN(TestScoreViews)
#include "tst_scoreviews.moc"
