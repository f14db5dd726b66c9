// The buzz-in round of a contest, apart from any window: presses go in, from
// a team's key or from anything else that stands for a team, and what the
// journal has kept comes out as signals for the windows to show. A press
// that only the console shows waits for the next turn of the event loop, so
// that a storm of presses is journaled a batch at a time; anything the hall
// sees is journaled at once, after the presses before it. A confirmed foul
// costs its points here, and the winner becomes the answering team here.
#pragma once

#include "core/bank/Journal.h"
#include "core/contest/BuzzRound.h"
#include "core/contest/ContestRules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class AnswerTimer;
class Contest;
class ContestBank;
class Rounds;
class Scores;
struct Question;

// One press of a team, wherever it came from.
struct BuzzPress {
    int team = -1;
    // Where it came from, as the record names it ("1", "小键盘1"); empty: the team's key.
    QString source;
    // The press's own time, on the clock every other time of the round is on.
    quint64 at = 0;
    // The source repeats a press still held.
    bool autoRepeat = false;
    // How far a phone's time may be off, either way, in microseconds; -1
    // for a key, whose time is the window system's own.
    qint64 accuracyUs = -1;
};

class BuzzSession : public QObject {
    Q_OBJECT
public:
    // Journals into bank; the round follows contest's questions; a ruling,
    // a foul's points and the winner's turn are the scores'.
    BuzzSession(ContestBank& bank, Contest& contest, Scores& scores, QObject* parent = nullptr);
    ~BuzzSession() override;

    const BuzzRound& round() const { return round_; }
    const QList<TeamSpec>& teams() const { return teams_; }
    const QStringList& teamNames() const { return names_; }
    bool isBuzzing() const { return round_.state() != BuzzRound::State::Closed; }
    // Buzzing is open for the first press (no winner yet), and which teams
    // it is closed to even so: locked out, or answered wrong, on this question.
    bool isOpen() const { return round_.state() == BuzzRound::State::Open; }
    QList<int> closedTeams() const;
    // Fouls waiting for the presenter, oldest first.
    const QList<int>& pendingFouls() const { return fouls_; }

    // The time of the presenter's last key or click: a question shown, and
    // an opening with no time of its own, count from it.
    void noteInput(quint64 at) { lastInputAt_ = at; }
    // The round's verdict on the press, as it is taken (a phone is told it).
    BuzzRecord press(const BuzzPress& press);
    void release(int team);
    // B, or 开始抢答: opens buzzing, or the second chance.
    void open(quint64 at);
    void open() { open(lastInputAt_); }
    void pick(int team);
    // Confirms the newest waiting foul; lockOut keeps the team from buzzing again on this question.
    void confirmFoul(bool lockOut);
    // The plan of rounds decides who may press at all: a team out, and in a
    // round taken in turn the teams not in turn, have keys that do nothing (no record,
    // no journal row), whatever source the press comes from. Followed until
    // rounds goes.
    // In the plan's buzz-in rounds, buzzing that opens starts the answer
    // timer on the round's time, and a question nobody holds when the time
    // is up (nobody buzzed, or nobody again after a wrong answer) is void by
    // itself: journaled as 作废, nobody scores.
    void followPlan(Rounds& rounds);
    // The timer the plan's buzz-in rounds run on; the program's one.
    void watchTimer(AnswerTimer& timer);
    // Why team's presses do nothing now; Why::None when they count.
    BuzzRecord::Why barred(int team) const;

    // The presses' source lost the keyboard: no key counts as held any more.
    void forgetHeldKeys() { round_.forgetHeldKeys(); }
    // Presses this many ms apart or less tie; none: within their accuracies.
    void setTieWindow(std::optional<qint64> ms) { round_.setTieWindow(ms); }
    // Journals the presses waiting for their batch now.
    void flush();

signals:
    // A new question is on screen; buzzIn: its group is a buzz-in group.
    // Anything shown of the last question's round goes.
    void questionShown(bool buzzIn);
    // Buzzing closed: a new draw, the rolling preview, an undo, another bank.
    void closed();
    // record is in the journal: show it. Its record line follows once every
    // window has shown it.
    void committed(const BuzzRecord& record);
    // The journal refused what was pressed: nothing of it is kept or shown,
    // and buzzing stops until the next question.
    void failed(const QString& message);
    void foulsChanged();
    // isOpen() or closedTeams() changed: a phone's button shows it.
    void openChanged();
    // The answering team was ruled right or wrong; team is the winner it was
    // about, -1 when there was none.
    void ruled(int team, bool right);

private:
    void showQuestion(const Question& question);
    void close();
    void rule(bool right);
    void take(const BuzzRecord& record);
    bool commit(const QList<BuzzRecord>& records, QList<JournalEntry> entries);
    // What a committed record changes beyond the windows.
    void follow(const BuzzRecord& record);
    // Says openChanged() when what it reports moved since it was last said.
    void noteOpen();

    ContestBank& bank_;
    Contest& contest_;
    Scores& scores_;
    QList<TeamSpec> teams_;
    QStringList names_;
    BuzzRound round_;
    quint64 lastInputAt_ = 0;
    QList<int> fouls_;
    // Per team, from the plan; empty without one.
    QList<BuzzRecord::Why> bars_;
    QPointer<Rounds> rounds_;
    QPointer<AnswerTimer> timer_;
    // Presses waiting for the next batch, each with its entry as of its
    // press (the question on screen then).
    QList<BuzzRecord> waiting_;
    QList<JournalEntry> waitingEntries_;
    bool saidOpen_ = false;
    QList<int> saidClosed_;
};
