/*
 * Works out where a contest stands in its plan by replaying journal entries over the rules, and
 * writes the entries that move it on. Fold holds the running state; replayRounds builds it from
 * the start each time, so an undo only has to strike a row and replay. Operations on Rounds check
 * state_, build an entry and hand it to commit, which journals it before touching entries_ and
 * state_. Rows written by the contest or the scores arrive through reload instead. Both ways end
 * in follow, which brings the question group and the answering team into line with the plan.
 */
#include "core/contest/Rounds.h"

#include "core/contest/AnswerPads.h"

#include "core/bank/ContestBank.h"
#include "core/bank/Database.h"
#include "core/contest/Contest.h"
#include "core/contest/RoundLog.h"
#include "core/contest/RoundPlan.h"
#include "core/contest/Scores.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace {

// What Scores writes for a ruling's answer; a buzz-in question stays open after a wrong one.
const QString kRightText = QStringLiteral("答对");

// Decides two things in the fold: whether a team is on turn at all, and whether any ruling settles
// the question or only a right one.
bool inTurn(RoundPlan::Kind kind)
{
    return kind != RoundPlan::Kind::BuzzIn;
}

// Gives the index that tenths, outInRound and order use for a team, or -1 when no team has exactly
// this name, so callers must check before indexing.
int teamNamed(const ContestRules& rules, const QString& name)
{
    for (int i = 0; i < rules.teams.size(); ++i)
        if (rules.teams[i].name == name)
            return i;
    return -1;
}

// Rename rows are kept although the fold skips them, because currentTeamNames needs them to name
// the teams of the other rows.
bool keptForReplay(const QString& kind)
{
    return kind == JournalKind::Draw || kind == JournalKind::Ruling || kind == JournalKind::Adjust
        || kind == JournalKind::NewContest || kind == JournalKind::Rename || kind == JournalKind::PadReveal
        || isRoundEntryKind(kind);
}

// A plan row as an undo names it: "红队 选 7 号", "红队 评委打分 9.5 9.0 8.5".
QString rowWhat(const JournalEntry& entry)
{
    return entry.kind == JournalKind::JudgesMarks ? QStringLiteral("%1 评委打分 %2").arg(entry.team, entry.text) : entry.text;
}

// Reads back the text that judge() writes, in tenths: "9.5 9.0 8.5" gives 95, 90, 85. A part that
// is no valid mark is skipped.
QList<qint64> marksIn(const QString& text)
{
    QList<qint64> marks;
    for (const QString& part : text.split(u' ', Qt::SkipEmptyParts))
        if (const std::optional<qint64> mark = parseMark(part))
            marks << *mark;
    return marks;
}

// Folds the entries into a state; one object so that each step reads as one line.
class Fold {
public:
    // With no rounds in the rules the contest is never started, and take and finish both stop at
    // their hasPlan check.
    explicit Fold(const ContestRules& rules)
        : rules_(rules)
    {
        if (rules_.rounds.isEmpty())
            return;
        startContest(rules_.start);
    }

