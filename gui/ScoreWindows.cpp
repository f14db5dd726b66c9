/*
 * Keeps the audience's strip and scoreboard and the console's score panel in step with one Scores
 * object. Requests from the panel go to Scores, and what the widgets show comes back through its
 * signals, whose handlers pass on the event or read the present state afresh. The panel exists
 * only once attachConsole has run, so the handlers test for it before use. Undoing the newest
 * entry is a separate function that asks first.
 */
#include "gui/ScoreWindows.h"

#include "core/AnswerTimer.h"
#include "core/Contest.h"
#include "core/Scores.h"
#include "gui/ConsoleWindow.h"
#include "gui/MainWindow.h"
#include "gui/Notices.h"
#include "gui/ScorePanel.h"
#include "gui/ScoreStrip.h"
#include "gui/Scoreboard.h"


namespace {

// The order of the rules' list is kept, because the strip pairs name i with total i and finds an
// event's team by that index.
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
{
    audience_.showScores(*strip_, *board_);
    connect(&scores_, &Scores::totalsChanged, this, &ScoreWindows::showTotals);
    connect(&scores_, &Scores::scored, this, [this](const ScoreEvent& event) {
        // This marks the change on the strip and starts its timer; the showTotals that follows
        // replaces names and totals but leaves the mark, so a "+10" stays beside the new total.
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
    // A new question or group may bring another rule, and with it the stake menu.
    connect(&contest_, &Contest::groupChosen, this, &ScoreWindows::showRule);
    connect(&contest_, &Contest::drawn, this, &ScoreWindows::showRule);

    strip_->setTeams(teamNames(scores_), scores_.totals());
    strip_->setAnsweringTeam(scores_.answeringTeam());
    strip_->setStake(scores_.stake());
    board_->setStandings(scores_.standings());
}

ScoreWindows::~ScoreWindows()
{
    delete strip_;
    delete board_;
    delete panel_;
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
    // A second call does nothing, so there is one panel and its signals are connected once.
    if (panel_)
        return;
    panel_ = new ScorePanel(notices_);
    panel_->setTeams(teamNames(scores_), scores_.totals());
    panel_->setAnsweringTeam(scores_.answeringTeam());
    panel_->setEvents(scores_.runEvents());
    // Needs panel_ to be set already, since showRule returns early without it; this call also
    // gives the panel its stake.
    showRule();
    console.addSidePanel(panel_);

    // Connected after the panel is filled, so nothing it emits while being filled reaches the
    // scores as a request.
    connect(panel_, &ScorePanel::answeringTeamPicked, &scores_, &Scores::chooseAnsweringTeam);
    connect(panel_, &ScorePanel::ruled, this, [this](bool right) {
        // The text is not read here: a refusal is shown through the failed signal connected in the
        // constructor.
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
}

void ScoreWindows::watchTimer(AnswerTimer& timer)
{
    // The panel is looked up when the time runs out, so a timer may be watched before a console is
    // attached.
    connect(&timer, &AnswerTimer::expired, this, [this] {
        if (panel_)
            panel_->offerTimeout();
    });
}

void ScoreWindows::toggleScoreboard()
{
    board_->setStandings(scores_.standings());
    board_->setVisible(!board_->isVisible());
    if (board_->isVisible())
        board_->raise();
}

void ScoreWindows::showTotals()
{
    const QList<qint64> totals = scores_.totals();
    strip_->setTeams(teamNames(scores_), totals);
    strip_->setAnsweringTeam(scores_.answeringTeam());
    strip_->setStake(scores_.stake());
    board_->setStandings(scores_.standings());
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
    // undoNewest takes no id, so this comparison ties it to the entry that was confirmed: if entry
    // 7 was asked about and entry 8 has come since, nothing is undone.
    if (!now || now->entryId != target->entryId)
        return;
    QString error;
    if (!scores.undoNewest(&error))
        notices.notice(parent, error);
}
