/*
 * Builds the contest's windows and wires them together: the audience window at once, the console
 * when first asked for, and the score and buzz windows while the rules name teams. A change to the
 * rules file goes from the watcher through a delayed check to reloadRules, and from there to
 * showScores, which replaces the Scores object and the windows built on it. The timer, the buzz
 * sound and the record warning can arrive before the windows that need them, so they are kept here
 * and handed over when such a window is built. Notices pass through a wrapper that moves them to
 * the console while it is visible.
 */
#include "gui/ContestWindows.h"

#include "core/Contest.h"
#include "core/ContestRules.h"
#include "core/DisplaySettingsFile.h"
#include "core/GroupListFile.h"
#include "core/Scores.h"
#include "core/SettingsFile.h"
#include "gui/BankWindow.h"
#include "gui/BuzzSound.h"
#include "gui/BuzzWindows.h"
#include "gui/ConsoleWindow.h"
#include "gui/ContestKeys.h"
#include "gui/ContestSettingsDialog.h"
#include "gui/MainWindow.h"
#include "gui/Notices.h"
#include "gui/PasswordDialog.h"
#include "gui/ScoreWindows.h"
#include "gui/SettingsWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

// The parent is looked up at each call, so a console opened or hidden later changes where the next
// notice appears. Holds references: the windows and the wrapped notices must outlive it.
class ContestWindows::RoutedNotices : public Notices {
public:
    RoutedNotices(const ContestWindows& windows, Notices& shown)
        : windows_(windows)
        , shown_(shown)
    {
    }
    void notice(QWidget* parent, const QString& text) override { shown_.notice(windows_.noticeParent(parent), text); }
    bool confirm(QWidget* parent, const QString& text, bool defaultYes) override
    {
        return shown_.confirm(windows_.noticeParent(parent), text, defaultYes);
    }

private:
    const ContestWindows& windows_;
    Notices& shown_;
};

// notices_ refers to the wrapper, and audience_ is given notices_, so routedNotices_ must be built
// first, then notices_, then audience_. The order of the members in the class decides this, not
// the order written here.
ContestWindows::ContestWindows(Contest& contest, const ProgramPaths& paths, Notices& notices, QObject* parent)
    : QObject(parent)
    , contest_(contest)
    , paths_(paths)
    , routedNotices_(std::make_unique<RoutedNotices>(*this, notices))
    , notices_(*routedNotices_)
    , audience_(std::make_unique<MainWindow>(contest, paths, notices_))
    , fileDialogs_(std::make_unique<QtFileDialogs>(paths_.displaySettingsFile()))
{
    connect(&contest_, &Contest::recordFailing, this, &ContestWindows::showRecordFailing);
    connect(&contest_, &Contest::recordWorking, this, &ContestWindows::showRecordWorking);
    connect(&audience_->keys(), &ContestKeys::fullScreenToggleRequested, audience_.get(), &MainWindow::toggleFullScreen);
    connect(&audience_->keys(), &ContestKeys::quitRequested, this, &ContestWindows::quitRequested);
    connect(audience_.get(), &MainWindow::settingsRequested, this, &ContestWindows::openSettings);
    auto* console = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), audience_.get());
    connect(console, &QShortcut::activated, this, &ContestWindows::openConsole);
    auto* bank = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), audience_.get());
    connect(bank, &QShortcut::activated, this, [this] { openBank(); });
    showSettingsFileProblems();
    startScores();

    rulesWatcher_ = new QFileSystemWatcher(this);
    rulesCheck_ = new QTimer(this);
    // Each change restarts the wait, so the several events of one save lead to one check: events
    // at 0, 100 and 250 ms give a check at about 550 ms.
    rulesCheck_->setSingleShot(true);
    rulesCheck_->setInterval(300);
    connect(rulesWatcher_, &QFileSystemWatcher::fileChanged, rulesCheck_, qOverload<>(&QTimer::start));
    connect(rulesWatcher_, &QFileSystemWatcher::directoryChanged, rulesCheck_, qOverload<>(&QTimer::start));
    connect(rulesCheck_, &QTimer::timeout, this, [this] {
        // Done before the modal check: a file replaced by a rename drops out of the watcher, and
        // it has to be watched again even while the reload is put off.
        watchRules();
        // A window open over the score panel (a question, 新比赛, the settings
        // window) may still use what a reload replaces: the reload waits for it.
        if (QApplication::activeModalWidget()) {
            // Asks again every 300 ms until no modal window is open, so the change is delayed but
            // not lost.
            rulesCheck_->start();
            return;
        }
        reloadRules();
    });
    watchRules();
}

