/*
 * Feeds the keys of two windows into a buzz session and turns the records it signals back into
 * banner text, panel lines, sound and answer time. Keys enter through an application-wide event
 * filter and split in order: buzzer check, team keys, then B and K. Outside the check a press
 * shows nothing by itself; the display follows the session's signals. Phone presses join by having
 * their time converted to the key events' clock, which the filter pairs with the program's clock
 * at each key or click. Panel, timer and sound are optional, so their uses are guarded.
 */
#include "gui/buzz/BuzzWindows.h"

#include "core/contest/AnswerTimer.h"
#include "core/contest/BuzzSession.h"
#include "gui/buzz/BuzzBanner.h"
#include "gui/buzz/BuzzPanel.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestKeys.h"
#include "gui/sound/BuzzSound.h"
#include "gui/stage/MainWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

// Shift and the keypad flag do not count, so a team's letter still works with Shift held, while
// Ctrl, Alt and Meta combinations stay free for shortcuts.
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

// Teams and names are copied here, so a team's number indexes both lists for the life of this
// object.
BuzzWindows::BuzzWindows(BuzzSession& session, MainWindow& audience, QObject* parent)
    : QObject(parent)
    , session_(session)
    , audience_(audience)
    , teams_(session.teams())
    , names_(session.teamNames())
    , banner_(new BuzzBanner(audience))
{
    // Installed on the application, so it sees the events of every object; eventFilter() has to
    // narrow them down itself.
    qApp->installEventFilter(this);
    connect(&session_, &BuzzSession::questionShown, this, &BuzzWindows::questionShown);
    connect(&session_, &BuzzSession::closed, this, &BuzzWindows::closeRound);
    connect(&session_, &BuzzSession::committed, this, &BuzzWindows::show);
    connect(&session_, &BuzzSession::failed, this, &BuzzWindows::stopped);
    connect(&session_, &BuzzSession::foulsChanged, this, &BuzzWindows::showFouls);
    connect(&session_, &BuzzSession::ruled, this, &BuzzWindows::ruled);
    // A release may go to another program while neither window is active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Without this, a key let go elsewhere would still count as held when the program is
        // active again.
        if (state != Qt::ApplicationActive)
            session_.forgetHeldKeys();
    });
}

BuzzWindows::~BuzzWindows()
{
    delete banner_;
    // The guarded pointer is null if the console has already destroyed the panel, and deleting
    // null does nothing.
    delete panel_;
}

BuzzPanel* BuzzWindows::panel() const
{
    return panel_;
}

const BuzzRound& BuzzWindows::round() const
{
    return session_.round();
}

void BuzzWindows::attachConsole(ConsoleWindow& console)
{
    // A second call changes nothing: the first console and its panel stay.
    if (panel_)
        return;
    console_ = &console;
    panel_ = new BuzzPanel;
    console.addSidePanel(panel_);
    connect(panel_, &BuzzPanel::openRequested, this, &BuzzWindows::openRound);
    connect(panel_, &BuzzPanel::picked, &session_, &BuzzSession::pick);
    connect(panel_, &BuzzPanel::foulConfirmRequested, this, &BuzzWindows::confirmFoul);
    connect(panel_, &BuzzPanel::checkToggled, this, [this](bool on) {
        // Switching the check on or off wipes the banner, so neither a check text nor a round's
        // text carries over into the other mode.
        checking_ = on;
        banner_->clear();
    });
    // Fouls may already be waiting when the panel is attached.
    showFouls();
}

void BuzzWindows::watchTimer(AnswerTimer& timer)
{
    timer_ = &timer;
}

bool BuzzWindows::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Qt sends ShortcutOverride before it matches shortcuts. Accepting it makes the key arrive as
    // a plain KeyPress instead of triggering a menu shortcut.
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    const bool click = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
    // Qt hands a key to the native window object before the focused widget; skipping non-widgets
    // keeps one press from being handled twice.
    if ((!key && !click) || !watched->isWidgetType())
        return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    const bool inConsole = console_ && window == console_;
    // A dialog is a window of its own, so what is typed there is left alone.
    if (window != &audience_ && !inConsole)
        return false;
    const quint64 at = static_cast<QInputEvent*>(event)->timestamp();
    // Noted before the event is delivered, so a click on the panel's button is already known when
    // openRound() opens without a time.
    session_.noteInput(at);
    eventClock_.heard(at, programClockNs());
    // Clicks only supply their time; they always go on to their widget.
    return key && handleKey(*static_cast<QKeyEvent*>(event));
}

