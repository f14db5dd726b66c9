// The final ranking on the stage: from the last place up, one team a press,
// teams with the same total sharing a place (1, 1, 3), then the winners all
// together, with a chart of each team's total after every stage of the
// contest. It covers the whole audience window, so that nothing of the
// question beneath distracts from it.
#pragma once

#include "core/contest/ContestResults.h"
#include "formats/ResultsChart.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>

class QPainter;

class RankingScreen : public QWidget {
    Q_OBJECT
public:
    explicit RankingScreen(QWidget* parent = nullptr);

    // One press of the ranking key. Hidden, it shows results with the last
    // place in view; each further press shows the next place up; the
    // winners come together, with the chart; the press after that hides
    // the screen, and the next starts over with the results given then.
    void step(const ContestResults& results);
    // How many of results().ranking are in view, counted from the last place.
    int revealed() const { return revealed_; }
    bool complete() const { return revealed_ == results_.ranking.size(); }
    const ContestResults& results() const { return results_; }
    // The places in view as the hall reads them, best first: "并列第一　红队　118.5".
    QStringList rowTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the places go: across the screen, or beside the chart.
    QRectF rowsBox(bool besideChart) const;
    QRect chartBox() const;
    // Draws the chart into chart_ unless it is drawn already for its box's size.
    void prepareChart();

    ContestResults results_;
    int revealed_ = 0;
    // The chart as last drawn, for its box's size; null until drawn for these results.
    QImage chart_;
};
