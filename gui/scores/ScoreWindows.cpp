#include "gui/scores/ScoreWindows.h"

#include "core/contest/AnswerTimer.h"
#include "core/contest/Contest.h"
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"
#include "gui/common/Notices.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/scores/ScorePanel.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/scores/Scoreboard.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/RankingScreen.h"

#include <QEvent>

#include <algorithm>

namespace {

QStringList teamNames(const Scores& scores)
{
    QStringList names;
    for (const TeamSpec& team : scores.rules().teams)
        names << team.name;
    return names;
}

} // namespace

ScoreWindows::ScoreWindows(Scores& scores, Contest& contest, MainWindow& audience, Notices& notices, QObject* parent)
    : QObject(parent)
    , scores_(scores)
    , contest_(contest)
    , audience_(audience)
    , notices_(notices)
    , strip_(new ScoreStrip)
    , board_(new Scoreboard)
    , ranking_(new RankingScreen(&audience))
{
    audience_.showScores(*strip_, *board_);
    // Over everything on the stage, the control row too: the ranking is the whole screen.
    ranking_->setGeometry(audience_.rect());
    audience_.installEventFilter(this);
    // A new draw is the contest going on: the question must be seen, not the ranking over it.
    connect(&contest_, &Contest::rollingStarted, ranking_, &QWidget::hide);
    connect(&scores_, &Scores::totalsChanged, this, &ScoreWindows::showTotals);
    // Read again from the bank (it opened, or was swapped): every view starts over from it.
    connect(&scores_, &Scores::reloaded, this, &ScoreWindows::showTotals);
    connect(&scores_, &Scores::scored, this, [this](const ScoreEvent& event) {
        strip_->showScored(event);
        if (panel_)
            panel_->showScored(event);
        showTotals();
    });
    connect(&scores_, &Scores::answeringTeamChanged, this, [this](int team) {
        strip_->setAnsweringTeam(team);
        if (panel_)
            panel_->setAnsweringTeam(team);
    });
    connect(&scores_, &Scores::stakeChanged, this, [this](std::optional<qint64> stake) {
        strip_->setStake(stake);
        if (panel_) {
            panel_->setStake(stake);
            panel_->setEvents(scores_.runEvents());
        }
    });
    // Every refusal of the scores comes this way, with nothing changed on either window.
    connect(&scores_, &Scores::failed, this, [this](const QString& message) { notices_.notice(&audience_, message); });
    connect(&scores_, &Scores::undone, this, [this](const ScoreEvent& event) {
        // The change beside a total is no longer true once it is taken back.
        strip_->clearChange();
        if (panel_)
            panel_->showUndone(event);
        showTotals();
    });
    // A new question or group may bring another rule, and with it the stake menu.
    connect(&contest_, &Contest::groupChosen, this, &ScoreWindows::showRule);
    connect(&contest_, &Contest::drawn, this, &ScoreWindows::showRule);
    // Nothing the console said about the last question holds for the next one.
    const auto newQuestion = [this] {
        if (panel_)
            panel_->clearQuestionMessages();
    };
    connect(&contest_, &Contest::rollingStarted, this, newQuestion);
    connect(&contest_, &Contest::drawn, this, newQuestion);
    connect(&contest_, &Contest::undone, this, newQuestion);
    connect(&contest_, &Contest::nothingLeft, this, newQuestion);

    strip_->setTeams(teamNames(scores_), scores_.totals());
    strip_->setAnsweringTeam(scores_.answeringTeam());
    strip_->setStake(scores_.stake());
    board_->setStandings(scores_.standings());
}

ScoreWindows::~ScoreWindows()
{
    delete strip_;
    delete board_;
    delete ranking_;
    delete panel_;
}

bool ScoreWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &audience_ && event->type() == QEvent::Resize && ranking_)
        ranking_->setGeometry(audience_.rect());
    return QObject::eventFilter(watched, event);
}

RankingScreen& ScoreWindows::rankingScreen()
{
    return *ranking_;
}

void ScoreWindows::stepRanking(const ContestResults& results)
{
    ranking_->setGeometry(audience_.rect());
    ranking_->step(results);
}

ScoreStrip& ScoreWindows::strip()
{
    return *strip_;
}

Scoreboard& ScoreWindows::scoreboard()
{
    return *board_;
}

ScorePanel* ScoreWindows::panel() const
{
    return panel_;
}

