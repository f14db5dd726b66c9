// The answer timer's digits: the remaining seconds, red in the last five,
// and "时间到" beside them at zero while they blink. The text is sized from
// the widget's height, so a scaled window scales the digits with it. The
// audience window places it in its header band; a presenter's console can
// embed the same widget, dark on a light ground. What it shows is its
// accessible name too, for screen readers and automation.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class AnswerTimer;

class TimerDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TimerDisplay(AnswerTimer& timer, QWidget* parent = nullptr);

    // Light digits with a dark outline over a picture, or dark digits on a
    // light ground of their own.
    enum class Look { OverPicture, OnLightGround };
    void setLook(Look look);

    // What is on screen now: the digits ("" while hidden or in a dark blink
    // half), the caption beside them, and their colour.
    QString digitsText() const;
    QString caption() const;
    QColor textColor() const;

    // Where the widest text the timer can show begins, in the widget's own
    // coordinates: anything left of it stays clear of the digits and their
    // caption. Room for three digits at least, so that it does not move from
    // one question's seconds to the next.
    qreal widestTextLeft() const;

    static QColor normalColor() { return QColor(255, 255, 255); }
    static QColor warningColor() { return QColor(255, 0, 0); }
    static QColor darkColor() { return QColor(20, 20, 20); }
    static QColor lightGround() { return QColor(250, 250, 245); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    struct Layout;
    Layout layout(int leastDigits = 1) const;

    AnswerTimer& timer_;
    Look look_ = Look::OverPicture;
};
