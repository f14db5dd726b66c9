#include "gui/ContestWindows.h"

#include "core/Contest.h"
#include "gui/ConsoleWindow.h"
#include "gui/ContestKeys.h"
#include "gui/MainWindow.h"
#include "gui/SettingsWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

ContestWindows::ContestWindows(Contest& contest, const ProgramPaths& paths, Notices& notices, QObject* parent)
    : QObject(parent)
    , contest_(contest)
    , paths_(paths)
    , notices_(notices)
    , audience_(std::make_unique<MainWindow>(contest, paths, notices))
{
    connect(&audience_->keys(), &ContestKeys::fullScreenToggleRequested, audience_.get(), &MainWindow::toggleFullScreen);
    connect(&audience_->keys(), &ContestKeys::quitRequested, this, &ContestWindows::quitRequested);
    connect(audience_.get(), &MainWindow::settingsRequested, this, &ContestWindows::openSettings);
    auto* console = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), audience_.get());
    connect(console, &QShortcut::activated, this, &ContestWindows::openConsole);
}

ContestWindows::~ContestWindows()
{
    delete console_;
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
}

void ContestWindows::openConsole()
{
    if (!console_) {
        console_ = new ConsoleWindow(contest_, audience_->groups(), notices_);
        connect(console_, &ConsoleWindow::settingsRequested, this, &ContestWindows::openSettings);
        // F11 in the console is meant for the stage, not for the presenter's own window.
        connect(&console_->keys(), &ContestKeys::fullScreenToggleRequested, audience_.get(), &MainWindow::toggleFullScreen);
        connect(&console_->keys(), &ContestKeys::quitRequested, this, &ContestWindows::quitRequested);
        if (timer_)
            console_->showTimer(*timer_);
        console_->showDataFolder(paths_.dataFolder());
        placeConsole(*audience_, *console_);
    } else {
        console_->show();
    }
    console_->raise();
    console_->activateWindow();
}

void ContestWindows::openSettings()
{
    QWidget* over = console_ && console_->isVisible() ? static_cast<QWidget*>(console_) : audience_.get();
    SettingsWindow settings(paths_, contest_, notices_, over);
    settings.exec();
    audience_->reloadTitle();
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
