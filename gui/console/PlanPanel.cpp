/*
 * Builds a column of labels, one text entry and command buttons once, in the constructor, and
 * afterwards only rewrites their texts, visibility and enabled state. Nothing about the contest is
 * kept here: refresh() reads it all again from Rounds, on its changed signal and after each
 * command. The buttons and the entry call Rounds, then hand the outcome to act(), which shows or
 * clears the refusal text before refreshing. The pointer to Rounds clears itself when Rounds is
 * destroyed, so the handlers test it first.
 */
#include "gui/console/PlanPanel.h"

#include "core/contest/RoundPlan.h"
#include "core/contest/Rounds.h"
#include "gui/console/ConsoleWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// teams holds indexes into rules.teams, used unchecked: {0, 2} gives the first and third names
// joined by 、, and an empty list gives an empty string.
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

    plan_ = new QLabel(box);
    plan_->setObjectName(QStringLiteral("标签环节列表"));
    inside->addWidget(plan_);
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
    board_ = new QLabel(box);
    board_->setObjectName(QStringLiteral("标签题板"));
    marks_ = new QLabel(box);
    marks_->setObjectName(QStringLiteral("标签评委打分"));
    // This order is the order on screen, not that of creation: the refusal text comes last, right
    // above the entry. Wrapping keeps long team lists from widening the console.
    for (QLabel* label : {position_, rule_, turn_, cut_, board_, marks_, problem_}) {
        label->setWordWrap(true);
        inside->addWidget(label);
    }

    entry_ = new QLineEdit(box);
    entry_->setObjectName(QStringLiteral("输入环节"));
    inside->addWidget(entry_);
    connect(entry_, &QLineEdit::returnPressed, this, &PlanPanel::enter);

    auto* commands = new QHBoxLayout;
    pass_ = new QPushButton(QStringLiteral("弃权"), box);
    pass_->setObjectName(QStringLiteral("按钮弃权"));
    void_ = new QPushButton(QStringLiteral("作废"), box);
    void_->setObjectName(QStringLiteral("按钮作废"));
    reason_ = new QComboBox(box);
    reason_->setObjectName(QStringLiteral("组合框换题原因"));
    // Editable, so the two reasons are suggestions: currentText() below hands over whatever was
    // typed instead.
    reason_->setEditable(true);
    reason_->addItems({QStringLiteral("题目有误"), QStringLiteral("读错题")});
    replace_ = new QPushButton(QStringLiteral("换题"), box);
    replace_->setObjectName(QStringLiteral("按钮换题"));
    for (QWidget* control : std::initializer_list<QWidget*>{pass_, void_, reason_, replace_})
        commands->addWidget(control);
    inside->addLayout(commands);
    // act() takes error by reference, so it reads what pass() wrote whichever argument is
    // evaluated first. With Rounds gone the && stops before the call and the command counts as
    // refused.
    connect(pass_, &QPushButton::clicked, this, [this] {
        QString error;
        act(rounds_ && rounds_->pass(&error), error);
    });
    connect(void_, &QPushButton::clicked, this, [this] {
        QString error;
        act(rounds_ && rounds_->voidQuestion(&error), error);
    });
    connect(replace_, &QPushButton::clicked, this, [this] {
        QString error;
        act(rounds_ && rounds_->replaceQuestion(reason_->currentText(), &error), error);
    });

    auto* buttons = new QHBoxLayout;
    next_ = new QPushButton(QStringLiteral("下一环节 (Ctrl+→)"), box);
    next_->setObjectName(QStringLiteral("按钮下一环节"));
    // Made without a text: refresh() names the step that would be undone.
    undo_ = new QPushButton(box);
    undo_->setObjectName(QStringLiteral("按钮撤销环节"));
    buttons->addWidget(next_);
    buttons->addWidget(undo_);
    inside->addLayout(buttons);

    auto advance = [this] {
        if (!rounds_)
            return;
        QString error;
        act(rounds_->advance(&error), error);
    };
    connect(next_, &QPushButton::clicked, this, advance);
    // Ctrl+→ is the contest's action (ContestWindows), the same in the console and on the stage.
    connect(undo_, &QPushButton::clicked, this, [this] {
        if (!rounds_)
            return;
        QString error;
        act(rounds_->undoNewest(&error), error);
    });
    connect(&rounds, &Rounds::changed, this, &PlanPanel::refresh);
    // A refusal of a command given elsewhere (Ctrl+→, a tile clicked on the stage) is said here too.
    connect(&rounds, &Rounds::failed, this, [this](const QString& message) {
        // The text has to be set as well as shown, because refresh() decides the label's
        // visibility from whether its text is empty.
        problem_->setText(message);
        problem_->setVisible(true);
    });
    // The first fill, since changed tells only of later changes.
    refresh();
}

