/*
 * Shows the teams' scores and the contest's record, and turns the presenter's clicks into signals;
 * it computes no score itself. The owner answers those signals by calling the setters, and only
 * then do totals, the answering team and the record change on screen. One team index, from 0, runs
 * through names_, rows_, answering_ and the signals. events_ is kept oldest first while the list
 * shows the newest on top, so each lookup by list row has to turn the index round.
 */
#include "gui/scores/ScorePanel.h"

#include "core/contest/RoundLog.h"
#include "core/contest/Rounds.h"
#include "gui/common/Notices.h"
#include "gui/console/ControlTable.h"
#include "gui/scores/ScoreStrip.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Each event carries its own tenths flag, so its points are written in the unit it was recorded
// in.
QString pointsOf(const ScoreEvent& event, qint64 points)
{
    return event.tenths ? tenthsText(points) : QString::number(points);
}

// In tenths the sign is put on by hand and tenthsText gets the bare size: -15 becomes a minus sign
// followed by tenthsText(15). Zero has no sign.
QString signedPointsOf(const ScoreEvent& event, qint64 points)
{
    if (!event.tenths)
        return signedChange(points);
    return (points > 0   ? QStringLiteral("+")
            : points < 0 ? QStringLiteral("−")
                         : QString())
         + tenthsText(points < 0 ? -points : points);
}

// Describes an event without its time or question number. A new contest and a stake return early,
// as their lines show no total; the rest get team, change and total, then whatever suffixes apply.
// A right answer worth 10 that brings a team to 30 reads "+10", "总分 30", "答对".
QString eventWhat(const ScoreEvent& event)
{
    if (event.kind == JournalKind::NewContest)
        return QStringLiteral("新比赛");
    if (event.kind == JournalKind::Stake)
        return QStringLiteral("%1　押%2").arg(event.teamName).arg(event.change);
    // The three texts go into one arg() call, which fills them in a single pass, so a percent sign
    // and digit in a team's name are not taken for a placeholder.
    QString what = QStringLiteral("%1　%2　总分 %3")
                       .arg(event.teamName, signedPointsOf(event, event.change), pointsOf(event, event.total));
    if (event.kind == JournalKind::JudgesMarks)
        what += QStringLiteral("　评委打分");
    if (event.kind == JournalKind::Ruling)
        what += event.right ? QStringLiteral("　答对") : QStringLiteral("　答错");
    if (!event.reason.isEmpty())
        what += QStringLiteral("　理由：") + event.reason;
    return what;
}

// A label of a fixed number of lines that wraps its text inside them: its
// height never depends on its width, so showing it moves nothing and the
// scrolling column around it keeps its height.
class FixedLinesLabel : public QLabel {
public:
    FixedLinesLabel(int lines, QWidget* parent)
        : QLabel(parent)
    {
        setWordWrap(true);
        // Ignored across, so that a long text cannot widen the column; Fixed down, to hold the
        // height set next.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Measured once from the font of this moment; a font changed later does not alter the
        // height.
        setFixedHeight(lines * QFontMetrics(font()).lineSpacing() + 2);
        // sizePolicy() returns a copy, so the changed policy has to be set again to take effect.
        QSizePolicy kept = sizePolicy();
        kept.setRetainSizeWhenHidden(true);
        setSizePolicy(kept);
    }
    // Word wrap makes a QLabel report a height that depends on its width. Layouts ask this method,
    // and false makes them use the fixed height.
    bool hasHeightForWidth() const override { return false; }
};

} // namespace

QString scoreEventLine(const ScoreEvent& event)
{
    // The journal keeps UTC; the presenter reads the wall clock.
    const QDateTime time = QDateTime::fromString(event.time, Qt::ISODate);
    // A time that cannot be parsed is shown as it was stored. A valid 06:30:00 UTC reads 14:30:00
    // on a machine at UTC+8.
    QString line = (time.isValid() ? time.toLocalTime().toString(QStringLiteral("HH:mm:ss")) : event.time) + QStringLiteral("　")
                 + eventWhat(event);
    if (!event.number.isEmpty())
        line += QStringLiteral("（第%1题）").arg(event.number);
    // Added last so that the mark stands in front of the time, where it is seen first.
    if (event.undone)
        line = QStringLiteral("［已划掉］") + line;
    return line;
}