    // The team is looked up by teamName, not entry.team, since the row may carry a name from
    // before a rename.
    void take(const JournalEntry& entry, const QString& teamName)
    {
        // Skipping struck rows here is what makes an undo work: the replay runs as if they had not
        // been written.
        if (!s_.hasPlan() || entry.undone)
            return;
        const int team = teamNamed(rules_, teamName);
        const QString& kind = entry.kind;
        if (kind == JournalKind::NewContest) {
            startContest(entry.total);
            return;
        }
        // Points are counted before the checks below, so they reach the total even after the last
        // round has ended or when the ruling belongs to a reveal.
        if (changesTeamTotal(kind) && team >= 0)
            s_.tenths[team] += entryTenths(entry);
        if (kind == JournalKind::RoundAdvance) {
            endRound();
            return;
        }
        // Every team answered the question at once: it is settled once, and
        // the rulings that follow only count their points.
        if (kind == JournalKind::Ruling && revealRulingsLeft_ > 0) {
            --revealRulingsLeft_;
            return;
        }
        // Past the last round s_.round is no index into the plan, so this has to come before the
        // lookup that follows.
        if (s_.finished(rules_))
            return;
        const RoundPlan& round = rules_.rounds[s_.round];
        if (kind == JournalKind::Draw) {
            // On the board a question comes with its tile.
            if (round.kind != RoundPlan::Kind::Board)
                openQuestion();
        } else if (kind == JournalKind::BoardPick) {
            // A tile stays in picked even when its question is replaced, so the replacement has to
            // come from another tile.
            if (!s_.picked.contains(int(entry.value)))
                s_.picked << int(entry.value);
            openQuestion();
        } else if (kind == JournalKind::Replace) {
            // The question stays open and nothing is counted; replacing tells the next
            // openQuestion to reuse this place, so the turn does not move on.
            if (s_.open) {
                s_.voided = false;
                s_.replacing = true;
                s_.marks.reset();
                s_.wrong.clear();
            }
        } else if (kind == JournalKind::Void) {
            if (s_.open) {
                settle();
                s_.voided = true;
            }
        } else if (kind == JournalKind::Pass) {
            // A pass may come before the draw. settle then uses up a place anyway, so with opened
            // at 2 and nothing open it becomes 3 and the turn goes to the next team.
            settle();
            s_.passedTeam = team;
        } else if (kind == JournalKind::JudgesMarks) {
            settle();
            // The marks are worked out again from the text, because the row's value holds only the
            // result and not which marks were dropped.
            JudgedMarks marks = judgeMarks(marksIn(entry.text));
            marks.team = team;
            s_.marks = marks;
        } else if (kind == JournalKind::PadReveal) {
            // Guarded, unlike the other cases, because settle with nothing open would use up a
            // place in the round.
            if (s_.open)
                settle();
            // The row's value says how many rulings follow for the same question. With 4, the next
            // four only add their points and do not settle anything.
            revealRulingsLeft_ = entry.value;
        } else if (kind == JournalKind::Ruling) {
            // In turn, right or wrong ends the question. In a buzz-in round a wrong answer only
            // adds the team to wrong, which takes it out of mayBuzz while the question stays open.
            if (inTurn(round.kind))
                settle();
            else if (entry.text == kRightText)
                settle();
            else if (team >= 0 && !s_.wrong.contains(team))
                s_.wrong << team;
        }
    }

    // Adds what can be derived from the counts: whose turn it is, who may still buzz and who would
    // go out if the round ended now.
    RoundsState finish()
    {
        if (!s_.hasPlan())
            return {};
        // Copying into the base type leaves Working's own wrong list behind.
        RoundsState state = s_;
        state.turnTeam = -1;
        state.turnMember = -1;
        if (state.finished(rules_))
            return state;
        const RoundPlan& round = rules_.rounds[state.round];
        // The zero-based place of the open question, or of the next one when none is open. With 3
        // teams and 2 questions each, the fourth question open gives slot 3: back to the first
        // team in order, and 3 / 3 = 1, its second member.
        const int slot = state.open ? state.opened - 1 : state.opened;
        // Once all places are used no team is on turn; needTurn and drawRefusal read that -1 as
        // the round being used up.
        if (inTurn(round.kind) && !state.order.isEmpty() && slot < state.total) {
            state.turnTeam = state.order[slot % state.order.size()];
            const QStringList members = rules_.members.value(rules_.teams[state.turnTeam].name);
            if (!members.isEmpty())
                state.turnMember = (slot / int(state.order.size())) % int(members.size());
        }
        if (!inTurn(round.kind) && state.open)
            for (const int team : std::as_const(state.order))
                if (!s_.wrong.contains(team))
                    state.mayBuzz << team;
        // The same cut as endRound makes, on the same totals, so the teams announced before an
        // advance are the ones it removes.
        if (round.eliminate > 0)
            state.wouldGoOut = teamsOutAtCut(state.tenths, standing(), round.eliminate, &state.cutTied);
        return state;
    }

private:
    // Rulings still to come that belong to the last reveal.
    qint64 revealRulingsLeft_ = 0;
    // State the fold needs between rows but does not hand out.
    struct Working : RoundsState {
        QList<int> wrong; // answered the open buzz-in question wrong
    };

    // Indexes of the teams not yet eliminated, in the order of the rules. startRound takes this as
    // the order of turns.
    QList<int> standing() const
    {
        QList<int> teams;
        for (int i = 0; i < s_.outInRound.size(); ++i)
            if (s_.outInRound[i] < 0)
                teams << i;
        return teams;
    }

    void startContest(qint64 start)
    {
        s_ = Working{};
        s_.round = 0;
        // The start is in whole points while totals are kept in tenths: a start of 100 becomes
        // 1000.
        s_.tenths = QList<qint64>(rules_.teams.size(), start * 10);
        s_.outInRound = QList<int>(rules_.teams.size(), -1);
        startRound();
    }

