// The scoreboard: the teams ranked by score over the question area, large,
// in the contest's colours; the screen shown between rounds and at the end.
// Equal scores share a rank ("并列第二") and the next rank skips. Painted at
// the window's own resolution from its own size, so it scales with the scene.
#pragma once

#include "core/contest/Scores.h"

#include <QList>
#include <QWidget>

class Scoreboard : public QWidget {
    Q_OBJECT
public:
    explicit Scoreboard(QWidget* parent = nullptr);

    // Where it lies in the scene: the question area, from the header band to the control row.
    static QRect sceneArea() { return QRect(16, 116, 992, 572); }

    // Ranked best first, each with its rank.
    void setStandings(const QList<Standing>& standings);
    // As ScoreStrip::setTenths: the standings' scores are in tenths.
    void setTenths(bool tenths);
    // The teams out of the contest, per team index, as on the score strip:
    // their rows are greyed and marked; where they stand is the standings'
    // (under a plan, below the teams still in, as the final ranking places them).
    void setOut(const QList<bool>& out);
    bool isOut(int team) const { return team >= 0 && team < out_.size() && out_[team]; }
    const QList<Standing>& standings() const { return standings_; }
    // Each row as the hall reads it: "并列第二　黄队　90", "第三　蓝队　40（已淘汰）".
    QStringList rowTexts() const;
    // Where row (0 is the best) is painted, in the board's own pixels.
    QRectF rowRect(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Standing> standings_;
    QList<bool> out_;
    bool tenths_ = false;
    void updateName();
    QString scoreText(const Standing& standing) const;
};

// "第一" … "第十二", or "并列第二" when another standing shares the rank.
QString rankText(const QList<Standing>& standings, int row);
