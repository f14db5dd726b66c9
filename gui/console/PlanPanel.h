// The contest plan on the presenter's console: its rounds, where the contest stands
// ("第二环节 抢答题 3/10"), the round's rule, whose turn it is, who the cut
// would put out, and the move to the next round (a button, Ctrl+→) with the
// undo of the plan's own steps; the plan's commands: a pass, a void, a
// question replaced with its reason, a tile of the board or the judges'
// marks typed and Enter. It only shows what the rounds signal.
#pragma once

#include <QPointer>
#include <QWidget>

class ConsoleWindow;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Rounds;

class PlanPanel : public QWidget {
    Q_OBJECT
public:
    explicit PlanPanel(Rounds& rounds, QWidget* parent = nullptr);

private:
    void refresh();
    void act(bool done, const QString& error);
    // Enter in the entry: a tile's number on the board, the marks in a judges' round.
    void enter();

    QPointer<Rounds> rounds_;
    QLabel* plan_;
    QLabel* position_;
    QLabel* rule_;
    QLabel* turn_;
    QLabel* cut_;
    QLabel* problem_;
    QLabel* board_;
    QLabel* marks_;
    QPushButton* next_;
    QPushButton* undo_;
    QPushButton* pass_;
    QPushButton* void_;
    QPushButton* replace_;
    QComboBox* reason_;
    QLineEdit* entry_;
};

// Puts the plan's panel into console once; nothing without rounds or a console.
// The panel goes when rounds does (the rules read again).
void attachPlanPanel(Rounds* rounds, ConsoleWindow* console);
