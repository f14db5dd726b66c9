/*
 * Paints a card with a square code on the left and a column of heading, link, PIN and hint on the
 * right. showJoin() stores what is to be shown and asks for a repaint; paintEvent() then works
 * only from those stored values and the card's present size. Every rectangle derives from
 * codeRect() and pinRect(), so the layout scales with the card.
 */
#include "gui/phones/PhoneJoinCard.h"

#include "gui/scores/ScoreColours.h"
#include "gui/stage/LargeTextLabel.h"
#include "gui/stage/SceneScale.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

PhoneJoinCard::PhoneJoinCard(QWidget& window)
    : StageCard(window, QStringLiteral("手机加入卡"))
{
}

void PhoneJoinCard::showJoin(const QString& link, const QString& pin, const std::vector<std::vector<bool>>& code)
{
    link_ = link;
    pin_ = pin;
    code_ = code;
    setAccessibleName(QStringLiteral("手机扫码加入 %1 PIN %2").arg(link, pin));
    place();
    update();
}

QRect PhoneJoinCard::codeRect() const
{
    // The square takes the card's full height less a margin above and below: a height of 280 gives
    // a margin of 20 and a side of 240.
    const int margin = height() / 14;
    const int side = height() - 2 * margin;
    return QRect(margin, margin, side, side);
}

QRect PhoneJoinCard::pinRect() const
{
    const QRect code = codeRect();
    // QRect::right() is the last pixel inside, left + width - 1. With the code at 20 and 240 wide,
    // the column starts at 259 + 20 = 279, one margin further on.
    const int left = code.right() + code.left();
    return QRect(left, height() * 2 / 5, width() - left - code.left(), height() * 2 / 5);
}

void PhoneJoinCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCard(painter);

    // The code on white with its quiet zone, in whole pixels per module so
    // that a phone's camera reads it sharp.
    const QRect code = codeRect();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(code);
    // Without a code the white square stays blank and the texts are still painted.
    if (!code_.empty()) {
        // Eight more modules leave room for the four light ones a QR code needs on each side. For
        // 29 modules in 240 pixels, 240 / 37 gives a unit of 6.
        const int modules = int(code_.size()) + 8;
        const int unit = std::max(1, code.width() / modules);
        // Pixels lost to the rounding widen the border evenly: (240 - 6 * 29) / 2 = 33, more than
        // the 24 that four modules take.
        const int origin = (code.width() - unit * int(code_.size())) / 2;
        painter.setBrush(Qt::black);
        for (std::size_t y = 0; y < code_.size(); ++y)
            for (std::size_t x = 0; x < code_[y].size(); ++x)
                if (code_[y][x])
                    painter.drawRect(code.left() + origin + int(x) * unit, code.top() + origin + int(y) * unit, unit, unit);
    }

    const QRect pin = pinRect();
    const QRect title(pin.left(), code.top(), pin.width(), height() / 6);
    const QString heading = QStringLiteral("手机扫码抢答");
    drawTextFromGlyphImages(painter, title, Qt::AlignLeft | Qt::AlignVCenter, heading,
                            fittedBoldFont(font(), title.height() * 3 / 4, heading, title.width()), ScoreColours::gold());
    // The link fills whatever height is left between heading and PIN, so changing either of those
    // moves it too.
    const QRect linkRect(pin.left(), title.bottom(), pin.width(), pin.top() - title.bottom());
    drawTextFromGlyphImages(painter, linkRect, Qt::AlignLeft | Qt::AlignVCenter, link_,
                            fittedBoldFont(font(), linkRect.height() / 2, link_, linkRect.width()), ScoreColours::text());
    // The digits in two groups of three, as people read them out.
    const QString digits = pin_.size() == 6 ? pin_.left(3) + u' ' + pin_.mid(3) : pin_;
    // 123456 reads "PIN 123 456"; a PIN of another length stays in one piece.
    const QString pinText = QStringLiteral("PIN ") + digits;
    drawTextFromGlyphImages(painter, pin, Qt::AlignLeft | Qt::AlignVCenter, pinText,
                            fittedBoldFont(font(), pin.height() * 2 / 3, pinText, pin.width()), ScoreColours::gold());
    const QRect hint(pin.left(), pin.bottom(), pin.width(), code.bottom() - pin.bottom());
    const QString steps = QStringLiteral("输入 PIN，再选自己的队伍");
    drawTextFromGlyphImages(painter, hint, Qt::AlignLeft | Qt::AlignVCenter, steps,
                            fittedBoldFont(font(), hint.height() / 2, steps, hint.width()), ScoreColours::text());
}
