/*
 * Turns key presses, mouse clicks and phone touches into buzz-in records and shows them on the
 * audience banner and the console's panel. An event filter on the application feeds keys to
 * handleKey; the round decides what each press means and hands back a BuzzRecord. Records that are
 * kept go through take, flush and commit, which journals them before show puts them on screen.
 * Signals from the contest open and close the round with each question, and a ruling from the
 * scores either settles the win or gives the other teams a second chance. The panel, timer and
 * sound are optional and are checked before use.
 */
#include "gui/BuzzWindows.h"

#include "core/AnswerTimer.h"
#include "core/BuzzLog.h"
#include "core/Contest.h"
#include "core/Scores.h"
#include "gui/BuzzBanner.h"
#include "gui/BuzzPanel.h"
#include "gui/BuzzSound.h"
#include "gui/ConsoleWindow.h"
#include "gui/ContestKeys.h"
#include "gui/MainWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>

#include <utility>

namespace {

// The order matters: a team's index in this list is the team number used by the round, the records
// and names_.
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

// Shift is left out on purpose: Shift+Q still reports the key Q and counts as a buzz, while Ctrl+Q
// stays a shortcut.
bool withCommandModifier(const QKeyEvent& event)
{
    return event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// A key as the console names it: "Q", "F5", "小键盘1".
QString keyName(const QKeyEvent& event)
{
    const QString name = QKeySequence(event.key()).toString(QKeySequence::NativeText);
    return event.modifiers() & Qt::KeypadModifier ? QStringLiteral("小键盘") + name : name;
}

} // namespace

BuzzWindows::BuzzWindows(Scores& scores, Contest& contest, MainWindow& audience, QObject* parent)
    : QObject(parent)
    , scores_(scores)
    , contest_(contest)
    , audience_(audience)
    , teams_(scores.rules().teams)
    , round_(keysOf(teams_), modeOf(scores.rules().buzz))
    , banner_(new BuzzBanner(audience))
{
    for (const TeamSpec& team : std::as_const(teams_))
        names_ << team.name;
    // Installed on the application rather than on the two windows, so a press is seen whichever of
    // their child widgets has the focus.
    qApp->installEventFilter(this);
    connect(&contest_, &Contest::drawn, this, &BuzzWindows::questionShown);
    connect(&contest_, &Contest::rollingStarted, this, &BuzzWindows::closeRound);
    connect(&contest_, &Contest::undone, this, &BuzzWindows::closeRound);
    connect(&contest_, &Contest::nothingLeft, this, &BuzzWindows::closeRound);
    // The question on screen belongs to the bank before: its round is over.
    connect(&contest_, &Contest::bankOpened, this, &BuzzWindows::closeRound);
    // Other score events, such as a manual change of points, say nothing about the buzz and are
    // passed over.
    connect(&scores_, &Scores::scored, this, [this](const ScoreEvent& event) {
        if (event.kind == JournalKind::Ruling)
            ruled(event.right);
    });
    // A release may go to another program while neither window is active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            round_.forgetHeldKeys();
    });
}

BuzzWindows::~BuzzWindows()
{
    // The banner is a child of the audience window, which this object does not own; deleting a
    // child widget takes it off its parent's list, so the window will not delete it a second time.
    delete banner_;
    delete panel_;
}

BuzzPanel* BuzzWindows::panel() const
{
    return panel_;
}

void BuzzWindows::attachConsole(ConsoleWindow& console)
{
    // The first console stays; a later call would otherwise create a second panel and connect
    // everything twice.
    if (panel_)
        return;
    console_ = &console;
    panel_ = new BuzzPanel;
    console.addSidePanel(panel_);
    // The panel's request carries no time. The click or key behind it has already passed the event
    // filter, so lastInputAt_ holds its timestamp on the same clock as the teams' key presses.
    connect(panel_, &BuzzPanel::openRequested, this, [this] { open(lastInputAt_); });
    connect(panel_, &BuzzPanel::picked, this, &BuzzWindows::pick);
    connect(panel_, &BuzzPanel::foulConfirmRequested, this, &BuzzWindows::confirmFoul);
    connect(panel_, &BuzzPanel::checkToggled, this, [this](bool on) {
        checking_ = on;
        // Cleared on switching on and off alike, so neither a round's result nor a check's team
        // name stays up into the other mode.
        banner_->clear();
    });
    // Fouls may already be pending from before the panel existed.
    showFouls();
}

