// The teams' scores during a contest. Every event that changes a score is a
// row of the bank's journal, committed before anyone is told, and the totals,
// the turn and a pending stake are always what the journal says: a restart,
// even after a kill, resumes exactly where the contest stood.
#pragma once

#include "core/bank/Journal.h"
#include "core/contest/ContestRules.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class Contest;
class ContestBank;

struct ScoreEvent {
    qint64 id = 0; // journal entry id (ids grow with time: compare with a draw's entry id for Ctrl+Z)
    QString time;
    QString kind;  // JournalKind::Ruling, Stake, Adjust, JudgesMarks or NewContest
    int team = -1; // index into rules().teams; -1 for 新比赛
    QString teamName;
    QString group;
    QString number; // 题号 of the question on screen, if any
    // In tenths when tenths is set, else in whole points; a stake: the
    // stake chosen in points, which changes no total by itself.
    qint64 change = 0;
    qint64 total = 0;    // the team's total after the event, in the same unit
    bool tenths = false; // the plan has a round of judges' marks: points show with one decimal
    QString reason;      // manual change's reason
    bool right = false;  // a ruling: 对 or 错
    bool undone = false;
};

struct Standing {
    int team = -1;
    QString name;
    qint64 score = 0;
    int rank = 0;
};

// The name each entry's team goes by now, entries oldest first: a rename
// journaled after an entry carries it over to the new name.
QStringList currentTeamNames(const QList<JournalEntry>& entries);

// Competition ranks: equal scores share a rank and the next rank skips (1, 2, 2, 4).
QList<int> sharedRanks(const QList<qint64>& scores);

class DatabaseConnection;
struct Question;

// One team's part of a ruling of every team at once (全员作答).
struct TeamRuling {
    int team = -1;
    bool right = false;
};

// What an undo takes back, as the presenter reads it: "红队 +10（第12题）", "黄队 押 20 分", "新比赛".
QString scoreEventWhat(const ScoreEvent& event);
// The console's undo button for a draw: "撤销：抽题 第12题".
QString undoDrawLabel(const Question& draw);

// A team that goes on under another name.
struct TeamRename {
    QString from;
    QString to;
    bool operator==(const TeamRename&) const = default;
};
// The teams of before that after names otherwise: a name gone from the file
// whose key (or, with no key and as many teams as before, whose place) a new
// name now holds. A team whose name and key both changed is a new team.
QList<TeamRename> teamRenames(const ContestRules& before, const ContestRules& after);

// A bank's whole score history, for the bank tool: every score event in the
// journal, oldest first, struck ones flagged, and the standings now.
struct ScoreHistory {
    QList<ScoreEvent> events;
    QList<Standing> standings;
};
bool readScoreHistory(DatabaseConnection& connection, const ContestRules& rules, ScoreHistory* history, QString* error);

// One per contest, created only when rules.hasTeams().
class Scores : public QObject {
    Q_OBJECT
public:
    // Resumes every total, the turn and the pending stake from the bank's
    // journal (since the newest standing 新比赛). Its events are journaled
    // and recorded in bank; contest is the question on screen, the group
    // and the draws.
    Scores(ContestBank& bank, Contest& contest, const ContestRules& rules, QObject* parent = nullptr);

    const ContestRules& rules() const { return rules_; }
    // In [teams] order; in tenths when totalsInTenths() (a plan with judges' marks), else in whole points.
    QList<qint64> totals() const { return totals_; }
    bool totalsInTenths() const { return tenths_; }
    // The journal took rows this object did not write (the plan's judges'
    // marks or their undo): the totals and this run's events follow them.
    void journalChanged();
    // Ranked, best first; ties keep [teams] order.
    QList<Standing> standings() const;
    // The turn (or the buzz-in winner / the presenter's pick); -1 in a
    // buzz-in group until a team has buzzed or been picked, and again once
    // it has been ruled.
    int answeringTeam() const { return answering_; }
    // The turn goes on from there.
    void chooseAnsweringTeam(int team);
    // The rule of contest.group().
    GroupRule currentRule() const;
    // Chosen for the question on screen in a stake group.
    std::optional<qint64> stake() const { return stake_; }
    // Journaled; emits stakeChanged.
    bool chooseStake(qint64 stake, QString* error);
    // 对 (right) or 错 (wrong, also a timeout) for the answering team under the
    // current group's rule, about the question on screen; journaled (BEGIN
    // IMMEDIATE … COMMIT, fsync) BEFORE any signal; then the turn passes to the
    // next team unless the group is a buzz-in group. False with *error,
    // changing nothing, on failure.
    bool rule(bool right, QString* error);
    // Every team of rulings at once, about reveal's question under its
    // group's rule: reveal, then one ruling a team, in one transaction, and
    // the turn stays where it was. Undone as one step. False with *error,
    // changing nothing, on failure.
    bool ruleAll(JournalEntry* reveal, const QList<TeamRuling>& rulings, QString* error);
    // Manual +/−.
    bool adjust(int team, qint64 change, const QString& reason, QString* error);
    // Every total back to rules().start; marks untouched.
    bool startNewContest(QString* error);
    // Journals each rename, so that the team's points and turn go on under
    // its new name from now on, in this run and every later one.
    bool renameTeams(const QList<TeamRename>& renames, QString* error);
    // Strikes out one of this run's events (journals the undo).
    bool strike(qint64 eventId, QString* error);
    // This run's events, oldest first, struck ones flagged.
    QList<ScoreEvent> runEvents() const;
    // This run's newest standing event.
    std::optional<ScoreEvent> undoableEvent() const;

