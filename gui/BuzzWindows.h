// The buzz-in round in both windows of a contest. One event filter sees the
// keys of the audience window and of the console, whichever has the focus:
// a team's key goes to the round with the key event's own time, B (or the
// console's 开始抢答) opens buzzing, K confirms a foul, in either window. Every
// press is in the journal before either window shows it; the winner is
// painted on the audience window, the sound starts, and only then is the
// win settled.
#pragma once

#include "core/BuzzRound.h"
#include "core/ContestRules.h"
#include "core/Journal.h"
#include "core/PhoneClock.h"

#include <QObject>
#include <QPointer>

class AnswerTimer;
class BuzzBanner;
class BuzzPanel;
class BuzzSound;
class ConsoleWindow;
class Contest;
class MainWindow;
class QKeyEvent;
class Scores;
struct Question;

class BuzzWindows : public QObject {
    Q_OBJECT
public:
    BuzzWindows(Scores& scores, Contest& contest, MainWindow& audience, QObject* parent = nullptr);
    ~BuzzWindows() override;

    // Puts the round's panel into the console and takes its keys.
    void attachConsole(ConsoleWindow& console);
    // Starts the answer time for the winner.
    void watchTimer(AnswerTimer& timer);
    // The winner's buzz; none: silent.
    void setSound(BuzzSound* sound) { sound_ = sound; }

    const BuzzRound& round() const { return round_; }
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
    BuzzRecord phonePress(int team, qint64 programNs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The team whose key event is, or -1.
    int teamFor(const QKeyEvent& event) const;
    bool handleKey(QKeyEvent& event);
    void handleCheckKey(const QKeyEvent& event, int team);
    void questionShown(const Question& question);
    void closeRound();
    void open(quint64 at);
    void pick(int team);
    void ruled(bool right);
    // Journals record and, once it is on disk, shows it. A press that only
    // the console shows waits for the next turn of the event loop, so that
    // a storm of presses is journaled a batch at a time; anything the hall
    // sees goes at once, after the presses before it.
    void take(const BuzzRecord& record);
    void flush();
    // Journals records in one transaction, shows them, then writes their
    // record lines; false, showing nothing, when the journal refused them.
    bool commit(const QList<BuzzRecord>& records, QList<JournalEntry> entries);
    void show(const BuzzRecord& record);
    void showWinner(int team, bool sound);
    void showFouls();
    void log(const QString& line);
    void setStatus(const QString& text);

    Scores& scores_;
    Contest& contest_;
    MainWindow& audience_;
    QPointer<ConsoleWindow> console_;
    QPointer<BuzzPanel> panel_;
    QPointer<AnswerTimer> timer_;
    BuzzSound* sound_ = nullptr;
    QList<TeamSpec> teams_;
    QStringList names_;
    BuzzRound round_;
    BuzzBanner* banner_ = nullptr;
    // The time of the last key or click in either window: the click on
    // 开始抢答, the key or click that stopped the draw.
    quint64 lastInputAt_ = 0;
    EventClock eventClock_; // the keys' clock against the program's
    // Fouls waiting for the presenter, oldest first.
    QList<int> fouls_;
    bool checking_ = false;
    // Presses waiting for the next batch, each with its entry as of its
    // press (the question on screen then).
    QList<BuzzRecord> waiting_;
    QList<JournalEntry> waitingEntries_;
};
