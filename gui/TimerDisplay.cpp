#include "gui/TimerDisplay.h"

#include "core/AnswerTimer.h"
#include "gui/Fonts.h"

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

void TimerDisplay::refresh()
{
    setVisible(timer_.isShown());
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
    return red ? warningColor() : normalColor();
}

void TimerDisplay::paintEvent(QPaintEvent*)
{
    const QString digits = digitsText();
    const QString words = caption();
    if (digits.isEmpty() && words.isEmpty())
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The digits fill most of the band's height; the caption is smaller, on
    // the same baseline, to their left. Both end at the widget's right edge.
    QFont digitFont = chineseFont(QStringLiteral("黑体"), 10);
    digitFont.setBold(true);
    digitFont.setPixelSize(std::max(1, int(height() * 0.8)));
    QFont wordFont = digitFont;
    wordFont.setPixelSize(std::max(1, int(height() * 0.45)));
    const QFontMetricsF digitMetrics(digitFont);
    const QFontMetricsF wordMetrics(wordFont);
    const qreal baseline = (height() + digitMetrics.capHeight()) / 2.0;
    // Room for the widest digits, so the caption does not move while they blink.
    const QString widest = QString(QString::number(std::max(timer_.fullSeconds(), 0)).size(), QLatin1Char('8'));
    const qreal digitsRight = width() - height() * 0.1;
    const qreal digitsLeft = digitsRight - digitMetrics.horizontalAdvance(widest);

    QPainterPath path;
    if (!digits.isEmpty())
        path.addText(digitsRight - digitMetrics.horizontalAdvance(digits), baseline, digitFont, digits);
    if (!words.isEmpty())
        path.addText(digitsLeft - height() * 0.15 - wordMetrics.horizontalAdvance(words), baseline, wordFont, words);
    // A dark outline keeps the text readable over any header picture.
    painter.setPen(QPen(QColor(0, 0, 0, 200), std::max(2.0, height() * 0.04), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(textColor());
    painter.drawPath(path);
}
