/*
 * Judges the presses of one question by their time stamps. showQuestion resets the round to
 * Waiting or Closed, open moves it to Open, and the first valid press makes it Decided. From there
 * ruleWrong leads back to Waiting for a second chance, and close ends it from any state. The win
 * lives in tied_: one entry is a winner, several are a tie for pick to resolve. Until settled_ is
 * set, a press handled later may still join or take the win.
 */
#include "core/contest/BuzzRound.h"

#include <algorithm>

namespace {

// Milliseconds from from to to on the window system's clock, which wraps at
// 2^32 on X11 and Windows; right while the two lie within 24 days.
qint64 msBetween(quint64 from, quint64 to)
{
    // The unsigned subtraction wraps and the signed cast restores the direction: from 4294967290
    // to 5 gives 11, and the reverse gives -11.
    return qint32(quint32(to) - quint32(from));
}

} // namespace

QString BuzzRecord::kindText() const
{
    switch (kind) {
    case Kind::Opened:
        return QStringLiteral("开始抢答");
    case Kind::SecondChance:
        return QStringLiteral("补答");
    case Kind::Winner:
        return QStringLiteral("抢答成功");
    case Kind::Tie:
        return QStringLiteral("同时按下");
    case Kind::Late:
        return QStringLiteral("迟按");
    case Kind::Foul:
        return QStringLiteral("犯规");
    case Kind::Ignored:
        return QStringLiteral("无效");
    case Kind::FoulConfirmed:
        return QStringLiteral("确认犯规");
    case Kind::Picked:
        return QStringLiteral("主持人选定");
    }
    return {};
}

QString BuzzRecord::whyText() const
{
    switch (why) {
    case Why::None:
        return {};
    case Why::AutoRepeat:
        return QStringLiteral("自动重复");
    case Why::Held:
        return QStringLiteral("按住未松开");
    case Why::LockedOut:
        return QStringLiteral("本题已不能抢答");
    case Why::NotBuzzing:
        return QStringLiteral("不在抢答中");
    case Why::NotOpen:
        return QStringLiteral("补答尚未开始");
    case Why::AlreadyFirst:
        return QStringLiteral("已抢到");
    case Why::UnknownTeam:
        return QStringLiteral("没有这个队");
    case Why::Out:
        return QStringLiteral("已淘汰");
    case Why::NotInTurn:
        return QStringLiteral("不是本队答题");
    }
    return {};
}

QString buzzGapText(qint64 ms)
{
    const QLatin1Char sign(ms < 0 ? '-' : '+');
    const qint64 size = ms < 0 ? -ms : ms;
    // The fraction is padded to three digits, so -43 becomes "-0.043 s" and 1234 becomes "+1.234
    // s". The sign is handled apart because -43 / 1000 is 0 and would lose it.
    return QStringLiteral("%1%2.%3 s").arg(sign).arg(size / 1000).arg(size % 1000, 3, 10, QLatin1Char('0'));
}

BuzzRound::BuzzRound(QStringList teamKeys, Mode mode)
    : teamKeys_(std::move(teamKeys))
    , mode_(mode)
    , teams_(std::size_t(teamKeys_.size()))
{
}

bool BuzzRound::isLockedOut(int team) const
{
    return team >= 0 && team < teamCount() && teams_[std::size_t(team)].lockedOut;
}

bool BuzzRound::hasPendingFoul(int team) const
{
    return team >= 0 && team < teamCount() && teams_[std::size_t(team)].pendingFoul;
}

BuzzRecord BuzzRound::record(BuzzRecord::Kind kind, int team, quint64 at) const
{
    BuzzRecord item;
    item.kind = kind;
    item.team = team;
    if (team >= 0 && team < teamCount())
        item.key = teamKeys_.at(team);
    item.timestamp = at;
    // Negative when the press is stamped before the opening. open() sets openedAt_ before it calls
    // this, so an opening's own record gets 0.
    if (openedAt_)
        item.msAfterOpening = msBetween(*openedAt_, at);
    return item;
}

BuzzRecord BuzzRound::ignored(BuzzRecord::Why why, int team, quint64 at) const
{
    BuzzRecord item = record(BuzzRecord::Kind::Ignored, team, at);
    item.why = why;
    return item;
}

std::optional<BuzzRecord> BuzzRound::showQuestion(bool buzzIn, quint64 at)
{
    for (Team& team : teams_)
        team = Team{.down = team.down};
    tied_.clear();
    settled_ = false;
    openedAt_.reset();
    shownAt_ = at;
    if (!buzzIn) {
        state_ = State::Closed;
        return std::nullopt;
    }
    state_ = State::Waiting;
    if (mode_ == Mode::During)
        return open(at);
    return std::nullopt;
}

std::optional<BuzzRecord> BuzzRound::open(quint64 at)
{
    if (state_ != State::Waiting)
        return std::nullopt;
    // showQuestion clears the answered flags and ruleWrong sets one, so a set flag means somebody
    // has already answered this question wrong.
    const bool again = std::any_of(teams_.begin(), teams_.end(), [](const Team& team) { return team.answered; });
    state_ = State::Open;
    openedAt_ = at;
    return record(again ? BuzzRecord::Kind::SecondChance : BuzzRecord::Kind::Opened, -1, at);
}

qint64 BuzzRound::tieWindowMs(qint64 firstAccuracyUs, qint64 accuracyUs) const
{
    if (tieWindow_)
        return *tieWindow_;
    // Rounded down: a key's millisecond and a phone within a fraction of one
    // stay apart by their stamps, as two keys do.
    return (qMax<qint64>(0, firstAccuracyUs) + qMax<qint64>(0, accuracyUs)) / 1000;
}

