#include "core/contest/BuzzSession.h"

#include "core/contest/AnswerTimer.h"
#include "core/contest/BuzzLog.h"
#include "core/contest/Contest.h"
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"

#include <QTimer>

#include <utility>

namespace {

QStringList keysOf(const QList<TeamSpec>& teams)
{
    QStringList keys;
    for (const TeamSpec& team : teams)
        keys << team.key.text;
    return keys;
}

BuzzRound::Mode modeOf(BuzzMode mode)
{
    return mode == BuzzMode::During ? BuzzRound::Mode::During : BuzzRound::Mode::After;
}

} // namespace

BuzzSession::BuzzSession(ContestBank& bank, Contest& contest, Scores& scores, QObject* parent)
    : QObject(parent)
    , bank_(bank)
    , contest_(contest)
    , scores_(scores)
    , teams_(scores.rules().teams)
    , round_(keysOf(teams_), modeOf(scores.rules().buzz))
{
    for (const TeamSpec& team : std::as_const(teams_))
        names_ << team.name;
    connect(&contest_, &Contest::drawn, this, &BuzzSession::showQuestion);
    connect(&contest_, &Contest::rollingStarted, this, &BuzzSession::close);
    connect(&contest_, &Contest::undone, this, &BuzzSession::close);
    connect(&contest_, &Contest::nothingLeft, this, &BuzzSession::close);
    // The question on screen belongs to the bank before: its round is over.
    connect(&contest_, &Contest::bankOpened, this, &BuzzSession::close);
    connect(&scores_, &Scores::scored, this, [this](const ScoreEvent& event) {
        if (event.kind == JournalKind::Ruling)
            rule(event.right);
    });
}

BuzzSession::~BuzzSession() = default;

QList<int> BuzzSession::closedTeams() const
{
    QList<int> closed;
    for (int team = 0; team < round_.teamCount(); ++team)
        if (round_.isLockedOut(team))
            closed << team;
    return closed;
}

void BuzzSession::noteOpen()
{
    const bool open = isOpen();
    QList<int> closed = closedTeams();
    if (open == saidOpen_ && closed == saidClosed_)
        return;
    saidOpen_ = open;
    saidClosed_ = std::move(closed);
    emit openChanged();
}

void BuzzSession::showQuestion(const Question& question)
{
    flush();
    fouls_.clear();
    const bool buzzIn = scores_.rules().ruleFor(question.group).kind == GroupRule::Kind::BuzzIn;
    const std::optional<BuzzRecord> opened = round_.showQuestion(buzzIn, lastInputAt_);
    emit questionShown(buzzIn);
    if (opened)
        take(*opened);
    noteOpen();
}

void BuzzSession::close()
{
    flush();
    round_.close();
    emit closed();
    noteOpen();
}

void BuzzSession::followPlan(Rounds& rounds)
{
    rounds_ = &rounds;
    const auto follow = [this, &rounds] {
        bars_ = buzzBars(rounds.rules(), rounds.state());
        // A team barred now (its turn is over) does not keep a key held in the round.
        for (int team = 0; team < bars_.size(); ++team)
            if (bars_[team] != BuzzRecord::Why::None)
                round_.release(team);
    };
    follow();
    connect(&rounds, &Rounds::changed, this, follow);
    connect(&rounds, &QObject::destroyed, this, [this] { bars_.clear(); });
}

void BuzzSession::watchTimer(AnswerTimer& timer)
{
    if (timer_ == &timer)
        return;
    if (timer_)
        disconnect(timer_, nullptr, this, nullptr);
    timer_ = &timer;
    connect(&timer, &AnswerTimer::expired, this, [this] {
        const RoundPlan* round = rounds_ ? rounds_->currentRound() : nullptr;
        if (!round || round->kind != RoundPlan::Kind::BuzzIn || !rounds_->state().open)
            return;
        // A team holding the question has run out of its answer time: that is the presenter's 错, not a void.
        if (round_.state() == BuzzRound::State::Decided || round_.state() == BuzzRound::State::Closed)
            return;
        flush();
        QString error;
        if (rounds_->voidQuestion(&error))
            close();
    });
}

BuzzRecord::Why BuzzSession::barred(int team) const
{
    return team >= 0 && team < bars_.size() ? bars_[team] : BuzzRecord::Why::None;
}

