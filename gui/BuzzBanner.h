// The buzz-in round on the audience window: "红队 抢答成功", "蓝队 犯规" or,
// in the buzzer check, the team whose key was pressed, painted large in a
// band across the middle of the window, over the question, so the hall sees
// it from the back row. It follows its window's size, lets clicks through,
// and names its text to screen readers.
#pragma once

#include <QColor>
#include <QWidget>

class BuzzBanner : public QWidget {
    Q_OBJECT
public:
    enum class Tone { Winner, Foul, Check };

    // A child of window, hidden until there is something to show.
    explicit BuzzBanner(QWidget& window);

    void showText(const QString& text, Tone tone);
    void clear();
    QString text() const { return text_; }
    Tone tone() const { return tone_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QString text_;
    Tone tone_ = Tone::Winner;
};
