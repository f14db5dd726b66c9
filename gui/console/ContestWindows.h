// The windows of one contest: the audience window, and the presenter's
// console while it is open. One owner creates them, places them, lends them
// the timer and routes the keys that act on both, so that neither window
// needs to know the other.
#pragma once

#include "core/contest/ContestResults.h"
#include "core/files/ProgramPaths.h"
#include "core/files/Settings.h"
#include "gui/common/FileDialogs.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AnswerPads;
class AnswerTimer;
class PadWindows;
class BuzzSound;
class QAction;
class QDialog;
class QMenu;
class BuzzSession;
class BuzzWindows;
class Phones;
class PhonePanel;
class PhoneJoinCard;
class ConsoleWindow;
class Contest;
class ContestBank;
class FileDialogs;
class Keyring;
class MainWindow;
class QuestionPlayer;
class Notices;
class QScreen;
class PlanStage;
class Rounds;
class Scores;
class ScoreWindows;
class SoundPlayer;
class QFileSystemWatcher;
class QTimer;
struct ContestRules;

class ContestWindows : public QObject {
    Q_OBJECT
public:
    // Builds the audience window (not shown yet); the console waits for
    // Ctrl+P. bank: where the scores and the buzz-in round journal and
    // record, and whose record failures the console shows.
    ContestWindows(ContestBank& bank, Contest& contest, const ProgramPaths& paths, Notices& notices, QObject* parent = nullptr);
    ~ContestWindows() override;

    MainWindow& audience() { return *audience_; }
    // The question's own sound or video (P).
    QuestionPlayer& player() { return *player_; }
    // The console once opened, else nothing.
    ConsoleWindow* console() const;

    // Shows the audience window on screen, full screen or as a window.
    void showOn(QScreen* screen, bool fullScreen);
    // Shows timer in the audience window and in the console, now and
    // whenever it opens, and binds its keys in both.
    void showTimer(AnswerTimer& timer);
    // Opens the presenter's console, or brings it forward, and places both windows.
    void openConsole();
    // Opens the settings window, modal over the console when it is open (so
    // the audience never sees it), else over the audience window; returns
    // when it closes.
    void openSettings();
    // The teams' scores while the rules file names teams, else nothing.
    Scores* scores() const { return scores_; }
    // The plan of rounds; none without [rounds].
    Rounds* rounds() const { return rounds_; }
    // The plan on the stage: the plan line, the title card, the board; none without [rounds].
    PlanStage* planStage() const { return planStage_.get(); }
    ScoreWindows* scoreWindows() const { return scoreWindows_.get(); }
    // Every team answering at once, while there are teams, else nothing.
    AnswerPads* answerPads() const { return pads_.get(); }
    PadWindows* padWindows() const { return padWindows_.get(); }
    // The buzz-in round while there are teams, else nothing: the session
    // takes the presses, the windows show it.
    BuzzSession* buzzSession() const { return buzzSession_.get(); }
    BuzzWindows* buzzWindows() const { return buzzWindows_.get(); }
    // The bank is open: what the contest keeps in it (the phones' links) can be read.
    void bankOpened();
    // The teams' phones; null until [phones] on=1 was first set (they stay,
    // not listening, when it is cleared: a blocked phone stays blocked).
    Phones* phones() const { return phones_.get(); }
    // The file dialogs the windows of the contest ask (a test answers them itself).
    void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);
    // The 手机答题 window over the console, opened or brought forward.
    void openPhonePanel();
    PhonePanel* phonePanel() const;
    // join=open: the card with the hall's QR code, link and PIN over the
    // question area; none until first shown.
    PhoneJoinCard* phoneJoinCard() const;
    // Puts the card up (its key, the 手机答题 window's button), or away when up.
    void toggleJoinCard();
    // The winner's buzz, through the player of the sound at zero and silent
    // with the same sound=0.
    void setBuzzSound(SoundPlayer& player, std::function<TimerSettings()> settings);

    // Opens the 题库 window, modal over `over` or, when none is given, as
    // the settings window opens; returns when it closes.
    void openBankWindow(QWidget* over = nullptr);
    // Where the 题库 window's change of password keeps a remembered password;
    // without one the password cannot be changed from the program.
    void setKeyring(Keyring& keyring) { keyring_ = &keyring; }

    // The notices every window of the contest uses: the one place that
    // decides where a notice or a question opens.
    Notices& notices();
    // Where a notice asked over asked opens: over the console while it is
    // open, unless asked already is the console or a window over it.
    QWidget* noticeParent(QWidget* asked) const;

    // The action of contestActionSpecs() with this id, the same object in
    // both windows; nothing for an unknown id.
    QAction* action(const QString& id) const;
    // The right-click menu of both windows: every action that does
    // something now, with its key, in the table's order. The caller owns it.
    QMenu* buildContextMenu(QWidget* parent);
    // F1: the page of keys, in front of the presenter (over the console
    // while it is open); one page, brought forward when open already.
    void showKeysHelp();
    QDialog* keysHelp() const;
    // Shows or hides the stage's group chooser and count line: hidden only
    // while the console is open on another screen and the settings file asks for it.
    void applyStageControls();
public slots:
    // Opens 比赛设置 over the console (else over the audience window) and
    // returns when it closes; what it saved takes effect at once.
    void openContestSettings();

signals:
    // Ctrl+Q in either window, or the audience window closed: the program
    // ends without asking, since every drawn mark is already on disk.
    void quitRequested();

