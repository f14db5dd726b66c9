// The answer timer's digits: the remaining seconds, red in the last five,
// and "时间到" beside them at zero while they blink. The text is sized from
// the widget's height, so a scaled window scales the digits with it. The
// audience window places it in its header band; a presenter's console can
// embed the same widget.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class AnswerTimer;

class TimerDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TimerDisplay(AnswerTimer& timer, QWidget* parent = nullptr);

    // What is on screen now: the digits ("" while hidden or in a dark blink
    // half), the caption beside them, and their colour.
    QString digitsText() const;
    QString caption() const;
    QColor textColor() const;

    static QColor normalColor() { return QColor(255, 255, 255); }
    static QColor warningColor() { return QColor(255, 0, 0); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AnswerTimer& timer_;
};