BuzzRecord BuzzRound::press(int team, quint64 at, bool autoRepeat, qint64 accuracyUs)
{
    // The accuracy is set here for every outcome, because the early returns in pressed() leave it
    // at -1.
    BuzzRecord item = pressed(team, at, autoRepeat, accuracyUs);
    item.accuracyUs = accuracyUs;
    return item;
}

// The order of the checks decides which reason is recorded. A repeat returns before the key is
// marked as down, so after forgetHeldKeys() it cannot mark the key held again. A real press marks
// it even while the round is closed, and that is how a key held into the next question is noticed.
BuzzRecord BuzzRound::pressed(int team, quint64 at, bool autoRepeat, qint64 accuracyUs)
{
    using Why = BuzzRecord::Why;
    if (team < 0 || team >= teamCount())
        return ignored(Why::UnknownTeam, team, at);
    if (autoRepeat)
        return ignored(Why::AutoRepeat, team, at);
    Team& pressing = teams_[std::size_t(team)];
    const bool wasDown = pressing.down;
    pressing.down = true;
    // Stamped before the question showed: pressed during the rolling or
    // the question before, only handled now.
    if (state_ == State::Closed || msBetween(shownAt_, at) < 0)
        return ignored(Why::NotBuzzing, team, at);
    if (pressing.lockedOut)
        return ignored(Why::LockedOut, team, at);
    if (wasDown)
        return ignored(Why::Held, team, at);
    // Before the opening by its own time, even when handled after it.
    if (state_ == State::Waiting || (openedAt_ && msBetween(*openedAt_, at) < 0)) {
        if (mode_ == Mode::During)
            return ignored(Why::NotOpen, team, at);
        // A pending foul does not bar the team: it can still win after the opening unless the foul
        // is confirmed with a lock-out.
        pressing.pendingFoul = true;
        return record(BuzzRecord::Kind::Foul, team, at);
    }
    BuzzRecord item = record(BuzzRecord::Kind::Winner, team, at);
    item.accuracyUs = accuracyUs;
    if (state_ == State::Open) {
        item.stopsReading = mode_ == Mode::During;
        return winFrom(std::move(item));
    }
    if (tied_.contains(team))
        return ignored(Why::AlreadyFirst, team, at);
    // Everything is measured from the first press's stamp. With that at 1000 and a window of 2 ms,
    // a press at 997 takes the win, 998 to 1002 tie, and 1003 is late by 3. Once settled, all
    // three cases end up late, so the gap can then be negative.
    const qint64 gap = msBetween(firstAt_, at);
    const qint64 window = tieWindowMs(firstAccuracyUs_, accuracyUs);
    if (!settled_ && gap < -window) {
        // Copied before winFrom() overwrites tied_ with the new winner.
        item.replaced = tied_;
        item.accuracyUs = accuracyUs;
        return winFrom(std::move(item));
    }
    if (!settled_ && gap <= window) {
        tied_.append(team);
        item.kind = BuzzRecord::Kind::Tie;
        item.tied = tied_;
        return item;
    }
    item.kind = BuzzRecord::Kind::Late;
    item.gapMs = gap;
    return item;
}

BuzzRecord BuzzRound::winFrom(BuzzRecord record)
{
    // The accuracy is kept beside the stamp because the tie window for later presses depends on
    // both presses.
    state_ = State::Decided;
    firstAt_ = record.timestamp;
    firstAccuracyUs_ = record.accuracyUs;
    tied_ = {record.team};
    return record;
}

void BuzzRound::release(int team)
{
    if (team >= 0 && team < teamCount())
        teams_[std::size_t(team)].down = false;
}

bool BuzzRound::ruleWrong()
{
    // winner() is -1 during a tie, so a tie has to be picked from before it can be ruled wrong.
    const int team = winner();
    if (state_ != State::Decided || team < 0)
        return false;
    Team& answered = teams_[std::size_t(team)];
    answered.answered = true;
    answered.lockedOut = true;
    tied_.clear();
    settled_ = false;
    // Without this, a press before the second opening would be timed from the first one.
    openedAt_.reset();
    state_ = State::Waiting;
    return true;
}

std::optional<BuzzRecord> BuzzRound::pick(int team)
{
    if (tied_.size() < 2 || !tied_.contains(team))
        return std::nullopt;
    // The teams not picked leave tied_, so a further press of theirs is late, no longer "already
    // first".
    tied_ = {team};
    settled_ = true;
    // Timed as the tied presses, so that the record shows which press it was.
    return record(BuzzRecord::Kind::Picked, team, firstAt_);
}

std::optional<BuzzRecord> BuzzRound::confirmFoul(int team, bool lockOut)
{
    if (!hasPendingFoul(team))
        return std::nullopt;
    Team& fouled = teams_[std::size_t(team)];
    fouled.pendingFoul = false;
    // Confirming without a lock-out must not lift one the team already has from a wrong answer.
    fouled.lockedOut = fouled.lockedOut || lockOut;
    BuzzRecord item = record(BuzzRecord::Kind::FoulConfirmed, team, 0);
    // The stamp of 0 is no real time, so the distance that record() worked out from it means
    // nothing.
    item.msAfterOpening.reset();
    item.lockedOut = lockOut;
    return item;
}

void BuzzRound::close()
{
    // The team flags are left alone, so a pending foul can still be confirmed after closing.
    state_ = State::Closed;
    tied_.clear();
    settled_ = false;
    openedAt_.reset();
}

void BuzzRound::forgetHeldKeys()
{
    for (Team& team : teams_)
        team.down = false;
}