ScorePanel::ScorePanel(Notices& notices, QWidget* parent)
    : QWidget(parent)
    , notices_(notices)
{
    setObjectName(QStringLiteral("比分面板"));
    teamGrid_ = new QGridLayout;
    reason_ = named(new QLineEdit(this), u"编辑框加减分理由");
    reason_->setPlaceholderText(QStringLiteral("加减分理由（可不填）"));
    rightButton_ = named(new QPushButton(QStringLiteral("对（Y）"), this), u"按钮对");
    wrongButton_ = named(new QPushButton(QStringLiteral("错（N）"), this), u"按钮错");
    stakeRow_ = named(new QWidget(this), u"押分行");
    stakeButtons_ = new QHBoxLayout(stakeRow_);
    stakeButtons_->setContentsMargins(0, 0, 0, 0);
    stakeLine_ = named(new QLabel(stakeRow_), u"标签押分");
    stakeButtons_->addWidget(stakeLine_);
    stakeRow_->hide();
    scoredLine_ = named(new QLabel(this), u"标签评判");
    // Its room is kept while it is hidden, two lines of it: the time running
    // out must not move the buttons under the presenter's hand.
    timeoutLine_ = named(new FixedLinesLabel(2, this), u"标签超时");
    timeoutLine_->setStyleSheet(QStringLiteral("QLabel { color: rgb(192, 0, 0); font-weight: bold; }"));
    timeoutLine_->hide();
    newContestButton_ = named(new QPushButton(QStringLiteral("新比赛…"), this), u"按钮新比赛");
    scoreboardButton_ = named(new QPushButton(QStringLiteral("比分榜（F2）"), this), u"按钮比分榜");
    settingsButton_ = named(new QPushButton(QStringLiteral("比赛设置…"), this), u"按钮比赛设置");
    exportButton_ = named(new QPushButton(QStringLiteral("导出成绩…"), this), u"按钮导出成绩");
    exportButton_->setToolTip(QStringLiteral("把名次、各环节得分和全部记分写成一个 Excel 工作簿"));
    reportButton_ = named(new QPushButton(QStringLiteral("成绩报告（PDF）…"), this), u"按钮成绩报告");
    reportButton_->setToolTip(QStringLiteral("可打印的成绩报告：名次、各环节得分、总分变化图和评委签字处"));
    eventList_ = named(new QListWidget(this), u"列表本场比分");
    // Takes the focus by a click but not by Tab, so moving through the controls with the keyboard
    // passes the list by.
    eventList_->setFocusPolicy(Qt::ClickFocus);
    strikeButton_ = named(new QPushButton(QStringLiteral("划掉所选的一条…"), this), u"按钮划掉");
    strikeButton_->setEnabled(false);
    // These labels are set to plain text because team names go into them; left to detect the
    // format, a QLabel could read a name with tags as markup.
    for (QLabel* label : {stakeLine_, scoredLine_, timeoutLine_})
        label->setTextFormat(Qt::PlainText);
    // In a dialog, Enter presses an auto-default button; this keeps a stray Enter from ruling or
    // starting a new contest.
    for (QPushButton* button : {rightButton_, wrongButton_, newContestButton_, scoreboardButton_, settingsButton_, exportButton_,
                                reportButton_, strikeButton_})
        button->setAutoDefault(false);
    QFont large = rightButton_->font();
    large.setPixelSize(22);
    large.setBold(true);
    rightButton_->setFont(large);
    wrongButton_->setFont(large);

    auto* ruling = new QHBoxLayout;
    ruling->addWidget(rightButton_);
    ruling->addWidget(wrongButton_);
    auto* contest = new QHBoxLayout;
    contest->addWidget(scoreboardButton_);
    contest->addWidget(newContestButton_);
    contest->addWidget(settingsButton_);
    auto* results = new QHBoxLayout;
    results->addWidget(exportButton_);
    results->addWidget(reportButton_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("比分（点队名选答题队）"), this));
    column->addLayout(teamGrid_);
    column->addWidget(reason_);
    column->addWidget(stakeRow_);
    column->addLayout(ruling);
    column->addWidget(timeoutLine_);
    column->addWidget(scoredLine_);
    column->addLayout(contest);
    column->addLayout(results);
    column->addWidget(new QLabel(QStringLiteral("本场比分记录（最新在上）"), this));
    column->addWidget(eventList_, 1);
    column->addWidget(strikeButton_);

    // Y and N are the contest's actions, in both windows alike (ContestWindows).
    connect(rightButton_, &QPushButton::clicked, this, [this] { rule(true); });
    connect(wrongButton_, &QPushButton::clicked, this, [this] { rule(false); });
    connect(newContestButton_, &QPushButton::clicked, this, &ScorePanel::askNewContest);
    connect(scoreboardButton_, &QPushButton::clicked, this, &ScorePanel::scoreboardToggled);
    connect(settingsButton_, &QPushButton::clicked, this, &ScorePanel::settingsRequested);
    connect(exportButton_, &QPushButton::clicked, this, &ScorePanel::resultsExportRequested);
    connect(reportButton_, &QPushButton::clicked, this, &ScorePanel::reportRequested);
    connect(strikeButton_, &QPushButton::clicked, this, &ScorePanel::askStrike);
    // Row 0 is the newest event: with five events, row 0 is events_[4] and row 4 is events_[0].
    // Row -1 means that nothing is selected. An event already struck and the start of a contest
    // cannot be struck, so the button stays off for them.
    connect(eventList_, &QListWidget::currentRowChanged, this, [this](int row) {
        const ScoreEvent* event = row < 0 ? nullptr : &events_[events_.size() - 1 - row];
        strikeButton_->setEnabled(event && !event->undone && event->kind != JournalKind::NewContest);
    });
}

