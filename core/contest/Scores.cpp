#include "core/contest/Scores.h"

#include "core/bank/BankIdentity.h"
#include "core/bank/Database.h"
#include "core/bank/JournalTransaction.h"
#include "core/contest/AnswerPads.h"
#include "core/contest/Contest.h"
#include "core/contest/RoundLog.h"
#include "core/contest/Rounds.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

bool isScoreKind(const QString& kind)
{
    return kind == JournalKind::Ruling || kind == JournalKind::Stake || kind == JournalKind::Adjust
        || kind == JournalKind::NewContest;
}

// Listed with the score events; judges' marks are the plan's rows, undone through the plan.
bool isListedKind(const QString& kind)
{
    return isScoreKind(kind) || kind == JournalKind::JudgesMarks;
}

const QString kRight = QStringLiteral("答对");
const QString kWrong = QStringLiteral("答错");

// Points as the contest counts them: with one decimal under a plan with judges' marks.
QString pointsIn(qint64 points, bool tenths)
{
    return tenths ? tenthsText(points) : QString::number(points);
}

QString signedPoints(qint64 value, bool tenths)
{
    return (value > 0 ? QStringLiteral("+") : QString()) + pointsIn(value, tenths);
}

// A total in tenths in the contest's unit.
qint64 inUnit(qint64 tenths, bool inTenths)
{
    return inTenths ? tenths : tenths / 10;
}

int teamIndexIn(const ContestRules& rules, const QString& name)
{
    for (int i = 0; i < rules.teams.size(); ++i)
        if (rules.teams[i].name == name)
            return i;
    return -1;
}

ScoreEvent eventFrom(const ContestRules& rules, const JournalEntry& entry, const QHash<qint64, qint64>& totalAfter)
{
    const bool tenths = totalsInTenths(rules);
    ScoreEvent event;
    event.id = entry.id;
    event.time = entry.time;
    event.kind = entry.kind;
    event.team = teamIndexIn(rules, entry.team);
    event.teamName = entry.team;
    event.group = entry.group;
    event.number = entry.number;
    event.tenths = tenths;
    event.change = entry.kind == JournalKind::NewContest ? 0
                 : entry.kind == JournalKind::Stake      ? entry.value
                                                         : inUnit(entryTenths(entry), tenths);
    // The replay's total, not the row's: it counts every kind of points the same way the hall sees them.
    event.total = totalAfter.contains(entry.id) ? inUnit(totalAfter.value(entry.id), tenths) : entry.total;
    if (entry.kind == JournalKind::Adjust)
        event.reason = entry.text;
    event.right = entry.kind == JournalKind::Ruling && entry.text == kRight;
    event.undone = entry.undone;
    return event;
}

} // namespace

// The name each entry's team goes by now: a rename journaled after an entry
// carries it over to the new name, and one before it leaves it alone, so a
// name given up and later taken by another team keeps the two apart.
QStringList currentTeamNames(const QList<JournalEntry>& entries)
{
    QStringList names(entries.size());
    QHash<QString, QString> later; // a name as used before a rename -> the name now
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const JournalEntry& entry = entries[i];
        if (entry.kind == JournalKind::Rename) {
            later.insert(entry.text, later.value(entry.team, entry.team));
            names[i] = later.value(entry.team, entry.team);
            continue;
        }
        names[i] = later.value(entry.team, entry.team);
    }
    return names;
}

