// The teams' scores in both windows of a contest: the strip and the
// scoreboard on the audience window, the score panel in the console, the
// scoreboard's toggle (F2 in either window, bound by ContestWindows), and
// the answer timer's end offered as 错. What the panel asks goes to the
// scores; what the scores signal shows in both windows at once, after it is
// on disk.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class AnswerTimer;
class ConsoleWindow;
class Contest;
class MainWindow;
class Notices;
struct ContestResults;
class RankingScreen;
class Rounds;
class ScorePanel;
class ScoreStrip;
class Scoreboard;
class Scores;
struct Standing;

class ScoreWindows : public QObject {
    Q_OBJECT
public:
    ScoreWindows(Scores& scores, Contest& contest, MainWindow& audience, Notices& notices, QObject* parent = nullptr);
    ~ScoreWindows() override;

    // Puts the score panel beside the console's own controls.
    void attachConsole(ConsoleWindow& console);
    // Offers 错 for the answering team when the answer time runs out.
    void watchTimer(AnswerTimer& timer);
    void toggleScoreboard();
    // The teams out of the contest, per team: grey on the strip and on the scoreboard alike.
    void setOut(const QList<bool>& out);
    // The plan in force (none: the scores alone). Its fold counts the
    // judges' marks, in tenths: with a 评委 round every view shows its
    // totals with one decimal, the same totals the final ranking ranks.
    void followPlan(Rounds* rounds);
    // The ranking key: the final ranking over the whole stage, a place at a press (see RankingScreen).
    void stepRanking(const ContestResults& results);

    ScoreStrip& strip();
    Scoreboard& scoreboard();
    RankingScreen& rankingScreen();
    // The console's panel once attached, else nothing.
    ScorePanel* panel() const;

signals:
    // The panel's 比赛设置 was pressed.
    void settingsRequested();
    // The panel's 导出成绩 was pressed.
    void resultsExportRequested();
    // The panel's 成绩报告 was pressed.
    void reportRequested();

private:
    // In tenths while the plan has judges' marks, else in whole points, in [teams] order.
    QList<qint64> shownTotals() const;
    QList<Standing> shownStandings() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showTotals();
    void showRule();

    Scores& scores_;
    Contest& contest_;
    MainWindow& audience_;
    Notices& notices_;
    QPointer<ScoreStrip> strip_;
    QPointer<Scoreboard> board_;
    QPointer<RankingScreen> ranking_;
    QPointer<Rounds> rounds_;
    bool tenths_ = false;
    QPointer<ScorePanel> panel_;
};

// Ctrl+Z with teams: asks "撤销：红队 +10（第12题）？" (or the draw's own
// question) for the newest entry of this run and undoes it when confirmed.
// Nothing to undo: nothing is asked.
void askAndUndoNewest(Scores& scores, Notices& notices, QWidget* parent);