BuzzRecord BuzzSession::press(const BuzzPress& press)
{
    // Never reaches the round: a barred team can neither win nor foul.
    if (const BuzzRecord::Why why = barred(press.team); why != BuzzRecord::Why::None) {
        BuzzRecord record;
        record.kind = BuzzRecord::Kind::Ignored;
        record.team = press.team;
        record.why = why;
        record.timestamp = press.at;
        take(record);
        return record;
    }
    BuzzRecord record = round_.press(press.team, press.at, press.autoRepeat, press.accuracyUs);
    if (!press.source.isEmpty())
        record.key = press.source;
    take(record);
    noteOpen();
    return record;
}

void BuzzSession::release(int team)
{
    round_.release(team);
}

void BuzzSession::open(quint64 at)
{
    if (const std::optional<BuzzRecord> opened = round_.open(at))
        take(*opened);
    noteOpen();
}

void BuzzSession::pick(int team)
{
    if (barred(team) != BuzzRecord::Why::None)
        return;
    if (const std::optional<BuzzRecord> picked = round_.pick(team))
        take(*picked);
    noteOpen();
}

void BuzzSession::confirmFoul(bool lockOut)
{
    if (fouls_.isEmpty())
        return;
    if (const std::optional<BuzzRecord> confirmed = round_.confirmFoul(fouls_.last(), lockOut))
        take(*confirmed);
    noteOpen();
}

void BuzzSession::rule(bool right)
{
    if (right) {
        // The win stands; later presses stay late.
        round_.settle();
        emit ruled(round_.winner(), true);
        return;
    }
    const int team = round_.winner();
    const bool wrong = round_.ruleWrong();
    noteOpen();
    emit ruled(wrong ? team : -1, false);
}

void BuzzSession::take(const BuzzRecord& record)
{
    if (!isBuzzRecordKept(record))
        return;
    const bool consoleOnly = record.kind == BuzzRecord::Kind::Late || record.kind == BuzzRecord::Kind::Ignored;
    if (waiting_.isEmpty() && consoleOnly)
        QTimer::singleShot(0, this, &BuzzSession::flush);
    waiting_ << record;
    waitingEntries_ << buzzJournalEntry(contest_, bank_.now(), record, names_);
    if (!consoleOnly)
        flush();
}

void BuzzSession::flush()
{
    if (!waiting_.isEmpty())
        commit(std::exchange(waiting_, {}), std::exchange(waitingEntries_, {}));
}

bool BuzzSession::commit(const QList<BuzzRecord>& records, QList<JournalEntry> entries)
{
    QString error;
    // The journal holds them before any window shows them; the record file
    // follows once the hall has seen them.
    const auto shown = [&] {
        for (const BuzzRecord& record : records) {
            if (record.kind == BuzzRecord::Kind::Foul) {
                fouls_.removeAll(record.team);
                fouls_ << record.team;
            }
            // The deduction is a change of score of its own, journaled by the scores.
            if (record.kind == BuzzRecord::Kind::FoulConfirmed) {
                const qint64 points = scores_.rules().ruleFor(contest_.group()).foul;
                QString ignored;
                if (points != 0)
                    scores_.adjust(record.team, points, QStringLiteral("抢答犯规"), &ignored);
                fouls_.removeAll(record.team);
            }
            emit committed(record);
            follow(record);
        }
    };
    if (!journalBuzz(bank_, &entries, shown, &error)) {
        // Shown is only what is kept: the round stops until the next question.
        round_.close();
        noteOpen();
        emit failed(error);
        return false;
    }
    return true;
}

void BuzzSession::follow(const BuzzRecord& record)
{
    switch (record.kind) {
    case BuzzRecord::Kind::Opened:
    case BuzzRecord::Kind::SecondChance:
        // The round's time is the time to buzz in; the winner gets it again to answer.
        if (timer_ && rounds_ && rounds_->currentRound() && rounds_->currentRound()->kind == RoundPlan::Kind::BuzzIn
            && timer_->fullSeconds() > 0)
            timer_->restart();
        break;
    case BuzzRecord::Kind::Winner:
    case BuzzRecord::Kind::Picked:
        scores_.chooseAnsweringTeam(record.team);
        [[fallthrough]];
    case BuzzRecord::Kind::Tie:
        // Settled once every window has shown it: until then a press stamped
        // earlier but handled later may still take the win.
        QTimer::singleShot(0, this, [this] { round_.settle(); });
        break;
    case BuzzRecord::Kind::Foul:
    case BuzzRecord::Kind::FoulConfirmed:
        emit foulsChanged();
        break;
    default:
        break;
    }
}