    // Resets what belongs to a single round; totals and eliminations carry over. It reads
    // standing() for the order, so teams must be marked out before it is called.
    void startRound()
    {
        s_.opened = s_.settled = 0;
        s_.open = s_.replacing = s_.voided = false;
        s_.passedTeam = -1;
        s_.picked.clear();
        s_.marks.reset();
        s_.wrong.clear();
        s_.order = standing();
        s_.total = 0;
        if (!s_.finished(rules_)) {
            const RoundPlan& round = rules_.rounds[s_.round];
            // A per-team count grows with the teams still in: 2 each for 3 teams makes 6 places.
            // After an elimination the same plan line gives fewer.
            s_.total = round.perTeam ? round.count * int(s_.order.size()) : round.count;
        }
    }

    void endRound()
    {
        if (s_.finished(rules_))
            return;
        const RoundPlan& round = rules_.rounds[s_.round];
        if (round.eliminate > 0) {
            bool tied = false;
            // The cut is evaluated once, before the loop, so marking teams out does not shift the
            // line for the rest. It must also precede the increment below, as outInRound records
            // the round that just ended.
            for (const int team : teamsOutAtCut(s_.tenths, standing(), round.eliminate, &tied))
                s_.outInRound[team] = s_.round;
        }
        ++s_.round;
        startRound();
    }

    // A draw or a pick: the next question, unless it takes a replaced one's place.
    void openQuestion()
    {
        s_.passedTeam = -1;
        s_.voided = false;
        s_.wrong.clear();
        s_.marks.reset();
        // A question being replaced is still open and already counted, so neither opened nor
        // settled may change here.
        if (s_.replacing) {
            s_.replacing = false;
            return;
        }
        if (s_.open)
            ++s_.settled; // moved on from a question nobody got right
        ++s_.opened;
        s_.open = true;
    }

    // The question on screen is done with; with none, a question's place (a pass before the draw).
    void settle()
    {
        if (!s_.open)
            ++s_.opened;
        ++s_.settled;
        s_.open = false;
        // If the place is settled while a replacement is awaited, the next draw must count as a
        // new question.
        s_.replacing = false;
    }

    // Held by reference, so the rules must outlive the fold; replayRounds keeps it only for the
    // length of one call.
    const ContestRules& rules_;
    Working s_;
};

} // namespace

// Averages marks given in tenths. Fewer than five all count; from five on, one highest and one
// lowest are left out, however many share that value. No marks give the default result, which also
// avoids dividing by zero.
JudgedMarks judgeMarks(const QList<qint64>& marks)
{
    JudgedMarks judged;
    judged.marks = marks;
    judged.dropped = QList<bool>(marks.size(), false);
    if (marks.isEmpty())
        return judged;
    if (marks.size() >= 5) {
        const auto high = std::max_element(marks.begin(), marks.end()) - marks.begin();
        auto low = std::min_element(marks.begin(), marks.end()) - marks.begin();
        if (low == high) // all equal: the first is the highest, the last the lowest
            low = marks.size() - 1;
        judged.dropped[high] = true;
        judged.dropped[low] = true;
    }
    // For 95, 90, 85, 90, 100 the 85 and 100 are dropped, leaving a sum of 275 over 3. (550 + 3) /
    // 6 is 92, so the result is 9.2 points.
    qint64 sum = 0;
    qint64 kept = 0;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (judged.dropped[i])
            continue;
        sum += marks[i];
        ++kept;
    }
    // sum / kept tenths, rounded half away from zero in whole numbers, so no binary fraction can tip it.
    const qint64 magnitude = (2 * (sum < 0 ? -sum : sum) + kept) / (2 * kept);
    judged.result = sum < 0 ? -magnitude : magnitude;
    return judged;
}

// The sign is written separately because whole-number division loses it: -5 / 10 is 0, yet the
// text must read "-0.5".
QString tenthsText(qint64 tenths)
{
    const qint64 magnitude = tenths < 0 ? -tenths : tenths;
    return QStringLiteral("%1%2.%3").arg(tenths < 0 ? QStringLiteral("-") : QString()).arg(magnitude / 10).arg(magnitude % 10);
}

// Shows the decimal only when there is one: 100 reads "10" and 95 reads "9.5".
QString pointsText(qint64 tenths)
{
    return tenths % 10 == 0 ? QString::number(tenths / 10) : tenthsText(tenths);
}

