/*
 * Paints three overlays on the audience window and decides when each is seen. Signals from the
 * rounds, the scores and the contest all lead to one refresh, which reads the current state afresh
 * and pushes it into the overlays, so none of them keeps contest state of its own beyond what it
 * paints. Input goes the other way: a click on a free tile becomes a signal, then a request to the
 * rounds, and a click on the card dismisses it. The card comes before the board, and the board
 * only shows while no question is open or being drawn.
 */
#include "gui/stage/PlanStage.h"

#include "core/contest/Contest.h"
#include "core/contest/RoundPlan.h"
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"
#include "gui/scores/ScoreColours.h"
#include "gui/stage/LargeTextLabel.h"
#include "gui/stage/MainWindow.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

PlanLine::PlanLine(QWidget& window)
    : SceneOverlay(window, QStringLiteral("环节横条"), sceneRoom())
{
    // Clicks on the line fall through to whatever lies beneath it in the window.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlanLine::showText(const QString& text)
{
    // Visibility is compared as well as text: a line hidden while it still holds the same words
    // must be shown again.
    if (text == text_ && isVisible() == !text.isEmpty())
        return;
    text_ = text;
    setAccessibleName(text);
    place();
    setVisible(!text.isEmpty());
    update();
}

void PlanLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ScoreColours::deepBand());
    const qreal corner = height() / 8.0;
    painter.drawRoundedRect(rect(), corner, corner);
    // A quarter of the height is kept free at each end, clear of the rounded corners. At a height
    // of 56 that is 14 pixels a side, with a corner radius of 7 and a font size of at most 30
    // asked for.
    const QRect room = rect().adjusted(height() / 4, 0, -height() / 4, 0);
    const QFont font = fittedBoldFont(this->font(), height() * 11 / 20, text_, room.width());
    drawTextFromGlyphImages(painter, room, Qt::AlignCenter, text_, font, ScoreColours::gold());
}

RoundTitleCard::RoundTitleCard(QWidget& window)
    : StageCard(window, QStringLiteral("环节标题卡"))
{
}

void RoundTitleCard::showRound(const QString& name, const QString& rule)
{
    name_ = name;
    rule_ = rule;
    setAccessibleName(name + u' ' + rule);
    place();
    update();
}

// The name takes the upper eleven twentieths less a margin, the rule what is left below. In a card
// 240 high the margin is 20, so the name spans 20 to 132 and the rule 142 to 220.
QRect RoundTitleCard::nameRect() const
{
    const int margin = height() / 12;
    return QRect(margin, margin, width() - 2 * margin, height() * 11 / 20 - margin);
}

QRect RoundTitleCard::ruleRect() const
{
    const int margin = height() / 12;
    const int top = height() * 11 / 20 + margin / 2;
    return QRect(margin, top, width() - 2 * margin, height() - margin - top);
}

void RoundTitleCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCard(painter);
    const QRect name = nameRect();
    const QRect rule = ruleRect();
    // Bottom-aligned here and top-aligned below, so that name and rule stay close together around
    // the split however small either has to be fitted.
    drawTextFromGlyphImages(painter, name, Qt::AlignHCenter | Qt::AlignBottom, name_,
                            fittedBoldFont(font(), name.height() * 3 / 4, name_, name.width()), ScoreColours::gold());
    // The rule on one line: smaller rather than wrapped.
    drawTextFromGlyphImages(painter, rule, Qt::AlignHCenter | Qt::AlignTop, rule_,
                            fittedBoldFont(font(), rule.height() / 4, rule_, rule.width()), ScoreColours::text());
}

QuestionBoard::QuestionBoard(QWidget& window)
    : SceneOverlay(window, QStringLiteral("选答题板"), sceneRoom())
{
    setCursor(Qt::PointingHandCursor);
}

void QuestionBoard::showBoard(int count, const QList<int>& picked)
{
    // Refreshes come far more often than the board changes; an equal board costs no repaint.
    if (count == count_ && picked == picked_)
        return;
    count_ = count;
    picked_ = picked;
    QStringList left;
    for (int number = 1; number <= count_; ++number)
        if (!picked_.contains(number))
            left << QString::number(number);
    setAccessibleName(QStringLiteral("选答题板，可选：") + left.join(u'、'));
    update();
}

