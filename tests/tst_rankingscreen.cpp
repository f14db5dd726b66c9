// The final ranking on the stage, as the program runs it: Ctrl+M in either
// window shows the last place first, one more place a press, the winners
// together with the chart, hides it, and shows it again from the journal as
// it is then; with a plan the judges' tenths show, without one the totals.
// The console's 导出成绩 writes the same results as a workbook.
#include "core/contest/Contest.h"
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"
#include "formats/ResultsChart.h"
#include "formats/XlsxReader.h"
#include "gui/common/FileDialogs.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/scores/ScoreWindows.h"
#include "gui/scores/Scoreboard.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/RankingScreen.h"
#include "tests/support/ProgramFixture.h"

#include <QPushButton>

#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// start=0 puts every team at 0 before its first ruling, and judges=3 matches the three marks the
// tests hand to judge(). The blank line at the end lets kPlan be appended as a section of its own.
const QByteArray kTeams = "[contest]\nstart=0\njudges=3\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n\n";
const QByteArray kPlan = "[rounds]\n第一环节=必答题,必答,每队1题,30秒,10,0\n第二环节=评委题,评委,每队1题,120秒\n";

struct RankingProgram : ProgramFixture {
    // rules becomes the contest file as it stands. Files in more are added to the program's folder
    // beside it, as the report test does with its title.
    explicit RankingProgram(const QByteArray& rules, const ProgramFiles& more = {})
        : ProgramFixture(questionsIn({QStringLiteral("必答题"), QStringLiteral("评委题")}, 4),
                         ProgramFiles{{QStringLiteral("data/比赛.ini"), rules}} + more, true)
    {
    }
    // Both accessors dereference what they find, so they are for programs with teams. The test
    // without teams looks for the screen with findChild instead.
    Scores& scores() const { return *program->windows->scores(); }
    RankingScreen& screen() const { return *control<RankingScreen>(*window, "最终名次"); }
    // Four rulings in the first round (红队 and 蓝队 right), the next round,
    // and the judges' 8.5 9.0 9.0 for 红队.
    void playPlan()
    {
        // A failed check here returns from this helper only. Qt marks the test as failed, but the
        // calling test still runs on.
        QString error;
        // Each ruling needs a question drawn first. The four go to the teams in their listed
        // order, so 红队 and 蓝队 reach 10 while 黄队 and 绿队 stay at 0.
        for (const bool right : {true, false, true, false}) {
            draw();
            QVERIFY2(scores().rule(right, &error), qPrintable(error));
        }
        QVERIFY2(program->windows->rounds()->advance(&error), qPrintable(error));
        draw();
        // Marks are given in tenths: 85, 90 and 90 average 88.3, shown as 8.8. With the 10 from
        // the first round 红队 ends on 18.8.
        QVERIFY2(program->windows->rounds()->judge({85, 90, 90}, &error), qPrintable(error));
    }
    // Ctrl+M in window, active as a click would make it.
    void press(QWidget* in)
    {
        // A window's shortcut answers only while that window is active, so the key would be lost
        // on the other window without this.
        QVERIFY(activate(in));
        QTest::keyClick(in, Qt::Key_M, Qt::ControlModifier);
    }
    // team counts from 0, so give(3, 50) is for 绿队. Without a plan the points are whole ones: 50
    // is shown as 50.
    void give(int team, qint64 points)
    {
        QString error;
        QVERIFY2(scores().adjust(team, points, QString(), &error), qPrintable(error));
    }
};

// Answers the save dialog with path; what it was asked is kept.
class ChosenFile : public FileDialogs {
public:
    // asked belongs to the caller and has to live for as long as a dialog may still be asked for.
    explicit ChosenFile(QString path, QStringList* asked)
        : path_(std::move(path))
        , asked_(asked)
    {
    }
    QString openFile(QWidget*, const QString&, const QString&) override { return {}; }
    // Every call adds two entries, the title and the suggested name. Comparing the whole list with
    // one such pair therefore also proves that the dialog was asked for exactly once.
    QString saveFile(QWidget*, const QString& title, const QString& suggested, const QString&) override
    {
        *asked_ << title << suggested;
        return path_;
    }

private:
    QString path_;
    QStringList* asked_;
};

