/*
 * Holds the presenter's controls for the buzz-in round and shows its state, without deciding
 * anything about the round. Clicks leave as signals, and whoever receives them answers through the
 * setters, which change the status, the tied teams, the pending fouls, the log and the warning.
 * Only the buzzer check and the lock-out choice are kept here, in the buttons' own checked state.
 */
#include "gui/buzz/BuzzPanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The log keeps the last presses of a storm; the journal keeps them all.
constexpr int kLogLines = 200;
// Sets the list's minimum height; the layout may give it more.
constexpr int kLogLinesShown = 5;

} // namespace

BuzzPanel::BuzzPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("抢答面板"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("抢答"), this);
    column->addWidget(box);
    auto* inside = new QVBoxLayout(box);

    auto* top = new QHBoxLayout;
    open_ = new QPushButton(QStringLiteral("开始抢答 (B)"), box);
    open_->setObjectName(QStringLiteral("按钮开始抢答"));
    top->addWidget(open_);
    check_ = new QPushButton(QStringLiteral("抢答器测试"), box);
    check_->setObjectName(QStringLiteral("按钮抢答器测试"));
    check_->setCheckable(true);
    top->addWidget(check_);
    inside->addLayout(top);

    status_ = new QLabel(box);
    status_->setObjectName(QStringLiteral("标签抢答"));
    QFont large = status_->font();
    large.setPixelSize(22);
    large.setBold(true);
    status_->setFont(large);
    inside->addWidget(status_);

    // Empty until setTied() puts a button in for each tied team.
    tiedRow_ = new QHBoxLayout;
    inside->addLayout(tiedRow_);

    auto* foulRow = new QHBoxLayout;
    fouls_ = new QLabel(box);
    fouls_->setObjectName(QStringLiteral("标签犯规"));
    foulRow->addWidget(fouls_, 1);
    confirmFoul_ = new QPushButton(QStringLiteral("确认犯规 (K)"), box);
    confirmFoul_->setObjectName(QStringLiteral("按钮确认犯规"));
    // Nothing to confirm until setPendingFouls() brings a name.
    confirmFoul_->setEnabled(false);
    foulRow->addWidget(confirmFoul_);
    inside->addLayout(foulRow);
    lockOut_ = new QCheckBox(QStringLiteral("犯规的队本题不能再抢答"), box);
    lockOut_->setObjectName(QStringLiteral("复选犯规锁定"));
    inside->addWidget(lockOut_);

    log_ = new QListWidget(box);
    log_->setObjectName(QStringLiteral("列表抢答"));
    log_->setFocusPolicy(Qt::NoFocus);
    // Several presses in view even on a laptop's 768 lines, where the panels
    // share a scrolling column and each gets no more than it asks for.
    log_->setMinimumHeight(kLogLinesShown * (QFontMetrics(log_->font()).height() + 4) + 2 * log_->frameWidth());
    inside->addWidget(log_, 1);

    warning_ = new QLabel(box);
    warning_->setObjectName(QStringLiteral("标签抢答警告"));
    warning_->setStyleSheet(QStringLiteral("color: #b22222;"));
    warning_->setWordWrap(true);
    warning_->hide();
    inside->addWidget(warning_);

    checkLine_ = new QLabel(box);
    checkLine_->setObjectName(QStringLiteral("标签抢答器测试"));
    checkLine_->setFont(large);
    checkLine_->hide();
    inside->addWidget(checkLine_);

    // Team names come from the rules file: shown as written, never as markup.
    for (QLabel* label : {status_, fouls_, warning_, checkLine_})
        label->setTextFormat(Qt::PlainText);
    // Inside a dialog an auto-default button would react to Enter, so this is switched off for all
    // three.
    for (QPushButton* button : {open_, check_, confirmFoul_})
        button->setAutoDefault(false);
    connect(open_, &QPushButton::clicked, this, &BuzzPanel::openRequested);
    connect(confirmFoul_, &QPushButton::clicked, this, &BuzzPanel::foulConfirmRequested);
    // toggled also comes when code changes the button, so the line follows either way. The prompt
    // is set before checkToggled goes out, so a receiver that calls setCheckLine() at once has its
    // text kept.
    connect(check_, &QPushButton::toggled, this, [this](bool on) {
        checkLine_->setVisible(on);
        checkLine_->setText(on ? QStringLiteral("按各队的抢答键试一试") : QString());
        emit checkToggled(on);
    });
}

void BuzzPanel::setStatus(const QString& text)
{
    status_->setText(text);
}

void BuzzPanel::setTied(const QList<int>& teams, const QStringList& names)
{
    // Deleting a button also takes it out of the row's layout. An empty list of teams therefore
    // just clears the row.
    qDeleteAll(tiedButtons_);
    tiedButtons_.clear();
    for (const int team : teams) {
        // team is an index into names, which lists the teams by number and does not run parallel
        // to teams. With teams 0 and 2 the first and third names are used, and the object names
        // end in 1 and 3. An index out of range gives an empty name.
        auto* button = new QPushButton(QStringLiteral("选定%1").arg(names.value(team)), this);
        button->setObjectName(QStringLiteral("按钮选定%1").arg(team + 1));
        button->setAutoDefault(false);
        // team is captured by value, as the loop variable is gone when the click comes.
        connect(button, &QPushButton::clicked, this, [this, team] { emit picked(team); });
        tiedRow_->addWidget(button);
        tiedButtons_ << button;
    }
}

void BuzzPanel::setPendingFouls(const QStringList& names)
{
    fouls_->setText(names.isEmpty() ? QString() : QStringLiteral("待确认犯规：%1").arg(names.join(QStringLiteral("、"))));
    // The label lists every pending foul, but the button names the last: for 红队 and 蓝队 it reads
    // "确认蓝队犯规 (K)". foulConfirmRequested carries no team, so the receiver has to confirm that same
    // last one.
    confirmFoul_->setEnabled(!names.isEmpty());
    confirmFoul_->setText(names.isEmpty() ? QStringLiteral("确认犯规 (K)") : QStringLiteral("确认%1犯规 (K)").arg(names.last()));
}

void BuzzPanel::addLogLine(const QString& line)
{
    log_->addItem(line);
    while (log_->count() > kLogLines)
        delete log_->takeItem(0);
    log_->scrollToBottom();
}

void BuzzPanel::clearLog()
{
    log_->clear();
}

void BuzzPanel::setWarning(const QString& text)
{
    warning_->setText(text);
    // An empty text hides the label, which then takes no room in the column.
    warning_->setVisible(!text.isEmpty());
}

void BuzzPanel::setCheckLine(const QString& text)
{
    // Changes the text only. The line is visible just while the check is on, so a text set at
    // other times is not seen, and the next toggle overwrites it.
    checkLine_->setText(text);
}

bool BuzzPanel::isChecking() const
{
    return check_->isChecked();
}

bool BuzzPanel::lockOutOnFoul() const
{
    // No signal tells of a change to this box; the value has to be asked for when it is needed.
    return lockOut_->isChecked();
}
