// The presenter's console: a second window that shows the presenter what the
// audience must not see yet (the answer, the armed preset, this run's draws)
// and drives the same contest as the audience window.
#pragma once

#include <QWidget>

class AnswerTimer;
class Contest;
class ContestKeys;
class MainWindow;
class Notices;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TimerPanel;
struct Question;

class ConsoleWindow : public QWidget {
    Q_OBJECT
public:
    ConsoleWindow(Contest& contest, const QStringList& groups, Notices& notices, QWidget* parent = nullptr);

    QLabel* 标签题号 = nullptr;
    QLabel* 标签组别 = nullptr;
    QLabel* 标签题型 = nullptr;
    QPlainTextEdit* 编辑框题目 = nullptr;
    QLabel* 标签答案 = nullptr;
    QComboBox* 组合框组别 = nullptr;
    QLabel* 标签题数 = nullptr;
    QLabel* 标签状态 = nullptr;
    QPushButton* 按钮抽题 = nullptr;
    QPushButton* 按钮答案 = nullptr;
    QPushButton* 按钮撤销 = nullptr;
    QPushButton* 按钮设置 = nullptr;
    QLabel* 标签预设 = nullptr;
    QListWidget* 列表本场抽题 = nullptr;
    TimerPanel* 计时面板 = nullptr;

    // The answer timer's time and its three actions, and its keys T and R here too.
    void showTimer(AnswerTimer& timer);

    // The data folder's line under everything else, once.
    void showDataFolder(const QString& folder);

    // F11 and Ctrl+Q pressed here ask the audience window, as they do there.
    ContestKeys& keys() { return *keys_; }

signals:
    void settingsRequested();

private:
    void buildControls(const QStringList& groups);
    // The window and the controls that take the focus: where the presenter's keys arrive.
    QList<QWidget*> keyedControls();
    void bindContest();
    void showQuestion(const Question* question);
    void showDraws();
    void updateButtons();

    Contest& contest_;
    Notices& notices_;
    ContestKeys* keys_ = nullptr;
};

// Puts the console and the audience window where a venue needs them: with
// two or more screens the console on the primary screen and the audience
// window full screen on another; with one screen the console beside the
// audience window, as an ordinary window.
void placeConsole(MainWindow& audience, ConsoleWindow& console);
