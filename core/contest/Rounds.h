// Where a contest run by a plan of rounds stands, as a fold over the bank's
// journal: the round, question k of n, whose turn it is, who may buzz, the
// tiles picked, who is out, the judges' marks and the ranking. Nothing of
// it is kept anywhere else, so a restart (even after a kill) replays it.
#pragma once

#include "core/bank/Journal.h"
#include "core/contest/BuzzRound.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRules.h"
#include "core/files/Settings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class Contest;
struct Question;
class ContestBank;
class Scores;

// One question's marks, in tenths of a point (9.5 is 95), in the judges' order.
struct JudgedMarks {
    int team = -1;
    QList<qint64> marks;
    // The highest and the lowest one, with five judges or more; with ties, the first of each.
    QList<bool> dropped;
    // The mean of the others to one decimal, half away from zero on the exact value.
    qint64 result = 0;
    bool operator==(const JudgedMarks&) const = default;
};
JudgedMarks judgeMarks(const QList<qint64>& marks);
// "9.5", "9.0", "-0.5": tenths with their one decimal.
QString tenthsText(qint64 tenths);
// Points in tenths as a total shows them: "110", "118.5".
QString pointsText(qint64 tenths);
// A mark as typed ("9", "9.5", "９.５" reads as 9.5); nothing for more than
// one decimal or outside 0 to 100.
std::optional<qint64> parseMark(const QString& text);

// The teams out when a round that drops count of them ends: the lowest
// totals among standing (team indices). Teams tied across the cut all stay,
// so fewer go out, and *tied says so: a tie is for the presenter to break
// (a deciding question) before moving on, never for the program to guess.
// At least one team always stays.
QList<int> teamsOutAtCut(const QList<qint64>& totals, const QList<int>& standing, int count, bool* tied);

struct RoundsState {
    // Index into rules.rounds; rules.rounds.size() once the plan is over; -1 without a plan.
    int round = -1;
    int opened = 0;    // the round's questions so far (a pass takes a question's place)
    int settled = 0;   // of them, those answered, passed or voided
    bool open = false; // the newest is still on screen unsettled
    int total = 0;     // the round's questions: its count, times the teams standing at its start when per team
    QList<int> order;  // the teams standing at the round's start, in [teams] order
    // Whose turn it is in a round taken in turn (-1 in a buzz-in round, or
    // when the round's questions are all done), and which of the team's
    // members answers (-1 when the team has none named).
    int turnTeam = -1;
    int turnMember = -1;
    // Who may buzz now: in a buzz-in round with a question open, the teams
    // standing that have not answered it wrong.
    QList<int> mayBuzz;
    QList<int> picked;                // the board's tiles picked in this round, in order
    QList<int> outInRound;            // per team: the round at whose end it went out; -1 while standing
    QList<qint64> tenths;             // per team: the total in tenths of a point
    std::optional<JudgedMarks> marks; // the newest marks of the round, until the next question
    // The next draw (or pick) takes the place of a question replaced (换题).
    bool replacing = false;
    // What the stage says until the next question: the team whose pass (弃权)
    // was the newest step (-1: none), and whether the newest question was voided (作废).
    int passedTeam = -1;
    bool voided = false;
    // Who the cut would put out if the round ended now, and whether it falls in a tie.
    QList<int> wouldGoOut;
    bool cutTied = false;

    bool hasPlan() const { return round >= 0; }
    bool finished(const ContestRules& rules) const { return hasPlan() && round >= rules.rounds.size(); }
    bool operator==(const RoundsState&) const = default;
};

// The fold: entries oldest first (the journal's draws, score events, renames
// and plan rows; other kinds are passed over), undone ones skipped.
RoundsState replayRounds(const ContestRules& rules, const QList<JournalEntry>& entries);

// Per team, why its buzz key does nothing now: Why::Out for a team out of
// the contest, Why::NotInTurn for every other team than the one in turn in
// a round taken in turn; Why::None where it counts. Empty
// without a plan or once it is over, when only the round's own rules hold.
QList<BuzzRecord::Why> buzzBars(const ContestRules& rules, const RoundsState& state);