BuzzRecord BuzzWindows::phonePress(int team, qint64 programNs, qint64 accuracyNs)
{
    // Outside buzzing the session is not asked, and the caller still gets a record with a reason.
    if (!session_.isBuzzing()) {
        BuzzRecord nothing;
        nothing.team = team;
        nothing.why = BuzzRecord::Why::NotBuzzing;
        return nothing;
    }
    // Nanoseconds become microseconds: 2,500,000 gives 2500, which show() prints as ±2.5 ms.
    // Negative input is raised to 0 because show() takes a negative accuracy to mean a key, not a
    // phone.
    const BuzzRecord record = session_.press(
        {team, QStringLiteral("手机"), eventClock_.toEventMs(programNs), false, qMax<qint64>(0, accuracyNs / 1000)});
    // A touch has no release of its own.
    session_.release(team);
    return record;
}

int BuzzWindows::teamFor(const QKeyEvent& event) const
{
    if (withCommandModifier(event))
        return -1;
    // The keypad flag must match too, so 1 and keypad 1 can belong to different teams. The first
    // match wins.
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    for (int team = 0; team < teams_.size(); ++team)
        if (teams_[team].key.key == event.key() && teams_[team].key.keypad == keypad)
            return team;
    return -1;
}

bool BuzzWindows::handleKey(QKeyEvent& event)
{
    const int team = teamFor(event);
    const bool press = event.type() == QEvent::KeyPress;
    if (checking_) {
        const bool reserved = isReservedKey(
            TeamKey{Qt::Key(event.key()), bool(event.modifiers() & Qt::KeypadModifier), QString()});
        // During the check, reserved keys, command combinations and bare modifiers keep their
        // usual effect unless a team owns them. Everything else is swallowed, releases and repeats
        // included.
        if (team < 0 && (reserved || withCommandModifier(event) || isModifierKey(event.key())))
            return false;
        if (press && !event.isAutoRepeat())
            handleCheckKey(event, team);
        event.accept();
        return true;
    }
    const bool buzzing = session_.isBuzzing();
    if (team >= 0 && buzzing) {
        // Auto-repeats are passed on marked as such, but their releases are dropped: some
        // platforms send a release with each repeat, which would make a held key look let go.
        if (press)
            session_.press({team, teams_[team].key.text, event.timestamp(), event.isAutoRepeat()});
        else if (event.type() == QEvent::KeyRelease && !event.isAutoRepeat())
            session_.release(team);
        // Accepted as well as filtered, since Qt offers an unaccepted key to the parent widget,
        // where this filter would meet it again.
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
    // ShortcutOverride and repeats are swallowed without acting, so holding B or K acts once.
    if (press && !event.isAutoRepeat()) {
        if (event.key() == Qt::Key_B && !checking_)
            session_.open(event.timestamp());
        else if (event.key() == Qt::Key_K)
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
    // The hall sees just the team's name; the key's text goes to the console. An unassigned key
    // gives both the same line.
    banner_->showText(team >= 0 ? names_[team] : line, BuzzBanner::Tone::Check);
    if (panel_)
        panel_->setCheckLine(line);
}

void BuzzWindows::questionShown(bool buzzIn)
{
    banner_->clear();
    if (panel_) {
        panel_->clearLog();
        panel_->setTied({}, names_);
        panel_->setWarning(QString());
    }
    // Read afresh from the session, not assumed empty for the new question.
    showFouls();
    // The prompt to press B appears just for a buzz-in question whose round is still waiting;
    // otherwise the line is blanked.
    setStatus(!buzzIn                                                 ? QString()
              : session_.round().state() == BuzzRound::State::Waiting ? QStringLiteral("抢答题：读完题按 B 开始抢答")
                                                                      : QString());
    if (buzzIn && sound_)
        sound_->prepare();
}

// The log and any warning stay readable until the next question is shown.
void BuzzWindows::closeRound()
{
    banner_->clear();
    setStatus(QString());
    if (panel_)
        panel_->setTied({}, names_);
}

void BuzzWindows::openRound()
{
    // Opening is refused while the buzzer check runs, because team keys then go to the check and
    // not to the session.
    if (!checking_)
        session_.open();
}

void BuzzWindows::confirmFoul()
{
    // Without a console there is no lock-out box to read, so the foul is confirmed without a
    // lock-out.
    session_.confirmFoul(panel_ && panel_->lockOutOnFoul());
}

void BuzzWindows::ruled(int team, bool right)
{
    // The hall has heard the ruling: who buzzed is old news.
    banner_->clear();
    // With no team, the status line keeps its text.
    if (team < 0)
        return;
    setStatus(right ? QStringLiteral("%1 答对").arg(names_.value(team))
                    : QStringLiteral("%1 答错，按 B 让其他队补答").arg(names_.value(team)));
}

void BuzzWindows::stopped(const QString& message)
{
    banner_->clear();
    setStatus(QStringLiteral("抢答已停止"));
    if (panel_)
        panel_->setWarning(message + QStringLiteral("\n这题的抢答已停止；按键不再计数，直到下一题。"));
}

void BuzzWindows::show(const BuzzRecord& record)
{
    const QString team = names_.value(record.team);
    // A phone's press says so on the console, with how far its time may be
    // off: the presenter sees why two presses tied or did not.
    const QString who = record.accuracyUs >= 0 ? QStringLiteral("%1（手机 ±%2 ms）")
                                                     .arg(team, QString::number(double(record.accuracyUs) / 1000.0, 'f', 1))
                                               : team;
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
        log(QStringLiteral("%1 抢答成功").arg(who));
        showWinner(record.team, true);
        break;
    case BuzzRecord::Kind::Tie: {
        QStringList tied;
        for (const int each : record.tied)
            tied << names_.value(each);
        log(QStringLiteral("%1 同时按下").arg(who));
        // The win is shared now: the hall waits for the presenter's pick.
        banner_->clear();
        setStatus(QStringLiteral("%1 同时按下，请选定一队").arg(tied.join(QStringLiteral("、"))));
        if (panel_)
            panel_->setTied(record.tied, names_);
        // The sound belongs to the tie itself, so the later pick calls showWinner() without it.
        if (sound_)
            sound_->play();
        break;
    }
    case BuzzRecord::Kind::Picked:
        log(QStringLiteral("选定%1").arg(team));
        if (panel_)
            panel_->setTied({}, names_);
        showWinner(record.team, false);
        break;
    case BuzzRecord::Kind::Late:
        log(QStringLiteral("%1 %2").arg(who, buzzGapText(record.gapMs)));
        break;
    case BuzzRecord::Kind::Foul:
        banner_->showText(QStringLiteral("%1 犯规").arg(team), BuzzBanner::Tone::Foul);
        log(QStringLiteral("%1 犯规").arg(who));
        break;
    case BuzzRecord::Kind::FoulConfirmed:
        // Cleared only while it still shows this team's foul. If another team's win has replaced
        // it, confirming the foul leaves the win up. The text must match the one set for
        // Kind::Foul exactly.
        if (banner_->text() == QStringLiteral("%1 犯规").arg(team))
            banner_->clear();
        log(QStringLiteral("%1 确认犯规%2").arg(team, record.lockedOut ? QStringLiteral("，本题不能再抢答") : QString()));
        break;
    case BuzzRecord::Kind::Ignored:
        log(QStringLiteral("%1 无效：%2").arg(team, record.whyText()));
        break;
    }
}

// The order matters: banner, sound, status, then answer time, so the slower steps cannot delay
// what the hall sees.
void BuzzWindows::showWinner(int team, bool sound)
{
    const QString text = QStringLiteral("%1 抢答成功").arg(names_.value(team));
    banner_->showText(text, BuzzBanner::Tone::Winner);
    // Painted before anything else happens, so the hall sees it first.
    banner_->repaint();
    if (sound && sound_)
        sound_->play();
    setStatus(text);
    // A timer whose full time is 0 is not started; one already running begins again from the full
    // time.
    if (timer_ && timer_->fullSeconds() > 0)
        timer_->restart();
}

void BuzzWindows::showFouls()
{
    if (!panel_)
        return;
    QStringList names;
    for (const int team : session_.pendingFouls())
        names << names_.value(team);
    panel_->setPendingFouls(names);
}

void BuzzWindows::log(const QString& line)
{
    if (panel_)
        panel_->addLogLine(line);
}

// Without a panel the text is dropped, not kept for a console attached later.
void BuzzWindows::setStatus(const QString& text)
{
    if (panel_)
        panel_->setStatus(text);
}