void ContestWindows::showSettingsFileProblems()
{
    // Said once, at start: the stage reads these files again at every draw.
    QStringList problems;
    // The list itself is not needed here, just the problems found while reading it.
    readGroupList(paths_.groupListFile(), &problems);
    if (const QString display = displaySettingsProblem(paths_.displaySettingsFile()); !display.isEmpty())
        problems << display;
    if (!problems.isEmpty())
        notices_.notice(audience_.get(), problems.join(QLatin1Char('\n')));
}

ContestWindows::~ContestWindows()
{
    // The windows hold on to the Scores and the console they were given, so they go first.
    buzzWindows_.reset();
    scoreWindows_.reset();
    delete scores_;
    delete console_;
}

namespace {

// Read as every settings file is, so that a device or a pipe at its name
// neither hangs the watch nor fills the memory.
std::optional<QByteArray> fileBytes(const QString& path)
{
    const SettingsFileText file = readSettingsFile(path, kContestRulesKind);
    // An absent file is told apart from an empty one, so creating or deleting the file counts as a
    // change in reloadRules.
    if (!file.exists)
        return std::nullopt;
    return file.bytes;
}

} // namespace

void ContestWindows::startScores()
{
    // Taken before the rules are read. If a save falls between the two reads, these bytes are the
    // older ones, and the next check sees a difference and reads again.
    rulesSeen_ = fileBytes(paths_.contestRulesFile());
    QStringList problems;
    const ContestRules rules = readContestRules(paths_.contestRulesFile(), &problems);
    if (!problems.isEmpty())
        notices_.notice(audience_.get(),
                        problems.join(QLatin1Char('\n'))
                            + QStringLiteral("\n这次不计分；改好文件并保存后，程序自动按它计分，不用重新启动。"));
    showScores(rules);
}

// Replaces the whole score side, at start and at each reload. The order matters: renames go
// through the old Scores, then the windows go, then the Scores they were built on, and then the
// new set is made.
void ContestWindows::showScores(const ContestRules& rules)
{
    // A team renamed keeps its points: the rename goes into the journal
    // before the scores are read from it under the new names.
    if (scores_ && rules.hasTeams()) {
        QString error;
        scores_->renameTeams(teamRenames(scores_->rules(), rules), &error);
    }
    buzzWindows_.reset();
    scoreWindows_.reset();
    delete scores_;
    // Without teams the function returns early, and later calls, here and in reloadRules, test
    // this pointer to learn whether scores are kept.
    scores_ = nullptr;
    // With no teams there are no score windows to ask for the contest settings from, so the
    // console offers its own button.
    if (console_)
        console_->showContestSettingsButton(!rules.hasTeams());
    if (!rules.hasTeams())
        return;
    scores_ = new Scores(contest_, rules, &contest_);
    scoreWindows_ = std::make_unique<ScoreWindows>(*scores_, contest_, *audience_, notices_);
    connect(scoreWindows_.get(), &ScoreWindows::settingsRequested, this, &ContestWindows::openContestSettings);
    // At start there is neither timer nor console yet; after a reload both carry over to the new
    // windows here.
    if (timer_)
        scoreWindows_->watchTimer(*timer_);
    if (console_)
        scoreWindows_->attachConsole(*console_);
    buzzWindows_ = std::make_unique<BuzzWindows>(*scores_, contest_, *audience_);
    // Null until setBuzzSound has been called, which then passes the sound on itself.
    buzzWindows_->setSound(buzzSound_.get());
    if (timer_)
        buzzWindows_->watchTimer(*timer_);
    if (console_)
        buzzWindows_->attachConsole(*console_);
}

// Compares the file's bytes with those last seen, so another file changing in the folder, or a
// save without changes, does nothing. After the settings dialog has saved, the direct call does
// the work and the later check from the watcher finds equal bytes.
void ContestWindows::reloadRules()
{
    const QString path = paths_.contestRulesFile();
    std::optional<QByteArray> now = fileBytes(path);
    if (now == rulesSeen_)
        return;
    // Kept even if the rules turn out to be faulty, so that one bad save is reported once and not
    // at every further check.
    rulesSeen_ = std::move(now);
    QStringList problems;
    const ContestRules rules = readContestRules(path, &problems);
    if (!problems.isEmpty()) {
        // Mid-contest a slip in the file must not wipe the scoreboard off the stage.
        notices_.notice(frontWindow(), problems.join(QLatin1Char('\n'))
                                           + (scores_ ? QStringLiteral("\n比赛设置文件改得不对，仍按原来的队伍和规则计分；"
                                                                       "改好文件并保存后自动生效。")
                                                      : QStringLiteral("\n这次不计分；改好文件并保存后自动生效。")));
        return;
    }
    // The scores start again from the journal under the new rules.
    showScores(rules);
}