    // Ctrl+Z: the newest standing entry of this run, a draw or a score event,
    // whichever journal id is newer. description is the confirmation's text,
    // e.g. "撤销：红队 +10（第12题）？".
    // label names it on the console's undo button: "撤销：红队 +10（第12题）", "撤销：抽题 第12题".
    struct UndoTarget {
        bool isDraw = false;
        qint64 entryId = 0;
        QString description;
        QString label;
    };
    std::optional<UndoTarget> newestUndo() const;
    // Undoes that entry (a draw through Contest::undoLastDraw). A refusal
    // has been told by then, through failed() or the contest's failed().
    bool undoNewest(QString* error);

signals:
    // Any total changed (ruling, adjust, new contest, strike, undo).
    void totalsChanged();
    // Show it on both windows: team, change ("+10"), new total.
    void scored(const ScoreEvent& event);
    void answeringTeamChanged(int team);
    void stakeChanged(std::optional<qint64> stake);
    void failed(const QString& message);
    // Everything was read again from the bank's journal: this run's events
    // and what can be undone may be others now.
    void reloaded();
    // A score event was struck out: event as it was, flagged undone, with
    // its team's total after the strike.
    void undone(const ScoreEvent& event);
    // This run's events or draws changed: newestUndo() may name another entry.
    void eventsChanged();

private:
    // Whether the group on screen is a buzz-in group, where nobody answers until a buzz or the presenter's pick.
    bool inBuzzIn() const;
    // What the journal says at one point: the totals, whose turn it is, the stake waiting for a ruling.
    struct State {
        QList<qint64> totals;
        int turn = 0;
        std::optional<qint64> stake;
        QHash<qint64, qint64> totalAfter; // an entry's id -> its team's total after it
    };
    State replay(const QList<JournalEntry>& entries) const;
    // Reads the journal's draws and score events into entries_; for another
    // bank (or the first) this run starts after its newest entry.
    void readJournal(bool anotherBank);
    // Sets the state and tells the windows what changed.
    void apply(const State& state, int answering);
    int teamIndex(const QString& name) const;
    ScoreEvent eventOf(const JournalEntry& entry) const;
    // A journal entry about the question on screen, or about none.
    JournalEntry entryNow(const QString& kind, int team) const;
    // Journals entry (flagging strikeId undone first, when given) in one
    // transaction, then writes its record line.
    bool commit(JournalEntry* entry, qint64 strikeId, const QString& what, QString* error);
    // Whether the bank can take a score event now; a refusal naming what otherwise.
    bool canWrite(const QString& what, QString* error);
    // The standing reveal whose rulings include entry id (or that is id); nothing for any other entry.
    std::optional<JournalEntry> revealOf(qint64 id) const;
    // Strikes out reveal and its rulings in one transaction.
    bool strikeReveal(const JournalEntry& reveal, QString* error);
    bool refuse(const QString& message, QString* error);

    ContestBank& bank_;
    Contest& contest_;
    ContestRules rules_;
    // The journal's draws and score events, oldest first: the state is always their replay.
    QList<JournalEntry> entries_;
    // Entries above this id are this run's.
    qint64 runStart_ = 0;
    bool tenths_ = false;
    QList<qint64> totals_;
    QHash<qint64, qint64> totalAfter_;
    int turn_ = 0;
    int answering_ = 0;
    std::optional<qint64> stake_;
};