int QuestionBoard::columns() const
{
    // Also keeps the division below from a zero height and the clamp from an upper bound under 1.
    if (count_ <= 0 || height() <= 0)
        return 1;
    // Tiles as near square as the room allows.
    const double ratio = double(width()) / height();
    // For 12 tiles on 1600 × 800 the ratio is 2 and the root of 24 is about 4.9, so 5 columns,
    // which gives 3 rows.
    return std::clamp(int(std::ceil(std::sqrt(count_ * ratio))), 1, count_);
}

// Painting and hit-testing both take their tiles from here, so they cannot drift apart. With 12
// tiles on 1600 × 800 the gap is 266 / 12 = 22 and a tile 293 × 237; number 7 has index 6, second
// column of the second row, at (337, 281). A number off the board gives an empty rectangle.
QRect QuestionBoard::tileRect(int number) const
{
    if (number < 1 || number > count_)
        return {};
    const int cols = columns();
    const int rows = (count_ + cols - 1) / cols;
    const int gap = std::max(2, std::min(width() / cols, height() / rows) / 12);
    const int w = (width() - gap * (cols + 1)) / cols;
    const int h = (height() - gap * (rows + 1)) / rows;
    const int index = number - 1;
    return QRect(gap + (index % cols) * (w + gap), gap + (index / cols) * (h + gap), w, h);
}

void QuestionBoard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A panel of its own, so that nothing of the question before shows between the tiles.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ScoreColours::deepBand());
    painter.drawRoundedRect(rect(), height() / 40.0, height() / 40.0);
    if (count_ <= 0)
        return;
    const QRect first = tileRect(1);
    // One font for all tiles, fitted to the last number because no other has more digits.
    const QFont font = fittedBoldFont(this->font(), first.height() / 2, QString::number(count_), first.width() * 3 / 4);
    const qreal corner = first.height() / 10.0;
    for (int number = 1; number <= count_; ++number) {
        const QRect tile = tileRect(number);
        const bool picked = picked_.contains(number);
        painter.setPen(Qt::NoPen);
        painter.setBrush(picked ? ScoreColours::outBand() : ScoreColours::band());
        painter.drawRoundedRect(tile, corner, corner);
        drawTextFromGlyphImages(painter, tile, Qt::AlignCenter, QString::number(number), font,
                                picked ? ScoreColours::outText() : ScoreColours::text());
    }
}

void QuestionBoard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click in a gap or on a picked tile matches nothing and is ignored.
    for (int number = 1; number <= count_; ++number)
        if (tileRect(number).contains(event->position().toPoint()) && !picked_.contains(number))
            emit tileClicked(number);
}

// The order of the cases is the precedence: each return hides those after it. Team and member
// indexes below 0 mean none, so they are tested before any lookup.
QString planLineText(const Rounds& rounds, const Scores& scores)
{
    const RoundPlan* round = rounds.currentRound();
    if (!round)
        return {};
    const RoundsState& state = rounds.state();
    const ContestRules& rules = rounds.rules();
    const auto name = [&](int team) { return rules.teams[team].name; };
    if (state.voided)
        return round->kind == RoundPlan::Kind::BuzzIn ? QStringLiteral("无人抢答，本题作废") : QStringLiteral("本题作废");
    // A chosen stake stays on the line while the question is open; a pass, below, goes once it
    // opens.
    if (round->kind == RoundPlan::Kind::Stakes && state.turnTeam >= 0 && scores.stake())
        return QStringLiteral("%1 押 %2 分").arg(name(state.turnTeam)).arg(*scores.stake());
    if (state.passedTeam >= 0 && !state.open)
        return QStringLiteral("%1 弃权").arg(name(state.passedTeam));
    if (state.turnTeam < 0)
        return {};
    QString text = QStringLiteral("轮到 %1").arg(name(state.turnTeam));
    if (state.turnMember >= 0)
        text += QStringLiteral("（%1）").arg(rules.members.value(name(state.turnTeam)).value(state.turnMember));
    // Reached in a stakes round only when no stake is set yet, so the prompt and the stake never
    // show together.
    if (round->kind == RoundPlan::Kind::Stakes && !state.open)
        text += QStringLiteral("：押分或弃权");
    else if (round->kind == RoundPlan::Kind::Board && !state.open)
        text += QStringLiteral("：请选题号");
    return text;
}