// The folder is watched as well as the file, so that a file created later or put in place by a
// rename is noticed. Paths already watched are skipped, so it can be called at each check.
void ContestWindows::watchRules()
{
    const QString file = paths_.contestRulesFile();
    const QString folder = QFileInfo(file).absolutePath();
    if (!rulesWatcher_->directories().contains(folder) && QFileInfo(folder).isDir())
        rulesWatcher_->addPath(folder);
    if (!rulesWatcher_->files().contains(file) && QFileInfo::exists(file))
        rulesWatcher_->addPath(file);
}

void ContestWindows::setBuzzSound(TimerSound& player, std::function<TimerSettings()> settings)
{
    // The sound may be set before or after the buzz windows exist: present ones get it here, later
    // ones in showScores.
    buzzSound_ = std::make_unique<BuzzSound>(player, std::move(settings));
    if (buzzWindows_)
        buzzWindows_->setSound(buzzSound_.get());
}

void ContestWindows::openContestSettings()
{
    openContestSettingsOver(frontWindow());
}

void ContestWindows::openContestSettingsOver(QWidget* over)
{
    // The parent is the window that asked, so from the settings window this dialog lies over that
    // one and not behind it.
    ContestSettingsDialog settings(paths_, audience_->groups(), notices_, over);
    if (settings.exec() != QDialog::Accepted)
        return;
    // At once, rather than when the watch sees the save.
    reloadRules();
}

ConsoleWindow* ContestWindows::console() const
{
    return console_;
}

void ContestWindows::showOn(QScreen* screen, bool fullScreen)
{
    audience_->showOn(screen, fullScreen);
}

void ContestWindows::showTimer(AnswerTimer& timer)
{
    // Kept for windows built later, so the timer must outlive this object's use of it. Call this
    // once: each call makes the audience window add another display and another key filter.
    timer_ = &timer;
    audience_->showTimer(timer);
    if (console_)
        console_->showTimer(timer);
    if (scoreWindows_)
        scoreWindows_->watchTimer(timer);
    if (buzzWindows_)
        buzzWindows_->watchTimer(timer);
}

// The console is built on first use and just shown again afterwards. A new one first receives the
// state gathered so far, since it has missed the earlier signals.
void ContestWindows::openConsole()
{
    if (!console_) {
        console_ = new ConsoleWindow(contest_, audience_->groups(), notices_);
        connect(console_, &ConsoleWindow::settingsRequested, this, &ContestWindows::openSettings);
        connect(console_, &ConsoleWindow::bankRequested, this, [this] { openBank(); });
        // A shortcut works while its own window is active, so the console needs a second one
        // beside the audience window's.
        auto* bank = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), console_);
        connect(bank, &QShortcut::activated, this, [this] { openBank(); });
        // F11 in the console is meant for the stage, not for the presenter's own window.
        connect(&console_->keys(), &ContestKeys::fullScreenToggleRequested, audience_.get(), &MainWindow::toggleFullScreen);
        connect(&console_->keys(), &ContestKeys::quitRequested, this, &ContestWindows::quitRequested);
        if (timer_)
            console_->showTimer(*timer_);
        console_->showDataFolder(paths_.dataFolder());
        console_->showRecordWarning(recordWarning_);
        // Set before the connection below, so that the starting value cannot come back as a change
        // to be saved.
        console_->showAnswerBelow(audience_->answerBelow());
        connect(console_, &ConsoleWindow::answerBelowChanged, this, [this](bool below) {
            QString error;
            if (!audience_->setAnswerBelow(below, &error)) {
                // The change did not take: the console goes back to what the audience window still
                // uses, so the two agree.
                console_->showAnswerBelow(audience_->answerBelow());
                notices_.notice(console_, error);
            }
        });
        if (scoreWindows_)
            scoreWindows_->attachConsole(*console_);
        if (buzzWindows_)
            buzzWindows_->attachConsole(*console_);
        // Score windows exist exactly when the rules have teams, so this matches the rule in
        // showScores.
        console_->showContestSettingsButton(!scoreWindows_);
        connect(console_, &ConsoleWindow::contestSettingsRequested, this, &ContestWindows::openContestSettings);
        // Also shows the console, which is why this branch has no show() of its own.
        placeConsole(*audience_, *console_);
    } else {
        console_->show();
    }
    console_->raise();
    console_->activateWindow();
}

