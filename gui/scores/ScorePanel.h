// The console's score panel: the teams with their totals, the answering
// team (click another to pick it), 对 and 错 (keys Y and N), the stake menu
// in a stake group, a manual change per team, 新比赛, the scoreboard's
// toggle, and this run's score events, one of which can be struck out. It
// shows what it is given and asks through its signals; the scores decide.
#pragma once

#include "core/contest/Scores.h"

#include <QList>
#include <QWidget>

#include <optional>

class Notices;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QGridLayout;
class QHBoxLayout;

class ScorePanel : public QWidget {
    Q_OBJECT
public:
    explicit ScorePanel(Notices& notices, QWidget* parent = nullptr);

    void setTeams(const QStringList& names, const QList<qint64>& totals);
    void setTotals(const QList<qint64>& totals);
    // As ScoreStrip::setTenths.
    void setTenths(bool tenths) { tenths_ = tenths; }
    void setAnsweringTeam(int team);
    // The question's group's rule: the stake menu shows in a stake group only.
    void setRule(const GroupRule& rule);
    void setStake(std::optional<qint64> stake);
    // This run's events, oldest first.
    void setEvents(const QList<ScoreEvent>& events);
    // The newest ruling or change, as both windows show it.
    void showScored(const ScoreEvent& event);
    // The answer time ran out: 错 is offered for the answering team. Nothing
    // is ruled until the presenter confirms it.
    void offerTimeout();
    // An event was struck out: the line about the newest ruling says so.
    void showUndone(const ScoreEvent& event);
    // A new question (or none): the lines about the last one go.
    void clearQuestionMessages();

signals:
    void answeringTeamPicked(int team);
    void ruled(bool right);
    void stakeChosen(qint64 stake);
    void adjustRequested(int team, qint64 change, const QString& reason);
    // Asked and confirmed already.
    void newContestRequested();
    void strikeRequested(qint64 eventId);
    void scoreboardToggled();
    void settingsRequested();
    // 导出成绩…: the results as a workbook.
    void resultsExportRequested();
    // 成绩报告: the printable report as a PDF.
    void reportRequested();

private:
    void rule(bool right);
    void askNewContest();
    void askStrike();
    void clearTimeoutOffer();
    void showAnswering();

    Notices& notices_;
    QStringList names_;
    int answering_ = -1;
    QList<ScoreEvent> events_;
    GroupRule rule_;
    std::optional<qint64> stake_;

    QGridLayout* teamGrid_ = nullptr;
    struct TeamRow {
        QPushButton* pick = nullptr;
        QLabel* total = nullptr;
        QSpinBox* amount = nullptr;
        QPushButton* plus = nullptr;
        QPushButton* minus = nullptr;
    };
    QList<TeamRow> rows_;
    QLineEdit* reason_ = nullptr;
    QPushButton* rightButton_ = nullptr;
    QPushButton* wrongButton_ = nullptr;
    QWidget* stakeRow_ = nullptr;
    QHBoxLayout* stakeButtons_ = nullptr;
    QLabel* stakeLine_ = nullptr;
    QLabel* scoredLine_ = nullptr;
    QLabel* timeoutLine_ = nullptr;
    QPushButton* newContestButton_ = nullptr;
    QPushButton* scoreboardButton_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* reportButton_ = nullptr;
    QListWidget* eventList_ = nullptr;
    QPushButton* strikeButton_ = nullptr;
    bool tenths_ = false;
};

// One line of the console's list: "19:02:11　红队　+10　总分 110（第12题）", struck ones marked.
QString scoreEventLine(const ScoreEvent& event);