// Optional: without a timer, showWinner starts no countdown.
void BuzzWindows::watchTimer(AnswerTimer& timer)
{
    timer_ = &timer;
}

bool BuzzWindows::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    const bool click = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
    // Qt hands a key event to the native window object before the widget, and this filter sees
    // both. Skipping what is no widget keeps one press from being counted twice.
    if ((!key && !click) || !watched->isWidgetType())
        return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    const bool inConsole = console_ && window == console_;
    if (window != &audience_ && !inConsole)
        return false;
    lastInputAt_ = static_cast<QInputEvent*>(event)->timestamp();
    // Pairs the event's timestamp with the program's clock, so that phonePress can convert a
    // phone's time into event time.
    eventClock_.heard(lastInputAt_, programClockNs());
    // Clicks are only timed, never swallowed; keys may be consumed.
    return key && handleKey(*static_cast<QKeyEvent*>(event));
}

// Enters a phone's touch into the round like a key press, with its time converted so that both
// kinds compare on one clock. While the round is closed the caller gets a NotBuzzing record, which
// is neither journaled nor logged.
BuzzRecord BuzzWindows::phonePress(int team, qint64 programNs)
{
    if (round_.state() == BuzzRound::State::Closed) {
        BuzzRecord nothing;
        nothing.team = team;
        nothing.why = BuzzRecord::Why::NotBuzzing;
        return nothing;
    }
    const BuzzRecord record = round_.press(team, eventClock_.toEventMs(programNs), false);
    // A touch has no release of its own.
    round_.release(team);
    take(record);
    return record;
}

int BuzzWindows::teamFor(const QKeyEvent& event) const
{
    if (withCommandModifier(event))
        return -1;
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    // The keypad flag must match as well as the key, so the 1 of the top row and the 1 of the
    // keypad can belong to two teams.
    for (int team = 0; team < teams_.size(); ++team)
        if (teams_[team].key.key == event.key() && teams_[team].key.keypad == keypad)
            return team;
    return -1;
}

// Returns true when the key is consumed. Both accept() and true are needed: true keeps the event
// from its receiver, and accept() keeps Qt from offering it to the parent widget next.
bool BuzzWindows::handleKey(QKeyEvent& event)
{
    const int team = teamFor(event);
    const bool press = event.type() == QEvent::KeyPress;
    if (checking_) {
        const bool reserved = isReservedKey(
            TeamKey{Qt::Key(event.key()), bool(event.modifiers() & Qt::KeypadModifier), QString()});
        // During the check a team's key is always consumed; unassigned keys that are reserved,
        // modifiers or part of a command keep their usual work.
        if (team < 0 && (reserved || withCommandModifier(event) || isModifierKey(event.key())))
            return false;
        if (press && !event.isAutoRepeat())
            handleCheckKey(event, team);
        event.accept();
        return true;
    }
    const bool buzzing = round_.state() != BuzzRound::State::Closed;
    // A ShortcutOverride enters neither branch yet is accepted, so Qt delivers the key as a press
    // instead of firing a shortcut. Releases made by auto-repeat are skipped, because the key is
    // still held down.
    if (team >= 0 && buzzing) {
        if (press)
            take(round_.press(team, event.timestamp(), event.isAutoRepeat()));
        else if (event.type() == QEvent::KeyRelease && !event.isAutoRepeat())
            round_.release(team);
        event.accept();
        return true;
    }
    if (!buzzing || withCommandModifier(event))
        return false;
    // The round's own keys, in either window: on a laptop mirroring the
    // projector the stage is the only window there is.
    const bool own = event.key() == Qt::Key_B || event.key() == Qt::Key_K;
    if (!own)
        return false;
    if (press && !event.isAutoRepeat()) {
        if (event.key() == Qt::Key_B)
            open(event.timestamp());
        else
            confirmFoul();
    }
    event.accept();
    return true;
}

void BuzzWindows::handleCheckKey(const QKeyEvent& event, int team)
{
    // Nothing here is kept: the check scores nothing and records nothing.
    const QString line = team >= 0 ? QStringLiteral("%1：键 %2").arg(names_[team], teams_[team].key.text)
                                   : QStringLiteral("未分配的键：%1").arg(keyName(event));
    banner_->showText(team >= 0 ? names_[team] : line, BuzzBanner::Tone::Check);
    if (panel_)
        panel_->setCheckLine(line);
}

