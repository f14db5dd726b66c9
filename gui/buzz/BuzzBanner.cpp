/*
 * Lays one line of text over the window's header band and takes it away after a while. showText()
 * stores the text and tone, places and raises the banner and starts the single-shot timer, which
 * ends in clear(). An event filter on the window calls place() on a resize, and paintEvent() fits
 * the text to the size that results.
 */
#include "gui/buzz/BuzzBanner.h"

#include "gui/scores/ScoreColours.h"
#include "gui/stage/MainWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

BuzzBanner::BuzzBanner(QWidget& window)
    : QWidget(&window)
{
    setObjectName(QStringLiteral("抢答横幅"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Painted whole every time: nothing underneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    shown_.setSingleShot(true);
    shown_.setInterval(kShownMs);
    connect(&shown_, &QTimer::timeout, this, &BuzzBanner::clear);
    hide();
    // A child is not told when its parent is resized, so it watches the window's events.
    window.installEventFilter(this);
    place();
}

void BuzzBanner::showText(const QString& text, Tone tone)
{
    text_ = text;
    tone_ = tone;
    setAccessibleName(text);
    place();
    raise();
    show();
    update();
    // Starting a running timer restarts it, so a new text gets its full time.
    shown_.start();
}

void BuzzBanner::clear()
{
    shown_.stop();
    text_.clear();
    setAccessibleName(QString());
    hide();
}

bool BuzzBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    // The event is only observed; the window still handles it.
    return false;
}

QRect BuzzBanner::placement(const SceneScale& scale)
{
    // Inside the header band's picture, a few scene pixels in from its foot,
    // so that nothing under the header is ever covered.
    const QRect header = MainWindow::headerArea();
    const int right = MainWindow::timerArea().left() - 8;
    const QPoint topRight = scale.map(QPoint(right, header.top() + 6));
    const QPoint bottom = scale.map(QPoint(0, header.bottom() - 6));
    // The left edge is the window's own 0, not a mapped scene point.
    return QRect(QPoint(0, topRight.y()), QPoint(topRight.x(), bottom.y()));
}

void BuzzBanner::place()
{
    const QSize area = parentWidget()->size();
    setGeometry(placement(SceneScale::fitting(area)));
}

void BuzzBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor fill = tone_ == Tone::Foul ? QColor(178, 34, 34) : ScoreColours::deepBand();
    painter.fillRect(rect(), fill);
    // The stripes grow with the band: 120 pixels high gives 120 / 24 + 1 = 6. The added 1 keeps
    // them visible in a very low band.
    painter.fillRect(QRect(0, 0, width(), height() / 24 + 1), ScoreColours::gold());
    painter.fillRect(QRect(0, height() - height() / 24 - 1, width(), height() / 24 + 1), ScoreColours::gold());

    // As large as the band allows, then smaller until the line fits.
    QFont font = this->font();
    font.setBold(true);
    // A band 1000×100 starts at 60 pixels with room for 900; a text 1200 wide is then set at 60 ×
    // 900 / 1200 = 45. The size does not go below 8.
    int pixels = std::max(8, height() * 3 / 5);
    font.setPixelSize(pixels);
    const int room = width() * 9 / 10;
    const int wide = QFontMetrics(font).horizontalAdvance(text_);
    if (wide > room) {
        font.setPixelSize(std::max(8, pixels * room / wide));
    }
    painter.setFont(font);
    painter.setPen(tone_ == Tone::Winner ? ScoreColours::gold() : ScoreColours::text());
    painter.drawText(rect(), Qt::AlignCenter, text_);
}