// A sheet's rows as the program's own reader reads them, the header first.
QList<QStringList> sheetRows(const QString& path, const QString& sheet)
{
    // When the file can't be opened or parsed the result is an empty list, after a warning with
    // the path and the reason. A real sheet gives at least its header row, so a comparison with
    // expected rows fails instead of passing on nothing.
    QFile file(path);
    SourceTable table;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !parseXlsx(file.readAll(), path, sheet, &table, &error)) {
        qWarning("%s: %s", qPrintable(path), qPrintable(error));
        return {};
    }
    const auto texts = [](const QList<SourceCell>& cells) {
        QStringList row;
        for (const SourceCell& cell : cells)
            row << cell.text;
        return row;
    };
    QList<QStringList> rows{texts(table.header)};
    for (const SourceRecord& record : std::as_const(table.records))
        rows << texts(record.cells);
    return rows;
}

} // namespace

class TestRankingScreen : public QObject {
    Q_OBJECT
private slots:
    void placesFromTheLast_data();
    void placesFromTheLast();
    void shownAgainAsTheJournalIsThen();
    void aNewDrawTakesTheRankingAway();
    void judgesTenthsAndTheChartWithAPlan();
    void chartShowsEveryLineOfTiedTeams_data();
    void chartShowsEveryLineOfTiedTeams();
    void noKeyWithoutTeams();
    void consoleExportsTheWorkbook();
    void consoleWritesTheReport();
};

void TestRankingScreen::placesFromTheLast_data()
{
    QTest::addColumn<QList<int>>("points");
    // What the stage shows after each press, its places joined by " | ".
    QTest::addColumn<QStringList>("shown");
    // The two teams on 20 share second place, so 10 is fourth and there is no third. Of tied teams
    // the one listed later comes first, and each newcomer goes on top of the rows already shown.
    QTest::newRow("a tie in the middle comes a team a press")
        << QList<int>{30, 20, 20, 10}
        << QStringList{"第四　绿队　10", "并列第二　蓝队　20 | 第四　绿队　10",
                       "并列第二　黄队　20 | 并列第二　蓝队　20 | 第四　绿队　10",
                       "第一　红队　30 | 并列第二　黄队　20 | 并列第二　蓝队　20 | 第四　绿队　10"};
    // Four teams need only three presses here, since the last one brings both winners. In general
    // it is one press for each team below first place and one for all those on it.
    QTest::newRow("winners tied come together")
        << QList<int>{30, 30, 10, 0}
        << QStringList{"第四　绿队　0", "第三　蓝队　10 | 第四　绿队　0",
                       "并列第一　红队　30 | 并列第一　黄队　30 | 第三　蓝队　10 | 第四　绿队　0"};
    QTest::newRow("every team tied: all at the first press")
        << QList<int>{0, 0, 0, 0} << QStringList{"并列第一　红队　0 | 并列第一　黄队　0 | 并列第一　蓝队　0 | 并列第一　绿队　0"};
}

void TestRankingScreen::placesFromTheLast()
{
    QFETCH(QList<int>, points);
    QFETCH(QStringList, shown);
    RankingProgram p(kTeams);
    // A team on 0 gets no adjustment at all, so it has to be ranked from its start score alone.
    for (int team = 0; team < points.size(); ++team)
        if (points[team] != 0)
            p.give(team, points[team]);
    QVERIFY(!p.screen().isVisible());
    for (int press = 0; press < shown.size(); ++press) {
        // The presenter's console drives it as the stage does.
        p.press(press % 2 == 0 ? static_cast<QWidget*>(p.window) : p.console);
        QVERIFY(p.screen().isVisible());
        QCOMPARE(p.screen().rowTexts().join(QStringLiteral(" | ")), shown[press]);
    }
    QVERIFY(p.screen().complete());
    // The screen's geometry is in its parent's coordinates, so being equal to the window's rect
    // means that it covers the whole stage.
    QCOMPARE(p.screen().geometry(), p.window->rect());
    // Once every place is out, the next press hides the ranking instead of revealing more.
    p.press(p.window);
    QVERIFY(!p.screen().isVisible());
}

void TestRankingScreen::shownAgainAsTheJournalIsThen()
{
    RankingProgram p(kTeams);
    p.give(0, 10);
    // 红队 leads alone, so all four presses are needed: three for the teams tied on 0 and one for
    // the winner.
    for (int press = 0; press < 4; ++press)
        p.press(p.window);
    QVERIFY(p.screen().complete());
    p.press(p.window);
    QVERIFY(!p.screen().isVisible());
    // This changes the order: 绿队 50, 红队 10, then 黄队 and 蓝队 level on 0. Results kept from the first
    // showing would begin with 绿队 on 0, not with 蓝队 in joint third.
    p.give(3, 50);
    p.press(p.window);
    QVERIFY(p.screen().isVisible());
    QCOMPARE(p.screen().rowTexts(), QStringList{"并列第三　蓝队　0"});
    // The results hold the full ranking from the first press on, although only the last place is
    // on the screen yet.
    QCOMPARE(p.screen().results().ranking.first().name, QStringLiteral("绿队"));
}

