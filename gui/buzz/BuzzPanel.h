// The console's part of the buzz-in round: 开始抢答, who won, the tied teams
// to pick from, a foul waiting for 确认犯规 (key K) with its lock-out, the
// round's presses as they came, and the buzzer check. It shows what it is
// given and asks through its signals; the round decides.
#pragma once

#include <QList>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;

class BuzzPanel : public QWidget {
    Q_OBJECT
public:
    explicit BuzzPanel(QWidget* parent = nullptr);

    // The round's state in one line, e.g. "红队 抢答成功".
    void setStatus(const QString& text);
    // The tied teams' buttons; empty clears them.
    void setTied(const QList<int>& teams, const QStringList& names);
    // The teams whose foul waits for the presenter, newest last.
    void setPendingFouls(const QStringList& names);
    // One line of the round's log, e.g. "黄队 +0.043 s".
    void addLogLine(const QString& line);
    void clearLog();
    // A failed record, in red; empty clears it.
    void setWarning(const QString& text);
    // What the buzzer check saw last, e.g. "红队：键 1" or "未分配的键：Q".
    void setCheckLine(const QString& text);
    bool isChecking() const;
    bool lockOutOnFoul() const;

signals:
    // 开始抢答, or 补答 after a wrong answer.
    void openRequested();
    void picked(int team);
    // The newest waiting foul.
    void foulConfirmRequested();
    void checkToggled(bool on);

private:
    QLabel* status_ = nullptr;
    QPushButton* open_ = nullptr;
    QHBoxLayout* tiedRow_ = nullptr;
    QList<QPushButton*> tiedButtons_;
    QLabel* fouls_ = nullptr;
    QPushButton* confirmFoul_ = nullptr;
    QCheckBox* lockOut_ = nullptr;
    QListWidget* log_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* check_ = nullptr;
    QLabel* checkLine_ = nullptr;
};
