/*
 * Reveals the final ranking from the last place up, press by press, and draws a chart of the
 * totals by stage once the winners are in. step() moves the state: it copies the results on the
 * opening press, raises the count of revealed rows on later ones, and hides the screen after the
 * full ranking has been shown. paintEvent() draws from that state alone, measuring in a unit
 * scaled from the window. The chart is cached as an image, made by a timer after a press or by the
 * paint that needs it, and made again when its box changes size.
 */
#include "gui/RankingScreen.h"

#include "gui/Fonts.h"
#include "gui/LargeTextLabel.h"
#include "gui/ScoreColours.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// The size is cut to whole pixels and kept at 1 or more, because Qt refuses a pixel size of zero;
// it replaces the 10 given to chineseFont().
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

QColor teamColour(int team)
{
    static const QColor kColours[] = {
        QColor(230, 57, 70),  QColor(255, 204, 0),   QColor(69, 123, 255), QColor(46, 204, 113),
        QColor(255, 140, 0),  QColor(186, 104, 255), QColor(0, 210, 230),  QColor(255, 105, 180),
        QColor(160, 120, 70), QColor(200, 200, 200), QColor(120, 200, 60), QColor(255, 90, 40),
    };
    // Twelve colours, then round again: team 13 gets 13 % 12 = 1, the second colour. A negative
    // number counts as team 0.
    return kColours[std::max(0, team) % int(std::size(kColours))];
}

RankingScreen::RankingScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("最终名次"));
    setFocusPolicy(Qt::NoFocus);
    // Qt does not clear the background for such a widget, so paintEvent() has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