void TestRankingScreen::aNewDrawTakesTheRankingAway()
{
    RankingProgram p(kTeams);
    p.give(0, 10);
    p.press(p.window);
    QVERIFY(p.screen().isVisible());
    // The draw comes while one place of four is out. A screen that was merely hidden would go on
    // to its second place at the next press, hence the check for exactly 1 below.
    p.draw();
    QVERIFY(!p.screen().isVisible());
    // The next press starts over from the last place.
    p.press(p.window);
    QVERIFY(p.screen().isVisible());
    QCOMPARE(p.screen().revealed(), 1);
}

void TestRankingScreen::judgesTenthsAndTheChartWithAPlan()
{
    RankingProgram p(kTeams + kPlan);
    Rounds* rounds = p.program->windows->rounds();
    QVERIFY(rounds);
    QString error;
    for (const bool right : {true, false, true, false}) {
        p.draw();
        QVERIFY2(p.scores().rule(right, &error), qPrintable(error));
    }
    QVERIFY2(rounds->advance(&error), qPrintable(error));
    p.draw();
    QVERIFY2(rounds->judge({85, 90, 90}, &error), qPrintable(error));
    // The strip, the scoreboard and the console show the judges' tenths, as the ranking will.
    auto* strip = control<ScoreStrip>(*p.window, "比分条");
    QCOMPARE(strip->cellText(0), QStringLiteral("红队 18.8"));
    QCOMPARE(strip->cellText(2), QStringLiteral("蓝队 10.0"));
    // The console numbers its labels from 1, so this is the total of team 0.
    QCOMPARE(control<QLabel>(*p.console, "标签总分1")->text(), QStringLiteral("18.8"));
    p.program->windows->scoreWindows()->toggleScoreboard();
    QCOMPARE(control<Scoreboard>(*p.window, "比分榜")->rowTexts().first(), QStringLiteral("第一　红队　18.8"));
    // The second toggle takes the scoreboard down again before the ranking is called up.
    p.program->windows->scoreWindows()->toggleScoreboard();
    for (int press = 0; press < 4; ++press)
        p.press(p.window);
    QVERIFY(p.screen().complete());
    QCOMPARE(p.screen().rowTexts(),
             (QStringList{"第一　红队　18.8", "第二　蓝队　10.0", "并列第三　黄队　0.0", "并列第三　绿队　0.0"}));
    // The chart has a point for the start and one for each round of the plan, so two rounds make
    // three stages.
    QCOMPARE(p.screen().results().stages, (QStringList{"开始", "第一环节", "第二环节"}));
    // The chart is drawn with the winners: a line of the first team's colour on the screen.
    const QImage shot = p.screen().grab().toImage();
    // The colour has to match exactly, which a blended pixel at a line's edge does not. The search
    // covers the right half below the top quarter, and every second row is enough for it.
    bool colourFound = false;
    for (int y = shot.height() / 4; y < shot.height() && !colourFound; y += 2)
        for (int x = shot.width() / 2; x < shot.width() && !colourFound; ++x)
            colourFound = shot.pixelColor(x, y) == teamColour(0);
    QVERIFY(colourFound);
}

void TestRankingScreen::chartShowsEveryLineOfTiedTeams_data()
{
    // Per stage, per team, the totals (in tenths, as the results hold them).
    QTest::addColumn<QList<QList<qint64>>>("totals");
    // The outer list goes by stage and the inner one by team: here the first two teams go 100.0,
    // 110.0, 130.0 together while the third falls to 80.0.
    QTest::newRow("two level all the way") << QList<QList<qint64>>{{1000, 1000, 1000}, {1100, 1100, 900}, {1300, 1300, 800}};
    // Teams 0 and 2 part after the start and meet again at 130.0, so only the ends of their lines
    // coincide.
    QTest::newRow("level at the start, two level at the end")
        << QList<QList<qint64>>{{1000, 1000, 1000, 1000}, {1200, 1100, 1000, 900}, {1300, 1400, 1300, 1200}};
    QTest::newRow("four level all the way") << QList<QList<qint64>>{{0, 0, 0, 0}, {100, 100, 100, 100}, {300, 300, 300, 300}};
    // The order is reversed between the last two stages, so the lines cross without any two ending
    // level.
    QTest::newRow("nobody level") << QList<QList<qint64>>{{0, 0, 0}, {100, 200, 300}, {400, 300, 200}};
}

