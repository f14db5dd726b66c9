#include "formats/ResultsChart.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <numeric>

QColor teamColour(int team)
{
    static const QColor kColours[] = {
        QColor(230, 57, 70),  QColor(255, 204, 0),   QColor(69, 123, 255), QColor(46, 204, 113),
        QColor(255, 140, 0),  QColor(186, 104, 255), QColor(0, 210, 230),  QColor(255, 105, 180),
        QColor(160, 120, 70), QColor(200, 200, 200), QColor(120, 200, 60), QColor(255, 90, 40),
    };
    return kColours[std::max(0, team) % int(std::size(kColours))];
}

namespace {

QFont chartFont(const QFont& face, qreal pixel)
{
    QFont font = face;
    font.setPixelSize(std::max(6, int(13 * pixel)));
    return font;
}

struct Scale {
    qint64 low = 0;
    qint64 high = 0;
};

Scale scaleOf(const ContestResults& results)
{
    Scale scale{results.totals[0][0], results.totals[0][0]};
    for (const QList<qint64>& stage : results.totals)
        for (const qint64 total : stage) {
            scale.low = std::min(scale.low, total);
            scale.high = std::max(scale.high, total);
        }
    if (scale.high == scale.low)
        scale.high = scale.low + 10;
    return scale;
}

// The key of team names across the bottom, in as many lines as it takes:
// each cell's left and width, its line's number as its top.
QList<QRectF> keyCells(const QRectF& box, const ContestResults& results, const QFontMetricsF& metrics, qreal pixel, qreal* lines)
{
    const qreal keyLine = metrics.height() * 1.3;
    const qreal swatch = metrics.height() * 0.8;
    QList<QRectF> cells;
    qreal x = box.left();
    *lines = 1;
    for (const QString& name : results.teams) {
        const qreal cell = swatch + 4 * pixel + metrics.horizontalAdvance(name) + 14 * pixel;
        if (x + cell > box.right() && x > box.left()) {
            x = box.left();
            ++*lines;
        }
        cells << QRectF(x, *lines - 1, cell, keyLine);
        x += cell;
    }
    return cells;
}

bool drawable(const QRectF& box, const ContestResults& results)
{
    return results.stages.size() >= 2 && !results.teams.isEmpty() && box.width() > 0 && box.height() > 0;
}

// The texts to the left of the plot: the widest total on the scale.
qreal labelWidthOf(const ContestResults& results, const Scale& scale, const QFontMetricsF& metrics)
{
    return metrics.horizontalAdvance(
               resultTotalText(std::abs(scale.high) > std::abs(scale.low) ? scale.high : scale.low, results.fractional))
         + metrics.horizontalAdvance(QStringLiteral("-0"));
}

} // namespace

