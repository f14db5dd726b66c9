#include "gui/stage/RankingScreen.h"

#include "gui/common/Fonts.h"
#include "gui/scores/ScoreColours.h"
#include "gui/stage/LargeTextLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

QFont screenFont(qreal pixels, bool bold = true)
{
    QFont font = chineseFont(QStringLiteral("黑体"), 10);
    font.setBold(bold);
    font.setPixelSize(std::max(1, int(pixels)));
    return font;
}

// The places that come together at the end: every team sharing the first.
int winnerCount(const QList<RankedTeam>& ranking)
{
    return int(std::count_if(ranking.cbegin(), ranking.cend(), [](const RankedTeam& team) { return team.rank == 1; }));
}

} // namespace

RankingScreen::RankingScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("最终名次"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void RankingScreen::step(const ContestResults& results)
{
    if (isHidden()) {
        results_ = results;
        chart_ = QImage();
        const int teams = int(results_.ranking.size());
        const int winners = winnerCount(results_.ranking);
        // The last place first; with every team sharing the first place, all of them at once.
        revealed_ = teams > winners ? 1 : teams;
        show();
        raise();
    } else if (complete()) {
        hide();
        return;
    } else {
        const int teams = int(results_.ranking.size());
        const int winners = winnerCount(results_.ranking);
        // A place below the winners comes one at a time; the winners come together.
        revealed_ = revealed_ < teams - winners ? revealed_ + 1 : teams;
    }
    setAccessibleName(QStringLiteral("最终名次：") + rowTexts().join(QStringLiteral("；")));
    update();
    // Smooth lines are slow to stroke at 4K (some 7 ms): the chart is drawn
    // into an image while the presenter speaks, after this press's paint,
    // so that the winners' press only copies it.
    QTimer::singleShot(0, this, &RankingScreen::prepareChart);
}

QStringList RankingScreen::rowTexts() const
{
    QStringList rows;
    const int teams = int(results_.ranking.size());
    for (int row = teams - revealed_; row < teams; ++row) {
        const RankedTeam& team = results_.ranking[row];
        rows << QStringLiteral("%1　%2　%3")
                    .arg(placeText(results_.ranking, row), team.name, resultTotalText(team.tenths, results_.fractional));
    }
    return rows;
}

void RankingScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // One scene pixel of a 1024 × 768 stage, whatever the window's shape.
    const qreal unit = std::min(width() / 1024.0, height() / 768.0);
    painter.fillRect(rect(), ScoreColours::deepBand());
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRectF titleBox(0, 16 * unit, width(), 72 * unit);
    drawTextFromGlyphImages(painter, titleBox.toRect(), Qt::AlignCenter, QStringLiteral("最终名次"), screenFont(56 * unit),
                            ScoreColours::gold());
    const int teams = int(results_.ranking.size());
    if (teams == 0)
        return;

    const bool chart = complete() && results_.stageCount() > 0;
    const QRectF rows = rowsBox(chart);
    const qreal rowHeight = std::min(rows.height() / teams, 84 * unit);
    // Large, yet with room for the longest place, four characters of name and a total in one line.
    const QFont font = screenFont(std::max(12 * unit, std::min(rowHeight * 0.56, rows.width() / 15)));
    const QFontMetricsF metrics(font);
    const qreal placeWidth = metrics.horizontalAdvance(QStringLiteral("并列第十二")) + 20 * unit;
    const qreal totalWidth = metrics.horizontalAdvance(QStringLiteral("-0000.0")) + 8 * unit;
    const int firstShown = teams - revealed_;
    for (int row = 0; row < teams; ++row) {
        const QRectF line(rows.left(), rows.top() + row * rowHeight, rows.width(), rowHeight);
        const RankedTeam& team = results_.ranking[row];
        if (row < firstShown) {
            // The place still to come keeps its line, so that nothing moves when it shows.
            painter.fillRect(line.adjusted(0, 3 * unit, 0, -3 * unit), ScoreColours::band().darker(130));
            continue;
        }
        const bool winner = team.rank == 1;
        painter.fillRect(line.adjusted(0, 3 * unit, 0, -3 * unit), winner ? ScoreColours::gold() : ScoreColours::band());
        const QColor colour = winner ? ScoreColours::onGold() : ScoreColours::text();
        const QRectF place(line.left() + 12 * unit, line.top(), placeWidth, line.height());
        const QRectF total(line.right() - 12 * unit - totalWidth, line.top(), totalWidth, line.height());
        const QRectF name(place.right(), line.top(), total.left() - place.right() - 12 * unit, line.height());
        const auto draw = [&](const QRectF& box, int flags, const QString& text) {
            drawTextFromGlyphImages(painter, box.toRect(), flags | Qt::AlignVCenter, text, font, colour);
        };
        draw(place, Qt::AlignLeft, placeText(results_.ranking, row));
        draw(name, Qt::AlignLeft, metrics.elidedText(team.name, Qt::ElideRight, name.width()));
        draw(total, Qt::AlignRight, resultTotalText(team.tenths, results_.fractional));
    }
    if (chart) {
        prepareChart();
        painter.drawImage(chartBox().topLeft(), chart_);
    }
}

QRectF RankingScreen::rowsBox(bool besideChart) const
{
    const qreal unit = std::min(width() / 1024.0, height() / 768.0);
    const qreal margin = 32 * unit;
    const qreal top = 100 * unit; // under the title
    const QRectF body(margin, top, width() - 2 * margin, height() - top - 40 * unit);
    // Beside the chart once the winners are in, across the screen until then.
    return besideChart ? QRectF(body.left(), body.top(), body.width() * 0.48, body.height()) : body;
}

QRect RankingScreen::chartBox() const
{
    const qreal unit = std::min(width() / 1024.0, height() / 768.0);
    const QRectF rows = rowsBox(true);
    return QRectF(rows.right() + 24 * unit, rows.top(), width() - 32 * unit - rows.right() - 24 * unit, rows.height()).toRect();
}

void RankingScreen::prepareChart()
{
    const QRect box = chartBox();
    if (results_.stageCount() == 0 || box.isEmpty() || chart_.size() == box.size())
        return;
    const qreal unit = std::min(width() / 1024.0, height() / 768.0);
    chart_ = QImage(box.size(), QImage::Format_RGB32);
    chart_.fill(ScoreColours::band().darker(160));
    QPainter painter(&chart_);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintTotalsChart(painter, QRectF(QPointF(0, 0), QSizeF(box.size())).adjusted(8 * unit, 8 * unit, -8 * unit, -8 * unit),
                     results_, unit, ScoreColours::text(), ScoreColours::band(), chineseFont(QStringLiteral("黑体"), 10));
}