void BuzzWindows::questionShown(const Question& question)
{
    // Records still waiting belong to the question before, so they are journaled before the round
    // moves on.
    flush();
    fouls_.clear();
    banner_->clear();
    const bool buzzIn = scores_.rules().ruleFor(question.group).kind == GroupRule::Kind::BuzzIn;
    if (panel_) {
        panel_->clearLog();
        panel_->setTied({}, names_);
        panel_->setWarning(QString());
    }
    showFouls();
    const std::optional<BuzzRecord> opened = round_.showQuestion(buzzIn, lastInputAt_);
    // Set before take below: if the round opened at once, showing that record writes its own
    // status, which this line would overwrite.
    setStatus(!buzzIn                                       ? QString()
              : round_.state() == BuzzRound::State::Waiting ? QStringLiteral("抢答题：读完题按 B 开始抢答")
                                                            : QString());
    if (buzzIn && sound_)
        sound_->prepare();
    if (opened)
        take(*opened);
}

void BuzzWindows::closeRound()
{
    flush();
    round_.close();
    banner_->clear();
    setStatus(QString());
    if (panel_)
        panel_->setTied({}, names_);
}

void BuzzWindows::open(quint64 at)
{
    // While the check is on, keys go to handleCheckKey and would not count as buzzes.
    if (checking_)
        return;
    if (const std::optional<BuzzRecord> opened = round_.open(at))
        take(*opened);
}

void BuzzWindows::openRound()
{
    open(lastInputAt_);
}

void BuzzWindows::pick(int team)
{
    if (const std::optional<BuzzRecord> picked = round_.pick(team))
        take(*picked);
}

void BuzzWindows::confirmFoul()
{
    if (fouls_.isEmpty())
        return;
    // The latest foul is confirmed first. It stays in fouls_ until show handles the confirmed
    // record, so a failed journal write leaves it pending.
    const int team = fouls_.last();
    const bool lockOut = panel_ && panel_->lockOutOnFoul();
    const std::optional<BuzzRecord> confirmed = round_.confirmFoul(team, lockOut);
    if (!confirmed)
        return;
    take(*confirmed);
}

void BuzzWindows::ruled(bool right)
{
    // The hall has heard the ruling: who buzzed is old news.
    banner_->clear();
    if (right) {
        // The win stands; later presses stay late.
        round_.settle();
        if (round_.winner() >= 0)
            setStatus(QStringLiteral("%1 答对").arg(names_.value(round_.winner())));
        return;
    }
    // Read before ruleWrong changes the round, because the status below still names this team.
    const int team = round_.winner();
    if (!round_.ruleWrong())
        return;
    setStatus(QStringLiteral("%1 答错，按 B 让其他队补答").arg(names_.value(team)));
}

// Late and ignored presses wait for the next turn of the event loop, so a burst is journaled in
// one call. Any other record flushes at once and takes the waiting ones along in order: two late
// presses followed by a confirmed foul make one batch of three.
void BuzzWindows::take(const BuzzRecord& record)
{
    if (!isBuzzRecordKept(record))
        return;
    const bool consoleOnly = record.kind == BuzzRecord::Kind::Late || record.kind == BuzzRecord::Kind::Ignored;
    // Only the first waiting record starts a timer; later ones join its batch.
    if (waiting_.isEmpty() && consoleOnly)
        QTimer::singleShot(0, this, &BuzzWindows::flush);
    waiting_ << record;
    waitingEntries_ << buzzJournalEntry(contest_, record, names_);
    if (!consoleOnly)
        flush();
}

void BuzzWindows::flush()
{
    // Both lists are emptied before commit runs, so a record taken meanwhile starts a new batch. A
    // timer that finds nothing waiting does nothing.
    if (!waiting_.isEmpty())
        commit(std::exchange(waiting_, {}), std::exchange(waitingEntries_, {}));
}

// Journals the whole batch before showing any of it. If that fails, none of these records reaches
// the banner, the log or the record file.
bool BuzzWindows::commit(const QList<BuzzRecord>& records, QList<JournalEntry> entries)
{
    QString error;
    if (!journalBuzz(contest_, &entries, &error)) {
        // Shown is only what is kept: the round stops until the next question.
        round_.close();
        banner_->clear();
        setStatus(QStringLiteral("抢答已停止"));
        if (panel_)
            panel_->setWarning(error + QStringLiteral("\n这题的抢答已停止；按键不再计数，直到下一题。"));
        return false;
    }
    for (const BuzzRecord& record : records)
        show(record);
    // The journal holds them already; the record file follows once the hall has seen them.
    for (const JournalEntry& entry : std::as_const(entries))
        contest_.writeRecord(entry);
    return true;
}

