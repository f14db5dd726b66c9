// 比赛设置: the teams (names and order) and every team's score at a new
// contest, saved into the rules file with its other lines kept. A team keeps
// its buzz-in key through a rename or a move; the rules per group are edited
// in the file itself.
#pragma once

#include "core/ContestRules.h"

#include <QDialog>

class Notices;
class QListWidget;
class QPushButton;
class QSpinBox;

class ContestSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ContestSettingsDialog(const QString& rulesFile, const ContestRules& rules, Notices& notices, QWidget* parent = nullptr);

    // The teams as the dialog holds them now, keys kept.
    QList<TeamSpec> teams() const;
    qint64 start() const;

    // Checks and saves; true when the file holds the new teams. A problem is
    // told and the dialog stays open.
    bool save();

    static constexpr int kLeastTeams = 2;
    static constexpr int kMostTeams = 12;

private:
    void move(int by);
    void updateButtons();

    QString rulesFile_;
    QList<TeamSpec> original_;
    Notices& notices_;
    QListWidget* teamList_ = nullptr;
    QSpinBox* start_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
};