// "第二环节 抢答题 3/10"; "比赛结束" once the plan is over; empty without a plan.
QString roundPositionText(const ContestRules& rules, const RoundsState& state);

// The answer timer's settings for a question of round: the round's answer
// time for every kind of question (none for 不计时); settings as they are
// without a round.
TimerSettings roundTimerSettings(TimerSettings settings, const RoundPlan* round);

struct RankedTeam {
    int team = -1;
    QString name;
    qint64 tenths = 0;
    int rank = 0;
    int outInRound = -1;
    bool operator==(const RankedTeam&) const = default;
};
// Best first: the teams standing by total, then those out in the latest
// round, and so on; equal places share a rank and the next skips (1, 1, 3).
// Ties keep [teams] order.
QList<RankedTeam> finalRanking(const ContestRules& rules, const RoundsState& state);

// The plan during a contest: the presenter's commands for the plan's own
// events, each journaled before anyone is told, and the state always the
// journal's fold. Created beside the scores when the rules hold a plan; it
// puts each round's group up as the round starts, and the answering team
// the scores rule for is the plan's turn.
class Rounds : public QObject {
    Q_OBJECT
public:
    Rounds(ContestBank& bank, Contest& contest, Scores& scores, QObject* parent = nullptr);
    ~Rounds() override;

    const ContestRules& rules() const { return rules_; }
    const RoundsState& state() const { return state_; }
    // The round the contest is in; nothing once the plan is over.
    const RoundPlan* currentRound() const;
    QString positionText() const { return roundPositionText(rules_, state_); }

    // Ends the round (its cut puts the lowest teams out) and starts the next.
    bool advance(QString* error);
    // The team in turn gives up its question.
    bool pass(QString* error);
    // Nobody scores on the question on screen (nobody buzzed in time).
    bool voidQuestion(QString* error);
    // The question on screen is voided for reason; the next draw takes its place.
    bool replaceQuestion(const QString& reason, QString* error);
    // The team in turn picks tile number (1 to the round's questions) of the
    // board: the number-th question of the round's group is drawn and shown,
    // then the pick journaled. Undone together: undoNewest gives the tile
    // back and takes its question off, and the undo of its draw gives the tile back.
    bool pickTile(int number, QString* error);
    // The judges' marks (tenths, rules().judges of them) of the team in turn's answer.
    bool judge(const QList<qint64>& marks, QString* error);
    // Strikes out this run's newest plan row (the journal keeps it, flagged).
    bool undoNewest(QString* error);
    // What undoNewest would take back: "撤销：红队 选 7 号"; empty when nothing.
    QString undoLabel() const;

    // Why the draw key draws nothing now: in a 选答 round a question comes
    // off the board (a tile picked), never at random. Nothing when a draw
    // may go ahead.
    std::optional<Contest::DrawRefusal> drawRefusal() const;

    // Reads the journal again: after a draw, a ruling, another bank.
    void reload();

signals:
    void changed();
    void failed(const QString& message);

private:
    // A row of kind about team (or none); about the question on screen when
    // aboutQuestion and it is this round's, unsettled.
    JournalEntry entryNow(const QString& kind, int team, bool aboutQuestion) const;
    bool commit(JournalEntry* entry, qint64 strikeId, const QString& what, QString* error);
    bool refuse(const QString& message, QString* error);
    // The team in turn, or a refusal naming what needs one.
    bool needTurn(const QString& what, QString* error) const;
    int newestUndoable() const;
    // Whether pick is the board's pick whose question is question.
    static bool isDrawOfPick(const JournalEntry& pick, const Question& question);
    // Puts the round's group up when the round is another than roundBefore,
    // and gives the scores the plan's turn.
    void follow(int roundBefore);

    ContestBank& bank_;
    Contest& contest_;
    Scores& scores_;
    ContestRules rules_;
    QList<JournalEntry> entries_;
    qint64 runStart_ = 0;
    RoundsState state_;
};