TotalsChartLayout totalsChartLayout(const QRectF& box, const ContestResults& results, qreal pixel, const QFont& face)
{
    TotalsChartLayout layout;
    if (!drawable(box, results))
        return layout;
    const int stages = int(results.stages.size());
    const int teams = int(results.teams.size());
    const QFontMetricsF metrics(chartFont(face, pixel));
    const Scale scale = scaleOf(results);
    qreal keyLines = 1;
    keyCells(box, results, metrics, pixel, &keyLines);
    const qreal keyHeight = keyLines * metrics.height() * 1.3;
    const qreal labelWidth = labelWidthOf(results, scale, metrics);
    // Room on the right for the names at the lines' ends, and for half the last stage's name below.
    qreal names = 0;
    for (const QString& name : results.teams)
        names = std::max(names, metrics.horizontalAdvance(name));
    const qreal right = std::max(metrics.horizontalAdvance(QStringLiteral("第一环节")) / 2, names + 12 * pixel);
    layout.plot = QRectF(box.left() + labelWidth + 6 * pixel, box.top() + metrics.height() / 2,
                         box.width() - labelWidth - 6 * pixel - right,
                         box.height() - keyHeight - 2 * metrics.height() - 8 * pixel);
    if (layout.plot.width() <= 0 || layout.plot.height() <= 0) {
        layout.plot = QRectF();
        return layout;
    }
    const QRectF& plot = layout.plot;
    layout.pen = std::max(1.5, 3 * pixel);
    const auto xAt = [&](int stage) { return plot.left() + plot.width() * stage / (stages - 1); };
    const auto yAt = [&](qint64 total) {
        return plot.bottom() - plot.height() * double(total - scale.low) / double(scale.high - scale.low);
    };
    // Teams level at a stage pass it side by side in [teams] order, the
    // first one highest, a line's width and a pixel apart, centred on the total.
    const qreal apart = layout.pen + std::max(1.0, pixel);
    layout.lines = QList<QPolygonF>(teams);
    for (int stage = 0; stage < stages; ++stage) {
        const QList<qint64>& totals = results.totals[stage];
        for (int team = 0; team < teams; ++team) {
            int level = 0;
            int before = 0;
            for (int other = 0; other < teams; ++other) {
                if (totals[other] != totals[team])
                    continue;
                ++level;
                before += other < team ? 1 : 0;
            }
            const qreal offset = (before - (level - 1) / 2.0) * apart;
            layout.lines[team] << QPointF(xAt(stage), yAt(totals[team]) + offset);
        }
    }
    // The names at the lines' ends, top to bottom as the ends are, pushed
    // apart where they would overlap and kept inside the box.
    const qreal height = metrics.height();
    QList<int> order(teams);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return layout.lines[a].last().y() < layout.lines[b].last().y(); });
    QList<qreal> tops(teams);
    for (int i = 0; i < teams; ++i) {
        const int team = order[i];
        tops[team] = std::max(layout.lines[team].last().y() - height / 2, i > 0 ? tops[order[i - 1]] + height : box.top());
    }
    // Then up again from the lowest room, above the key, as far as the box's top allows.
    const qreal lowest = box.bottom() - keyHeight - height;
    for (int i = teams - 1; i >= 0; --i) {
        const int team = order[i];
        const qreal limit = i + 1 < teams ? tops[order[i + 1]] - height : lowest;
        tops[team] = std::min(tops[team], limit);
    }
    for (int i = 0; i < teams; ++i)
        tops[order[i]] = std::max(tops[order[i]], box.top() + i * height);
    layout.labels = QList<QRectF>(teams);
    for (int team = 0; team < teams; ++team)
        layout.labels[team] = QRectF(plot.right() + 8 * pixel, tops[team], metrics.horizontalAdvance(results.teams[team]),
                                     height);
    return layout;
}

void paintTotalsChart(QPainter& painter, const QRectF& box, const ContestResults& results, qreal pixel, const QColor& ink,
                      const QColor& grid, const QFont& face)
{
    const TotalsChartLayout layout = totalsChartLayout(box, results, pixel, face);
    if (layout.plot.isEmpty())
        return;
    const int stages = int(results.stages.size());
    const int teams = int(results.teams.size());
    const QRectF& plot = layout.plot;
    painter.save();
    const QFont font = chartFont(face, pixel);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const Scale scale = scaleOf(results);
    const qint64 low = scale.low;
    const qint64 high = scale.high;
    const qreal labelWidth = labelWidthOf(results, scale, metrics);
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
        painter.setPen(QPen(teamColour(team), layout.pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(layout.lines[team]);
    }
    // Each name by its line's end, joined to it by a thin stroke of the line's colour.
    for (int team = 0; team < teams; ++team) {
        const QRectF& label = layout.labels[team];
        const QPointF end = layout.lines[team].last();
        painter.setPen(QPen(teamColour(team), std::max(1.0, pixel)));
        painter.drawLine(end, QPointF(label.left() - 2 * pixel, label.center().y()));
        // In the texts' ink: yellow or light grey on the printed page's white would not read.
        painter.setPen(ink);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, results.teams[team]);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    qreal keyLines = 1;
    const QList<QRectF> cells = keyCells(box, results, metrics, pixel, &keyLines);
    const qreal keyLine = metrics.height() * 1.3;
    const qreal swatch = metrics.height() * 0.8;
    const qreal keyTop = box.bottom() - keyLines * keyLine;
    for (int team = 0; team < teams; ++team) {
        const QRectF cell(cells[team].left(), keyTop + cells[team].top() * keyLine, cells[team].width(), keyLine);
        painter.fillRect(QRectF(cell.left(), cell.center().y() - swatch / 2, swatch, swatch), teamColour(team));
        painter.setPen(ink);
        painter.drawText(QRectF(cell.left() + swatch + 4 * pixel, cell.top(), cell.width(), cell.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, results.teams[team]);
    }
    painter.restore();
}
