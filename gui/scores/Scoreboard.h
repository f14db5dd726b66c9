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
    const QList<Standing>& standings() const { return standings_; }
    // Each row as the hall reads it: "并列第二　黄队　90".
    QStringList rowTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Standing> standings_;
    bool tenths_ = false;
    QString scoreText(const Standing& standing) const;
};

// "第一" … "第十二", or "并列第二" when another standing shares the rank.
QString rankText(const QList<Standing>& standings, int row);
