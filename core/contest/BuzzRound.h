// The buzz-in round of the question on screen: who pressed first, who
// pressed too early, too late or not at all, and who may still buzz. It only
// decides; the windows route the keys to it, show what it returns and have
// the journal keep the record every call returns.
//
// Time is the key events' own (QKeyEvent::timestamp(): milliseconds on the
// window system's clock), and so is every other time given here: the opening
// by B is that key's timestamp, a button's is its mouse event's, a question
// shown is the timestamp of the event that stopped the draw. The first press
// is judged by these times, not by the order the presses are handled in.
// The window system's millisecond count is 32 bits on X11 and Windows and
// wraps after 49.7 days; times are compared modulo 2^32, so a wrap in the
// middle of a question changes nothing.
//
// A press handled after the winner but stamped earlier (two keyboards, each
// its own device, can be delivered a few milliseconds out of order) takes
// the win from the standing winner, or ties with it when stamped equal, for
// as long as the win is not settled. The win is settled when the windows
// have shown it (settle()), when the presenter picks among tied teams or
// rules, and when the round closes; after that the winner stands, and such a
// press is late with a gap of zero or less, kept in the record as it was.
// The opening itself is the presenter's line and is not moved back: a press
// handled before it is a foul whatever its stamp, since a press within the
// same few milliseconds as B is a guess, not an answer.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct BuzzRecord {
    enum class Kind {
        Opened,        // buzzing opens: B after the question, or the question itself in the during mode
        SecondChance,  // buzzing opens again after a wrong answer, for the teams that have not answered
        Winner,        // the first press; replaced lists the teams whose win it took
        Tie,           // a press stamped the same as the first: tied lists every team the presenter picks from
        Late,          // after the winner; gapMs is the time after the winner's press
        Foul,          // before the opening, with a question of a buzz-in group on screen
        Ignored,       // why says which rule
        FoulConfirmed, // the presenter deducts a foul's points; lockedOut when the team may not buzz again
        Picked,        // the presenter picks one of the tied teams
    };
    enum class Why {
        None,
        AutoRepeat,   // the key is held: the window system repeats it
        Held,         // a second press without a release: the key was never let go
        LockedOut,    // answered wrong, or locked out for a foul, on this question
        NotBuzzing,   // no question of a buzz-in group on screen, or buzzing closed
        NotOpen,      // during mode, after a wrong answer, before buzzing opens again
        AlreadyFirst, // the team holds the win, or a share of the tie, already
        UnknownTeam,
        Out,       // the team is out of the contest (a round's cut)
        NotInTurn, // a round taken in turn: another team answers, nobody buzzes
    };

    Kind kind = Kind::Ignored;
    int team = -1;
    QString key;                          // the team's key as the console names it
    quint64 timestamp = 0;                // the event's own time; 0 for a confirmed foul, the presenter's
    std::optional<qint64> msAfterOpening; // negative for a press before the opening; none before any opening
    qint64 gapMs = 0;                     // Late only
    Why why = Why::None;                  // Ignored only
    QList<int> tied;                      // Tie only: every tied team, first one first
    QList<int> replaced;                  // Winner only: the teams whose win this press took
    bool stopsReading = false;            // during mode: the press that decides stops the reading
    bool lockedOut = false;               // FoulConfirmed only
    qint64 accuracyUs = -1;               // a phone's press: how far its time may be off; -1 for a key

    // The kind as the record and the console name it, e.g. "抢答成功".
    QString kindText() const;
    // Why an ignored press did nothing, e.g. "按住未松开"; empty otherwise.
    QString whyText() const;
};

// A gap as the console shows it: "+0.043 s".
QString buzzGapText(qint64 ms);

class BuzzRound {
public:
    enum class Mode {
        After,  // buzzing opens with B; a press before that is a foul
        During, // buzzing opens as soon as the question shows; the first press stops the reading
    };
    enum class State {
        Closed,  // no question of a buzz-in group on screen
        Waiting, // the question is on screen, buzzing not open (after mode; or after a wrong answer)
        Open,    // the first press wins
        Decided, // a winner or a tie; every later press is late
    };