// Success empties the refusal text whatever error holds. The refresh comes last and sets the
// label's visibility again from its text, so a refusal that gave no reason ends up hidden while
// Rounds exists.
void PlanPanel::act(bool done, const QString& error)
{
    problem_->setText(done ? QString() : error);
    problem_->setVisible(!done);
    refresh();
}

void PlanPanel::enter()
{
    const RoundPlan* round = rounds_ ? rounds_->currentRound() : nullptr;
    if (!round)
        return;
    QString error;
    bool done = false;
    // Trims the ends and turns runs of white space into single spaces, so stray blanks do not
    // spoil a tile's number.
    const QString text = entry_->text().simplified();
    if (round->kind == RoundPlan::Kind::Board) {
        bool number = false;
        const int tile = text.toInt(&number);
        // pickTile() gives its own reason for refusing a number; the message below is for text
        // that is no whole number, an empty entry included.
        done = number ? rounds_->pickTile(tile, &error) : false;
        if (!number)
            error = QStringLiteral("“%1”不是题板上的号，请输入 1 到 %2 的数字再按回车。").arg(text).arg(rounds_->state().total);
    } else if (round->kind == RoundPlan::Kind::Judges) {
        QList<qint64> marks;
        // Chinese and Western commas count as spaces and empty parts are skipped, so “9，8.5, 7”
        // gives three marks.
        for (const QString& part : QString(text).replace(u'，', u' ').replace(u',', u' ').split(u' ', Qt::SkipEmptyParts)) {
            const std::optional<qint64> mark = parseMark(part);
            if (!mark) {
                error = QStringLiteral("评委打分“%1”看不懂：每个分数是 0 到 100，最多一位小数，用空格隔开。").arg(part);
                break;
            }
            marks << *mark;
        }
        // One unreadable mark leaves error filled, and the && then keeps judge() from seeing a
        // partial list.
        done = error.isEmpty() && rounds_->judge(marks, &error);
    }
    // Refused input stays in the entry to be corrected.
    if (done)
        entry_->clear();
    act(done, error);
}