void ScoreWindows::attachConsole(ConsoleWindow& console)
{
    if (panel_)
        return;
    panel_ = new ScorePanel(notices_);
    panel_->setTenths(tenths_);
    panel_->setTeams(teamNames(scores_), shownTotals());
    panel_->setAnsweringTeam(scores_.answeringTeam());
    panel_->setEvents(scores_.runEvents());
    showRule();
    console.addSidePanel(panel_);

    connect(panel_, &ScorePanel::answeringTeamPicked, &scores_, &Scores::chooseAnsweringTeam);
    connect(panel_, &ScorePanel::ruled, this, [this](bool right) {
        QString error;
        scores_.rule(right, &error);
    });
    connect(panel_, &ScorePanel::stakeChosen, this, [this](qint64 stake) {
        QString error;
        scores_.chooseStake(stake, &error);
    });
    connect(panel_, &ScorePanel::adjustRequested, this, [this](int team, qint64 change, const QString& reason) {
        QString error;
        scores_.adjust(team, change, reason, &error);
    });
    connect(panel_, &ScorePanel::newContestRequested, this, [this] {
        QString error;
        scores_.startNewContest(&error);
    });
    connect(panel_, &ScorePanel::strikeRequested, this, [this](qint64 id) {
        QString error;
        scores_.strike(id, &error);
    });
    connect(panel_, &ScorePanel::scoreboardToggled, this, &ScoreWindows::toggleScoreboard);
    connect(panel_, &ScorePanel::settingsRequested, this, &ScoreWindows::settingsRequested);
    connect(panel_, &ScorePanel::resultsExportRequested, this, &ScoreWindows::resultsExportRequested);
    connect(panel_, &ScorePanel::reportRequested, this, &ScoreWindows::reportRequested);
    // The console's undo button names the newest entry, a draw or a score event.
    connect(&scores_, &Scores::eventsChanged, &console, &ConsoleWindow::showUndo);
    // Gone (new teams saved): the button names what takes its place, once it has gone.
    connect(&scores_, &QObject::destroyed, &console, &ConsoleWindow::showUndo, Qt::QueuedConnection);
    console.showUndo();
}

void ScoreWindows::watchTimer(AnswerTimer& timer)
{
    connect(&timer, &AnswerTimer::expired, this, [this] {
        if (panel_)
            panel_->offerTimeout();
    });
    // A ruling ends the team's answer, and with it its time: a timer left
    // running would call time on a team already ruled.
    QPointer<AnswerTimer> watched(&timer);
    connect(&scores_, &Scores::scored, this, [watched](const ScoreEvent& event) {
        if (watched && event.kind == JournalKind::Ruling)
            watched->stopForRuling();
    });
}

void ScoreWindows::toggleScoreboard()
{
    board_->setStandings(shownStandings());
    board_->setVisible(!board_->isVisible());
    if (board_->isVisible())
        board_->raise();
}

void ScoreWindows::setOut(const QList<bool>& out)
{
    strip_->setOut(out);
    board_->setOut(out);
}

void ScoreWindows::followPlan(Rounds* rounds)
{
    if (rounds_)
        disconnect(rounds_, nullptr, this, nullptr);
    rounds_ = rounds;
    tenths_ = false;
    if (rounds_) {
        for (const RoundPlan& round : rounds_->rules().rounds)
            tenths_ = tenths_ || round.kind == RoundPlan::Kind::Judges;
        // The turn and who is out are the plan's: the windows follow each step of it.
        connect(rounds_, &Rounds::changed, this, &ScoreWindows::showTotals);
    }
    strip_->setTenths(tenths_);
    board_->setTenths(tenths_);
    if (panel_)
        panel_->setTenths(tenths_);
    showTotals();
}

QList<qint64> ScoreWindows::shownTotals() const
{
    // The scores count judges' marks the way the plan does, in its unit.
    if (tenths_ == scores_.totalsInTenths())
        return scores_.totals();
    QList<qint64> tenths;
    for (const qint64 total : scores_.totals())
        tenths << total * 10;
    return tenths;
}

QList<Standing> ScoreWindows::shownStandings() const
{
    const QList<qint64> totals = shownTotals();
    if (rounds_ && rounds_->state().hasPlan()) {
        // Under a plan the board places the teams as the final ranking will:
        // those standing by score, then those out, the later out above, so
        // that a team out never sits above one still in the contest.
        QList<Standing> standings;
        for (const RankedTeam& ranked : finalRanking(rounds_->rules(), rounds_->state()))
            standings << Standing{ranked.team, ranked.name, totals.value(ranked.team), ranked.rank};
        return standings;
    }
    if (!tenths_)
        return scores_.standings();
    const QList<int> ranks = sharedRanks(totals);
    QList<Standing> standings;
    for (int team = 0; team < totals.size(); ++team)
        standings << Standing{team, scores_.rules().teams[team].name, totals[team], ranks[team]};
    std::stable_sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) { return a.rank < b.rank; });
    return standings;
}

void ScoreWindows::showTotals()
{
    const QList<qint64> totals = shownTotals();
    strip_->setTeams(teamNames(scores_), totals);
    strip_->setAnsweringTeam(scores_.answeringTeam());
    strip_->setStake(scores_.stake());
    board_->setStandings(shownStandings());
    if (panel_) {
        panel_->setTotals(totals);
        panel_->setAnsweringTeam(scores_.answeringTeam());
        panel_->setEvents(scores_.runEvents());
    }
}

void ScoreWindows::showRule()
{
    strip_->setStake(scores_.stake());
    if (!panel_)
        return;
    panel_->setRule(scores_.currentRule());
    panel_->setStake(scores_.stake());
}

void askAndUndoNewest(Scores& scores, Notices& notices, QWidget* parent)
{
    const std::optional<Scores::UndoTarget> target = scores.newestUndo();
    if (!target || !notices.confirm(parent, target->description, true))
        return;
    // The contest may have moved on while the question was open.
    const std::optional<Scores::UndoTarget> now = scores.newestUndo();
    if (!now || now->entryId != target->entryId)
        return;
    // A refusal is told where it happens, by the scores' or the contest's
    // failed(): telling it here too would show one event twice.
    QString error;
    scores.undoNewest(&error);
}