void TestRankingScreen::chartShowsEveryLineOfTiedTeams()
{
    QFETCH(QList<QList<qint64>>, totals);
    ContestResults results;
    // The names are cut to the number of totals in a stage, so that a row with three teams does
    // not leave a fourth without values.
    results.teams = QStringList{"红队", "黄队", "蓝队", "绿队"}.mid(0, totals.first().size());
    results.stages = QStringList{"开始", "第一环节", "第二环节"};
    results.totals = totals;
    const int teams = int(results.teams.size());
    QImage image(640, 400, QImage::Format_RGB32);
    const QColor ground(10, 60, 56);
    image.fill(ground);
    const QRectF box(8, 8, 624, 384);
    // Painting and layout get the same box, scale and font. Otherwise the layout would describe
    // another picture than the one whose pixels are counted.
    const QFont face = QApplication::font();
    {
        // The painter's scope ends the painting before the image is read.
        QPainter painter(&image);
        paintTotalsChart(painter, box, results, 1.0, Qt::white, QColor(80, 120, 120), face);
    }
    const TotalsChartLayout layout = totalsChartLayout(box, results, 1.0, face);
    QVERIFY(!layout.plot.isEmpty());
    // Every team's line shows in its own colour along the plot: none is hidden under another.
    const QRect plot = layout.plot.toAlignedRect();
    for (int team = 0; team < teams; ++team) {
        int seen = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x)
                seen += image.pixelColor(x, y) == teamColour(team) ? 1 : 0;
        // A line across the plot colours about a pixel or more in each column. Half the width
        // leaves room for blended edges and crossings, while a line covered by another would stay
        // far below it.
        QVERIFY2(seen >= plot.width() / 2, qPrintable(QStringLiteral("%1: %2 pixels").arg(results.teams[team]).arg(seen)));
    }
    // Each name beside the chart, none over another, top to bottom as the lines end.
    for (int team = 0; team < teams; ++team) {
        const QRectF& label = layout.labels[team];
        QVERIFY(box.contains(label));
        QVERIFY(label.left() >= layout.plot.right());
        // Starting at team + 1 compares each pair of names once and never a name with itself.
        for (int other = team + 1; other < teams; ++other)
            QVERIFY2(!label.intersects(layout.labels[other]), qPrintable(results.teams[team] + results.teams[other]));
        // Smaller y is higher up, so a line ending above another must have its name above too.
        // Lines ending level are left out, as either order of their names will do.
        for (int other = 0; other < teams; ++other)
            if (layout.lines[team].last().y() < layout.lines[other].last().y())
                QVERIFY(label.top() < layout.labels[other].top());
        // Near its line's end: within a few names' height, however many share the total.
        QVERIFY(std::abs(label.center().y() - layout.lines[team].last().y()) <= teams * label.height());
    }
}

void TestRankingScreen::noKeyWithoutTeams()
{
    RankingProgram p(QByteArray{});
    // The contest file is there but empty. In that case no ranking screen is made, while the
    // action still exists and is only hidden.
    QVERIFY(!p.window->findChild<RankingScreen*>());
    QVERIFY(!p.program->windows->action(QStringLiteral("动作名次"))->isVisible());
}