namespace {

struct Replayed {
    QList<qint64> totals;
    int turn = 0;
    std::optional<qint64> stake;
    // The stake was chosen with no question waiting for a ruling: it is for
    // the next question (风险 as the hall plays it: the stake first, then the question).
    bool stakeAhead = false;
    bool questionOpen = false;
    QHash<qint64, qint64> totalAfter; // tenths
    // Rulings still to come of a reveal of every team's answer: they leave the turn alone.
    qint64 revealRulingsLeft = 0;
};

// The state after entries, oldest first: totals since the newest standing
// new contest, whose turn it is, and a stake no ruling has used up (nor a
// draw, unless it was chosen between questions, for the next one).
Replayed replayEntries(const ContestRules& rules, const QList<JournalEntry>& entries)
{
    Replayed state;
    state.totals = QList<qint64>(rules.teams.size(), rules.start * 10);
    const QStringList names = currentTeamNames(entries);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const JournalEntry& entry = entries[i];
        if (entry.kind == JournalKind::Draw) {
            // A stake chosen for the question on screen goes with it; one chosen ahead is this question's.
            if (!state.stakeAhead)
                state.stake.reset();
            if (!entry.undone) {
                state.stakeAhead = false;
                state.questionOpen = true;
            }
            continue;
        }
        if (entry.undone || entry.kind == JournalKind::Rename)
            continue;
        if (entry.kind == JournalKind::PadReveal) {
            state.revealRulingsLeft = entry.value;
            continue;
        }
        const bool ofReveal = entry.kind == JournalKind::Ruling && state.revealRulingsLeft > 0;
        if (ofReveal)
            --state.revealRulingsLeft;
        const int team = teamIndexIn(rules, names[i]);
        if (entry.kind == JournalKind::NewContest) {
            state = Replayed{
                QList<qint64>(rules.teams.size(), entry.total * 10), 0, std::nullopt, false, false, state.totalAfter};
        } else if (team < 0) {
            // A team the file no longer names.
        } else if (entry.kind == JournalKind::Ruling) {
            state.totals[team] += entryTenths(entry);
            state.stake.reset();
            state.stakeAhead = state.questionOpen = false;
            if (rules.ruleFor(entry.group).kind != GroupRule::Kind::BuzzIn && !ofReveal)
                state.turn = (team + 1) % int(rules.teams.size());
        } else if (changesTeamTotal(entry.kind)) {
            // A manual change, or judges' marks (the plan's row, which moves its own turn).
            state.totals[team] += entryTenths(entry);
        } else if (entry.kind == JournalKind::Stake) {
            state.stake = entry.value;
            state.stakeAhead = !state.questionOpen;
        }
        if (team >= 0)
            state.totalAfter.insert(entry.id, state.totals[team]);
    }
    return state;
}

QList<qint64> totalsInUnit(const ContestRules& rules, const QList<qint64>& tenths)
{
    QList<qint64> totals;
    for (const qint64 total : tenths)
        totals << inUnit(total, totalsInTenths(rules));
    return totals;
}

QList<Standing> rankedStandings(const ContestRules& rules, const QList<qint64>& totals)
{
    const QList<int> ranks = sharedRanks(totals);
    QList<Standing> standings;
    for (int i = 0; i < totals.size(); ++i)
        standings << Standing{i, rules.teams[i].name, totals[i], ranks[i]};
    std::stable_sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) { return a.rank < b.rank; });
    return standings;
}

// The draws and score events of the journal, oldest first; *lastId the newest entry's id.
bool readScoreEntries(DatabaseConnection& connection, QList<JournalEntry>* entries, qint64* lastId, QString* error)
{
    return forEachJournalEntry(
        connection,
        [&](const JournalEntry& entry) {
            if (entry.kind == JournalKind::Draw || entry.kind == JournalKind::Rename || entry.kind == JournalKind::PadReveal
                || isListedKind(entry.kind))
                *entries << entry;
            *lastId = entry.id;
            return true;
        },
        error);
}

} // namespace

bool readScoreHistory(DatabaseConnection& connection, const ContestRules& rules, ScoreHistory* history, QString* error)
{
    QList<JournalEntry> entries;
    qint64 lastId = 0;
    if (!readScoreEntries(connection, &entries, &lastId, error))
        return false;
    history->events.clear();
    const Replayed state = replayEntries(rules, entries);
    for (const JournalEntry& entry : std::as_const(entries))
        if (isListedKind(entry.kind))
            history->events << eventFrom(rules, entry, state.totalAfter);
    history->standings = rankedStandings(rules, totalsInUnit(rules, state.totals));
    return true;
}

QList<TeamRename> teamRenames(const ContestRules& before, const ContestRules& after)
{
    auto names = [](const ContestRules& rules) {
        QStringList all;
        for (const TeamSpec& team : rules.teams)
            all << team.name;
        return all;
    };
    const QStringList beforeNames = names(before);
    const QStringList afterNames = names(after);
    QList<bool> taken(after.teams.size(), false);
    auto isNewName = [&](qsizetype i) { return !taken[i] && !beforeNames.contains(after.teams[i].name); };
    QList<TeamRename> renames;
    for (qsizetype b = 0; b < before.teams.size(); ++b) {
        const TeamSpec& gone = before.teams[b];
        if (afterNames.contains(gone.name))
            continue;
        qsizetype match = -1;
        if (gone.key.key != Qt::Key_unknown) {
            for (qsizetype a = 0; a < after.teams.size() && match < 0; ++a)
                if (isNewName(a) && after.teams[a].key == gone.key)
                    match = a;
        } else if (before.teams.size() == after.teams.size() && after.teams[b].key.key == Qt::Key_unknown && isNewName(b)) {
            match = b;
        }
        if (match < 0)
            continue;
        taken[match] = true;
        renames << TeamRename{gone.name, after.teams[match].name};
    }
    return renames;
}

