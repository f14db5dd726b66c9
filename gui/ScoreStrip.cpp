#include "gui/ScoreStrip.h"

#include "core/Scores.h"
#include "gui/Fonts.h"
#include "gui/LargeTextLabel.h"
#include "gui/ScoreColours.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A margin at least this wide (in scene pixels) holds the strip as a column.
constexpr int kLeastMargin = 150;
// A cell's name over its total takes this many text heights.
constexpr double kTwoLines = 2.2;
// Scene pixels between a cell's edge and its neighbour's.
constexpr int kCellGap = 4;
// How long a change stays beside its new total.
constexpr int kChangeShownMs = 8000;
// Cells in a row before a second row starts.
constexpr int kCellsPerRow = 6;

QFont stripFont(int pixels)
{
    QFont font = chineseFont(QStringLiteral("黑体"), 10);
    font.setBold(true);
    font.setPixelSize(std::max(1, pixels));
    return font;
}

} // namespace

QString signedChange(qint64 change)
{
    if (change > 0)
        return QStringLiteral("+%1").arg(change);
    if (change < 0)
        return QStringLiteral("−%1").arg(-change);
    return QStringLiteral("0");
}

ScoreStrip::ScoreStrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("比分条"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    changeShown_.setSingleShot(true);
    changeShown_.setInterval(kChangeShownMs);
    connect(&changeShown_, &QTimer::timeout, this, [this] {
        changedTeam_ = -1;
        changed();
    });
}

QRect ScoreStrip::placement(const SceneScale& scale, const QSize& window, int teams)
{
    const QRect scene = scale.sceneRect();
    const int margin = window.width() - scene.right() - 1;
    // A column holds a team's name over its total only while each team gets
    // two lines of the least text; more teams go in rows in the scene.
    const int columnScenePixels = 688 - sceneRoom().top();
    const bool columnFits = teams * (kTwoLines * kLeastTextPixels + 2 * kCellGap) <= columnScenePixels;
    if (margin >= scale.length(kLeastMargin) && columnFits) {
        // From the header band's foot down to the control row, as the question area runs.
        const int gap = scale.length(8);
        const int top = scale.map(QPoint(0, sceneRoom().top())).y();
        const int bottom = scale.map(QPoint(0, 688)).y();
        return QRect(scene.right() + 1 + gap, top, margin - 2 * gap, bottom - top);
    }
    return scale.map(sceneRoom());
}

void ScoreStrip::place(const SceneScale& scale, const QSize& window)
{
    placedScale_ = scale;
    placedWindow_ = window;
    factor_ = scale.factor;
    const QRect at = placement(scale, window, int(names_.size()));
    column_ = !scale.sceneRect().contains(at);
    setGeometry(at);
    update();
}

void ScoreStrip::setTeams(const QStringList& names, const QList<qint64>& totals)
{
    names_ = names;
    totals_ = totals;
    totals_.resize(names_.size());
    if (placedWindow_.isValid())
        place(placedScale_, placedWindow_);
    changed();
}

void ScoreStrip::setAnsweringTeam(int team)
{
    answering_ = team;
    changed();
}

void ScoreStrip::setStake(std::optional<qint64> stake)
{
    stake_ = stake;
    changed();
}

void ScoreStrip::showScored(const ScoreEvent& event)
{
    if (event.team < 0 || event.team >= names_.size())
        return;
    totals_[event.team] = event.total;
    changedTeam_ = event.team;
    change_ = event.change;
    changeShown_.start();
    changed();
}

QString ScoreStrip::cellText(int team) const
{
    QString text = names_.value(team) + QLatin1Char(' ') + QString::number(totals_.value(team));
    if (team == changedTeam_)
        text += QStringLiteral("（%1）").arg(signedChange(change_));
    else if (team == answering_ && stake_)
        text += QStringLiteral("（押%1）").arg(*stake_);
    return text;
}

void ScoreStrip::changed()
{
    QStringList cells;
    for (int team = 0; team < names_.size(); ++team)
        cells << cellText(team);
    setAccessibleName(QStringLiteral("比分：") + cells.join(QStringLiteral("，")));
    update();
}