PlanStage::PlanStage(Rounds& rounds, Scores& scores, Contest& contest, MainWindow& audience)
    : rounds_(&rounds)
    , scores_(scores)
    , contest_(contest)
    , audience_(audience)
    , line_(new PlanLine(audience))
    , card_(new RoundTitleCard(audience))
    , board_(new QuestionBoard(audience))
{
    connect(&rounds, &Rounds::changed, this, &PlanStage::refresh);
    connect(&scores, &Scores::stakeChanged, this, &PlanStage::refresh);
    connect(&scores, &Scores::eventsChanged, this, &PlanStage::refresh);
    // The card goes at the round's first draw.
    const auto dismiss = [this] {
        cardDismissed_ = true;
        refresh();
    };
    connect(&contest, &Contest::rollingStarted, this, dismiss);
    connect(&contest, &Contest::drawn, this, dismiss);
    // The start of rolling has already dismissed the card; the stop only needs the phase read
    // again, so that the board may return.
    connect(&contest, &Contest::rollingStopped, this, &PlanStage::refresh);
    connect(card_, &RoundTitleCard::clicked, this, dismiss);
    // A bank opened (the start, another bank) is a round under way or not, as its journal says.
    connect(&contest, &Contest::bankOpened, this, [this] {
        // Differs from the round the state holds, so the next refresh judges the card anew even if
        // the new bank stands at the same round number.
        cardRound_ = -2;
        refresh();
    });
    // The board does not mark the tile itself; the pick shows once a refresh reads it from the
    // state.
    connect(board_, &QuestionBoard::tileClicked, this, [this](int number) {
        QString error;
        if (rounds_)
            rounds_->pickTile(number, &error);
    });
    refresh();
}

PlanStage::~PlanStage()
{
    // The audience window must still exist here. The overlays may already be gone: their guarded
    // pointers are then null, and deleting null does nothing.
    audience_.setStepwise(false);
    delete line_;
    delete card_;
    delete board_;
}

void PlanStage::refresh()
{
    if (!rounds_)
        return;
    const RoundsState& state = rounds_->state();
    const RoundPlan* round = rounds_->currentRound();
    // Must come before the card's visibility is worked out. Within one round the dismissal
    // persists, so later refreshes do not bring the card back.
    if (state.round != cardRound_) {
        cardRound_ = state.round;
        // A round under way (a restart mid-round, an undo back into one) has had its card.
        cardDismissed_ = state.opened > 0 || state.open;
    }
    // The round's way of showing a question counts from its next one.
    audience_.setStepwise(round && round->stepwise);
    const bool rolling = contest_.phase() == Contest::Phase::Rolling;
    const bool cardShown = round && !cardDismissed_ && !rolling;
    if (round)
        card_->showRound(round->name, roundRuleSummary(*round));
    card_->setVisible(cardShown);
    // In a board round the card goes first, then the board; opening a question or rolling hides
    // it, and it returns once neither holds.
    const bool boardShown = round && round->kind == RoundPlan::Kind::Board && !cardShown && !state.open && !rolling;
    // Fed even while hidden, so it is up to date when shown; a round of another kind empties it.
    board_->showBoard(round && round->kind == RoundPlan::Kind::Board ? state.total : 0, state.picked);
    board_->setVisible(boardShown);
    line_->showText(planLineText(*rounds_, scores_));
    // Raised in this order, the line ends on top of the other two.
    for (QWidget* shown : {static_cast<QWidget*>(card_), static_cast<QWidget*>(board_), static_cast<QWidget*>(line_)})
        if (shown->isVisible())
            shown->raise();
}