private:
    // The console's media controls follow the question's sound or video.
    void attachPlayerToConsole();
    class RoutedNotices;
    // The window a window of the presenter's opens over: the console while
    // it is open (so the audience never sees it), else the audience window.
    QWidget* frontWindow() const;
    void showRecordFailing(const QString& message);
    void showRecordWorking();
    // Reads the rules file and, when it names teams, shows their scores in both windows.
    void showSettingsFileProblems();
    void startScores();
    // Shows the scores of rules' teams, from the journal, in place of any shown before.
    void showScores(const ContestRules& rules);
    // Listens for the teams' phones when 比赛.ini says on=1, stops otherwise.
    void startPhones(const ContestRules& rules);
    // Every team answering at once, over the scores just built.
    void startAnswerPads();
    void phonePressed(const QString& team, qint64 programTimeNs, qint64 accuracyNs, quint64 phone);
    // Whether the round is open, and to which teams, on the phones' buttons.
    void showPhonesOpen();
    // The question every team answers at once, and the stake menu, on the phones.
    void showPhonePad();
    void showPhoneStakes();
    void phoneAnswered(const QString& team, const QString& choice, quint64 phone);
    void phoneStakeChosen(const QString& team, qint64 stake, bool pass, quint64 phone);
    int teamIndex(const QString& team) const;
    // [phones] tie= for the buzz round.
    void applyTieWindow();
    // What the 手机答题 window shows, anew.
    void showPhonePanel();
    // The switch or the address in the 手机答题 window: written to 比赛.ini, in effect at once.
    void savePhoneSettings(const QList<std::pair<QString, QString>>& values);
    void printPhoneLinks();
    // Each team's name and link, with the address the phones reach.
    QList<std::pair<QString, QString>> phoneLinks() const;
    QString phoneLinkAddress() const;
    // The rules file again, when it differs from what the scores were last
    // built from: a new, changed or removed file counts without a restart. A
    // file with a wrong line leaves the scores as they are, and says why.
    void reloadRules();
    // Watches the rules file and its folder: a save replaces the file, which
    // ends a watch on the file itself.
    void watchRules();
    void openContestSettingsOver(QWidget* over);
    // The ranking key: the next step of the final ranking on the stage, from the journal as it is now.
    void stepRanking();
    // The results from the journal as it is now, or nothing once the presenter has been told why not.
    std::optional<ContestResults> readResults();
    // 导出成绩: asks where, and writes the workbook through the readers module.
    void exportResults();
    // 成绩报告: asks where, and writes the printable report.
    void printReport();
    // Builds the actions of contestActionSpecs() with what each does.
    void buildActions();
    // Gives window every action, so that its keys work there, and the menu.
    void bindActions(QWidget& window);
    // The team-only actions while there are teams; F1 unless a team buzzes with it.
    void updateActions();
    // The window the presenter pressed a key in, else the front window.
    QWidget* keyWindow() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    ContestBank& bank_;
    Contest& contest_;
    ProgramPaths paths_;
    // The display settings read and written on the windows' behalf.
    SettingsStore settings_;
    std::unique_ptr<RoutedNotices> routedNotices_;
    Notices& notices_;
    // The console's warning line while the record cannot be written; empty otherwise.
    QString recordWarning_;
    std::unique_ptr<MainWindow> audience_;
    // After the stage, whose video it shows, and gone before it.
    std::unique_ptr<QuestionPlayer> player_;
    // A top-level window of its own; the presenter may close it and open it again.
    QPointer<ConsoleWindow> console_;
    AnswerTimer* timer_ = nullptr;
    std::unique_ptr<FileDialogs> fileDialogs_;
    Keyring* keyring_ = nullptr;
    // A child of the contest, so that Ctrl+Z in any window finds it.
    Scores* scores_ = nullptr;
    // The plan of rounds over the scores, when the rules hold one; also the contest's child.
    Rounds* rounds_ = nullptr;
    std::unique_ptr<PlanStage> planStage_;
    std::unique_ptr<ScoreWindows> scoreWindows_;
    std::unique_ptr<BuzzSound> buzzSound_;
    std::unique_ptr<BuzzSession> buzzSession_;
    std::unique_ptr<BuzzWindows> buzzWindows_;
    std::unique_ptr<Phones> phones_;
    // Every team answering at once, in the groups [phones] pads= names; with the scores.
    std::unique_ptr<AnswerPads> pads_;
    std::unique_ptr<PadWindows> padWindows_;
    QString phonesListening_;             // the options phones_ listens with, to restart only on a change
    QHash<QString, QString> phoneTokens_; // team → token, while listening
    QString phoneAddress_;                // [phones] address=, while listening
    QString phoneProblem_;                // why phones are not listening; empty when they are or are off
    QStringList localAddresses_;          // asked of the module once
    QPointer<PhonePanel> phonePanel_;
    QString phonePin_; // join=open: the bank's PIN, while listening; else empty
    QPointer<PhoneJoinCard> joinCard_;
    // The hall's one link while listening with join=open, else empty.
    QString phoneOpenLinkNow() const;
    void showJoinCard(bool shown);
    // A new PIN when a new contest starts, while phones join by one.
    void renewPinWithNewContests();
    qint64 pinContest_ = 0;
    QFileSystemWatcher* rulesWatcher_ = nullptr;
    // Gathers the several changes one save makes into one reading.
    QTimer* rulesCheck_ = nullptr;
    // The rules file's bytes as last read; nothing while it is missing.
    std::optional<QByteArray> rulesSeen_;
    QList<QAction*> actions_;
    QPointer<QDialog> keysHelp_;
};

// Puts the console and the audience window where a venue needs them: with
// two or more screens the console on the primary screen and the audience
// window full screen on another; with one screen the console beside the
// audience window where it fits there, else small in the screen's
// bottom-right corner over the stage, which stays mostly in view.
void placeConsole(MainWindow& audience, ConsoleWindow& console);
