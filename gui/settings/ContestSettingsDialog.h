// 比赛设置: everything 比赛.ini holds (the teams with their buzz-in keys,
// the rule of every group, the start score, the buzz mode, the number of
// judges) and the answer timer's seconds per kind of question from the
// display settings file. It opens on the files as they are on disk, missing
// or not, and saves them back with every other line kept. A team keeps its
// key through a rename or a move; a key is taken by pressing it, so that a
// USB buzzer can be set up by pressing its button. The plan of rounds ([rounds]) is a table of its
// own, one row a round, each row with the problems the program would find
// in its line when reading the file.
#pragma once

#include "core/contest/ContestRules.h"
#include "core/files/ContestRulesFile.h"
#include "core/files/ProgramPaths.h"

#include <QDialog>

class Notices;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class ContestSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // groups: the group list, one rule row each, in its order; a group that
    // only the file names gets a row after them.
    ContestSettingsDialog(const ProgramPaths& paths, const QStringList& groups, Notices& notices, QWidget* parent = nullptr);

    // The settings as the dialog holds them now.
    QList<TeamSpec> teams() const;
    qint64 start() const;
    ContestRules rules() const;

    // Checks and saves; true when the files hold what the dialog shows. A
    // problem is told and the dialog stays open.
    bool save();

    // Groups the bank holds beyond the group list, offered to the rounds
    // too: a round may be of a group the chooser does not list.
    void offerBankGroups(const QStringList& groups);

    // Per round row, what the program would find wrong in its line, read
    // back as saved; empty where nothing.
    QStringList roundProblems() const { return roundProblemTexts_; }
    // Each round row's line as it would be saved.
    QStringList roundLines() const;

    // Waits for the next key for the current team's buzz-in key, as the
    // "按键" button does.
    void takeKey();
    bool isTakingKey() const { return takingKey_; }

    static constexpr int kLeastTeams = 2;
    static constexpr int kMostTeams = 12;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A round as its row edits it, and the line of the file it came from.
    struct RoundRow {
        int origin = -1; // its index among the file's [rounds] lines; -1 for a new round
        QString read;    // that line's text as read
        QString name;
        QString group;
        RoundPlan::Kind kind = RoundPlan::Kind::InTurn;
        bool perTeam = true;
        int count = 1;
        int seconds = 30;
        QString points = QStringLiteral("10,0");
        int eliminate = 0;
        bool stepwise = false;
    };
    struct RuleRow {
        QString group;
        QComboBox* kind = nullptr;
        QSpinBox* right = nullptr;
        QSpinBox* wrong = nullptr;
        QSpinBox* foul = nullptr;
        QLineEdit* stakes = nullptr;
    };
    QWidget* buildTeams();
    QWidget* buildRules(const QStringList& groups, const ContestRules& rules);
    QWidget* buildContest(const ContestRules& rules);
    QWidget* buildRounds();
    // Puts roundRows_ into the table afresh: after a row was added, removed or moved.
    void showRounds(int current);
    void addRoundRow(int row);
    void moveRound(int by);
    void updateRoundButtons();
    // After any change of a round: the problems of each row, and the rules the rounds give their groups.
    void roundsChanged();
    static QString roundLine(const RoundRow& row);
    QList<RoundLineEdit> roundEdits() const;
    // The rule the rounds give group, as the reader takes it: the first round of it whose points read.
    std::optional<GroupRule> roundRule(const QString& group) const;
    void addTeamRow(int row, const TeamSpec& team);
    void setRowKey(int row, const TeamKey& key);
    TeamKey rowKey(int row) const;
    void move(int by);
    void updateButtons();
    void stopTakingKey();
    // The key of event as a team's key; a notice and nothing when it cannot be one.
    bool keyTaken(int key, bool keypad);
    static void showKind(const RuleRow& row);
    // The first thing that keeps the dialog's settings from being saved; empty when none.
    QString problem() const;
    QString stakesProblem(const RuleRow& row, QList<qint64>* stakes) const;

    ProgramPaths paths_;
    Notices& notices_;
    int loadedObjective_ = 0;
    int loadedSubjective_ = 0;
    bool takingKey_ = false;
    int takingRow_ = -1;
    QLabel* problems_ = nullptr;
    QTableWidget* teamTable_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
    QPushButton* keyButton_ = nullptr;
    QPushButton* clearKeyButton_ = nullptr;
    QLabel* keyHint_ = nullptr;
    QTableWidget* ruleTable_ = nullptr;
    QList<RuleRow> ruleRows_;
    QSpinBox* start_ = nullptr;
    QComboBox* buzz_ = nullptr;
    QSpinBox* judges_ = nullptr; // [contest] judges, on the 环节 page beside the rounds it counts for
    QSpinBox* objectiveSeconds_ = nullptr;
    QSpinBox* subjectiveSeconds_ = nullptr;
    QStringList groups_;
    QList<RoundRow> roundRows_;
    QStringList roundProblemTexts_;
    QString roundsFileError_; // the file cannot take the rounds as they are (changed meanwhile)
    QTableWidget* roundTable_ = nullptr;
    QPushButton* addRoundButton_ = nullptr;
    QPushButton* removeRoundButton_ = nullptr;
    QPushButton* roundUpButton_ = nullptr;
    QPushButton* roundDownButton_ = nullptr;
    QLabel* roundProblem_ = nullptr;
    QLabel* planProblems_ = nullptr;
};
