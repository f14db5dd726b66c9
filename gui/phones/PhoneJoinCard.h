// The hall's way in for phones when every team joins by one link
// ([phones] join=open): a card over the question area of the audience
// window with the link's QR code, the link itself and the PIN, large enough
// to scan and read from the back of the hall. The presenter puts it up by
// its key or the console's button, and it comes up by itself when phones
// are turned on in that mode; a click, the key again or the next draw takes
// it away.
#pragma once

#include <QWidget>

#include <vector>

class PhoneJoinCard : public QWidget {
    Q_OBJECT
public:
    explicit PhoneJoinCard(QWidget& window);
    // Under the header band and the score strip's room, above the control
    // row: the same room as a round's title card.
    static QRect sceneRoom() { return QRect(32, 236, 960, 452); }
    void showJoin(const QString& link, const QString& pin, const std::vector<std::vector<bool>>& code);
    QString link() const { return link_; }
    QString pin() const { return pin_; }
    // Where the code and the texts are painted, in the card's coordinates.
    QRect codeRect() const;
    QRect pinRect() const;

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void place();
    QString link_;
    QString pin_;
    std::vector<std::vector<bool>> code_;
};