QList<int> sharedRanks(const QList<qint64>& scores)
{
    QList<int> ranks;
    for (const qint64 score : scores)
        ranks << 1 + int(std::count_if(scores.begin(), scores.end(), [&](qint64 other) { return other > score; }));
    return ranks;
}

Scores::Scores(ContestBank& bank, Contest& contest, const ContestRules& rules, QObject* parent)
    : QObject(parent)
    , bank_(bank)
    , contest_(contest)
    , rules_(rules)
    , tenths_(::totalsInTenths(rules))
{
    // The record's score columns are in the contest's unit too.
    bank_.setRecordInTenths(tenths_);
    readJournal(true);
    const State state = replay(entries_);
    totals_ = state.totals;
    totalAfter_ = state.totalAfter;
    turn_ = state.turn;
    answering_ = inBuzzIn() ? -1 : state.turn;
    stake_ = state.stake;

    // The program builds the scores before its bank has opened (the key is
    // derived while the windows are built), and a bank may be swapped or
    // replaced later: each time, the journal of the bank now open is what
    // the totals, the turn and the stake are.
    connect(&contest_, &Contest::bankOpened, this, [this] {
        readJournal(true);
        const State state = replay(entries_);
        apply(state, inBuzzIn() ? -1 : state.turn);
        emit reloaded();
        emit eventsChanged();
    });
    connect(&contest_, &Contest::bankChangedOutside, this, [this] {
        readJournal(false);
        const State state = replay(entries_);
        apply(state, inBuzzIn() || state.turn == turn_ ? answering_ : state.turn);
        emit reloaded();
        emit eventsChanged();
    });

    // A new question waits for a new stake (one chosen between questions is
    // its own); in a buzz-in group it waits for
    // a buzz too, and a group outside the buzz-in rounds takes the turn back.
    connect(&contest_, &Contest::drawn, this, [this] {
        JournalEntry draw;
        draw.kind = JournalKind::Draw;
        draw.id = contest_.undoableDrawEntryId();
        entries_ << draw;
        const State state = replay(entries_);
        apply(state, inBuzzIn() ? -1 : (answering_ >= 0 ? answering_ : state.turn));
        emit eventsChanged();
    });
    connect(&contest_, &Contest::groupChosen, this, [this] {
        apply({totals_, turn_, stake_, totalAfter_}, inBuzzIn() ? -1 : turn_);
    });
}

void Scores::journalChanged()
{
    readJournal(false);
    const State state = replay(entries_);
    apply(state, answering_);
    emit eventsChanged();
}

bool Scores::inBuzzIn() const
{
    return currentRule().kind == GroupRule::Kind::BuzzIn;
}

void Scores::readJournal(bool anotherBank)
{
    entries_.clear();
    DatabaseConnection& connection = bank_.store().connection();
    if (!connection.isOpen()) {
        if (anotherBank)
            runStart_ = 0;
        return;
    }
    QString error;
    qint64 lastId = 0;
    // A journal that cannot be read starts every team at the start score; the first write will say what is wrong.
    if (!readScoreEntries(connection, &entries_, &lastId, &error)) {
        entries_.clear();
        lastId = 0;
    }
    // Only what this run journals from now on can be undone; an outside
    // change leaves this run's own events undoable.
    if (anotherBank)
        runStart_ = lastId;
}

Scores::State Scores::replay(const QList<JournalEntry>& entries) const
{
    const Replayed state = replayEntries(rules_, entries);
    return {totalsInUnit(rules_, state.totals), state.turn, state.stake, state.totalAfter};
}

void Scores::apply(const State& state, int answering)
{
    const bool totalsDiffer = state.totals != totals_;
    const bool stakeDiffers = state.stake != stake_;
    const bool answeringDiffers = answering != answering_;
    totals_ = state.totals;
    totalAfter_ = state.totalAfter;
    turn_ = state.turn;
    stake_ = state.stake;
    answering_ = answering;
    if (totalsDiffer)
        emit totalsChanged();
    if (stakeDiffers)
        emit stakeChanged(stake_);
    if (answeringDiffers)
        emit answeringTeamChanged(answering_);
}

