// The hall's way in for phones when every team joins by one link
// ([phones] join=open): a card over the question area of the audience
// window with the link's QR code, the link itself and the PIN, large enough
// to scan and read from the back of the hall. The presenter puts it up by
// its key or the console's button, and it comes up by itself when phones
// are turned on in that mode; a click, the key again or the next draw takes
// it away.
#pragma once

#include "gui/stage/StageCard.h"

#include <vector>

class PhoneJoinCard : public StageCard {
    Q_OBJECT
public:
    explicit PhoneJoinCard(QWidget& window);
    void showJoin(const QString& link, const QString& pin, const std::vector<std::vector<bool>>& code);
    QString link() const { return link_; }
    QString pin() const { return pin_; }
    // Where the code and the texts are painted, in the card's coordinates.
    QRect codeRect() const;
    QRect pinRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString link_;
    QString pin_;
    std::vector<std::vector<bool>> code_;
};
