#include "gui/stage/HeaderTitle.h"

#include "gui/stage/FitText.h"
#include "gui/timer/TimerDisplay.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// In scene pixels: the band's edge margin, the gap before the timer, and the
// smallest a long title shrinks to.
constexpr int kMargin = 16;
constexpr int kTimerGap = 16;
constexpr int kSmallestPixels = 12;
} // namespace

HeaderTitle::HeaderTitle(int sceneWidth, QWidget* parent)
    : QWidget(parent)
    , sceneWidth_(sceneWidth)
{
    setObjectName(QStringLiteral("比赛标题"));
    setAttribute(Qt::WA_TransparentForMouseEvents); // the header picture beneath keeps its double click
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void HeaderTitle::setTitle(const ContestTitle& title)
{
    title_ = title;
    title_.text = title.text.trimmed();
    setVisible(!title_.text.isEmpty());
    update();
}

void HeaderTitle::keepClearOf(TimerDisplay* timer)
{
    timer_ = timer;
    update();
}

HeaderTitle::Placement HeaderTitle::place() const
{
    Placement p;
    if (title_.text.isEmpty() || width() <= 0)
        return p;
    const qreal factor = qreal(width()) / sceneWidth_;
    const auto scaled = [factor](int scenePixels) { return std::max(1, int(std::lround(scenePixels * factor))); };
    const qreal left = scaled(kMargin);
    qreal right = width() - scaled(kMargin);
    if (timer_)
        right = std::min(right, timer_->x() - x() + timer_->widestTextLeft() - scaled(kTimerGap));
    const QRect room(int(left), 0, std::max(1, int(right - left)), height());

    p.font = QFont(QApplication::font().family());
    p.font.setBold(true);
    const int largest = scaled(title_.size);
    p.font.setPixelSize(
        fittingPixelSize(p.font, room, Qt::TextSingleLine, title_.text, largest, std::min(largest, scaled(kSmallestPixels))));
    const QFontMetricsF metrics(p.font);
    const qreal textWidth = metrics.horizontalAdvance(title_.text);
    // Centred on the band where it fits there, else as near the centre as the room allows.
    const qreal centred = (width() - textWidth) / 2.0;
    const qreal x = std::max(left, std::min(centred, right - textWidth));
    p.baseline = (height() + metrics.ascent() - metrics.descent()) / 2.0;
    p.text = QRectF(x, p.baseline - metrics.ascent(), textWidth, metrics.height());
    return p;
}

QRectF HeaderTitle::textRect() const
{
    return place().text;
}

int HeaderTitle::pixelSize() const
{
    return title_.text.isEmpty() ? 0 : place().font.pixelSize();
}

void HeaderTitle::paintEvent(QPaintEvent*)
{
    const Placement p = place();
    if (p.text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(p.font);
    // The shadow: the text nine times over, faint, spread around a point a
    // little below and right, so that its edge is soft; then the title on top.
    const qreal unit = p.font.pixelSize() / 40.0;
    painter.setPen(QColor(0, 0, 0, 40));
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy)
            painter.drawText(QPointF(p.text.left() + unit * (1.5 + dx), p.baseline + unit * (1.5 + dy)), title_.text);
    }
    painter.setPen(Qt::white);
    painter.drawText(QPointF(p.text.left(), p.baseline), title_.text);
}