int Scores::teamIndex(const QString& name) const
{
    return teamIndexIn(rules_, name);
}

QList<Standing> Scores::standings() const
{
    return rankedStandings(rules_, totals_);
}

void Scores::chooseAnsweringTeam(int team)
{
    if (team < 0 || team >= rules_.teams.size())
        return;
    const int turn = currentRule().kind == GroupRule::Kind::BuzzIn ? turn_ : team;
    apply({totals_, turn, stake_, totalAfter_}, team);
}

GroupRule Scores::currentRule() const
{
    return rules_.ruleFor(contest_.group());
}

ScoreEvent Scores::eventOf(const JournalEntry& entry) const
{
    return eventFrom(rules_, entry, totalAfter_);
}

QList<ScoreEvent> Scores::runEvents() const
{
    QList<ScoreEvent> events;
    for (const JournalEntry& entry : entries_)
        if (entry.id > runStart_ && isListedKind(entry.kind))
            events << eventOf(entry);
    return events;
}

std::optional<ScoreEvent> Scores::undoableEvent() const
{
    for (auto entry = entries_.crbegin(); entry != entries_.crend(); ++entry) {
        if (entry->id <= runStart_)
            break;
        if (isScoreKind(entry->kind) && !entry->undone)
            return eventOf(*entry);
    }
    return std::nullopt;
}

JournalEntry Scores::entryNow(const QString& kind, int team) const
{
    JournalEntry entry;
    const std::optional<Question>& question = contest_.current();
    if (question && contest_.phase() == Contest::Phase::Idle)
        entry = journalEntryFor(kind, *question, bank_.now());
    entry.time = bank_.now();
    entry.kind = kind;
    entry.group = contest_.group();
    entry.text.clear();
    if (team >= 0) {
        entry.team = rules_.teams[team].name;
        entry.total = totals_[team];
    }
    return entry;
}

bool Scores::refuse(const QString& message, QString* error)
{
    *error = message;
    emit failed(message);
    return false;
}

bool Scores::canWrite(const QString& what, QString* error)
{
    QuestionStore& store = bank_.store();
    if (!store.isOpen())
        return refuse(QStringLiteral("题库没有打开，%1没有记下。请先打开题库。").arg(what), error);
    if (store.isReadOnly())
        return refuse(
            readOnlyReasonText(store.connection().readOnlyReason(), store.path())
                + QStringLiteral("分数必须先存进题库才能显示，所以%1没有记下。请把题库放到可以写入的地方，再重新打开程序。")
                      .arg(what),
            error);
    // A file copied over the open one would answer the old key with "not a
    // database", and one moved into its place or deleted would take the row
    // into the old file, which nobody sees again. Either way the event is
    // not kept, and the presenter is told what happened to the file.
    if (BankIdentity::of(store.path()) != store.identity()) {
        const QString shown = QFileInfo(store.path()).absoluteFilePath();
        return refuse(QFileInfo::exists(store.path())
                          ? QStringLiteral("题库文件 %1 被换成了另一个文件，%2没有记下，分数没有改变。"
                                           "如果换错了文件，请把原来的题库放回去再记分；要改用新的题库，请选一次组别或抽下一题："
                                           "程序换上新题库，比分按新题库的记录重新算出。")
                                .arg(shown, what)
                          : QStringLiteral("题库文件 %1 被删除或移走了，%2没有记下，分数没有改变。"
                                           "请把题库放回原处再记分。")
                                .arg(shown, what),
                      error);
    }
    return true;
}

bool Scores::commit(JournalEntry* entry, qint64 strikeId, const QString& what, QString* error)
{
    if (!canWrite(what, error))
        return false;
    QString why;
    const bool done = journalStriking(bank_.store().connection(), &bank_, entry, strikeId, &why);
    if (!done)
        return refuse(QStringLiteral("%1没有记下，分数没有改变：%2").arg(what, why), error);
    return true;
}

