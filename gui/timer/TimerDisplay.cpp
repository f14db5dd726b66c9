#include "gui/timer/TimerDisplay.h"

#include "core/contest/AnswerTimer.h"
#include "gui/common/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

TimerDisplay::TimerDisplay(AnswerTimer& timer, QWidget* parent)
    : QWidget(parent)
    , timer_(timer)
{
    setObjectName(QStringLiteral("计时显示"));
    setAttribute(Qt::WA_TransparentForMouseEvents); // the header picture beneath keeps its double click
    setFocusPolicy(Qt::NoFocus);
    connect(&timer_, &AnswerTimer::changed, this, &TimerDisplay::refresh);
    refresh();
}

void TimerDisplay::setLook(Look look)
{
    look_ = look;
    refresh();
}

void TimerDisplay::refresh()
{
    // On its own ground it stays, so that the presenter always finds the timer in one place.
    setVisible(timer_.isShown() || look_ == Look::OnLightGround);
    // The seconds left, steady through the blink: a screen reader should
    // not hear the digits come and go.
    QString name;
    if (timer_.state() == AnswerTimer::State::Expired)
        name = caption();
    else if (timer_.isShown())
        name = QStringLiteral("剩余%1秒").arg(timer_.remainingSeconds());
    if (name != accessibleName())
        setAccessibleName(name);
    update();
}

QString TimerDisplay::digitsText() const
{
    if (!timer_.isShown() || !timer_.digitsLit())
        return {};
    return QString::number(timer_.remainingSeconds());
}

QString TimerDisplay::caption() const
{
    return timer_.state() == AnswerTimer::State::Expired ? QStringLiteral("时间到") : QString();
}

QColor TimerDisplay::textColor() const
{
    const bool red = timer_.isWarning() || timer_.state() == AnswerTimer::State::Expired;
    if (red)
        return warningColor();
    return look_ == Look::OnLightGround ? darkColor() : normalColor();
}

// The digits fill most of the band's height; the caption is smaller, on
// the same baseline, to their left. Both end at the widget's right edge.
struct TimerDisplay::Layout {
    QFont digitFont;
    QFont wordFont;
    qreal baseline = 0;
    qreal digitsRight = 0;
    qreal digitsLeft = 0;
};

TimerDisplay::Layout TimerDisplay::layout(int leastDigits) const
{
    Layout l;
    l.digitFont = chineseFont(QStringLiteral("黑体"), 10);
    l.digitFont.setBold(true);
    l.digitFont.setPixelSize(std::max(1, int(height() * 0.8)));
    l.wordFont = l.digitFont;
    l.wordFont.setPixelSize(std::max(1, int(height() * 0.45)));
    const QFontMetricsF digitMetrics(l.digitFont);
    l.baseline = (height() + digitMetrics.capHeight()) / 2.0;
    // Room for the widest digits, so the caption does not move while they blink.
    const qsizetype digits = std::max<qsizetype>(leastDigits, QString::number(std::max(timer_.fullSeconds(), 0)).size());
    const QString widest = QString(digits, QLatin1Char('8'));
    l.digitsRight = width() - height() * 0.1;
    if (look_ == Look::OnLightGround) {
        // Centred in its own ground, caption included, so nothing moves at zero.
        const qreal group = digitMetrics.horizontalAdvance(widest) + height() * 0.15
                          + QFontMetricsF(l.wordFont).horizontalAdvance(QStringLiteral("时间到"));
        l.digitsRight = std::min(l.digitsRight, (width() + group) / 2.0);
    }
    l.digitsLeft = l.digitsRight - digitMetrics.horizontalAdvance(widest);
    return l;
}

qreal TimerDisplay::widestTextLeft() const
{
    const Layout l = layout(3);
    return l.digitsLeft - height() * 0.15 - QFontMetricsF(l.wordFont).horizontalAdvance(QStringLiteral("时间到"));
}

void TimerDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look_ == Look::OnLightGround) {
        // The ground stays through the blink, so that the panel does not flash.
        painter.setPen(QPen(QColor(190, 190, 180), 1));
        painter.setBrush(lightGround());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    const QString digits = digitsText();
    const QString words = caption();
    if (look_ == Look::OnLightGround && !timer_.isShown()) {
        painter.setPen(QColor(170, 170, 160));
        QFont font = chineseFont(QStringLiteral("黑体"), 10);
        font.setPixelSize(std::max(1, int(height() * 0.3)));
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("计时未开始"));
        return;
    }
    if (digits.isEmpty() && words.isEmpty())
        return;

    const Layout l = layout();
    const QFontMetricsF digitMetrics(l.digitFont);
    const QFontMetricsF wordMetrics(l.wordFont);

    QPainterPath path;
    if (!digits.isEmpty())
        path.addText(l.digitsRight - digitMetrics.horizontalAdvance(digits), l.baseline, l.digitFont, digits);
    if (!words.isEmpty())
        path.addText(l.digitsLeft - height() * 0.15 - wordMetrics.horizontalAdvance(words), l.baseline, l.wordFont, words);
    // A dark outline keeps the text readable over any header picture; on
    // the light ground it would only blur the digits.
    if (look_ == Look::OverPicture)
        painter.setPen(QPen(QColor(0, 0, 0, 200), std::max(2.0, height() * 0.04), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(textColor());
    painter.drawPath(path);
}
