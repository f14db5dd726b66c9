// 比赛设置: everything 比赛.ini holds (the teams with their buzz-in keys,
// the rule of every group, the start score, the buzz mode) and the answer
// timer's seconds per kind of question from the display settings file. It
// opens on the files as they are on disk, missing or not, and saves them
// back with every other line kept. A team keeps its key through a rename or
// a move; a key is taken by pressing it, so that a USB buzzer can be set up
// by pressing its button.
#pragma once

#include "core/contest/ContestRules.h"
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

    // Waits for the next key for the current team's buzz-in key, as the
    // "按键" button does.
    void takeKey();
    bool isTakingKey() const { return takingKey_; }

    static constexpr int kLeastTeams = 2;
    static constexpr int kMostTeams = 12;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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
    QSpinBox* objectiveSeconds_ = nullptr;
    QSpinBox* subjectiveSeconds_ = nullptr;
};