// Turns a typed mark into tenths, or nothing when it is not a mark. "９。５" becomes "9.5" and gives
// 95; "9.", "9.55" and "-1" do not fit the form.
std::optional<qint64> parseMark(const QString& typed)
{
    QString text = typed.trimmed();
    // Full-width digits and point, as a Chinese input method types them.
    for (QChar& c : text) {
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
        else if (c == u'．' || c == u'。')
            c = u'.';
    }
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})(?:\\.(\\d))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 tenths = match.captured(1).toLongLong() * 10 + (match.captured(2).isEmpty() ? 0 : match.captured(2).toInt());
    // The form alone lets through up to 999.9, so the upper limit is checked on the value: "100.0"
    // passes and "100.1" does not.
    if (tenths > kMaxMarkTenths)
        return std::nullopt;
    return tenths;
}

// Finds the teams strictly below the last total that stays, so a tie on the line removes nobody in
// it. With totals 100, 80, 80, 60 and a count of 2, keep is 2 and the threshold 80: only the 60
// goes, three stay, and tied is set. The indexes in standing point into totals.
QList<int> teamsOutAtCut(const QList<qint64>& totals, const QList<int>& standing, int count, bool* tied)
{
    *tied = false;
    // At least one team stays, however large the count.
    const int keep = std::max(1, int(standing.size()) - count);
    // Also covers an empty standing, where keep is 1 and the threshold lookup would have nothing
    // to read.
    if (count <= 0 || keep >= standing.size())
        return {};
    QList<qint64> sorted;
    for (const int team : standing)
        sorted << totals[team];
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    const qint64 threshold = sorted[keep - 1];
    QList<int> out;
    for (const int team : standing)
        if (totals[team] < threshold)
            out << team;
    *tied = int(standing.size() - out.size()) > keep;
    return out;
}

// Replays from the first entry. names runs parallel to entries, so Rename rows are skipped in the
// loop rather than removed from the list, which would shift the indexes.
RoundsState replayRounds(const ContestRules& rules, const QList<JournalEntry>& entries)
{
    Fold fold(rules);
    const QStringList names = currentTeamNames(entries);
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].kind != JournalKind::Rename)
            fold.take(entries[i], names[i]);
    return fold.finish();
}

// Gives one entry per team in the order of the rules, or an empty list without a plan or after the
// last round. In a round played in turn, all teams but the one on turn are barred; with nobody on
// turn, that is all of them.
QList<BuzzRecord::Why> buzzBars(const ContestRules& rules, const RoundsState& state)
{
    QList<BuzzRecord::Why> bars;
    if (!state.hasPlan() || state.finished(rules))
        return bars;
    const bool taken = inTurn(rules.rounds[state.round].kind);
    for (int team = 0; team < rules.teams.size(); ++team) {
        if (team < state.outInRound.size() && state.outInRound[team] >= 0)
            bars << BuzzRecord::Why::Out;
        else
            bars << (taken && team != state.turnTeam ? BuzzRecord::Why::NotInTurn : BuzzRecord::Why::None);
    }
    return bars;
}

// Works on its own copy of the settings. A null round, as currentRound() gives outside the plan,
// leaves them as they were.
TimerSettings roundTimerSettings(TimerSettings settings, const RoundPlan* round)
{
    if (round)
        settings.objectiveSeconds = settings.subjectiveSeconds = round->seconds;
    return settings;
}

// Counts questions opened, not settled, so it reads 0/6 before the first draw and 1/6 while that
// question is still being answered.
QString roundPositionText(const ContestRules& rules, const RoundsState& state)
{
    if (!state.hasPlan())
        return {};
    if (state.finished(rules))
        return QStringLiteral("比赛结束");
    const RoundPlan& round = rules.rounds[state.round];
    return QStringLiteral("%1 %2题 %3/%4").arg(round.name, roundKindName(round.kind)).arg(state.opened).arg(state.total);
}

QList<RankedTeam> finalRanking(const ContestRules& rules, const RoundsState& state)
{
    QList<RankedTeam> ranked;
    if (!state.hasPlan())
        return ranked;
    // A team still standing outlasts every team out; one out later outlasts one out earlier.
    auto lasted = [&](int team) { return state.outInRound[team] < 0 ? INT_MAX : state.outInRound[team]; };
    auto better = [&](int a, int b) {
        return lasted(a) != lasted(b) ? lasted(a) > lasted(b) : state.tenths[a] > state.tenths[b];
    };
    for (int team = 0; team < rules.teams.size(); ++team) {
        // A rank is one more than the number of better teams, so equal teams share it and the next
        // rank is skipped: totals of 300, 250, 250, 200 rank 1, 2, 2, 4. The stable sort keeps
        // equal teams in the order of the rules.
        int rank = 1;
        for (int other = 0; other < rules.teams.size(); ++other)
            rank += better(other, team) ? 1 : 0;
        ranked << RankedTeam{team, rules.teams[team].name, state.tenths[team], rank, state.outInRound[team]};
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedTeam& a, const RankedTeam& b) { return a.rank < b.rank; });
    return ranked;
}