    // teamKeys: each team's key as the console names it, in team order; the
    // round knows the teams by their index into it.
    explicit BuzzRound(QStringList teamKeys, Mode mode = Mode::After);

    Mode mode() const { return mode_; }
    State state() const { return state_; }
    int teamCount() const { return int(teamKeys_.size()); }
    // The team that holds the win; -1 with none or a tie.
    int winner() const { return tied_.size() == 1 ? tied_.first() : -1; }
    // The tied teams while the presenter has not picked; empty otherwise.
    QList<int> tiedTeams() const { return tied_.size() > 1 ? tied_ : QList<int>(); }
    bool isSettled() const { return settled_; }
    bool isLockedOut(int team) const;
    // A foul on this question the presenter has not confirmed yet.
    bool hasPendingFoul(int team) const;

    // A new question is on screen: every lock-out, foul and win of the last
    // one goes. buzzIn: its group is a buzz-in group. In during mode this
    // opens buzzing and returns the opening's record.
    std::optional<BuzzRecord> showQuestion(bool buzzIn, quint64 at);
    // B: opens buzzing, or opens it again (补答) after a wrong answer. None
    // when there is nothing to open: no buzz-in question, already open, or a
    // winner not ruled on yet.
    std::optional<BuzzRecord> open(quint64 at);
    BuzzRecord press(int team, quint64 at, bool autoRepeat, qint64 accuracyUs = -1);
    // Presses within this many milliseconds of the first are a tie. None:
    // within the two presses' accuracies together (two keys: the same
    // millisecond), since the true order inside that is not known.
    void setTieWindow(std::optional<qint64> ms) { tieWindow_ = ms; }
    std::optional<qint64> tieWindow() const { return tieWindow_; }
    // The window two presses with these accuracies (µs, -1 for a key) tie within.
    qint64 tieWindowMs(qint64 firstAccuracyUs, qint64 accuracyUs) const;
    void release(int team);
    // The windows have shown the winner: from now on it stands.
    void settle() { settled_ = true; }
    // 错 for the winner: it may not buzz again on this question, and B opens
    // buzzing for the others. False, changing nothing, without a single winner.
    bool ruleWrong();
    // The presenter picks one of the tied teams; none when team is not tied.
    std::optional<BuzzRecord> pick(int team);
    // The presenter confirms a team's foul on this question; lockOut keeps it
    // from buzzing until the next question (a win it holds stays). None when
    // the team has no foul waiting. A foul waits until the next question
    // shows, closing or not.
    std::optional<BuzzRecord> confirmFoul(int team, bool lockOut);
    // A new draw, the rolling preview or an undo: buzzing closes and the
    // winner goes.
    void close();
    // The windows lost the keyboard: a release may have gone elsewhere, so
    // no key counts as held any more (a key still down only repeats, and
    // repeats are ignored).
    void forgetHeldKeys();

private:
    struct Team {
        bool down = false; // pressed, and no release seen since
        bool lockedOut = false;
        bool answered = false; // ruled wrong on this question
        bool pendingFoul = false;
    };

    BuzzRecord record(BuzzRecord::Kind kind, int team, quint64 at) const;
    BuzzRecord ignored(BuzzRecord::Why why, int team, quint64 at) const;
    BuzzRecord winFrom(BuzzRecord record);
    BuzzRecord pressed(int team, quint64 at, bool autoRepeat, qint64 accuracyUs);

    QStringList teamKeys_;
    Mode mode_;
    State state_ = State::Closed;
    std::vector<Team> teams_;
    quint64 shownAt_ = 0;
    std::optional<quint64> openedAt_;
    quint64 firstAt_ = 0; // the winning press's time, while Decided
    qint64 firstAccuracyUs_ = -1;
    std::optional<qint64> tieWindow_;
    QList<int> tied_; // the team holding the win, or every tied team
    bool settled_ = false;
};
