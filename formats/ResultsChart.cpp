#include "formats/ResultsChart.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

QColor teamColour(int team)
{
    static const QColor kColours[] = {
        QColor(230, 57, 70),  QColor(255, 204, 0),   QColor(69, 123, 255), QColor(46, 204, 113),
        QColor(255, 140, 0),  QColor(186, 104, 255), QColor(0, 210, 230),  QColor(255, 105, 180),
        QColor(160, 120, 70), QColor(200, 200, 200), QColor(120, 200, 60), QColor(255, 90, 40),
    };
    return kColours[std::max(0, team) % int(std::size(kColours))];
}

void paintTotalsChart(QPainter& painter, const QRectF& box, const ContestResults& results, qreal pixel, const QColor& ink,
                      const QColor& grid, const QFont& face)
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
    if (high == low)
        high = low + 10;
    painter.save();
    QFont font = face;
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
        if (x + cell > box.right() && x > box.left()) {
            x = box.left();
            ++keyLines;
        }
        keyCells << QRectF(x, keyLines - 1, cell, keyLine); // the line's number, placed below
        x += cell;
    }
    const qreal keyHeight = keyLines * keyLine;
    const qreal labelWidth = metrics.horizontalAdvance(
                                 resultTotalText(std::abs(high) > std::abs(low) ? high : low, results.fractional))
                           + metrics.horizontalAdvance(QStringLiteral("-0"));
    const QRectF plot(box.left() + labelWidth + 6 * pixel, box.top() + metrics.height() / 2,
                      box.width() - labelWidth - 6 * pixel - metrics.horizontalAdvance(QStringLiteral("第一环节")) / 2,
                      box.height() - keyHeight - 2 * metrics.height() - 8 * pixel);
    if (plot.width() <= 0 || plot.height() <= 0) {
        painter.restore();
        return;
    }
    const auto xAt = [&](int stage) { return plot.left() + plot.width() * stage / (stages - 1); };
    const auto yAt = [&](qint64 total) { return plot.bottom() - plot.height() * double(total - low) / double(high - low); };

    // The scale's lines at round totals: a step of 1, 2 or 5 times a power of ten, at most six lines.
    qint64 step = 1;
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
        const qreal width = plot.width() / std::max(1, stages - 1);
        painter.drawText(QRectF(xAt(stage) - width / 2, plot.bottom() + 4 * pixel, width, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, metrics.elidedText(results.stages[stage], Qt::ElideRight, width));
    }
    painter.setRenderHint(QPainter::Antialiasing);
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
        const QRectF cell(keyCells[team].left(), keyTop + keyCells[team].top() * keyLine, keyCells[team].width(), keyLine);
        painter.fillRect(QRectF(cell.left(), cell.center().y() - swatch / 2, swatch, swatch), teamColour(team));
        painter.setPen(ink);
        painter.drawText(QRectF(cell.left() + swatch + 4 * pixel, cell.top(), cell.width(), cell.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, results.teams[team]);
    }
    painter.restore();
}