void TestRankingScreen::consoleExportsTheWorkbook()
{
    RankingProgram p(kTeams + kPlan);
    QString error;
    for (const bool right : {true, false, true, false}) {
        p.draw();
        QVERIFY2(p.scores().rule(right, &error), qPrintable(error));
    }
    QVERIFY2(p.program->windows->rounds()->advance(&error), qPrintable(error));
    p.draw();
    QVERIFY2(p.program->windows->rounds()->judge({85, 90, 90}, &error), qPrintable(error));
    const QString target = p.dirs.programDir() + QStringLiteral("/成绩.xlsx");
    QStringList asked;
    // The replacement has to be in place before the click, which would otherwise open a real
    // dialog and wait for an answer.
    p.program->windows->setFileDialogs(std::make_unique<ChosenFile>(target, &asked));
    control<QPushButton>(*p.console, "按钮导出成绩")->click();
    QCOMPARE(asked, (QStringList{"导出成绩", "比赛成绩.xlsx"}));
    // The five records are the four rulings of the first round and the judges' marks.
    QVERIFY2(p.program->notices.texts.last().contains(QStringLiteral("5 条记分记录")),
             qPrintable(p.program->notices.texts.join(u'\n')));
    // The workbook writes 10 where the screen shows 10.0, and gives both teams in joint third the
    // plain number 3.
    QCOMPARE(sheetRows(target, "名次"),
             (QList<QStringList>{
                 {"名次", "队伍", "总分"}, {"1", "红队", "18.8"}, {"2", "蓝队", "10"}, {"3", "黄队", "0"}, {"3", "绿队", "0"}}));
    // The rounds and the start score add up to the total: 10 + 8.8 + 0 = 18.8 for 红队.
    QCOMPARE(sheetRows(target, "各环节得分"), (QList<QStringList>{{"名次", "队伍", "第一环节", "第二环节", "开始分", "总分"},
                                                                  {"1", "红队", "10", "8.8", "0", "18.8"},
                                                                  {"2", "蓝队", "10", "0", "0", "10"},
                                                                  {"3", "黄队", "0", "0", "0", "0"},
                                                                  {"3", "绿队", "0", "0", "0", "0"}}));
    const QList<QStringList> rulings = sheetRows(target, "记分记录");
    // One header row and five records. This check comes first because last() below needs a list
    // that isn't empty.
    QCOMPARE(rulings.size(), 6);
    // The fifth cell is compared with itself, so whatever it holds passes, and the first cell is
    // not looked at.
    QCOMPARE(rulings.last().mid(1, 4), (QStringList{"评委打分", "红队", "评委题", rulings.last()[4]}));
    QVERIFY(!rulings.last()[5].isEmpty()); // the judged question's stem
    // The 8.8 is what the marks added and 18.8 the total after them. Taking everything from the
    // seventh cell on also fixes the row's length at ten.
    QCOMPARE(rulings.last().mid(6), (QStringList{"8.8", "18.8", "评委打分 8.5 9.0 9.0", "否"}));
}

void TestRankingScreen::consoleWritesTheReport()
{
    RankingProgram p(kTeams + kPlan, {{QStringLiteral("data/字号大小.ini"), "[title]\ntext=第三届校园知识竞赛\n"}});
    p.playPlan();
    const QString target = p.dirs.programDir() + QStringLiteral("/成绩.pdf");
    QStringList asked;
    p.program->windows->setFileDialogs(std::make_unique<ChosenFile>(target, &asked));
    control<QPushButton>(*p.console, "按钮成绩报告")->click();
    QCOMPARE(asked, (QStringList{"成绩报告", "比赛成绩.pdf"}));
    QVERIFY2(p.program->notices.texts.last().contains(QStringLiteral("已把成绩报告写到")),
             qPrintable(p.program->notices.texts.join(u'\n')));
    QFile pdf(target);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Every PDF begins with this signature, so the check works even where the text can't be
    // extracted.
    QVERIFY(pdf.read(5) == "%PDF-");

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed: the report's text goes unchecked");
    QProcess text;
    // -layout keeps the cells of a table row on one line, which the expected rows below rely on,
    // and the last "-" sends the text to standard output.
    text.start(pdftotext, {QStringLiteral("-layout"), target, QStringLiteral("-")});
    // This is false as well when the program can't be started, so the exit code is read only from
    // a finished run.
    QVERIFY(text.waitForFinished(30000));
    QCOMPARE(text.exitCode(), 0);
    // Every line of the report's text, its runs of spaces made one.
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.simplified();
    // The CJK fonts map some characters to their radicals' code points (⽇ for 日); compatibility
    // normalisation, on both sides, reads them as the characters drawn.
    const QString all = lines.join(u'\n').normalized(QString::NormalizationForm_KC);
    const QDate today = QDate::currentDate();
    // Day and month carry no leading zero, as in 3月5日. Cells are parted by one space because the
    // lines were simplified. Normalising turns the full-width colon into a plain one, so the
    // expected text has to go through it too. 评委3 is there because the contest has three judges.
    for (const QString& expected :
         {QStringLiteral("第三届校园知识竞赛"),
          QStringLiteral("日期：%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day()),
          QStringLiteral("名次 队伍 总分"), QStringLiteral("第一 红队 18.8"), QStringLiteral("第二 蓝队 10.0"),
          QStringLiteral("并列第三 绿队 0.0"), QStringLiteral("名次 队伍 第一环节 第二环节 总分"),
          QStringLiteral("1 红队 10.0 8.8 18.8"), QStringLiteral("评委签字"), QStringLiteral("评委3：")})
        QVERIFY2(all.contains(expected.normalized(QString::NormalizationForm_KC)),
                 qPrintable(expected + QStringLiteral(" is not in:\n") + all));
}

// The tests make widgets, so they need the QApplication this macro creates. The moc file is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestRankingScreen)
#include "tst_rankingscreen.moc"