// Replaces all team rows, so amounts typed into the old ones are lost and start again at 10. The
// answering index is kept and applied to the new teams.
void ScorePanel::setTeams(const QStringList& names, const QList<qint64>& totals)
{
    for (const TeamRow& row : std::as_const(rows_))
        for (QWidget* widget : std::initializer_list<QWidget*>{row.pick, row.total, row.amount, row.plus, row.minus})
            delete widget;
    // The pointers in rows_ are dangling after the deletes, so the list is emptied before anything
    // reads it again.
    rows_.clear();
    names_ = names;
    for (int team = 0; team < names.size(); ++team) {
        // Object names count teams from 1, while the lambdas below capture the index from 0.
        const QString n = QString::number(team + 1);
        TeamRow row;
        row.pick = new QPushButton(names[team], this);
        row.pick->setObjectName(QStringLiteral("按钮队伍") + n);
        row.pick->setCheckable(true);
        row.pick->setAutoDefault(false);
        row.total = new QLabel(this);
        row.total->setObjectName(QStringLiteral("标签总分") + n);
        row.total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont big = row.total->font();
        big.setPixelSize(20);
        big.setBold(true);
        row.total->setFont(big);
        row.amount = new QSpinBox(this);
        row.amount->setObjectName(QStringLiteral("数值加减分") + n);
        // Starts at 1 because the sign comes from the plus or minus button, so neither can ask for
        // a change of zero or in the opposite direction.
        row.amount->setRange(1, 100000);
        row.amount->setValue(10);
        row.plus = new QPushButton(QStringLiteral("加"), this);
        row.plus->setObjectName(QStringLiteral("按钮加分") + n);
        row.minus = new QPushButton(QStringLiteral("减"), this);
        row.minus->setObjectName(QStringLiteral("按钮减分") + n);
        for (QPushButton* button : {row.plus, row.minus}) {
            button->setAutoDefault(false);
            // As narrow as the one character needs, not the style's usual
            // 80 pixels: the panel then fits a console beside the stage.
            button->setMinimumWidth(QFontMetrics(button->font()).horizontalAdvance(button->text()) + 24);
        }
        teamGrid_->addWidget(row.pick, team, 0);
        teamGrid_->addWidget(row.total, team, 1);
        teamGrid_->addWidget(row.amount, team, 2);
        teamGrid_->addWidget(row.plus, team, 3);
        teamGrid_->addWidget(row.minus, team, 4);
        // A checkable button flips itself when clicked. showAnswering() puts the marks back to
        // answering_, and the pick shows only once setAnsweringTeam is called.
        connect(row.pick, &QPushButton::clicked, this, [this, team] {
            showAnswering(); // stays as it is until the scores say otherwise
            emit answeringTeamPicked(team);
        });
        // Reads the amount at the time of the click: an amount of 10 sends 10 for plus and -10 for
        // minus. The one reason field serves every team, so it is cleared after each change and
        // cannot stick to the next.
        const auto adjust = [this, team](int sign) {
            emit adjustRequested(team, sign * qint64(rows_[team].amount->value()), reason_->text().trimmed());
            reason_->clear();
        };
        connect(row.plus, &QPushButton::clicked, this, [adjust] { adjust(1); });
        connect(row.minus, &QPushButton::clicked, this, [adjust] { adjust(-1); });
        rows_ << row;
    }
    // Both calls work through rows_, so they have to follow the loop that fills it.
    setTotals(totals);
    showAnswering();
}

