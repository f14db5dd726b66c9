#include "gui/scores/ScoreStrip.h"

#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"
#include "gui/common/Fonts.h"
#include "gui/scores/ScoreColours.h"
#include "gui/stage/LargeTextLabel.h"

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
// The size of a change or stake beside a total, as a share of the total's.
constexpr double kBesideShare = 0.6;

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

void ScoreStrip::setTenths(bool tenths)
{
    tenths_ = tenths;
    changed();
}

QString ScoreStrip::totalText(int team) const
{
    return tenths_ ? tenthsText(totals_.value(team)) : QString::number(totals_.value(team));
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

void ScoreStrip::setOut(const QList<bool>& out)
{
    if (out == out_)
        return;
    out_ = out;
    changed();
}

void ScoreStrip::showScored(const ScoreEvent& event)
{
    if (event.team < 0 || event.team >= names_.size())
        return;
    if (!tenths_)
        totals_[event.team] = event.total;
    // No change is shown as nothing: a "0" beside a total reads as one more digit from the back of the hall.
    if (event.change == 0) {
        clearChange();
        return;
    }
    changedTeam_ = event.team;
    change_ = event.change;
    changeShown_.start();
    changed();
}

void ScoreStrip::clearChange()
{
    changeShown_.stop();
    changedTeam_ = -1;
    change_ = 0;
    changed();
}

QString ScoreStrip::besideTotal(int team) const
{
    if (team == changedTeam_)
        return tenths_ ? (change_ < 0 ? QStringLiteral("−") : QStringLiteral("+")) + tenthsText(change_ < 0 ? -change_ : change_)
                       : signedChange(change_);
    if (team == answering_ && stake_)
        return QStringLiteral("押%1").arg(*stake_);
    return QString();
}

QString ScoreStrip::scoreText(int team) const
{
    const QString beside = besideTotal(team);
    const QString total = totalText(team);
    return beside.isEmpty() ? total : QStringLiteral("%1（%2）").arg(total, beside);
}

qreal ScoreStrip::scoreWidth(const QString& total, const QString& beside, int pixels)
{
    const qreal width = QFontMetricsF(stripFont(pixels)).horizontalAdvance(total);
    if (beside.isEmpty())
        return width;
    return width + besideGap(pixels) + QFontMetricsF(stripFont(besidePixels(pixels))).horizontalAdvance(beside);
}

int ScoreStrip::besidePixels(int pixels)
{
    return std::max(1, int(std::lround(pixels * kBesideShare)));
}

qreal ScoreStrip::besideGap(int pixels)
{
    return pixels * 0.2;
}

QString ScoreStrip::cellText(int team) const
{
    return names_.value(team) + QLatin1Char(' ') + scoreText(team);
}

void ScoreStrip::changed()
{
    QStringList cells;
    for (int team = 0; team < names_.size(); ++team)
        cells << cellText(team) + (isOut(team) ? QStringLiteral("（已淘汰）") : QString());
    setAccessibleName(QStringLiteral("比分：") + cells.join(QStringLiteral("，")));
    update();
}

int ScoreStrip::wantedPixels() const
{
    const int least = int(std::lround(kLeastTextPixels * factor_));
    if (column_) {
        // As large as a team's row allows with the name over the total, up to 40 scene pixels.
        const int row = names_.isEmpty() ? height() : height() / int(names_.size());
        return std::clamp(int(row * 0.36), least, int(std::lround(40 * factor_)));
    }
    return names_.size() > kCellsPerRow ? least : int(std::lround(32 * factor_));
}

qreal ScoreStrip::gap() const
{
    return std::max(2.0, kCellGap * factor_);
}

qreal ScoreStrip::textRoom() const
{
    // A cell's inner width (see cellLayout) less a margin, so that no text touches the cell's rounded border.
    const int count = std::max<int>(1, int(names_.size()));
    int cellWidth = width();
    if (!column_) {
        const int rows = count > kCellsPerRow ? (count + 3) / 4 : 1;
        cellWidth = width() / ((count + rows - 1) / rows);
    }
    return cellWidth - 4 * gap();
}

int ScoreStrip::textPixels() const
{
    // The size the tile's height allows, then smaller until every total
    // with its change or stake fits the tile's width: the width is what
    // runs out in a 16:9 margin's narrow column. Room is kept for a change
    // of two digits, so that the size does not jump when one appears.
    const int wanted = wantedPixels();
    const qreal room = textRoom();
    if (names_.isEmpty() || room <= 0)
        return std::max(1, wanted);
    const int least = std::min(wanted, int(std::lround(kLeastTextPixels * factor_)));
    const bool twoLines = column_ || names_.size() <= kCellsPerRow;
    const auto fits = [&](int pixels) {
        const QFontMetricsF metrics(stripFont(pixels));
        for (int team = 0; team < names_.size(); ++team) {
            const QString total = totalText(team);
            if (std::max(scoreWidth(total, besideTotal(team), pixels), scoreWidth(total, QStringLiteral("+88"), pixels)) > room)
                return false;
            // A name may be cut short with "…", but not before the text is down to the least size.
            if (twoLines && pixels > least && metrics.horizontalAdvance(names_[team]) > room)
                return false;
        }
        return true;
    };
    int pixels = wanted;
    while (pixels > 1 && !fits(pixels))
        --pixels;
    return pixels;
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

ScoreStrip::CellLayout ScoreStrip::cellLayout(int team, int pixels) const
{
    const QFontMetricsF metrics(stripFont(pixels));
    const qreal gap = this->gap();
    CellLayout layout;
    layout.cell = QRectF(cellRect(team)).adjusted(gap, gap, -gap, -gap);
    layout.score = totalText(team);
    layout.beside = besideTotal(team);
    // A gap in from the tile's border each side: the width textRoom gives the texts.
    const QRectF inner = layout.cell.adjusted(gap, 0, -gap, 0);
    // Name over total where the cell is tall enough for two lines: in a
    // margin's narrow column a name beside its total would be cut to nothing.
    layout.twoLines = column_ ? layout.cell.height() >= kTwoLines * textPixels() : names_.size() <= kCellsPerRow;
    if (layout.twoLines) {
        layout.nameBox = QRectF(inner.left(), inner.top(), inner.width(), inner.height() / 2);
        layout.scoreBox = QRectF(inner.left(), inner.center().y(), inner.width(), inner.height() / 2);
    } else {
        // The total is never cut; a long name gives way to it.
        const qreal width = scoreWidth(layout.score, layout.beside, pixels);
        layout.scoreBox = inner;
        layout.nameBox = QRectF(inner.left(), inner.top(), std::max(0.0, inner.width() - width - gap), inner.height());
    }
    layout.name = metrics.elidedText(names_.value(team), Qt::ElideRight, layout.nameBox.width());
    return layout;
}

QString ScoreStrip::shownName(int team) const
{
    return cellLayout(team, textPixels()).name;
}

QFont ScoreStrip::textFont() const
{
    return stripFont(textPixels());
}

QRect ScoreStrip::tileRect(int team) const
{
    return cellLayout(team, textPixels()).cell.toAlignedRect();
}

QRectF ScoreStrip::scoreBox(int team) const
{
    return cellLayout(team, textPixels()).scoreBox;
}

QRectF ScoreStrip::scoreTextRect(int team) const
{
    const int pixels = textPixels();
    const CellLayout layout = cellLayout(team, pixels);
    return scoreRects(layout, pixels).whole;
}

ScoreStrip::ScoreRects ScoreStrip::scoreRects(const CellLayout& layout, int pixels) const
{
    // The total in the cell's size, what stands beside it smaller, after a
    // gap, on the same baseline: "110 +10" at one size would read as one number.
    const QFontMetricsF large(stripFont(pixels));
    const QFontMetricsF small(stripFont(besidePixels(pixels)));
    const qreal width = scoreWidth(layout.score, layout.beside, pixels);
    const QRectF box = layout.scoreBox;
    const qreal left = layout.twoLines ? box.center().x() - width / 2 : box.right() - width;
    const qreal top = box.center().y() - large.height() / 2;
    ScoreRects rects;
    rects.total = QRectF(left, top, large.horizontalAdvance(layout.score), large.height());
    if (!layout.beside.isEmpty())
        rects.beside = QRectF(rects.total.right() + besideGap(pixels), top + large.ascent() - small.ascent(),
                              small.horizontalAdvance(layout.beside), small.height());
    rects.whole = QRectF(left, top, width, large.height());
    return rects;
}

QRectF ScoreStrip::nameBox(int team) const
{
    return cellLayout(team, textPixels()).nameBox;
}

void ScoreStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int pixels = textPixels();
    const QFont font = stripFont(pixels);
    const QFont besideFont = stripFont(besidePixels(pixels));
    const qreal gap = this->gap();
    for (int team = 0; team < names_.size(); ++team) {
        const CellLayout layout = cellLayout(team, pixels);
        const bool lit = team == answering_;
        const bool out = isOut(team);
        painter.setPen(Qt::NoPen);
        painter.setBrush(out ? ScoreColours::outBand() : lit ? ScoreColours::gold() : ScoreColours::band());
        painter.drawRoundedRect(layout.cell, 3 * gap, 3 * gap);
        if (team == changedTeam_) {
            // Gold is the answering team's alone: the team just scored is
            // framed in white, outside its tile, so that the frame comes no
            // nearer its texts than the tile's own edge.
            painter.setPen(QPen(ScoreColours::text(), gap));
            painter.setBrush(Qt::NoBrush);
            const qreal half = gap / 2;
            painter.drawRoundedRect(layout.cell.adjusted(-half, -half, half, half), 3.5 * gap, 3.5 * gap);
        }
        const QColor colour = out ? ScoreColours::outText() : lit ? ScoreColours::onGold() : ScoreColours::text();
        // At 4K the texts are above the size Qt keeps glyph images for.
        const auto draw = [&](const QRectF& box, int flags, const QString& text, const QFont& in) {
            drawTextFromGlyphImages(painter, box.toAlignedRect(), flags, text, in, colour);
        };
        const int side = layout.twoLines ? Qt::AlignCenter : Qt::AlignVCenter;
        const ScoreRects score = scoreRects(layout, pixels);
        draw(score.total, Qt::AlignLeft | Qt::AlignTop, layout.score, font);
        if (!layout.beside.isEmpty())
            draw(score.beside, Qt::AlignLeft | Qt::AlignTop, layout.beside, besideFont);
        draw(layout.nameBox, layout.twoLines ? side : Qt::AlignLeft | side, layout.name, font);
    }
}
