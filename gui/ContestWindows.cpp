#include "gui/ContestWindows.h"

#include "core/Contest.h"
#include "core/ContestRules.h"
#include "core/DisplaySettingsFile.h"
#include "core/GroupListFile.h"
#include "core/Scores.h"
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

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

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

ContestWindows::ContestWindows(Contest& contest, const ProgramPaths& paths, Notices& notices, QObject* parent)
    : QObject(parent)
    , contest_(contest)
    , paths_(paths)
    , routedNotices_(std::make_unique<RoutedNotices>(*this, notices))
    , notices_(*routedNotices_)
    , audience_(std::make_unique<MainWindow>(contest, paths, notices_))
    , fileDialogs_(std::make_unique<QtFileDialogs>())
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
}

void ContestWindows::showSettingsFileProblems()
{
    // Said once, at start: the stage reads these files again at every draw.
    QStringList problems;
    readGroupList(paths_.groupListFile(), &problems);
    if (const QString display = displaySettingsProblem(paths_.displaySettingsFile()); !display.isEmpty())
        problems << display;
    if (!problems.isEmpty())
        notices_.notice(audience_.get(), problems.join(QLatin1Char('\n')));
}

ContestWindows::~ContestWindows()
{
    buzzWindows_.reset();
    scoreWindows_.reset();
    delete scores_;
    delete console_;
}

void ContestWindows::startScores()
{
    buzzWindows_.reset();
    scoreWindows_.reset();
    delete scores_;
    scores_ = nullptr;
    QStringList problems;
    const ContestRules rules = readContestRules(paths_.contestRulesFile(), &problems);
    if (!problems.isEmpty())
        notices_.notice(audience_.get(),
                        problems.join(QLatin1Char('\n')) + QStringLiteral("\n这次不计分；改好文件后重新启动程序。"));
    if (!rules.hasTeams())
        return;
    scores_ = new Scores(contest_, rules, &contest_);
    scoreWindows_ = std::make_unique<ScoreWindows>(*scores_, contest_, *audience_, notices_);
    connect(scoreWindows_.get(), &ScoreWindows::settingsRequested, this, &ContestWindows::openContestSettings);
    if (timer_)
        scoreWindows_->watchTimer(*timer_);
    if (console_)
        scoreWindows_->attachConsole(*console_);
    buzzWindows_ = std::make_unique<BuzzWindows>(*scores_, contest_, *audience_);
    buzzWindows_->setSound(buzzSound_.get());
    if (timer_)
        buzzWindows_->watchTimer(*timer_);
    if (console_)
        buzzWindows_->attachConsole(*console_);
}

void ContestWindows::setBuzzSound(TimerSound& player, std::function<TimerSettings()> settings)
{
    buzzSound_ = std::make_unique<BuzzSound>(player, std::move(settings));
    if (buzzWindows_)
        buzzWindows_->setSound(buzzSound_.get());
}

void ContestWindows::openContestSettings()
{
    QStringList problems;
    const ContestRules rules = scores_ ? scores_->rules() : readContestRules(paths_.contestRulesFile(), &problems);
    ContestSettingsDialog settings(paths_.contestRulesFile(), rules, notices_, frontWindow());
    if (settings.exec() != QDialog::Accepted)
        return;
    // The scores start again from the journal under the new teams.
    startScores();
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
    timer_ = &timer;
    audience_->showTimer(timer);
    if (console_)
        console_->showTimer(timer);
    if (scoreWindows_)
        scoreWindows_->watchTimer(timer);
    if (buzzWindows_)
        buzzWindows_->watchTimer(timer);
}

void ContestWindows::openConsole()
{
    if (!console_) {
        console_ = new ConsoleWindow(contest_, audience_->groups(), notices_);
        connect(console_, &ConsoleWindow::settingsRequested, this, &ContestWindows::openSettings);
        connect(console_, &ConsoleWindow::bankRequested, this, [this] { openBank(); });
        auto* bank = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), console_);
        connect(bank, &QShortcut::activated, this, [this] { openBank(); });
        // F11 in the console is meant for the stage, not for the presenter's own window.
        connect(&console_->keys(), &ContestKeys::fullScreenToggleRequested, audience_.get(), &MainWindow::toggleFullScreen);
        connect(&console_->keys(), &ContestKeys::quitRequested, this, &ContestWindows::quitRequested);
        if (timer_)
            console_->showTimer(*timer_);
        console_->showDataFolder(paths_.dataFolder());
        console_->showRecordWarning(recordWarning_);
        console_->showAnswerBelow(audience_->answerBelow());
        connect(console_, &ConsoleWindow::answerBelowChanged, this, [this](bool below) {
            QString error;
            if (!audience_->setAnswerBelow(below, &error)) {
                console_->showAnswerBelow(audience_->answerBelow());
                notices_.notice(console_, error);
            }
        });
        if (scoreWindows_)
            scoreWindows_->attachConsole(*console_);
        if (buzzWindows_)
            buzzWindows_->attachConsole(*console_);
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
    connect(&settings, &SettingsWindow::bankRequested, this, [this, &settings] { openBank(&settings); });
    settings.exec();
    audience_->reloadTitle();
}

void ContestWindows::openBank(QWidget* over)
{
    BankWindow bank(paths_, contest_, notices_, *fileDialogs_, over ? over : frontWindow());
    // A group put on the list can be chosen at once, in both windows.
    connect(&bank, &BankWindow::groupListChanged, this, [this] {
        audience_->reloadGroups();
        if (console_)
            console_->showGroups(audience_->groups());
    });
    connect(&bank, &BankWindow::changePasswordRequested, this, [this, &bank] {
        if (keyring_)
            changeBankPasswordInteractively(&bank, contest_.store(), *keyring_, notices_);
    });
    bank.exec();
}

QWidget* ContestWindows::frontWindow() const
{
    return console_ && console_->isVisible() ? static_cast<QWidget*>(console_) : audience_.get();
}

Notices& ContestWindows::notices()
{
    return notices_;
}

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
        if (!audience.isFullScreen() || audience.screen() != stage) {
            // Full screen is left first, so that the window can change screens.
            if (audience.isFullScreen())
                audience.toggleFullScreen();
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
    at.setX(std::max(desk.left(), std::min(at.x(), desk.right() + 1 - outer.width())));
    at.setY(std::max(desk.top(), std::min(at.y(), desk.bottom() + 1 - outer.height())));
    console.move(at);
}