Rounds::Rounds(ContestBank& bank, Contest& contest, Scores& scores, QObject* parent)
    : QObject(parent)
    , bank_(bank)
    , contest_(contest)
    , scores_(scores)
    , rules_(scores.rules())
{
    // Marks the newest row already in the journal; newestUndoable stops there, so rows of earlier
    // runs cannot be undone.
    if (bank_.store().connection().isOpen())
        runStart_ = latestJournalId(bank_.store().connection());
    reload();
    // Draws and rulings are journaled by the contest and the scores: the
    // state follows each of them, and another bank's journal altogether.
    connect(&contest_, &Contest::drawsChanged, this, &Rounds::reload);
    connect(&scores, &Scores::eventsChanged, this, &Rounds::reload);
    connect(&contest_, &Contest::bankOpened, this, [this] {
        runStart_ = bank_.store().connection().isOpen() ? latestJournalId(bank_.store().connection()) : 0;
        // A bank just opened puts its round's group up, even when it is the round this object started with.
        state_.round = -1;
        reload();
    });
    connect(&contest_, &Contest::bankChangedOutside, this, &Rounds::reload);
    // The undo of a tile's question (Ctrl+Z) gives the tile back too.
    connect(&contest_, &Contest::undone, this, [this](const Question& question) {
        // Goes on only if the newest undoable row is the pick of this very question. undoNewest
        // strikes the pick before it takes the draw back, so this does not undo a second row in
        // that case.
        const int at = newestUndoable();
        if (at < 0 || !isDrawOfPick(entries_[at], question))
            return;
        QString error;
        undoNewest(&error);
    });
    contest_.setDrawRefusal([this] { return drawRefusal(); });
}

Rounds::~Rounds()
{
    // The callback holds this object's address, so it has to be removed before the object goes.
    contest_.setDrawRefusal({});
}

// Nothing means a draw may go ahead. On a board round there is always a refusal, and only its
// wording depends on whether a tile can still be taken.
std::optional<Contest::DrawRefusal> Rounds::drawRefusal() const
{
    const RoundPlan* round = currentRound();
    if (!round || round->kind != RoundPlan::Kind::Board)
        return std::nullopt;
    // As pickTile refuses: with nobody left to pick, the round is over.
    if (!state_.replacing && state_.turnTeam < 0)
        return Contest::DrawRefusal{QStringLiteral("选答题已选完"),
                                    QStringLiteral("选答环节的题已经选完了：按 Ctrl+→ 进入下一环节。")};
    return Contest::DrawRefusal{QStringLiteral("请先选题号"),
                                QStringLiteral("请先选题号：选答环节的题从题板上选，在环节面板的输入框里输入号码按回车，"
                                               "或在大屏幕上点这个号。")};
}

// Rereads the journal and replays it, for changes this object did not write itself.
void Rounds::reload()
{
    entries_.clear();
    DatabaseConnection& connection = bank_.store().connection();
    if (connection.isOpen()) {
        QString error;
        // A journal that cannot be read gives the plan's start; the next write says what is wrong.
        if (!forEachJournalEntry(
                connection,
                [this](const JournalEntry& entry) {
                    if (keptForReplay(entry.kind))
                        entries_ << entry;
                    return true;
                },
                &error))
            entries_.clear();
    }
    const RoundsState state = replayRounds(rules_, entries_);
    const int roundBefore = state_.round;
    const bool differs = !(state == state_);
    // Set before follow, which reads the new state. Should a call in there lead back to reload,
    // the round no longer differs and the group is not chosen again.
    state_ = state;
    follow(roundBefore);
    if (differs)
        emit changed();
}

// roundBefore is the round before the state changed. The group is put up only when the round
// differs, so one chosen by hand during a round is left alone.
void Rounds::follow(int roundBefore)
{
    if (!bank_.store().isOpen())
        return;
    // A new round puts its group up, so that a draw is of its questions and
    // a ruling scores by its points.
    if (const RoundPlan* round = currentRound(); round && state_.round != roundBefore && contest_.group() != round->group)
        contest_.chooseGroup(round->group);
    // The turn is the plan's: the scores' own would take no account of a
    // team out or of the members.
    if (state_.turnTeam >= 0 && scores_.answeringTeam() != state_.turnTeam)
        scores_.chooseAnsweringTeam(state_.turnTeam);
}