void BuzzWindows::show(const BuzzRecord& record)
{
    // value() gives an empty name for an index out of range, so a record without a team is
    // harmless here.
    const QString team = names_.value(record.team);
    switch (record.kind) {
    case BuzzRecord::Kind::Opened:
        banner_->clear();
        setStatus(QStringLiteral("抢答开始"));
        log(QStringLiteral("开始抢答"));
        break;
    case BuzzRecord::Kind::SecondChance:
        setStatus(QStringLiteral("补答开始"));
        log(QStringLiteral("补答开始"));
        break;
    case BuzzRecord::Kind::Winner:
        log(QStringLiteral("%1 抢答成功").arg(team));
        showWinner(record.team, true);
        break;
    case BuzzRecord::Kind::Tie: {
        QStringList tied;
        for (const int each : record.tied)
            tied << names_.value(each);
        log(QStringLiteral("%1 同时按下").arg(team));
        // The win is shared now: the hall waits for the presenter's pick.
        banner_->clear();
        setStatus(QStringLiteral("%1 同时按下，请选定一队").arg(tied.join(QStringLiteral("、"))));
        if (panel_)
            panel_->setTied(record.tied, names_);
        if (sound_)
            sound_->play();
        // A zero timer fires after the input events already queued, so presses waiting there still
        // reach the round before the result is settled.
        QTimer::singleShot(0, this, [this] { round_.settle(); });
        break;
    }
    case BuzzRecord::Kind::Picked:
        log(QStringLiteral("选定%1").arg(team));
        if (panel_)
            panel_->setTied({}, names_);
        // No sound this time: it was played when the tie was shown.
        showWinner(record.team, false);
        break;
    case BuzzRecord::Kind::Late:
        log(QStringLiteral("%1 %2").arg(team, buzzGapText(record.gapMs)));
        break;
    case BuzzRecord::Kind::Foul:
        // Each team is listed once, with the newest foul last, where confirmFoul looks. After
        // fouls by teams 0, 1 and 0 again the list is 1, 0.
        fouls_.removeAll(record.team);
        fouls_ << record.team;
        banner_->showText(QStringLiteral("%1 犯规").arg(team), BuzzBanner::Tone::Foul);
        log(QStringLiteral("%1 犯规").arg(team));
        showFouls();
        break;
    case BuzzRecord::Kind::FoulConfirmed: {
        const qint64 points = scores_.rules().ruleFor(contest_.group()).foul;
        QString error;
        // The deduction is a change of score of its own, journaled by the scores.
        if (points != 0)
            scores_.adjust(record.team, points, QStringLiteral("抢答犯规"), &error);
        fouls_.removeAll(record.team);
        // Only this team's own foul text is taken down; another team's foul or a winner shown
        // since then stays.
        if (banner_->text() == QStringLiteral("%1 犯规").arg(team))
            banner_->clear();
        log(QStringLiteral("%1 确认犯规%2").arg(team, record.lockedOut ? QStringLiteral("，本题不能再抢答") : QString()));
        showFouls();
        break;
    }
    case BuzzRecord::Kind::Ignored:
        log(QStringLiteral("%1 无效：%2").arg(team, record.whyText()));
        break;
    }
}

// Also makes the team the answering one and restarts the countdown, if there is one. After a tie
// it runs again for the picked team, replacing the choice made for the first press.
void BuzzWindows::showWinner(int team, bool sound)
{
    const QString text = QStringLiteral("%1 抢答成功").arg(names_.value(team));
    banner_->showText(text, BuzzBanner::Tone::Winner);
    // Painted before anything else happens, so the hall sees it first.
    banner_->repaint();
    if (sound && sound_)
        sound_->play();
    setStatus(text);
    scores_.chooseAnsweringTeam(team);
    if (timer_ && timer_->fullSeconds() > 0)
        timer_->restart();
    QTimer::singleShot(0, this, [this] { round_.settle(); });
}

// Called after every change to fouls_; an empty list clears the panel's display.
void BuzzWindows::showFouls()
{
    if (!panel_)
        return;
    QStringList names;
    for (const int team : std::as_const(fouls_))
        names << names_.value(team);
    panel_->setPendingFouls(names);
}

void BuzzWindows::log(const QString& line)
{
    if (panel_)
        panel_->addLogLine(line);
}

void BuzzWindows::setStatus(const QString& text)
{
    if (panel_)
        panel_->setStatus(text);
}