bool Scores::chooseStake(qint64 stake, QString* error)
{
    const GroupRule rule = currentRule();
    if (rule.kind != GroupRule::Kind::Stakes || !rule.stakes.contains(stake))
        return refuse(
            QStringLiteral("组别“%1”没有 %2 分的押分。请从比赛设置文件的押分选项里选。").arg(contest_.group()).arg(stake), error);
    if (answering_ < 0)
        return refuse(QStringLiteral("还没有答题的队伍。请先在比分面板上点队名选定答题的队伍，再选押分。"), error);
    JournalEntry entry = entryNow(JournalKind::Stake, answering_);
    entry.value = stake;
    entry.text = QStringLiteral("押 %1 分").arg(stake);
    if (!commit(&entry, 0, QStringLiteral("%1的押分").arg(entry.team), error))
        return false;
    entries_ << entry;
    apply(replay(entries_), answering_);
    emit eventsChanged();
    return true;
}

bool Scores::rule(bool right, QString* error)
{
    const GroupRule rule = currentRule();
    if (contest_.group().isEmpty())
        return refuse(QStringLiteral("还没有选组别，不知道按哪条规则计分。请先选组别。"), error);
    if (answering_ < 0)
        return refuse(QStringLiteral("还没有答题的队伍：抢答组别里等一队抢到，或在比分面板上点队名选定答题的队伍。"), error);
    if (rule.kind == GroupRule::Kind::Stakes && !stake_)
        return refuse(QStringLiteral("%1还没有押分。请先选押分，再判对错。").arg(rules_.teams[answering_].name), error);
    const qint64 change = rule.kind == GroupRule::Kind::Stakes ? (right ? *stake_ : -*stake_) : (right ? rule.right : rule.wrong);
    const int team = answering_;
    JournalEntry entry = entryNow(JournalKind::Ruling, team);
    entry.value = change;
    entry.total += tenths_ ? change * 10 : change;
    entry.text = right ? kRight : kWrong;
    if (!commit(&entry, 0, QStringLiteral("%1的得分").arg(entry.team), error))
        return false;
    entries_ << entry;
    const State state = replay(entries_);
    // A buzz-in question is answered by whoever buzzes next, if anyone: nobody answers until then.
    apply(state, rule.kind == GroupRule::Kind::BuzzIn ? -1 : state.turn);
    emit scored(eventOf(entry));
    emit eventsChanged();
    return true;
}

bool Scores::ruleAll(JournalEntry* reveal, const QList<TeamRuling>& rulings, QString* error)
{
    const GroupRule rule = rules_.ruleFor(reveal->group);
    if (rule.kind == GroupRule::Kind::Stakes)
        return refuse(
            QStringLiteral("组别“%1”是押分的组别，各队押分不同，不能一起评判。请在比赛设置文件里把它从 [phones] pads= 去掉。")
                .arg(reveal->group),
            error);
    if (rulings.isEmpty())
        return refuse(QStringLiteral("没有作答的队伍，没有可以评判的。"), error);
    const QString what = QStringLiteral("第%1题的全员评判").arg(reveal->number);
    if (!canWrite(what, error))
        return false;
    QList<JournalEntry> rows;
    for (const TeamRuling& ruling : rulings) {
        if (ruling.team < 0 || ruling.team >= rules_.teams.size())
            continue;
        const qint64 change = ruling.right ? rule.right : rule.wrong;
        JournalEntry entry = *reveal;
        entry.kind = JournalKind::Ruling;
        entry.team = rules_.teams[ruling.team].name;
        entry.value = change;
        entry.total = totals_[ruling.team] + (tenths_ ? change * 10 : change);
        entry.text = ruling.right ? kRight : kWrong;
        rows << entry;
    }
    // The rulings follow the reveal in one write, so their ids are the next value ones: an undo finds them by it.
    reveal->value = rows.size();
    JournalTransaction transaction(bank_.store().connection(), &bank_);
    QString why;
    bool done = transaction.begin(&why) && transaction.add(reveal, &why);
    for (JournalEntry& row : rows)
        done = done && transaction.add(&row, &why);
    if (!done || !transaction.commit(&why))
        return refuse(QStringLiteral("%1没有记下，分数没有改变：%2").arg(what, why), error);
    entries_ << *reveal;
    entries_ << rows;
    apply(replay(entries_), answering_);
    for (const JournalEntry& row : std::as_const(rows))
        emit scored(eventOf(row));
    emit eventsChanged();
    return true;
}

std::optional<JournalEntry> Scores::revealOf(qint64 id) const
{
    for (const JournalEntry& entry : entries_)
        if (entry.kind == JournalKind::PadReveal && !entry.undone && id >= entry.id && id <= entry.id + entry.value)
            return entry;
    return std::nullopt;
}