// Null without a plan or after the last round. The pointer leads into rules_, so it is not the
// caller's to keep or free.
const RoundPlan* Rounds::currentRound() const
{
    if (!state_.hasPlan() || state_.finished(rules_))
        return nullptr;
    return &rules_.rounds[state_.round];
}

// Prepares a row with the present time, group and team; the caller fills in text and value.
// journalEntryFor replaces the whole entry, so the fields set here have to come after it.
JournalEntry Rounds::entryNow(const QString& kind, int team, bool aboutQuestion) const
{
    JournalEntry entry;
    // Only a question of this round still open is what the row is about: the
    // one on screen may be the last of a round gone by, or a question answered.
    const std::optional<Question>& question = contest_.current();
    if (aboutQuestion && state_.open && question && contest_.phase() == Contest::Phase::Idle)
        entry = journalEntryFor(kind, *question, bank_.now());
    entry.time = bank_.now();
    entry.kind = kind;
    entry.group = currentRound() ? currentRound()->group : contest_.group();
    entry.text.clear();
    if (team >= 0) {
        entry.team = rules_.teams[team].name;
        entry.total = state_.tenths[team] / 10;
    }
    return entry;
}

// Returns false whatever happens, so that callers can refuse and return in one statement. error
// must not be null.
bool Rounds::refuse(const QString& message, QString* error)
{
    *error = message;
    emit failed(message);
    return false;
}

// Writes first and changes memory only on success, so a failed write leaves entries_ and state_ as
// they were. strikeId is the row to undo, or 0 for none.
bool Rounds::commit(JournalEntry* entry, qint64 strikeId, const QString& what, QString* error)
{
    if (!journalRoundEntry(bank_, entry, strikeId, what, error)) {
        emit failed(*error);
        return false;
    }
    if (strikeId > 0)
        for (JournalEntry& old : entries_)
            if (old.id == strikeId)
                old.undone = true;
    // True when judges' marks are either added or struck, as both move the totals.
    bool pointsChanged = entry->kind == JournalKind::JudgesMarks;
    if (strikeId > 0)
        for (const JournalEntry& old : std::as_const(entries_))
            pointsChanged = pointsChanged || (old.id == strikeId && old.kind == JournalKind::JudgesMarks);
    // The undo's own row is not needed for the replay, since the struck row is already marked
    // undone.
    if (entry->kind != JournalKind::Undo)
        entries_ << *entry;
    // Striking an advance moves the round back, and follow then puts the earlier round's group up
    // again.
    const int roundBefore = state_.round;
    state_ = replayRounds(rules_, entries_);
    follow(roundBefore);
    // The scores count judges' marks too: their totals, list and record agree with the plan's.
    if (pointsChanged)
        scores_.journalChanged();
    emit changed();
    return true;
}

// Only fills in the reason and signals nothing; callers pass it on to refuse. what is the action,
// worded to fit into the message.
bool Rounds::needTurn(const QString& what, QString* error) const
{
    if (state_.turnTeam >= 0)
        return true;
    *error = currentRound() && currentRound()->kind == RoundPlan::Kind::BuzzIn
               ? QStringLiteral("抢答环节没有轮到哪一队，不能%1。").arg(what)
               : QStringLiteral("这个环节的题已经答完了，不能再%1。请进入下一环节。").arg(what);
    return false;
}

bool Rounds::advance(QString* error)
{
    const RoundPlan* round = currentRound();
    if (!round)
        return refuse(state_.hasPlan() ? QStringLiteral("比赛的环节已经全部结束了。")
                                       : QStringLiteral("比赛设置里没有 [rounds]，没有环节可以进入。"),
                      error);
    const int next = state_.round + 1;
    JournalEntry entry = entryNow(JournalKind::RoundAdvance, -1, false);
    // The value counts rounds from 1: leaving the first, index 0, writes 2. The fold does not read
    // it and simply moves on by one.
    entry.value = next + 1;
    QString text = next < rules_.rounds.size() ? QStringLiteral("%1结束，进入%2").arg(round->name, rules_.rounds[next].name)
                                               : QStringLiteral("%1结束，比赛结束").arg(round->name);
    // entryNow filled in the group of the round being left; the row belongs to the one being
    // entered.
    if (next < rules_.rounds.size())
        entry.group = rules_.rounds[next].group;
    // The names are only for the reader of the row. A replay works the cut out afresh from the
    // totals.
    if (!state_.wouldGoOut.isEmpty()) {
        QStringList out;
        for (const int team : std::as_const(state_.wouldGoOut))
            out << rules_.teams[team].name;
        text += QStringLiteral("；淘汰：%1").arg(out.join(u'、'));
    }
    if (state_.cutTied)
        text += QStringLiteral("（淘汰线上同分，同分的队都留下）");
    entry.text = text;
    return commit(&entry, 0, QStringLiteral("进入下一环节"), error);
}