// Can run any number of times, as it derives everything from Rounds and changes nothing there. The
// refusal text is the exception: it is left as it stands until act() or a failed signal replaces
// it.
void PlanPanel::refresh()
{
    if (!rounds_)
        return;
    const ContestRules& rules = rounds_->rules();
    const RoundsState& state = rounds_->state();
    const RoundPlan* round = rounds_->currentRound();
    // The whole plan, one line a round: done, now (▶) or to come.
    QStringList plan;
    // With state.round at 1 and three rounds, the marks are ✓, ▶ and a full-width space, which
    // keeps the names in line. An index past the last round ticks them all.
    for (qsizetype i = 0; i < rules.rounds.size(); ++i)
        plan << QStringLiteral("%1 %2（%3）")
                    .arg(i < state.round    ? QStringLiteral("✓")
                         : i == state.round ? QStringLiteral("▶")
                                            : QStringLiteral("　"),
                         rules.rounds[i].name, roundKindName(rules.rounds[i].kind));
    plan_->setText(plan.join(u'\n'));
    position_->setText(rounds_->positionText());
    rule_->setText(round ? roundRuleSummary(*round) : QString());
    QString turn;
    // A negative turnTeam means no team has the turn; otherwise it indexes rules.teams.
    if (round && state.turnTeam >= 0) {
        turn = QStringLiteral("轮到：%1").arg(rules.teams[state.turnTeam].name);
        // Members are looked up by team name, and value() gives an empty text for a missing entry
        // instead of reading out of range.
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
    // The tie is tested first because teams may still go out below the tied ones, and both facts
    // then belong in one sentence.
    if (state.cutTied)
        cut = QStringLiteral("淘汰线上同分，同分的队都留下")
            + (state.wouldGoOut.isEmpty() ? QStringLiteral("，现在结束没有队出局")
                                          : QStringLiteral("；现在结束淘汰：%1").arg(teamNames(rules, state.wouldGoOut)))
            + QStringLiteral("。要分出高下，可以先加赛一题。");
    else if (!state.wouldGoOut.isEmpty())
        cut = QStringLiteral("现在结束淘汰：%1").arg(teamNames(rules, state.wouldGoOut));
    cut_->setText(cut);
    cut_->setVisible(!cut.isEmpty());
    problem_->setVisible(!problem_->text().isEmpty());
    next_->setEnabled(round != nullptr);

    const bool board = round && round->kind == RoundPlan::Kind::Board;
    const bool judges = round && round->kind == RoundPlan::Kind::Judges;
    QStringList picked;
    for (const int tile : state.picked)
        picked << QString::number(tile);
    board_->setText(board ? QStringLiteral("题板共 %1 题；已选：%2")
                                .arg(state.total)
                                .arg(picked.isEmpty() ? QStringLiteral("无") : picked.join(u'、'))
                          : QString());
    board_->setVisible(board);
    QString marks;
    // marks and dropped run in parallel: a dropped mark is listed among all the marks and again
    // after 去掉. The result is taken from the state, not worked out here.
    if (judges && state.marks) {
        QStringList shown, dropped;
        for (qsizetype i = 0; i < state.marks->marks.size(); ++i) {
            shown << tenthsText(state.marks->marks[i]);
            if (state.marks->dropped[i])
                dropped << tenthsText(state.marks->marks[i]);
        }
        const int team = state.marks->team;
        marks = QStringLiteral("%1：%2").arg(team >= 0 ? rules.teams[team].name : QStringLiteral("评委打分"), shown.join(u' '))
              + (dropped.isEmpty() ? QString() : QStringLiteral("，去掉 %1").arg(dropped.join(u'、')))
              + QStringLiteral("，得 %1 分").arg(tenthsText(state.marks->result));
    }
    marks_->setText(marks);
    marks_->setVisible(!marks.isEmpty());
    entry_->setVisible(board || judges);
    entry_->setPlaceholderText(board ? QStringLiteral("输入题板上的号，按回车")
                               : judges ? QStringLiteral("输入 %1 位评委的分数，用空格隔开，按回车").arg(rules.judges)
                                        : QString());
    // Hidden in a buzz-in round and when no round is current; elsewhere it shows but needs a team
    // whose turn it is.
    pass_->setVisible(round && round->kind != RoundPlan::Kind::BuzzIn);
    pass_->setEnabled(state.turnTeam >= 0);
    void_->setEnabled(state.open);
    replace_->setEnabled(state.open);
    // An empty label means there is nothing to undo.
    const QString undo = rounds_->undoLabel();
    undo_->setText(undo.isEmpty() ? QStringLiteral("没有可撤销的环节操作") : undo);
    undo_->setEnabled(!undo.isEmpty());
}

// The search for an existing panel goes through all of console's descendants. A panel waiting for
// deleteLater is still found, so attaching for new rounds has to wait until the event loop has
// deleted the old one.
void attachPlanPanel(Rounds* rounds, ConsoleWindow* console)
{
    if (!rounds || !console || console->findChild<PlanPanel*>())
        return;
    auto* panel = new PlanPanel(*rounds);
    console->addSidePanel(panel);
    QObject::connect(rounds, &QObject::destroyed, panel, &QObject::deleteLater);
}