bool Scores::strikeReveal(const JournalEntry& reveal, QString* error)
{
    if (reveal.id <= runStart_)
        return refuse(QStringLiteral("这条记录是以前运行时记下的，不能撤销。"), error);
    QList<JournalEntry> after = entries_;
    QList<qsizetype> struck;
    for (qsizetype i = 0; i < after.size(); ++i) {
        JournalEntry& entry = after[i];
        if (entry.undone || entry.id < reveal.id || entry.id > reveal.id + reveal.value)
            continue;
        if (entry.id == reveal.id || entry.kind == JournalKind::Ruling) {
            entry.undone = true;
            struck << i;
        }
    }
    const State state = replay(after);
    JournalTransaction transaction(bank_.store().connection(), &bank_);
    QString why;
    if (!canWrite(QStringLiteral("撤销"), error))
        return false;
    bool done = transaction.begin(&why);
    QList<ScoreEvent> taken;
    for (const qsizetype i : std::as_const(struck)) {
        const JournalEntry& found = entries_[i];
        JournalEntry undo = undoEntryFor(found, bank_.now());
        const ScoreEvent event = eventOf(found);
        if (found.kind == JournalKind::Ruling && event.team >= 0) {
            undo.team = found.team;
            undo.value = -event.change;
            undo.total = state.totals[event.team];
            ScoreEvent gone = event;
            gone.undone = true;
            gone.total = undo.total;
            taken << gone;
        }
        done = done && transaction.markUndone(found.id, &why);
        if (done)
            transaction.changed();
        done = done && transaction.add(&undo, &why);
    }
    if (!done || !transaction.commit(&why))
        return refuse(QStringLiteral("撤销没有记下，分数没有改变：%1").arg(why), error);
    entries_ = after;
    apply(state, answering_);
    for (const ScoreEvent& event : std::as_const(taken))
        emit undone(event);
    emit eventsChanged();
    return true;
}

bool Scores::adjust(int team, qint64 change, const QString& reason, QString* error)
{
    if (team < 0 || team >= rules_.teams.size() || change == 0)
        return refuse(QStringLiteral("加减分要选一支队伍和一个不是 0 的分数。"), error);
    JournalEntry entry = entryNow(JournalKind::Adjust, team);
    entry.value = change;
    entry.total += tenths_ ? change * 10 : change;
    entry.text = reason.simplified();
    if (!commit(&entry, 0, QStringLiteral("%1的加减分").arg(entry.team), error))
        return false;
    entries_ << entry;
    apply(replay(entries_), answering_);
    emit scored(eventOf(entry));
    emit eventsChanged();
    return true;
}

bool Scores::startNewContest(QString* error)
{
    JournalEntry entry = entryNow(JournalKind::NewContest, -1);
    entry.total = rules_.start;
    entry.text = QStringLiteral("每队从 %1 分开始").arg(rules_.start);
    if (!commit(&entry, 0, QStringLiteral("新比赛"), error))
        return false;
    entries_ << entry;
    const State state = replay(entries_);
    apply(state, inBuzzIn() ? -1 : state.turn);
    emit eventsChanged();
    return true;
}

bool Scores::renameTeams(const QList<TeamRename>& renames, QString* error)
{
    for (const TeamRename& rename : renames) {
        const int team = teamIndex(rename.from);
        JournalEntry entry;
        entry.time = bank_.now();
        entry.kind = JournalKind::Rename;
        entry.team = rename.to;
        entry.text = rename.from;
        entry.total = team >= 0 ? totals_[team] : rules_.start;
        if (!commit(&entry, 0, QStringLiteral("%1改名为%2").arg(rename.from, rename.to), error))
            return false;
        entries_ << entry;
    }
    return true;
}

