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
    QFont font = chineseFont(QStringLiteral("黑体"), 10);
    font.setBold(true);
    font.setPixelSize(std::max(1, int(pixels)));
    return font;
}

} // namespace

QString rankText(const QList<Standing>& standings, int row)
{
    const int rank = standings.at(row).rank;
    const bool shared = std::count_if(standings.cbegin(), standings.cend(), [rank](const Standing& s) { return s.rank == rank; })
                      > 1;
    return placeName(rank, shared);
}

Scoreboard::Scoreboard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("比分榜"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void Scoreboard::setStandings(const QList<Standing>& standings)
{
    standings_ = standings;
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
        rows << QStringLiteral("%1　%2　%3").arg(rankText(standings_, row), standings_[row].name).arg(scoreText(standings_[row]));
    return rows;
}

void Scoreboard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Every length follows the board's own size: 992 scene pixels wide.
    const qreal unit = width() / qreal(sceneArea().width());
    // Square and opaque, so that a repaint at 4K fills pixels once and
    // nothing beneath it is painted first; only the texts are smoothed.
    const int frame = std::max(1, int(3 * unit));
    painter.fillRect(rect(), ScoreColours::text());
    const QRectF board = QRectF(rect()).adjusted(frame, frame, -frame, -frame);
    painter.fillRect(board, ScoreColours::band());
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRectF titleBox(board.left(), board.top() + 12 * unit, board.width(), 72 * unit);
    // Glyph images kept between paints: Qt fills the outline of every glyph above 64 px at every paint.
    drawTextFromGlyphImages(painter, titleBox.toRect(), Qt::AlignCenter, QStringLiteral("比分榜"), boardFont(56 * unit),
                            ScoreColours::gold());

    if (standings_.isEmpty())
        return;
    const QRectF rows(board.left() + 40 * unit, titleBox.bottom() + 12 * unit, board.width() - 80 * unit,
                      board.bottom() - titleBox.bottom() - 28 * unit);
    const qreal rowHeight = std::min(rows.height() / standings_.size(), 80 * unit);
    const QFont font = boardFont(std::max(28 * unit, rowHeight * 0.62));
    const QFontMetricsF metrics(font);
    const qreal rankWidth = metrics.horizontalAdvance(QStringLiteral("并列第十二")) + 24 * unit;
    const qreal scoreWidth = metrics.horizontalAdvance(QStringLiteral("−00000")) + 8 * unit;
    for (int row = 0; row < standings_.size(); ++row) {
        const Standing& standing = standings_[row];
        const QRectF line(rows.left(), rows.top() + row * rowHeight, rows.width(), rowHeight);
        if (standing.rank == 1)
            painter.fillRect(line.adjusted(0, 2 * unit, 0, -2 * unit), ScoreColours::deepBand());
        const QColor colour = standing.rank == 1 ? ScoreColours::gold() : ScoreColours::text();
        const QRectF rank(line.left() + 16 * unit, line.top(), rankWidth, line.height());
        const QRectF score(line.right() - 16 * unit - scoreWidth, line.top(), scoreWidth, line.height());
        const QRectF name(rank.right(), line.top(), score.left() - rank.right() - 16 * unit, line.height());
        const auto draw = [&](const QRectF& box, int flags, const QString& text) {
            drawTextFromGlyphImages(painter, box.toRect(), flags | Qt::AlignVCenter, text, font, colour);
        };
        draw(rank, Qt::AlignLeft, rankText(standings_, row));
        draw(name, Qt::AlignLeft, metrics.elidedText(standing.name, Qt::ElideRight, name.width()));
        draw(score, Qt::AlignRight, scoreText(standing));
    }
}