// Allowed before the draw as well as after it; entryNow ties the row to a question only when one
// is open.
bool Rounds::pass(QString* error)
{
    QString why;
    if (!needTurn(QStringLiteral("弃权"), &why))
        return refuse(why, error);
    JournalEntry entry = entryNow(JournalKind::Pass, state_.turnTeam, true);
    entry.text = QStringLiteral("%1 弃权").arg(entry.team);
    return commit(&entry, 0, QStringLiteral("%1的弃权").arg(entry.team), error);
}

bool Rounds::voidQuestion(QString* error)
{
    if (!currentRound() || !state_.open || !contest_.current() || contest_.phase() != Contest::Phase::Idle)
        return refuse(QStringLiteral("大屏上没有正在答的题，没有可以作废的。"), error);
    JournalEntry entry = entryNow(JournalKind::Void, -1, true);
    entry.text = currentRound()->kind == RoundPlan::Kind::BuzzIn ? QStringLiteral("无人抢答，本题作废")
                                                                 : QStringLiteral("本题作废");
    return commit(&entry, 0, QStringLiteral("作废"), error);
}

bool Rounds::replaceQuestion(const QString& reason, QString* error)
{
    // Simplified first, so a reason of nothing but spaces counts as empty and is refused.
    const QString why = reason.simplified();
    if (!currentRound() || !state_.open || !contest_.current() || contest_.phase() != Contest::Phase::Idle)
        return refuse(QStringLiteral("大屏上没有正在答的题，没有可以换的。"), error);
    if (why.isEmpty())
        return refuse(QStringLiteral("换题要写明原因，例如“题目有误”或“读错题”。"), error);
    JournalEntry entry = entryNow(JournalKind::Replace, -1, true);
    entry.text = QStringLiteral("换题：%1").arg(why);
    return commit(&entry, 0, QStringLiteral("换题"), error);
}

// Checks the round, the turn, the range and the earlier picks before drawing anything. A
// replacement skips the turn check, as it fills a place already taken.
bool Rounds::pickTile(int number, QString* error)
{
    const RoundPlan* round = currentRound();
    if (!round || round->kind != RoundPlan::Kind::Board)
        return refuse(QStringLiteral("现在不是选答环节，没有题板可选。"), error);
    QString why;
    if (!state_.replacing && !needTurn(QStringLiteral("选题"), &why))
        return refuse(why, error);
    if (number < 1 || number > state_.total)
        return refuse(QStringLiteral("题板上没有 %1 号，请选 1 到 %2 号。").arg(number).arg(state_.total), error);
    if (state_.picked.contains(number))
        return refuse(QStringLiteral("%1 号已经选过了，请选别的号。").arg(number), error);
    // Tile n is the n-th question of the round's group, in the bank's order.
    const std::optional<Question> question = contest_.store().questionAt(round->group, number);
    if (!question)
        return refuse(QStringLiteral("题库的“%1”组里没有第 %2 道题，题板上的这个号没有题。请选别的号，或往这一组导入题目。")
                          .arg(round->group)
                          .arg(number),
                      error);
    const int team = state_.turnTeam;
    // The question first, as a draw: marked drawn, journaled, on screen;
    // then the pick that names it, so that the row says which question the tile was.
    QString drawError;
    if (!contest_.drawChosen(*question, &drawError))
        return refuse(QStringLiteral("%1 号不能选：%2").arg(number).arg(drawError), error);
    // Built directly instead of through entryNow, which adds the question only while state_.open
    // is set; for a new tile that happens only once this pick has been replayed.
    JournalEntry entry = journalEntryFor(JournalKind::BoardPick, *question, bank_.now());
    if (team >= 0) {
        entry.team = rules_.teams[team].name;
        entry.total = state_.tenths[team] / 10;
    }
    entry.value = number;
    entry.text = QStringLiteral("%1 选 %2 号").arg(entry.team).arg(number);
    if (!commit(&entry, 0, QStringLiteral("选题"), error)) {
        // Without its pick the draw would stand for no tile: it goes back too.
        contest_.undoLastDraw();
        return false;
    }
    return true;
}

