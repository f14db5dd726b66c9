// The contest plan on the presenter's console: where the contest stands
// ("第二环节 抢答题 3/10"), the round's rule, whose turn it is, who the cut
// would put out, and the move to the next round (a button, Ctrl+→) with the
// undo of the plan's own steps. It only shows what the rounds signal.
#pragma once

#include <QPointer>
#include <QWidget>

class ConsoleWindow;
class QLabel;
class QPushButton;
class Rounds;

class PlanPanel : public QWidget {
    Q_OBJECT
public:
    explicit PlanPanel(Rounds& rounds, QWidget* parent = nullptr);

private:
    void refresh();
    void act(bool done, const QString& error);

    QPointer<Rounds> rounds_;
    QLabel* position_;
    QLabel* rule_;
    QLabel* turn_;
    QLabel* cut_;
    QLabel* problem_;
    QPushButton* next_;
    QPushButton* undo_;
};

// Puts the plan's panel into console once; nothing without rounds or a console.
// The panel goes when rounds does (the rules read again).
void attachPlanPanel(Rounds* rounds, ConsoleWindow* console);
