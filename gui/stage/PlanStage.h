// The contest plan on the audience window, for the hall: a line in the
// control row's free left end saying whose turn it is, the stake a team
// chose or its pass (弃权), or that a question is void (作废); the title card
// between rounds, the round's name large and its rule in one line; and the
// board of a 选答 round, its questions as numbered tiles, the picked ones
// grey. Each follows its window's size in scene units, like every control
// of the stage, and shows only what the rounds signal.
#pragma once

#include "gui/stage/SceneScale.h"
#include "gui/stage/StageCard.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class Contest;
class MainWindow;
class Rounds;
class Scores;

// A one-line notice of the plan, in the header band's colours.
class PlanLine : public SceneOverlay {
    Q_OBJECT
public:
    explicit PlanLine(QWidget& window);
    // Its room in scene pixels: left of the group caption and the status
    // line, in the control row, clear of the question and the buttons.
    static QRect sceneRoom() { return QRect(32, 698, 400, 56); }
    void showText(const QString& text);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The round's name and rule, over the question area.
class RoundTitleCard : public StageCard {
    Q_OBJECT
public:
    explicit RoundTitleCard(QWidget& window);
    void showRound(const QString& name, const QString& rule);
    QString name() const { return name_; }
    QString rule() const { return rule_; }
    // Where the name and the rule are painted, in the card's coordinates.
    QRect nameRect() const;
    QRect ruleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QString rule_;
};

// The 选答 board: tiles 1 to count, in rows, over the question area; a
// click on a tile not picked asks for it.
class QuestionBoard : public SceneOverlay {
    Q_OBJECT
public:
    explicit QuestionBoard(QWidget& window);
    static QRect sceneRoom() { return StageCard::sceneRoom(); }
    void showBoard(int count, const QList<int>& picked);
    int count() const { return count_; }
    const QList<int>& picked() const { return picked_; }
    // Tile number's rectangle (1 to count), in the board's coordinates.
    QRect tileRect(int number) const;

signals:
    void tileClicked(int number);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int columns() const;
    int count_ = 0;
    QList<int> picked_;
};

// Keeps the three in step with the plan, the scores and the contest.
class PlanStage : public QObject {
    Q_OBJECT
public:
    PlanStage(Rounds& rounds, Scores& scores, Contest& contest, MainWindow& audience);
    ~PlanStage() override;

    PlanLine& line() { return *line_; }
    RoundTitleCard& card() { return *card_; }
    QuestionBoard& board() { return *board_; }

private:
    void refresh();

    QPointer<Rounds> rounds_;
    Scores& scores_;
    Contest& contest_;
    MainWindow& audience_;
    QPointer<PlanLine> line_;
    QPointer<RoundTitleCard> card_;
    QPointer<QuestionBoard> board_;
    // The round whose card was put up, so that the card comes once a round.
    int cardRound_ = -2;
    bool cardDismissed_ = false;
};

// The line's text for where the plan stands: "作废" first, then a stake, a
// pass, whose turn; empty when there is nothing to say.
QString planLineText(const Rounds& rounds, const Scores& scores);