// Matches by group and number, since a number alone could belong to another group's question.
bool Rounds::isDrawOfPick(const JournalEntry& pick, const Question& question)
{
    return pick.kind == JournalKind::BoardPick && pick.number == question.number && pick.group == question.group;
}

// Takes the marks in tenths, one for each judge in the rules, and refuses the whole set if a
// single one is out of range.
bool Rounds::judge(const QList<qint64>& marks, QString* error)
{
    const RoundPlan* round = currentRound();
    if (!round || round->kind != RoundPlan::Kind::Judges)
        return refuse(QStringLiteral("现在不是评委环节，不能录入评委打分。"), error);
    if (marks.size() != rules_.judges)
        return refuse(
            QStringLiteral("有 %1 位评委，录入了 %2 个分数。请每位评委录入一个分数。").arg(rules_.judges).arg(marks.size()),
            error);
    for (const qint64 mark : marks)
        if (mark < 0 || mark > kMaxMarkTenths)
            return refuse(QStringLiteral("评委打分 %1 不在 0 到 100 之间。").arg(tenthsText(mark)), error);
    QString why;
    if (!needTurn(QStringLiteral("打分"), &why))
        return refuse(why, error);
    const JudgedMarks judged = judgeMarks(marks);
    JournalEntry entry = entryNow(JournalKind::JudgesMarks, state_.turnTeam, true);
    entry.value = judged.result;
    QStringList shown;
    for (const qint64 mark : marks)
        shown << tenthsText(mark);
    // marksIn splits this text at the spaces on replay, so the separator and the form of the marks
    // have to stay readable to it.
    entry.text = shown.join(u' ');
    // In tenths, unlike the whole points entryNow puts there: 1000 with a result of 90 gives 1090.
    entry.total = state_.tenths[state_.turnTeam] + judged.result;
    return commit(&entry, 0, QStringLiteral("%1的评委打分").arg(entry.team), error);
}

// Searches from the newest row back and gives an index into entries_, or -1. Stopping at runStart_
// relies on ids rising along the list.
int Rounds::newestUndoable() const
{
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        const JournalEntry& entry = entries_[i];
        if (entry.id <= runStart_)
            break;
        if (isRoundEntryKind(entry.kind) && !entry.undone)
            return int(i);
    }
    return -1;
}

// Empty when there is nothing to undo, by the same search that undoNewest uses.
QString Rounds::undoLabel() const
{
    const int at = newestUndoable();
    return at < 0 ? QString() : QStringLiteral("撤销：%1").arg(rowWhat(entries_[at]));
}

bool Rounds::undoNewest(QString* error)
{
    const int at = newestUndoable();
    if (at < 0)
        return refuse(QStringLiteral("这次运行里没有可以撤销的环节操作（以前运行时的不能撤销）。"), error);
    const JournalEntry& struck = entries_[at];
    JournalEntry undo = undoEntryFor(struck, bank_.now());
    undo.text = QStringLiteral("撤销%1：%2").arg(struck.kind, rowWhat(struck));
    if (struck.kind == JournalKind::JudgesMarks && !struck.team.isEmpty()) {
        // Its record line takes the points back, like the undo of a ruling.
        QList<JournalEntry> after = entries_;
        // Struck in a copy only, to learn the total without these marks; entries_ itself changes
        // in commit, once the undo is written.
        after[at].undone = true;
        const int team = teamNamed(rules_, struck.team);
        undo.team = struck.team;
        // The opposite of the points given: marks that brought 90 tenths are journaled as -90.
        undo.value = -struck.value;
        undo.total = team >= 0 ? replayRounds(rules_, after).tenths.value(team) : 0;
    }
    // A copy, because struck refers into entries_ and commit sets off calls that may end in
    // reload, which clears that list.
    const JournalEntry pick = struck;
    if (!commit(&undo, pick.id, QStringLiteral("撤销"), error))
        return false;
    // A tile given back takes its question off the screen, unmarked, as the undo of a draw does.
    if (const std::optional<Question> drawn = contest_.undoableDraw(); drawn && isDrawOfPick(pick, *drawn))
        contest_.undoLastDraw();
    return true;
}