bool Scores::strike(qint64 eventId, QString* error)
{
    // A ruling of every team at once goes back as one step.
    if (const std::optional<JournalEntry> reveal = revealOf(eventId))
        return strikeReveal(*reveal, error);
    const auto found = std::find_if(entries_.cbegin(), entries_.cend(), [&](const JournalEntry& entry) {
        return entry.id == eventId && entry.id > runStart_ && isListedKind(entry.kind);
    });
    if (found != entries_.cend() && found->kind == JournalKind::JudgesMarks)
        return refuse(QStringLiteral("评委打分是环节的一步，请用环节面板的撤销按钮撤销它。"), error);
    if (found == entries_.cend() || found->undone)
        return refuse(eventId <= runStart_ && eventId > 0 ? QStringLiteral("这条记录是以前运行时记下的，不能撤销。")
                                                          : QStringLiteral("这条记录已经撤销过了，或者不存在。"),
                      error);
    QList<JournalEntry> after = entries_;
    after[found - entries_.cbegin()].undone = true;
    const State state = replay(after);
    const ScoreEvent event = eventOf(*found);

    // The undo names the team the struck event changed, so that its record
    // line shows the change taken back and the total after it.
    JournalEntry undo = undoEntryFor(*found, bank_.now());
    if (event.team >= 0) {
        undo.team = found->team;
        undo.value = found->kind == JournalKind::Stake ? 0 : -event.change;
        undo.total = state.totals[event.team];
    }
    if (!commit(&undo, eventId, QStringLiteral("撤销"), error))
        return false;
    entries_ = after;
    int answering = state.turn != turn_ || !inBuzzIn() ? state.turn : answering_;
    // A buzz-in ruling taken back goes back to the team it was about, to be ruled again.
    if (inBuzzIn() && event.kind == JournalKind::Ruling && event.team >= 0)
        answering = event.team;
    apply(state, answering);
    ScoreEvent taken = event;
    taken.undone = true;
    if (event.team >= 0)
        taken.total = state.totals[event.team];
    emit undone(taken);
    emit eventsChanged();
    return true;
}

QString undoDrawLabel(const Question& draw)
{
    return QStringLiteral("撤销：抽题 第%1题").arg(draw.number);
}

QString scoreEventWhat(const ScoreEvent& event)
{
    QString what;
    if (event.kind == JournalKind::NewContest)
        what = QStringLiteral("新比赛");
    else if (event.kind == JournalKind::Stake)
        what = QStringLiteral("%1 押 %2 分").arg(event.teamName).arg(event.change);
    else
        what = QStringLiteral("%1 %2").arg(event.teamName, signedPoints(event.change, event.tenths));
    if (!event.reason.isEmpty())
        what += QStringLiteral("（%1）").arg(event.reason);
    else if (!event.number.isEmpty() && event.kind != JournalKind::NewContest)
        what += QStringLiteral("（第%1题）").arg(event.number);
    return what;
}

std::optional<Scores::UndoTarget> Scores::newestUndo() const
{
    // While the preview rolls the last draw cannot be taken back, and a
    // score event older than it is not the newest entry either.
    if (contest_.phase() != Contest::Phase::Idle)
        return std::nullopt;
    const std::optional<ScoreEvent> event = undoableEvent();
    const std::optional<Question> draw = contest_.undoableDraw();
    if (draw && (!event || contest_.undoableDrawEntryId() > event->id))
        return UndoTarget{true, contest_.undoableDrawEntryId(),
                          QStringLiteral("撤销上一次抽题：第%1题（%2）？").arg(draw->number, draw->group), undoDrawLabel(*draw)};
    if (!event)
        return std::nullopt;
    if (const std::optional<JournalEntry> reveal = revealOf(event->id)) {
        QStringList parts;
        for (const JournalEntry& entry : entries_)
            if (entry.kind == JournalKind::Ruling && !entry.undone && entry.id > reveal->id
                && entry.id <= reveal->id + reveal->value)
                parts << QStringLiteral("%1 %2").arg(entry.team, signedPoints(eventOf(entry).change, tenths_));
        const QString what = QStringLiteral("揭晓第%1题（%2）").arg(reveal->number, parts.join(QStringLiteral("，")));
        return UndoTarget{false, reveal->id, QStringLiteral("撤销：%1？").arg(what), QStringLiteral("撤销：%1").arg(what)};
    }
    const QString what = scoreEventWhat(*event);
    return UndoTarget{false, event->id, QStringLiteral("撤销：%1？").arg(what), QStringLiteral("撤销：%1").arg(what)};
}

bool Scores::undoNewest(QString* error)
{
    const std::optional<UndoTarget> target = newestUndo();
    if (!target)
        return refuse(QStringLiteral("这次运行里没有可以撤销的抽题或得分（以前运行时的不能撤销）。"), error);
    if (!target->isDraw)
        return strike(target->entryId, error);
    if (contest_.undoLastDraw())
        return true;
    *error = QStringLiteral("抽题没有撤销。");
    return false;
}