void ContestWindows::openSettings()
{
    SettingsWindow settings(paths_, contest_, notices_, frontWindow());
    // The reference to the local window stays valid: exec() blocks until it closes, and the
    // connection ends with its sender.
    connect(&settings, &SettingsWindow::bankRequested, this, [this, &settings] { openBank(&settings); });
    connect(&settings, &SettingsWindow::contestSettingsRequested, this,
            [this, &settings] { openContestSettingsOver(&settings); });
    settings.exec();
    audience_->reloadTitle();
}

void ContestWindows::openBank(QWidget* over)
{
    // Without a given window, as from the shortcuts, the bank opens over the front window.
    BankWindow bank(paths_, contest_, notices_, *fileDialogs_, over ? over : frontWindow());
    // A group put on the list can be chosen at once, in both windows.
    connect(&bank, &BankWindow::groupListChanged, this, [this] {
        // Reloaded first, because the console takes its list from the audience window.
        audience_->reloadGroups();
        if (console_)
            console_->showGroups(audience_->groups());
    });
    connect(&bank, &BankWindow::changePasswordRequested, this, [this, &bank] {
        // Without a keyring the request does nothing.
        if (keyring_)
            changeBankPasswordInteractively(&bank, contest_.store(), *keyring_, notices_);
    });
    bank.exec();
}

// Parent for dialogs, which keeps them off the stage while the presenter has a console. A hidden
// console does not count.
QWidget* ContestWindows::frontWindow() const
{
    return console_ && console_->isVisible() ? static_cast<QWidget*>(console_) : audience_.get();
}

Notices& ContestWindows::notices()
{
    return notices_;
}

// Walks up the parents of the asking window. A settings window opened over the console reaches it
// and is returned unchanged; the audience window does not, so its notice goes to the console. With
// a null parent the loop is skipped, and the visible console is used.
QWidget* ContestWindows::noticeParent(QWidget* asked) const
{
    if (!console_ || !console_->isVisible())
        return asked;
    // A window already over the console (the settings window) keeps its notices.
    for (QWidget* over = asked; over; over = over->parentWidget())
        if (over == console_)
            return asked;
    return console_;
}

void ContestWindows::showRecordFailing(const QString& message)
{
    // One notice; after it the console keeps saying so, and the audience
    // window stays clear for the rest of the contest.
    recordWarning_ = QStringLiteral("抽题记录写入失败，本场的抽题没有记下来（写入恢复后这一行会消失）：") + message;
    // The text is also kept in recordWarning_, for a console opened later.
    if (console_)
        console_->showRecordWarning(recordWarning_);
    notices_.notice(audience_.get(), message);
}

void ContestWindows::showRecordWorking()
{
    recordWarning_.clear();
    if (console_)
        console_->showRecordWarning(recordWarning_);
}

// With two or more screens the console goes to the primary one and the audience window fills
// another; with one screen they stand side by side.
void placeConsole(MainWindow& audience, ConsoleWindow& console)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() >= 2) {
        // The stage: the audience window's own screen unless that is the
        // presenter's, else the first other one.
        QScreen* stage = audience.screen() && audience.screen() != primary ? audience.screen() : nullptr;
        for (QScreen* screen : screens)
            if (!stage && screen != primary)
                stage = screen;
        console.setScreen(primary);
        const QRect desk = primary->availableGeometry();
        console.move(desk.topLeft() + QPoint(40, 40));
        console.show();
        // An audience window already in full screen on the stage is left untouched.
        if (!audience.isFullScreen() || audience.screen() != stage) {
            // Full screen is left first, so that the window can change screens.
            if (audience.isFullScreen())
                audience.toggleFullScreen();
            // showOn gets to full screen through toggleFullScreen, which would leave it again if
            // the window were still in it.
            audience.showOn(stage, true);
        }
        return;
    }
    // A rehearsal on one screen: beside the audience window, on the screen as far as it goes.
    // Shown first, so that its frame (and so its outer size) is known.
    console.show();
    QScreen* screen = audience.screen() ? audience.screen() : primary;
    const QRect desk = screen->availableGeometry();
    const QRect stage = audience.frameGeometry();
    const QSize outer = console.frameGeometry().size();
    QPoint at(stage.right() + 1, stage.top());
    // With a console 800 wide and the audience window at 0 to 1023, a desk of 1920 gives min(1024,
    // 1120) = 1024, right beside it. A desk of 1366 gives 566, so they overlap. On a desk narrower
    // than the console, the left edge wins.
    at.setX(std::max(desk.left(), std::min(at.x(), desk.right() + 1 - outer.width())));
    at.setY(std::max(desk.top(), std::min(at.y(), desk.bottom() + 1 - outer.height())));
    console.move(at);
}