int ScoreStrip::textPixels() const
{
    const int least = int(std::lround(kLeastTextPixels * factor_));
    if (column_) {
        // As large as a team's row allows with the name over the total, up to 40 scene pixels.
        const int row = names_.isEmpty() ? height() : height() / int(names_.size());
        return std::clamp(int(row * 0.36), least, int(std::lround(40 * factor_)));
    }
    return names_.size() > kCellsPerRow ? least : int(std::lround(32 * factor_));
}

QRect ScoreStrip::cellRect(int team) const
{
    const int count = std::max<int>(1, int(names_.size()));
    if (column_) {
        const int row = std::min(height() / count, 3 * textPixels());
        return QRect(0, team * row, width(), row);
    }
    // Past one row, four cells a row: six side by side would cut every name short.
    const int rows = count > kCellsPerRow ? (count + 3) / 4 : 1;
    const int columns = (count + rows - 1) / rows;
    const int w = width() / columns;
    const int h = height() / rows;
    return QRect((team % columns) * w, (team / columns) * h, w, h);
}

ScoreStrip::CellLayout ScoreStrip::cellLayout(int team, const QFontMetricsF& metrics) const
{
    const qreal gap = std::max(2.0, kCellGap * factor_);
    CellLayout layout;
    layout.cell = QRectF(cellRect(team)).adjusted(gap, gap, -gap, -gap);
    layout.score = QString::number(totals_.value(team));
    if (team == changedTeam_)
        layout.score += QLatin1Char(' ') + signedChange(change_);
    else if (team == answering_ && stake_)
        layout.score += QStringLiteral(" 押%1").arg(*stake_);
    const QRectF inner = layout.cell.adjusted(gap, 0, -gap, 0);
    // Name over total where the cell is tall enough for two lines: in a
    // margin's narrow column a name beside its total would be cut to nothing.
    layout.twoLines = column_ ? layout.cell.height() >= kTwoLines * textPixels() : names_.size() <= kCellsPerRow;
    if (layout.twoLines) {
        layout.nameBox = QRectF(inner.left(), inner.top(), inner.width(), inner.height() / 2);
        layout.scoreBox = QRectF(inner.left(), inner.center().y(), inner.width(), inner.height() / 2);
    } else {
        // The total is never cut; a long name gives way to it.
        const qreal scoreWidth = metrics.horizontalAdvance(layout.score);
        layout.scoreBox = inner;
        layout.nameBox = QRectF(inner.left(), inner.top(), std::max(0.0, inner.width() - scoreWidth - gap), inner.height());
    }
    layout.name = metrics.elidedText(names_.value(team), Qt::ElideRight, layout.nameBox.width());
    return layout;
}

QString ScoreStrip::shownName(int team) const
{
    return cellLayout(team, QFontMetricsF(stripFont(textPixels()))).name;
}

void ScoreStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = stripFont(textPixels());
    const QFontMetricsF metrics(font);
    const qreal gap = std::max(2.0, 4 * factor_);
    for (int team = 0; team < names_.size(); ++team) {
        const CellLayout layout = cellLayout(team, metrics);
        const bool lit = team == answering_;
        painter.setPen(team == changedTeam_ ? QPen(ScoreColours::gold(), gap) : Qt::NoPen);
        painter.setBrush(lit ? ScoreColours::gold() : ScoreColours::band());
        painter.drawRoundedRect(layout.cell, 3 * gap, 3 * gap);
        const QColor colour = lit ? ScoreColours::onGold() : ScoreColours::text();
        // At 4K the texts are above the size Qt keeps glyph images for.
        const auto draw = [&](const QRectF& box, int flags, const QString& text) {
            drawTextFromGlyphImages(painter, box.toRect(), flags, text, font, colour);
        };
        const int side = layout.twoLines ? Qt::AlignCenter : Qt::AlignVCenter;
        draw(layout.scoreBox, layout.twoLines ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter, layout.score);
        draw(layout.nameBox, layout.twoLines ? side : Qt::AlignLeft | side, layout.name);
    }
}
