// The buzz-in round on the audience window: "红队 抢答成功", "蓝队 犯规" or,
// in the buzzer check, the team whose key was pressed, painted large in the
// header band left of the answer timer, so the hall sees it from the back
// row while the question, its options, the answer box, the timer and the
// teams' scores stay in view. It goes by itself after a few seconds, follows
// its window's size, lets clicks through, and names its text to screen
// readers.
#pragma once

#include "gui/stage/SceneScale.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

class BuzzBanner : public QWidget {
    Q_OBJECT
public:
    enum class Tone { Winner, Foul, Check };

    // How long a text stays before the banner goes by itself.
    static constexpr int kShownMs = 5000;

    // A child of window, hidden until there is something to show.
    explicit BuzzBanner(QWidget& window);

    // Where the banner goes in a window whose scene is scale: the header
    // band from the window's left edge to just before the timer's digits,
    // clear of everything under the header.
    static QRect placement(const SceneScale& scale);

    void showText(const QString& text, Tone tone);
    void clear();
    QString text() const { return text_; }
    Tone tone() const { return tone_; }
    // How long a text stays; tests make it short.
    void setShownMs(int ms) { shown_.setInterval(ms); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QString text_;
    Tone tone_ = Tone::Winner;
    QTimer shown_;
};