// With five teams of which two share the first place, the presses reveal 1, 2, 3 and then 5 rows,
// and the next press hides the screen. The results passed in are read on the opening press; later
// presses go on with that copy, so the order cannot change halfway.
void RankingScreen::step(const ContestResults& results)
{
    if (isHidden()) {
        results_ = results;
        // prepareChart() keeps an image whose size still fits, so without this the chart of
        // earlier results would come back.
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
    // The ranking runs from first to last, so the revealed rows are its tail: with five teams and
    // two revealed, rows 3 and 4.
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
    // Rows share the height but grow no taller than 84 units: at 1024 × 768 the box is 628 high,
    // so ten teams get 62.8 each and six get 84 rather than 104.7.
    const qreal rowHeight = std::min(rows.height() / teams, 84 * unit);
    // Large, yet with room for the longest place, four characters of name and a total in one line.
    const QFont font = screenFont(std::max(12 * unit, std::min(rowHeight * 0.56, rows.width() / 15)));
    const QFontMetricsF metrics(font);
    // The place and total columns are measured from fixed sample texts, not from the row's own, so
    // they line up from row to row; the name gets what is left and is elided to fit.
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
        // Returns at once if the timer has already made the chart at this size; after a resize, or
        // if this paint comes first, the chart is made here.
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

// Fills what rowsBox(true) leaves on the right. At 1024 × 768 the rows end at 492.8, so the chart
// starts near 517 and ends near 992, leaving the same margin of 32 as on the left.
QRect RankingScreen::chartBox() const
{
    const qreal unit = std::min(width() / 1024.0, height() / 768.0);
    const QRectF rows = rowsBox(true);
    return QRectF(rows.right() + 24 * unit, rows.top(), width() - 32 * unit - rows.right() - 24 * unit, rows.height()).toRect();
}

void RankingScreen::prepareChart()
{
    const QRect box = chartBox();
    // The size is the sole test of whether the cached image is current, so new results must clear
    // chart_ first, as step() does.
    if (results_.stageCount() == 0 || box.isEmpty() || chart_.size() == box.size())
        return;
    const qreal unit = std::min(width() / 1024.0, height() / 768.0);
    chart_ = QImage(box.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and paintTotalsChart() paints no background of its own.
    chart_.fill(ScoreColours::band().darker(160));
    QPainter painter(&chart_);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintTotalsChart(painter, QRectF(QPointF(0, 0), QSizeF(box.size())).adjusted(8 * unit, 8 * unit, -8 * unit, -8 * unit),
                     results_, unit, ScoreColours::text(), ScoreColours::band());
}

// Reads totals[stage][team] in tenths, so totals needs a row for each stage with an entry for each
// team. Fewer than two stages draw nothing, as a line needs two points and xAt() divides by stages
// - 1. The painter's settings are restored on both ways out after save().
void paintTotalsChart(QPainter& painter, const QRectF& box, const ContestResults& results, qreal pixel, const QColor& ink,
                      const QColor& grid)
{
    const int stages = int(results.stages.size());
    const int teams = int(results.teams.size());
    if (stages < 2 || teams == 0 || box.width() <= 0 || box.height() <= 0)
        return;
    qint64 low = results.totals[0][0];
    qint64 high = low;
    for (const QList<qint64>& stage : results.totals)
        for (const qint64 total : stage) {
            low = std::min(low, total);
            high = std::max(high, total);
        }
    // Equal totals would make yAt() divide by zero, so the scale is given a height of 10, one
    // whole point.
    if (high == low)
        high = low + 10;
    painter.save();
    QFont font = chineseFont(QStringLiteral("黑体"), 10);
    font.setPixelSize(std::max(6, int(13 * pixel)));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // The key of team names across the bottom, in as many lines as it takes.
    const qreal keyLine = metrics.height() * 1.3;
    const qreal swatch = metrics.height() * 0.8;
    QList<QRectF> keyCells;
    qreal x = box.left();
    qreal keyLines = 1;
    for (int team = 0; team < teams; ++team) {
        const qreal cell = swatch + 4 * pixel + metrics.horizontalAdvance(results.teams[team]) + 14 * pixel;
        // A name wider than the box stays on a line of its own: at the left edge it does not wrap,
        // which would leave an empty line.
        if (x + cell > box.right() && x > box.left()) {
            x = box.left();
            ++keyLines;
        }
        keyCells << QRectF(x, keyLines - 1, cell, keyLine); // the line's number, placed below
        x += cell;
    }
    const qreal keyHeight = keyLines * keyLine;
    // Measured from the total furthest from zero, with room for a minus sign added because the
    // longest label may be on the negative side.
    const qreal labelWidth = metrics.horizontalAdvance(
                                 resultTotalText(std::abs(high) > std::abs(low) ? high : low, results.fractional))
                           + metrics.horizontalAdvance(QStringLiteral("-0"));
    // The top keeps half a text height for the highest label, and the right keeps half a stage
    // name, because labels are centred on their points. The key and the stage names take their
    // height from the bottom.
    const QRectF plot(box.left() + labelWidth + 6 * pixel, box.top() + metrics.height() / 2,
                      box.width() - labelWidth - 6 * pixel - metrics.horizontalAdvance(QStringLiteral("第一环节")) / 2,
                      box.height() - keyHeight - 2 * metrics.height() - 8 * pixel);
    if (plot.width() <= 0 || plot.height() <= 0) {
        painter.restore();
        return;
    }
    const auto xAt = [&](int stage) { return plot.left() + plot.width() * stage / (stages - 1); };
    // Painter y grows downwards, so the lowest total sits on the bottom edge and the highest on
    // the top.
    const auto yAt = [&](qint64 total) { return plot.bottom() - plot.height() * double(total - low) / double(high - low); };

    // The scale's lines at round totals: a step of 1, 2 or 5 times a power of ten, at most six lines.
    qint64 step = 1;
    // Tries 1, 2, 5, 10, 20, 50 and so on until the range holds at most five whole steps. For
    // totals from 0 to 730, step 100 gives 7 and is too fine, while 200 gives 3, so lines stand at
    // 0, 200, 400 and 600.
    for (qint64 power = 1;; power *= 10) {
        if ((high - low) / power <= 5) {
            step = power;
            break;
        }
        if ((high - low) / (2 * power) <= 5) {
            step = 2 * power;
            break;
        }
        if ((high - low) / (5 * power) <= 5) {
            step = 5 * power;
            break;
        }
    }
    // Whole points on the scale, unless the totals themselves go finer.
    if (!results.fractional && step < 10)
        step = 10;
    // Rounds low up to a multiple of step, so the first line is not below the plot. Integer
    // division cuts towards zero, hence two cases: with step 200, low 130 gives 329 / 200 = 1, so
    // 200, and low -250 gives -(250 / 200) = -1, so -200.
    const qint64 firstLine = (low >= 0 ? (low + step - 1) / step : -((-low) / step)) * step;
    for (qint64 total = firstLine; total <= high; total += step) {
        const qreal y = yAt(total);
        painter.setPen(QPen(grid, std::max(1.0, pixel)));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(ink);
        painter.drawText(QRectF(box.left(), y - metrics.height() / 2, labelWidth, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, resultTotalText(total, results.fractional));
    }
    painter.setPen(ink);
    for (int stage = 0; stage < stages; ++stage) {
        // One stage's share of the width, so neighbouring names cannot run into each other.
        const qreal width = plot.width() / std::max(1, stages - 1);
        painter.drawText(QRectF(xAt(stage) - width / 2, plot.bottom() + 4 * pixel, width, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, metrics.elidedText(results.stages[stage], Qt::ElideRight, width));
    }
    // Smoothing is on for the slanted team lines alone; the level scale lines and the key's
    // squares are drawn without it.
    painter.setRenderHint(QPainter::Antialiasing);
    // Where totals are equal, the line of a later team covers that of an earlier one.
    for (int team = 0; team < teams; ++team) {
        QPolygonF line;
        for (int stage = 0; stage < stages; ++stage)
            line << QPointF(xAt(stage), yAt(results.totals[stage][team]));
        painter.setPen(QPen(teamColour(team), std::max(1.5, 3 * pixel), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(line);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    const qreal keyTop = box.bottom() - keyHeight;
    for (int team = 0; team < teams; ++team) {
        // The top of a stored cell is its line number, turned into a height here: number 1 lies
        // one keyLine below keyTop.
        const QRectF cell(keyCells[team].left(), keyTop + keyCells[team].top() * keyLine, keyCells[team].width(), keyLine);
        painter.fillRect(QRectF(cell.left(), cell.center().y() - swatch / 2, swatch, swatch), teamColour(team));
        painter.setPen(ink);
        painter.drawText(QRectF(cell.left() + swatch + 4 * pixel, cell.top(), cell.width(), cell.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, results.teams[team]);
    }
    painter.restore();
}
