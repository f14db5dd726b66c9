// The buzz-in round in both windows of a contest. One event filter sees the
// keys of the audience window and of the console, whichever has the focus:
// a team's key goes to the buzz session with the key event's own time, B (or
// the console's 开始抢答) opens buzzing, K confirms a foul, in either window.
// The session journals every press before it signals it; these windows only
// show what it signals: the winner is painted on the audience window and
// the sound starts before the session settles the win.
#pragma once

#include "core/contest/BuzzRound.h"
#include "core/contest/ContestRules.h"
#include "core/phones/PhoneClock.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class AnswerTimer;
class BuzzBanner;
class BuzzPanel;
class BuzzSession;
class BuzzSound;
class ConsoleWindow;
class MainWindow;
class QKeyEvent;

class BuzzWindows : public QObject {
    Q_OBJECT
public:
    BuzzWindows(BuzzSession& session, MainWindow& audience, QObject* parent = nullptr);
    ~BuzzWindows() override;

    // Puts the round's panel into the console and takes its keys.
    void attachConsole(ConsoleWindow& console);
    // Starts the answer time for the winner.
    void watchTimer(AnswerTimer& timer);
    // The winner's buzz; none: silent.
    void setSound(BuzzSound* sound) { sound_ = sound; }

    const BuzzRound& round() const;
    BuzzBanner& banner() { return *banner_; }
    BuzzPanel* panel() const;
    // B, or 开始抢答 in the menu: opens buzzing, or the second chance, as of
    // the last key or click in either window.
    void openRound();
    // K, or the menu: confirms the newest waiting foul.
    void confirmFoul();
    // A press from a team's phone at programNs on the program's clock
    // (programClockNs()): judged with the keys, on their clock. Returns what
    // the round decided.
    BuzzRecord phonePress(int team, qint64 programNs, qint64 accuracyNs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The team whose key event is, or -1.
    int teamFor(const QKeyEvent& event) const;
    bool handleKey(QKeyEvent& event);
    void handleCheckKey(const QKeyEvent& event, int team);
    void questionShown(bool buzzIn);
    void closeRound();
    void ruled(int team, bool right);
    void stopped(const QString& message);
    void show(const BuzzRecord& record);
    void showWinner(int team, bool sound);
    void showFouls();
    void log(const QString& line);
    void setStatus(const QString& text);

    BuzzSession& session_;
    MainWindow& audience_;
    QPointer<ConsoleWindow> console_;
    QPointer<BuzzPanel> panel_;
    QPointer<AnswerTimer> timer_;
    BuzzSound* sound_ = nullptr;
    QList<TeamSpec> teams_;
    QStringList names_;
    BuzzBanner* banner_ = nullptr;
    EventClock eventClock_; // the keys' clock against the program's
    bool checking_ = false;
};
