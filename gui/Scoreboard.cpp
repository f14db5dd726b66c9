/*
 * Paints a ranking table of the teams. setStandings stores the list, puts the same rows into the
 * accessible name and asks for a repaint; painting then works out its lengths from the widget's
 * present size, so a resize needs no other call. Ranks come with the standings, and rows are drawn
 * in the order given, without sorting.
 */
#include "gui/Scoreboard.h"

#include "gui/Fonts.h"
#include "gui/ScoreColours.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

// Gives 0 to 99 in Chinese numerals and other values in digits. A tens digit of one and a ones
// digit of zero are left out: 12 is 十二, 20 is 二十, 35 is 三十五.
QString chineseNumber(int n)
{
    static const QString kDigits = QStringLiteral("零一二三四五六七八九");
    if (n < 0 || n >= 100)
        return QString::number(n);
    if (n < 10)
        return kDigits.at(n);
    const QString tens = n / 10 == 1 ? QString() : QString(kDigits.at(n / 10));
    const QString ones = n % 10 == 0 ? QString() : QString(kDigits.at(n % 10));
    return tens + QStringLiteral("十") + ones;
}

QFont boardFont(qreal pixels)
{
    QFont font = chineseFont(QStringLiteral("黑体"), 10);
    font.setBold(true);
    font.setPixelSize(std::max(1, int(pixels)));
    return font;
}

} // namespace

// A rank held by more than one row gets the shared form, so ranks 1, 2, 2 read 第一, 并列第二, 并列第二.
QString rankText(const QList<Standing>& standings, int row)
{
    const int rank = standings.at(row).rank;
    const bool shared = std::count_if(standings.cbegin(), standings.cend(), [rank](const Standing& s) { return s.rank == rank; })
                      > 1;
    return (shared ? QStringLiteral("并列第") : QStringLiteral("第")) + chineseNumber(rank);
}

Scoreboard::Scoreboard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("比分榜"));
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps the board from appearing together with its parent.
    hide();
}

void Scoreboard::setStandings(const QList<Standing>& standings)
{
    standings_ = standings;
    setAccessibleName(QStringLiteral("比分榜：") + rowTexts().join(QStringLiteral("；")));
    update();
}

QStringList Scoreboard::rowTexts() const
{
    QStringList rows;
    for (int row = 0; row < standings_.size(); ++row)
        rows << QStringLiteral("%1　%2　%3").arg(rankText(standings_, row), standings_[row].name).arg(standings_[row].score);
    return rows;
}

void Scoreboard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every length follows the board's own size: 992 scene pixels wide.
    const qreal unit = width() / qreal(sceneArea().width());
    // The 3-unit outline is centred on the rectangle's edge and reaches 1.5 units outwards, so an
    // inset of 2 keeps it inside the widget.
    const QRectF board = QRectF(rect()).adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit);
    painter.setPen(QPen(ScoreColours::text(), 3 * unit));
    painter.setBrush(ScoreColours::band());
    painter.drawRoundedRect(board, 18 * unit, 18 * unit);

    const QRectF titleBox(board.left(), board.top() + 12 * unit, board.width(), 72 * unit);
    painter.setFont(boardFont(56 * unit));
    painter.setPen(ScoreColours::gold());
    painter.drawText(titleBox, Qt::AlignCenter, QStringLiteral("比分榜"));

    if (standings_.isEmpty())
        return;
    const QRectF rows(board.left() + 40 * unit, titleBox.bottom() + 12 * unit, board.width() - 80 * unit,
                      board.bottom() - titleBox.bottom() - 28 * unit);
    // Rows share the height but stop growing at 80 units: with 400 units, 4 teams get 80 each and
    // 10 teams get 40. The text is then 49.6 units for the first and 28 for the second, where 0.62
    // of the row would be only 24.8.
    const qreal rowHeight = std::min(rows.height() / standings_.size(), 80 * unit);
    const QFont font = boardFont(std::max(28 * unit, rowHeight * 0.62));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // Measured from sample texts rather than the rows themselves, so the columns line up on every
    // row.
    const qreal rankWidth = metrics.horizontalAdvance(QStringLiteral("并列第十二")) + 24 * unit;
    const qreal scoreWidth = metrics.horizontalAdvance(QStringLiteral("−00000")) + 8 * unit;
    for (int row = 0; row < standings_.size(); ++row) {
        const Standing& standing = standings_[row];
        const QRectF line(rows.left(), rows.top() + row * rowHeight, rows.width(), rowHeight);
        if (standing.rank == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ScoreColours::deepBand());
            painter.drawRoundedRect(line.adjusted(0, 2 * unit, 0, -2 * unit), 10 * unit, 10 * unit);
        }
        // Set after the band, which leaves the painter without a pen; the text of a first place
        // would otherwise not be drawn.
        painter.setPen(standing.rank == 1 ? ScoreColours::gold() : ScoreColours::text());
        const QRectF rank(line.left() + 16 * unit, line.top(), rankWidth, line.height());
        const QRectF score(line.right() - 16 * unit - scoreWidth, line.top(), scoreWidth, line.height());
        const QRectF name(rank.right(), line.top(), score.left() - rank.right() - 16 * unit, line.height());
        painter.drawText(rank, Qt::AlignLeft | Qt::AlignVCenter, rankText(standings_, row));
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(standing.name, Qt::ElideRight, name.width()));
        painter.drawText(score, Qt::AlignRight | Qt::AlignVCenter, QString::number(standing.score));
    }
}