// A list shorter than the teams shows 0 for the missing ones, since value() returns a default. The
// format follows the panel's tenths_, not the flag of any event.
void ScorePanel::setTotals(const QList<qint64>& totals)
{
    for (int team = 0; team < rows_.size(); ++team)
        rows_[team].total->setText(tenths_ ? tenthsText(totals.value(team)) : QString::number(totals.value(team)));
}

void ScorePanel::setAnsweringTeam(int team)
{
    answering_ = team;
    showAnswering();
}

// Brings the marks and the ruling buttons in line with answering_. An index outside the rows, such
// as -1, marks no team and disables both buttons, which also makes rule() and the keys behind it
// do nothing.
void ScorePanel::showAnswering()
{
    for (int team = 0; team < rows_.size(); ++team) {
        rows_[team].pick->setChecked(team == answering_);
        rows_[team].pick->setText(team == answering_ ? QStringLiteral("▶ ") + names_[team] : names_[team]);
    }
    const bool any = answering_ >= 0 && answering_ < rows_.size();
    rightButton_->setEnabled(any);
    wrongButton_->setEnabled(any);
}

// Rebuilds the stake buttons for the group's rule. findChildren() returns a list of its own, so
// buttons can be deleted while it is walked. A rule of another kind leaves the row empty and
// hidden.
void ScorePanel::setRule(const GroupRule& rule)
{
    rule_ = rule;
    // The menu's buttons follow the group's menu.
    for (QPushButton* old : stakeRow_->findChildren<QPushButton*>())
        delete old;
    const bool stakes = rule.kind == GroupRule::Kind::Stakes;
    if (stakes) {
        for (qint64 stake : rule.stakes) {
            auto* button = new QPushButton(QStringLiteral("押%1").arg(stake), stakeRow_);
            // The name carries the stake because setStake finds the chosen button by it: a stake
            // of 20 gives 按钮押分20.
            button->setObjectName(QStringLiteral("按钮押分%1").arg(stake));
            button->setAutoDefault(false);
            stakeButtons_->addWidget(button);
            connect(button, &QPushButton::clicked, this, [this, stake] { emit stakeChosen(stake); });
        }
    }
    stakeRow_->setVisible(stakes);
    // New buttons start out raised, so the current stake is applied to them again.
    setStake(stake_);
}

