/*
 * Draws the teams' ranking as a large opaque table and gives the same rows as text for screen
 * readers. The standings arrive already ranked and the teams out arrive as a separate list by team
 * index; isOut matches the two when a row is written or painted. The painting and rowRect both
 * take their lengths from boardGeometry, which scales a 992 by 572 scene layout to the widget's
 * width, so a painted row lies where rowRect says.
 */
#include "gui/scores/Scoreboard.h"

#include "core/contest/ContestResults.h"
#include "core/contest/Rounds.h"
#include "gui/common/Fonts.h"
#include "gui/scores/ScoreColours.h"
#include "gui/stage/LargeTextLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

QFont boardFont(qreal pixels)
{
    // The point size given here is replaced by the pixel size below, which is kept at 1 or more
    // because Qt refuses 0, the size a board without width would ask for.
    QFont font = chineseFont(QStringLiteral("黑体"), 10);
    font.setBold(true);
    font.setPixelSize(std::max(1, int(pixels)));
    return font;
}

} // namespace

QString rankText(const QList<Standing>& standings, int row)
{
    const int rank = standings.at(row).rank;
    // The count includes the row itself, so more than one means a tie: with ranks 1, 2, 2, 4 rows
    // 1 and 2 are shared, rows 0 and 3 are not. The row must exist.
    const bool shared = std::count_if(standings.cbegin(), standings.cend(), [rank](const Standing& s) { return s.rank == rank; })
                      > 1;
    return placeName(rank, shared);
}

Scoreboard::Scoreboard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("比分榜"));
    setFocusPolicy(Qt::NoFocus);
    // Qt then clears nothing behind the widget, so paintEvent must cover the whole rectangle at
    // every paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void Scoreboard::setStandings(const QList<Standing>& standings)
{
    standings_ = standings;
    updateName();
}

void Scoreboard::setOut(const QList<bool>& out)
{
    // An unchanged list costs no repaint and no new accessible name.
    if (out == out_)
        return;
    out_ = out;
    updateName();
}

void Scoreboard::updateName()
{
    setAccessibleName(QStringLiteral("比分榜：") + rowTexts().join(QStringLiteral("；")));
    update();
}

void Scoreboard::setTenths(bool tenths)
{
    tenths_ = tenths;
    update();
}

QString Scoreboard::scoreText(const Standing& standing) const
{
    return tenths_ ? tenthsText(standing.score) : QString::number(standing.score);
}

QStringList Scoreboard::rowTexts() const
{
    QStringList rows;
    for (int row = 0; row < standings_.size(); ++row)
        rows << QStringLiteral("%1　%2　%3").arg(rankText(standings_, row), standings_[row].name).arg(scoreText(standings_[row]))
                    + (isOut(standings_[row].team) ? QStringLiteral("（已淘汰）") : QString());
    return rows;
}

namespace {

struct BoardGeometry {
    qreal unit = 1;
    QRectF board;
    QRectF title;
    QRectF rows;
    qreal rowHeight = 0;
};

BoardGeometry boardGeometry(const QRect& rect, int rows)
{
    BoardGeometry g;
    // Every length follows the board's own size: 992 scene pixels wide.
    g.unit = rect.width() / qreal(Scoreboard::sceneArea().width());
    const int frame = std::max(1, int(3 * g.unit));
    g.board = QRectF(rect).adjusted(frame, frame, -frame, -frame);
    g.title = QRectF(g.board.left(), g.board.top() + 12 * g.unit, g.board.width(), 72 * g.unit);
    g.rows = QRectF(g.board.left() + 40 * g.unit, g.title.bottom() + 12 * g.unit, g.board.width() - 80 * g.unit,
                    g.board.bottom() - g.title.bottom() - 28 * g.unit);
    // At scene size the frame is 3, the title ends at 87 and the rows have 569 − 87 − 28 = 454
    // pixels: six teams get 75.7 each, while five would get 90.8 and are held at 80. Without teams
    // nothing is divided.
    g.rowHeight = rows > 0 ? std::min(g.rows.height() / rows, 80 * g.unit) : 0;
    return g;
}

} // namespace

QRectF Scoreboard::rowRect(int row) const
{
    const BoardGeometry g = boardGeometry(rect(), int(standings_.size()));
    return QRectF(g.rows.left(), g.rows.top() + row * g.rowHeight, g.rows.width(), g.rowHeight);
}

void Scoreboard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const BoardGeometry g = boardGeometry(rect(), int(standings_.size()));
    const qreal unit = g.unit;
    // Square and opaque, so that a repaint at 4K fills pixels once and
    // nothing beneath it is painted first; only the texts are smoothed.
    painter.fillRect(rect(), ScoreColours::text());
    painter.fillRect(g.board, ScoreColours::band());
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Glyph images kept between paints: Qt fills the outline of every glyph above 64 px at every paint.
    drawTextFromGlyphImages(painter, g.title.toRect(), Qt::AlignCenter, QStringLiteral("比分榜"), boardFont(56 * unit),
                            ScoreColours::gold());

    if (standings_.isEmpty())
        return;
    // 62% of the row, but at least 28 scene pixels: an 80 pixel row gives 49, and twelve rows of
    // 37.8 would give 23 and so take 28.
    const QFont font = boardFont(std::max(28 * unit, g.rowHeight * 0.62));
    const QFontMetricsF metrics(font);
    // Both widths are measured on a long sample text in the font in use, not on each row's own
    // text, so the columns line up down the board; the name takes what is left.
    const qreal rankWidth = metrics.horizontalAdvance(QStringLiteral("并列第十二")) + 24 * unit;
    const qreal scoreWidth = metrics.horizontalAdvance(QStringLiteral("−00000")) + 8 * unit;
    for (int row = 0; row < standings_.size(); ++row) {
        const Standing& standing = standings_[row];
        const QRectF line = rowRect(row);
        const bool out = isOut(standing.team);
        // A team out is grey as on the strip, whatever its score; the lead's gold is for a team still in.
        if (out)
            painter.fillRect(line.adjusted(0, 2 * unit, 0, -2 * unit), ScoreColours::outBand());
        else if (standing.rank == 1)
            painter.fillRect(line.adjusted(0, 2 * unit, 0, -2 * unit), ScoreColours::deepBand());
        const QColor colour = out ? ScoreColours::outText() : standing.rank == 1 ? ScoreColours::gold() : ScoreColours::text();
        const QRectF rank(line.left() + 16 * unit, line.top(), rankWidth, line.height());
        const QRectF score(line.right() - 16 * unit - scoreWidth, line.top(), scoreWidth, line.height());
        const QRectF name(rank.right(), line.top(), score.left() - rank.right() - 16 * unit, line.height());
        const auto draw = [&](const QRectF& box, int flags, const QString& text) {
            drawTextFromGlyphImages(painter, box.toRect(), flags | Qt::AlignVCenter, text, font, colour);
        };
        draw(rank, Qt::AlignLeft, rankText(standings_, row));
        draw(
            name, Qt::AlignLeft,
            metrics.elidedText(out ? standing.name + QStringLiteral("（已淘汰）") : standing.name, Qt::ElideRight, name.width()));
        draw(score, Qt::AlignRight, scoreText(standing));
    }
}
