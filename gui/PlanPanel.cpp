/*
 * Shows the state of the rounds as labels and turns two buttons and a shortcut into moves of the
 * plan. A move goes through act(), which keeps the refusal text and then calls refresh(); a change
 * signalled by the rounds calls refresh() directly. refresh() works the labels out again from the
 * rounds, except for the refusal text, which stays until a move succeeds. The rounds may be
 * destroyed before the panel, so handlers check the guarded pointer first.
 */
#include "gui/PlanPanel.h"

#include "core/RoundPlan.h"
#include "core/Rounds.h"
#include "gui/ConsoleWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The numbers index rules.teams directly, so they must be valid positions there; an empty list
// gives an empty text.
QString teamNames(const ContestRules& rules, const QList<int>& teams)
{
    QStringList names;
    for (const int team : teams)
        names << rules.teams[team].name;
    return names.join(u'、');
}

} // namespace

PlanPanel::PlanPanel(Rounds& rounds, QWidget* parent)
    : QWidget(parent)
    , rounds_(&rounds)
{
    setObjectName(QStringLiteral("环节面板"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("环节"), this);
    column->addWidget(box);
    auto* inside = new QVBoxLayout(box);

    position_ = new QLabel(box);
    position_->setObjectName(QStringLiteral("标签环节"));
    QFont bold = position_->font();
    bold.setBold(true);
    position_->setFont(bold);
    rule_ = new QLabel(box);
    rule_->setObjectName(QStringLiteral("标签环节规则"));
    turn_ = new QLabel(box);
    turn_->setObjectName(QStringLiteral("标签环节轮到"));
    cut_ = new QLabel(box);
    cut_->setObjectName(QStringLiteral("标签环节淘汰"));
    problem_ = new QLabel(box);
    problem_->setObjectName(QStringLiteral("标签环节提示"));
    problem_->setStyleSheet(QStringLiteral("color: #c00000;"));
    for (QLabel* label : {position_, rule_, turn_, cut_, problem_}) {
        label->setWordWrap(true);
        inside->addWidget(label);
    }

    auto* buttons = new QHBoxLayout;
    next_ = new QPushButton(QStringLiteral("下一环节 (Ctrl+→)"), box);
    next_->setObjectName(QStringLiteral("按钮下一环节"));
    undo_ = new QPushButton(box);
    undo_->setObjectName(QStringLiteral("按钮撤销环节"));
    buttons->addWidget(next_);
    buttons->addWidget(undo_);
    inside->addLayout(buttons);

    // Shared by the button and the shortcut, so both report a refusal in the same way.
    auto advance = [this] {
        if (!rounds_)
            return;
        QString error;
        act(rounds_->advance(&error), error);
    };
    connect(next_, &QPushButton::clicked, this, advance);
    // In the console only: the stage's keys are the contest's table, and a team's key is never a Ctrl chord.
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), this);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, advance);
    connect(undo_, &QPushButton::clicked, this, [this] {
        if (!rounds_)
            return;
        QString error;
        act(rounds_->undoNewest(&error), error);
    });
    connect(&rounds, &Rounds::changed, this, &PlanPanel::refresh);
    refresh();
}

void PlanPanel::act(bool done, const QString& error)
{
    problem_->setText(done ? QString() : error);
    problem_->setVisible(!done);
    refresh();
}

void PlanPanel::refresh()
{
    if (!rounds_)
        return;
    const ContestRules& rules = rounds_->rules();
    const RoundsState& state = rounds_->state();
    const RoundPlan* round = rounds_->currentRound();
    position_->setText(rounds_->positionText());
    rule_->setText(round ? roundRuleSummary(*round) : QString());
    QString turn;
    // A number below zero means nobody: turnTeam 2 with turnMember -1 names the team alone, while
    // turnMember 0 adds its first member in brackets. Members are looked up by the team's name,
    // and value() gives an empty text for a name or position that is not there.
    if (round && state.turnTeam >= 0) {
        turn = QStringLiteral("轮到：%1").arg(rules.teams[state.turnTeam].name);
        if (state.turnMember >= 0)
            turn += QStringLiteral("（%1）").arg(rules.members.value(rules.teams[state.turnTeam].name).value(state.turnMember));
    } else if (round && round->kind == RoundPlan::Kind::BuzzIn) {
        turn = state.mayBuzz.isEmpty() ? QStringLiteral("抢答：出题后各队抢答")
                                       : QStringLiteral("可以抢答：%1").arg(teamNames(rules, state.mayBuzz));
    } else if (round) {
        turn = QStringLiteral("这个环节的题已经答完，可以进入下一环节");
    }
    turn_->setText(turn);
    QString cut;
    // On a tie the teams at the line stay, yet others may still go out, so the sentence has two
    // middles: one for an empty wouldGoOut and one that lists the names.
    if (state.cutTied)
        cut = QStringLiteral("淘汰线上同分，同分的队都留下")
            + (state.wouldGoOut.isEmpty() ? QStringLiteral("，现在结束没有队出局")
                                          : QStringLiteral("；现在结束淘汰：%1").arg(teamNames(rules, state.wouldGoOut)))
            + QStringLiteral("。要分出高下，可以先加赛一题。");
    else if (!state.wouldGoOut.isEmpty())
        cut = QStringLiteral("现在结束淘汰：%1").arg(teamNames(rules, state.wouldGoOut));
    cut_->setText(cut);
    cut_->setVisible(!cut.isEmpty());
    // Judged by the text, so a refresh from the changed signal does not hide a refusal still on
    // show.
    problem_->setVisible(!problem_->text().isEmpty());
    next_->setEnabled(round != nullptr);
    const QString undo = rounds_->undoLabel();
    undo_->setText(undo.isEmpty() ? QStringLiteral("没有可撤销的环节操作") : undo);
    undo_->setEnabled(!undo.isEmpty());
}

void attachPlanPanel(Rounds* rounds, ConsoleWindow* console)
{
    // findChild looks at any depth below console, so a panel already there stops a second one.
    if (!rounds || !console || console->findChild<PlanPanel*>())
        return;
    auto* panel = new PlanPanel(*rounds);
    console->addSidePanel(panel);
    // deleteLater waits for the event loop, so the panel can outlive rounds for a moment; rounds_
    // is null by then.
    QObject::connect(rounds, &QObject::destroyed, panel, &QObject::deleteLater);
}