// Shows the chosen stake, or a prompt to choose one before ruling when there is none. It only
// displays: stakeChosen is emitted by the buttons' clicks alone.
void ScorePanel::setStake(std::optional<qint64> stake)
{
    stake_ = stake;
    stakeLine_->setText(stake ? QStringLiteral("押分：%1").arg(*stake) : QStringLiteral("押分：先选再评判"));
    // setDown() changes the look without emitting a click, so marking the button does not choose
    // the stake a second time.
    for (QPushButton* button : stakeRow_->findChildren<QPushButton*>())
        button->setDown(stake && button->objectName() == QStringLiteral("按钮押分%1").arg(*stake));
}

void ScorePanel::setEvents(const QList<ScoreEvent>& events)
{
    // Stored along with the list because the selection and askStrike look events up here by row;
    // the two must always match.
    events_ = events;
    eventList_->clear();
    // Walks backwards to put the newest on top. Each item adds itself to the list through its
    // parent argument.
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        auto* item = new QListWidgetItem(scoreEventLine(*it), eventList_);
        QFont font = item->font();
        font.setStrikeOut(it->undone);
        item->setFont(font);
    }
    // The refilled list has no selection yet, so there is nothing to strike until the presenter
    // picks a row.
    strikeButton_->setEnabled(false);
}

void ScorePanel::showScored(const ScoreEvent& event)
{
    // A score has been given, so the offer to rule the timeout no longer applies.
    clearTimeoutOffer();
    scoredLine_->setText(QStringLiteral("%1　%2　新总分 %3")
                             .arg(event.teamName, signedPointsOf(event, event.change), pointsOf(event, event.total)));
}

// Only proposes the wrong answer: no ruling is sent until the presenter presses the button.
// Without a valid answering team there is nobody to rule on, and nothing is shown.
void ScorePanel::offerTimeout()
{
    if (answering_ < 0 || answering_ >= names_.size())
        return;
    timeoutLine_->setText(QStringLiteral("时间到：超时算答错，确认请按“错（N）”判%1答错").arg(names_[answering_]));
    timeoutLine_->show();
    // With the focus here, the space bar confirms the offer as well as a click does.
    wrongButton_->setFocus();
}

void ScorePanel::showUndone(const ScoreEvent& event)
{
    clearTimeoutOffer();
    QString line = QStringLiteral("已撤销：") + scoreEventWhat(event);
    // The total is left out for an event without a team and for a stake, whose own line shows no
    // total either.
    if (event.team >= 0 && event.kind != JournalKind::Stake)
        line += QStringLiteral("　%1 现在 %2 分").arg(event.teamName, pointsOf(event, event.total));
    scoredLine_->setText(line);
}

void ScorePanel::clearQuestionMessages()
{
    clearTimeoutOffer();
    scoredLine_->clear();
}

void ScorePanel::clearTimeoutOffer()
{
    // Hiding is enough: the label keeps its room, and offerTimeout sets the text anew before
    // showing it.
    timeoutLine_->hide();
}

// Sends the ruling on without scoring it; the result comes back through showScored.
void ScorePanel::rule(bool right)
{
    // A call that does not come from a click is not stopped by a disabled button, so the state is
    // checked here. The right button speaks for both, since showAnswering always sets them alike.
    if (!rightButton_->isEnabled())
        return;
    clearTimeoutOffer();
    emit ruled(right);
}

void ScorePanel::askNewContest()
{
    // Nothing is reset here; the panel changes when the owner sends the new teams, totals or
    // events.
    if (notices_.confirm(this, QStringLiteral("开始新比赛？每个队的分数回到起始分，已抽的题不变。"), false))
        emit newContestRequested();
}

void ScorePanel::askStrike()
{
    const int row = eventList_->currentRow();
    if (row < 0)
        return;
    // A copy, so that the event named in the question is also the one struck, even if setEvents
    // replaces the list while the question is open.
    const ScoreEvent event = events_[events_.size() - 1 - row];
    // The event's id is sent, not its row, because rows shift whenever a new event is put on top.
    if (notices_.confirm(
            this, QStringLiteral("划掉这一条？\n%1\n总分会重新计算；这一条仍留在记录里，标为已划掉。").arg(scoreEventLine(event)),
            false))
        emit strikeRequested(event.id);
}
