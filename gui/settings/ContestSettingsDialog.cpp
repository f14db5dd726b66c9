/*
 * Edits a contest's teams, buzz-in keys, points per group, answer times and rounds in a two-page
 * dialog and writes them to the rules file and the timer settings. Teams and group rules live in
 * their tables' cells and controls, read out by teams() and rules(); rounds live in roundRows_,
 * from which showRounds builds the controls. An edit to a round runs roundsChanged, which composes
 * the file's text, reads it back and puts the problems by their rows. save runs that check again,
 * asks problem() for the first fault and writes when there is none.
 */
#include "gui/settings/ContestSettingsDialog.h"

#include "core/contest/AnswerTimer.h"
#include "core/contest/RoundPlan.h"
#include "core/files/ContestRulesFile.h"
#include "core/files/Settings.h"
#include "core/files/SettingsFile.h"
#include "gui/common/Notices.h"
#include "gui/console/ContestKeys.h"
#include "gui/console/ControlTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The largest score and stake the rules file takes.
constexpr int kLargestPoints = 1000000;
// The timer's own limit: an hour.
constexpr int kMostSeconds = 3600;

// Where a team row keeps its key: the key code, and whether it is the keypad's.
constexpr int kKeyRole = Qt::UserRole;
// The key code alone does not tell the keypad's 1 from the 1 in the top row, so this flag is
// stored beside it.
constexpr int kKeypadRole = Qt::UserRole + 1;

enum TeamColumn { kNameColumn, kKeyColumn };
// buildRules makes its table with the literal 6 and a list of labels in this order; a column added
// here needs both changed.
enum RuleColumn { kGroupColumn, kKindColumn, kRightColumn, kWrongColumn, kFoulColumn, kStakesColumn };
// The last enumerator is the number of columns and must stay last. The header labels in
// buildRounds follow this order, with an empty one over kRoundCount because the count and
// kRoundPer share the heading 题数.
enum RoundColumn {
    kRoundName,
    kRoundGroup,
    kRoundKind,
    kRoundPer,
    kRoundCount,
    kRoundTime,
    kRoundPoints,
    kRoundEliminate,
    kRoundSteps,
    kRoundProblem,
    kRoundColumns
};

// The round kinds in the order of the chooser.
constexpr RoundPlan::Kind kRoundKinds[] = {RoundPlan::Kind::InTurn, RoundPlan::Kind::BuzzIn, RoundPlan::Kind::Stakes,
                                           RoundPlan::Kind::Board, RoundPlan::Kind::Judges};

int roundKindIndex(RoundPlan::Kind kind)
{
    for (int i = 0; i < int(std::size(kRoundKinds)); ++i)
        if (kRoundKinds[i] == kind)
            return i;
    return 0;
}

// The points a round of kind is written with until the presenter types others.
QString defaultRoundPoints(RoundPlan::Kind kind)
{
    switch (kind) {
    case RoundPlan::Kind::BuzzIn:
        return QStringLiteral("10,-10,-10");
    case RoundPlan::Kind::Stakes:
        return QStringLiteral("10/20/30");
    case RoundPlan::Kind::Judges:
        return {};
    default:
        return QStringLiteral("10,0");
    }
}

const QString kNoKey = QStringLiteral("（没有）");
// Text for the notice alone. Whether a key is refused is decided by isReservedKey, so this list
// has to be changed by hand when that does.
const QString kReservedKeys = QStringLiteral("A S D F T R B Y N K、PageUp、PageDown、空格、回车、F2、F11");

// The kinds in the order of the chooser.
constexpr GroupRule::Kind kKinds[] = {GroupRule::Kind::Plain, GroupRule::Kind::BuzzIn, GroupRule::Kind::Stakes};

QString kindName(GroupRule::Kind kind)
{
    switch (kind) {
    case GroupRule::Kind::BuzzIn:
        return QStringLiteral("抢答（对、错、犯规）");
    case GroupRule::Kind::Stakes:
        return QStringLiteral("押分（答对加、答错扣）");
    case GroupRule::Kind::Plain:
        break;
    }
    return QStringLiteral("轮流答（对、错）");
}

QSpinBox* pointsBox(qint64 value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(-kLargestPoints, kLargestPoints);
    // Clamped while still 64 bits wide: 5000000000 becomes 1000000, where a cast to int first
    // could turn it into an unrelated number.
    box->setValue(int(std::clamp<qint64>(value, -kLargestPoints, kLargestPoints)));
    return box;
}

QString stakesText(const QList<qint64>& stakes)
{
    QStringList parts;
    for (const qint64 stake : stakes)
        parts << QString::number(stake);
    return parts.join(u'/');
}

// A key as the rules file writes it: "1", "Q", "F5", "小键盘1"; nothing for
// a key the file cannot name (the buzz-in keys are digits, letters and F1–F12).
std::optional<TeamKey> fileKey(int key, bool keypad)
{
    // The codes of the digits, letters and function keys follow one another in Qt, so the distance
    // from the first gives the name: Key_F5 is 4 past Key_F1 and becomes F5. On the keypad digits
    // alone are accepted, and 3 becomes 小键盘3.
    QString text;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        text = QChar(u'0' + (key - Qt::Key_0));
    else if (!keypad && key >= Qt::Key_A && key <= Qt::Key_Z)
        text = QChar(u'A' + (key - Qt::Key_A));
    else if (!keypad && key >= Qt::Key_F1 && key <= Qt::Key_F12)
        text = QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    else
        return std::nullopt;
    return parseTeamKey(keypad ? QStringLiteral("小键盘") + text : text);
}

} // namespace

ContestSettingsDialog::ContestSettingsDialog(const ProgramPaths& paths, const QStringList& groups, Notices& notices,
                                             QWidget* parent)
    : QDialog(parent)
    , paths_(paths)
    , notices_(notices)
{
    setObjectName(QStringLiteral("比赛设置"));
    setWindowTitle(QStringLiteral("比赛设置"));
    // Names are trimmed before they are compared, so one that differs by a space at the end makes
    // no second entry; blank ones are dropped. The order given is kept.
    for (const QString& group : groups)
        if (!group.trimmed().isEmpty() && !groups_.contains(group.trimmed()))
            groups_ << group.trimmed();
    QStringList found;
    const ContestRules rules = readContestRulesForEditing(paths_.contestRulesFile(), &found);
    const TimerSettings timer = SettingsStore(paths_).timer();
    loadedObjective_ = timer.objectiveSeconds;
    loadedSubjective_ = timer.subjectiveSeconds;

    problems_ = named(new QLabel(this), u"标签文件问题");
    problems_->setWordWrap(true);
    problems_->setTextFormat(Qt::PlainText);
    problems_->setStyleSheet(QStringLiteral("color: #b00000;"));
    problems_->setText(QStringLiteral("文件里有写错的行，下面显示的是能读懂的部分；保存时按下面的内容改写这些设置：\n")
                       + found.join(u'\n'));
    problems_->setVisible(!found.isEmpty());

    // The order of these calls matters. buildRounds ends in roundsChanged, which through rules()
    // reads the team table, the rule rows, the starting points and the buzz-in chooser, so all of
    // them must exist by then.
    QWidget* teams = buildTeams();
    for (const TeamSpec& team : rules.teams)
        addTeamRow(teamTable_->rowCount(), team);
    QWidget* ruleBox = buildRules(groups, rules);
    QWidget* contest = buildContest(rules);
    QWidget* rounds = buildRounds();
    // judges_ is made by buildRounds, so its value can be set only now. The check run while the
    // rounds were built saw the box at its minimum of 1; save checks again with the value in the
    // box at that time. A count of 0 becomes 1.
    judges_->setValue(std::clamp(rules.judges, 1, kMaxJudges));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* saveButton = named(buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole), u"按钮保存");
    named(buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole), u"按钮取消");
    saveButton->setDefault(true);
    auto* effect = named(
        new QLabel(QStringLiteral("保存后立即生效，各队总分从题库里的比分记录重新算出：改了名的队伍（抢答键不变）"
                                  "带着原来的分数，新队伍从起始分算起。要所有队伍重新开始，请在控制台按“新比赛”。"
                                  "没有队伍就不计分。"),
                   this),
        u"标签生效说明");
    effect->setWordWrap(true);

    auto* main = new QWidget(this);
    auto* upper = new QHBoxLayout;
    upper->addWidget(teams, 1);
    upper->addWidget(contest);
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->addLayout(upper, 1);
    mainColumn->addWidget(ruleBox, 1);
    auto* pages = named(new QTabWidget(this), u"页比赛设置");
    pages->addTab(main, QStringLiteral("队伍和计分"));
    pages->addTab(rounds, QStringLiteral("环节"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(problems_);
    column->addWidget(pages, 1);
    column->addWidget(effect);
    column->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateButtons();

    // Room for six teams and six groups without scrolling, inside the
    // smallest screen a venue's laptop has (1024 × 768 less the task bar).
    QSize size(820, 640);
    if (const QScreen* shown = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // 40 and 60 pixels are taken off the free area, since resize does not count the window's
        // frame. A free area of 1024 × 728 gives 984 × 668 and keeps 820 × 640; one of 800 × 560
        // cuts the dialog to 760 × 500.
        const QSize room = shown->availableGeometry().size() - QSize(40, 60);
        size = size.boundedTo(room);
    }
    resize(size);
}

QWidget* ContestSettingsDialog::buildTeams()
{
    auto* box = new QGroupBox(QStringLiteral("队伍（按显示的顺序；双击队名可以改名）"), this);
    teamTable_ = named(new QTableWidget(0, 2, box), u"表格队伍");
    teamTable_->setHorizontalHeaderLabels({QStringLiteral("队名"), QStringLiteral("抢答键")});
    teamTable_->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    teamTable_->horizontalHeader()->setSectionResizeMode(kKeyColumn, QHeaderView::ResizeToContents);
    teamTable_->verticalHeader()->setVisible(true);
    teamTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    teamTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    teamTable_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);

    addButton_ = named(new QPushButton(QStringLiteral("添加队伍"), box), u"按钮添加队伍");
    removeButton_ = named(new QPushButton(QStringLiteral("删除队伍"), box), u"按钮删除队伍");
    upButton_ = named(new QPushButton(QStringLiteral("上移"), box), u"按钮上移");
    downButton_ = named(new QPushButton(QStringLiteral("下移"), box), u"按钮下移");
    keyButton_ = named(new QPushButton(QStringLiteral("按键…"), box), u"按钮按键");
    keyButton_->setToolTip(QStringLiteral("点一下，再按这一队的抢答键（或抢答器上这一队的按钮）"));
    clearKeyButton_ = named(new QPushButton(QStringLiteral("不用抢答键"), box), u"按钮清除按键");
    keyHint_ = named(new QLabel(box), u"标签按键提示");
    keyHint_->setWordWrap(true);

    auto* edit = new QVBoxLayout;
    for (QPushButton* button : {addButton_, removeButton_, upButton_, downButton_, keyButton_, clearKeyButton_}) {
        // Push buttons in a dialog are auto-default: with the focus on one of these, Enter would
        // press it in place of 保存.
        button->setAutoDefault(false);
        edit->addWidget(button);
    }
    edit->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(teamTable_, 1);
    row->addLayout(edit);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(row, 1);
    layout->addWidget(keyHint_);

    connect(addButton_, &QPushButton::clicked, this, [this] {
        // The new row's index is the old count: with three teams it is 3 and the name 新队伍4. After
        // deletions that name may already be in use; problem() finds that at saving.
        const int row = teamTable_->rowCount();
        addTeamRow(row, TeamSpec{QStringLiteral("新队伍%1").arg(row + 1), {}});
        teamTable_->setCurrentCell(row, kNameColumn);
        teamTable_->editItem(teamTable_->item(row, kNameColumn));
        updateButtons();
    });
    connect(removeButton_, &QPushButton::clicked, this, [this] {
        // takingRow_ is a row number and would point to another team once a row is gone, so the
        // capture ends first.
        stopTakingKey();
        teamTable_->removeRow(teamTable_->currentRow());
        updateButtons();
    });
    connect(upButton_, &QPushButton::clicked, this, [this] { move(-1); });
    connect(downButton_, &QPushButton::clicked, this, [this] { move(1); });
    connect(keyButton_, &QPushButton::clicked, this, [this] {
        if (takingKey_)
            stopTakingKey();
        else
            takeKey();
    });
    connect(clearKeyButton_, &QPushButton::clicked, this, [this] {
        stopTakingKey();
        if (teamTable_->currentRow() >= 0)
            setRowKey(teamTable_->currentRow(), TeamKey{});
    });
    connect(teamTable_, &QTableWidget::currentCellChanged, this, [this] {
        // The key asked for belongs to the row that was selected when the capture began; moving to
        // another cell ends the capture, so the key cannot go to a team the presenter has left.
        stopTakingKey();
        updateButtons();
    });
    return box;
}

QWidget* ContestSettingsDialog::buildRules(const QStringList& groups, const ContestRules& rules)
{
    auto* box = new QGroupBox(QStringLiteral("每个组别的计分规则（没改过的组别按答对 10、答错 0 计分）"), this);
    QStringList shown;
    for (const QString& group : groups)
        if (!group.trimmed().isEmpty() && !shown.contains(group.trimmed()))
            shown << group.trimmed();
    // A rule for a group no longer on the list is kept and shown, so that it is not lost unseen.
    QStringList others = rules.groups.keys();
    others.sort();
    for (const QString& group : std::as_const(others))
        if (!shown.contains(group))
            shown << group;

    ruleTable_ = named(new QTableWidget(int(shown.size()), 6, box), u"表格计分规则");
    ruleTable_->setHorizontalHeaderLabels({QStringLiteral("组别"), QStringLiteral("计分方式"), QStringLiteral("答对"),
                                           QStringLiteral("答错或超时"), QStringLiteral("犯规"),
                                           QStringLiteral("押分选项（用 / 隔开）")});
    ruleTable_->verticalHeader()->setVisible(false);
    ruleTable_->setSelectionMode(QAbstractItemView::NoSelection);
    ruleTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ruleTable_->horizontalHeader()->setSectionResizeMode(kStakesColumn, QHeaderView::Stretch);
    for (int i = 0; i < shown.size(); ++i) {
        const QString& group = shown[i];
        const GroupRule rule = rules.ruleFor(group);
        RuleRow row;
        row.group = group;
        auto* name = new QTableWidgetItem(group);
        name->setFlags(Qt::ItemIsEnabled);
        ruleTable_->setItem(i, kGroupColumn, name);
        row.kind = new QComboBox(ruleTable_);
        row.kind->setObjectName(QStringLiteral("规则方式_") + group);
        for (const GroupRule::Kind kind : kKinds)
            row.kind->addItem(kindName(kind));
        // The enum's value is used as the position in the chooser, as in showKind and
        // roundsChanged, while rules() goes through kKinds. The enum and kKinds must therefore
        // keep the same order.
        row.kind->setCurrentIndex(int(rule.kind));
        row.right = pointsBox(rule.right, ruleTable_);
        row.right->setObjectName(QStringLiteral("规则答对_") + group);
        row.wrong = pointsBox(rule.wrong, ruleTable_);
        row.wrong->setObjectName(QStringLiteral("规则答错_") + group);
        // A rule of another kind has no foul to show, so the box starts at -10, and the stakes
        // field likewise at 10/20/30, ready for a change of kind. rules() reads the foul for
        // BuzzIn alone and the stakes for Stakes alone, so these starting values go no further
        // until then.
        row.foul = pointsBox(rule.kind == GroupRule::Kind::BuzzIn ? rule.foul : -10, ruleTable_);
        row.foul->setObjectName(QStringLiteral("规则犯规_") + group);
        row.stakes = new QLineEdit(rule.kind == GroupRule::Kind::Stakes ? stakesText(rule.stakes) : QStringLiteral("10/20/30"),
                                   ruleTable_);
        row.stakes->setObjectName(QStringLiteral("规则押分_") + group);
        ruleTable_->setCellWidget(i, kKindColumn, row.kind);
        ruleTable_->setCellWidget(i, kRightColumn, row.right);
        ruleTable_->setCellWidget(i, kWrongColumn, row.wrong);
        ruleTable_->setCellWidget(i, kFoulColumn, row.foul);
        ruleTable_->setCellWidget(i, kStakesColumn, row.stakes);
        showKind(row);
        connect(row.kind, &QComboBox::currentIndexChanged, this, [row] { showKind(row); });
        ruleRows_ << row;
    }
    auto* layout = new QVBoxLayout(box);
    if (shown.isEmpty())
        layout->addWidget(new QLabel(QStringLiteral("组别列表是空的：先在“设置”里写好组别，这里才能给每个组别定规则。"), box));
    layout->addWidget(ruleTable_, 1);
    return box;
}

QWidget* ContestSettingsDialog::buildContest(const ContestRules& rules)
{
    auto* box = new QGroupBox(QStringLiteral("比赛"), this);
    start_ = named(pointsBox(rules.start, box), u"数值起始分");
    buzz_ = named(new QComboBox(box), u"选择抢答方式");
    buzz_->addItem(QStringLiteral("读完题按 B 开始"));
    buzz_->addItem(QStringLiteral("题目一出现就可以"));
    // rules() turns the same two positions back into the mode, so the order of the two entries
    // matters: 1 is During, 0 is After.
    buzz_->setCurrentIndex(rules.buzz == BuzzMode::During ? 1 : 0);
    objectiveSeconds_ = named(new QSpinBox(box), u"数值客观题秒数");
    subjectiveSeconds_ = named(new QSpinBox(box), u"数值主观题秒数");
    for (QSpinBox* seconds : {objectiveSeconds_, subjectiveSeconds_}) {
        seconds->setRange(0, kMostSeconds);
        seconds->setSuffix(QStringLiteral(" 秒"));
        // Qt shows this text at the box's minimum, here 0, so an untimed answer needs no switch of
        // its own.
        seconds->setSpecialValueText(QStringLiteral("不计时"));
    }
    objectiveSeconds_->setValue(loadedObjective_);
    subjectiveSeconds_->setValue(loadedSubjective_);
    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("新比赛时每队的分数"), start_);
    form->addRow(QStringLiteral("抢答组别的抢答"), buzz_);
    form->addRow(QStringLiteral("客观题答题时间"), objectiveSeconds_);
    form->addRow(QStringLiteral("主观题答题时间"), subjectiveSeconds_);
    return box;
}

QWidget* ContestSettingsDialog::buildRounds()
{
    auto* page = new QWidget(this);
    auto* hint = named(new QLabel(QStringLiteral("比赛按环节进行时，一行一个环节，按表里的顺序进行；一个环节也没有就按组别进行。"
                                                 "题数“每队”是每队各答几题，“共”是整个环节几题；计分写法：必答、选答 10,0，"
                                                 "抢答 10,-10,-10（对,错,犯规），风险 10/20/30（押分），评委环节不写。"),
                                  page),
                       u"标签环节说明");
    hint->setWordWrap(true);
    // The reader's own bounds: a number the file would refuse cannot be typed.
    judges_ = named(new QSpinBox(page), u"judgesCount");
    judges_->setRange(1, kMaxJudges);
    judges_->setSuffix(QStringLiteral(" 位"));
    judges_->setAccessibleName(QStringLiteral("评委人数"));
    auto* judgesLabel = named(new QLabel(QStringLiteral("评委人数"), page), u"标签评委人数");
    judgesLabel->setBuddy(judges_);
    auto* judgesNote = named(new QLabel(QStringLiteral("只用于“评委”类型的环节：每题要录入这么多位评委的分数（1 到 %1 位），"
                                                       "五位及以上时去掉一个最高分和一个最低分。")
                                            .arg(kMaxJudges),
                                        page),
                             u"标签评委人数说明");
    judgesNote->setWordWrap(true);
    roundTable_ = named(new QTableWidget(0, kRoundColumns, page), u"roundsTable");
    roundTable_->setAccessibleName(QStringLiteral("环节"));
    roundTable_->setHorizontalHeaderLabels({QStringLiteral("环节名"), QStringLiteral("组别"), QStringLiteral("类型"),
                                            QStringLiteral("题数"), QString(), QStringLiteral("答题时间"), QStringLiteral("计分"),
                                            QStringLiteral("淘汰"), QStringLiteral("分步"), QStringLiteral("问题")});
    roundTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    roundTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    roundTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    roundTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    roundTable_->horizontalHeader()->setSectionResizeMode(kRoundProblem, QHeaderView::Stretch);

    addRoundButton_ = named(new QPushButton(QStringLiteral("添加环节"), page), u"按钮添加环节");
    removeRoundButton_ = named(new QPushButton(QStringLiteral("删除环节"), page), u"按钮删除环节");
    roundUpButton_ = named(new QPushButton(QStringLiteral("上移"), page), u"按钮环节上移");
    roundDownButton_ = named(new QPushButton(QStringLiteral("下移"), page), u"按钮环节下移");
    roundProblem_ = named(new QLabel(page), u"标签环节问题");
    planProblems_ = named(new QLabel(page), u"标签环节整体问题");
    for (QLabel* label : {roundProblem_, planProblems_}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: #b00000;"));
    }

    auto* edit = new QVBoxLayout;
    for (QPushButton* button : {addRoundButton_, removeRoundButton_, roundUpButton_, roundDownButton_}) {
        button->setAutoDefault(false);
        edit->addWidget(button);
    }
    edit->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(roundTable_, 1);
    row->addLayout(edit);
    auto* judgesRow = new QHBoxLayout;
    judgesRow->addWidget(judgesLabel);
    judgesRow->addWidget(judges_);
    judgesRow->addWidget(judgesNote, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(hint);
    layout->addLayout(judgesRow);
    layout->addLayout(row, 1);
    layout->addWidget(roundProblem_);
    layout->addWidget(planProblems_);

    connect(addRoundButton_, &QPushButton::clicked, this, [this] {
        const int at = roundTable_->currentRow() >= 0 ? roundTable_->currentRow() + 1 : int(roundRows_.size());
        addRoundRow(at);
    });
    connect(removeRoundButton_, &QPushButton::clicked, this, [this] {
        const int at = roundTable_->currentRow();
        if (at < 0 || at >= roundRows_.size())
            return;
        roundRows_.removeAt(at);
        // The selection stays at the same position or moves to the new last row: deleting row 2 of
        // three selects row 1. Deleting the only round gives -1, which showRounds takes as no
        // selection.
        showRounds(std::min(at, int(roundRows_.size()) - 1));
    });
    connect(roundUpButton_, &QPushButton::clicked, this, [this] { moveRound(-1); });
    connect(roundDownButton_, &QPushButton::clicked, this, [this] { moveRound(1); });
    connect(roundTable_, &QTableWidget::currentCellChanged, this, &ContestSettingsDialog::updateRoundButtons);

    // The rows as the file has them; a wrong line as far as it reads (the
    // problems label above says what was wrong), so that its row saves what it shows.
    const QList<RoundFileLine> lines = readRoundLinesForEditing(paths_.contestRulesFile());
    for (int i = 0; i < lines.size(); ++i) {
        const RoundFileLine& line = lines[i];
        RoundRow round;
        // The line's place and its text as read travel with the row through moves and edits.
        // roundEdits hands both over beside the new text, so a row can still be traced to the line
        // it came from.
        round.origin = i;
        round.read = line.text;
        round.name = line.name;
        RoundLineProblem problem;
        if (const std::optional<RoundPlan> plan = parseRoundLine(line.name, line.value, &problem)) {
            round.group = plan->group;
            round.kind = plan->kind;
            round.perTeam = plan->perTeam;
            round.count = plan->count;
            round.seconds = plan->seconds;
            round.points = plan->kind == RoundPlan::Kind::Judges ? QString() : ruleText(plan->rule);
            round.eliminate = plan->eliminate;
            round.stepwise = plan->stepwise;
        } else {
            // The line did not parse, so it is taken apart by position: group, kind, count, time,
            // points. The points contain commas themselves, so the optional fields are first
            // removed from the end, 分步 before 淘汰. In “甲组,抢答,九题,20秒,10,-10,-10,淘汰=1,分步” the count
            // cannot be read, but the fields from the fifth on are still 10,-10,-10.
            QStringList fields = ContestRulesLines::plainPunctuation(line.value).split(u',');
            for (QString& field : fields)
                field = field.trimmed();
            if (!fields.isEmpty() && fields.last() == QStringLiteral("分步")) {
                round.stepwise = true;
                fields.removeLast();
            }
            static const QRegularExpression eliminate(QStringLiteral("^淘汰\\s*=\\s*(\\d{1,3})"));
            if (!fields.isEmpty()) {
                if (const QRegularExpressionMatch match = eliminate.match(fields.last()); match.hasMatch()) {
                    round.eliminate = match.captured(1).toInt();
                    fields.removeLast();
                }
            }
            round.group = fields.value(0);
            round.kind = roundKindNamed(fields.value(1)).value_or(RoundPlan::Kind::InTurn);
            // The pattern is not tied to the end of the field: 共12道 still reads as 12, and a count
            // of 0 is raised to 1. A field that does not match leaves the values RoundRow starts
            // with.
            static const QRegularExpression count(QStringLiteral("^(每队|共)\\s*(\\d{1,4})"));
            if (const QRegularExpressionMatch match = count.match(fields.value(2)); match.hasMatch()) {
                round.perTeam = match.captured(1) == QStringLiteral("每队");
                round.count = std::clamp(match.captured(2).toInt(), 1, kMaxRoundQuestions);
            }
            static const QRegularExpression seconds(QStringLiteral("^(\\d{1,4})"));
            if (fields.value(3) == QStringLiteral("不计时"))
                round.seconds = 0;
            else if (const QRegularExpressionMatch match = seconds.match(fields.value(3)); match.hasMatch())
                round.seconds = std::clamp(match.captured(1).toInt(), 0, kMaxRoundSeconds);
            // Everything from the fifth field on is points, joined again with the commas that
            // split them; a line without such a field gets the kind's usual points.
            round.points = fields.size() > 4 ? fields.mid(4).join(u',') : defaultRoundPoints(round.kind);
        }
        roundRows_ << round;
    }
    showRounds(roundRows_.isEmpty() ? -1 : 0);
    return page;
}

void ContestSettingsDialog::offerBankGroups(const QStringList& groups)
{
    const qsizetype before = groups_.size();
    for (const QString& group : groups)
        if (!group.trimmed().isEmpty() && !groups_.contains(group.trimmed()))
            groups_ << group.trimmed();
    // Rebuilding the table replaces its controls, so it is done only when a name was really added.
    // The names go to the group choosers of the rounds; the rule table keeps the rows it was built
    // with.
    if (groups_.size() != before)
        showRounds(roundTable_->currentRow());
}

void ContestSettingsDialog::addRoundRow(int row)
{
    RoundRow round;
    QStringList names;
    for (const RoundRow& other : std::as_const(roundRows_))
        names << other.name;
    const QString numbers = QStringLiteral("一二三四五六七八九十");
    // The first free name is taken, counting from 1: beside 第一环节 and 第二环节 the new round is 第三环节.
    // The numerals end at ten, so the eleventh becomes 第11环节.
    for (int n = 1; round.name.isEmpty() || names.contains(round.name); ++n)
        round.name = n <= numbers.size() ? QStringLiteral("第%1环节").arg(numbers[n - 1]) : QStringLiteral("第%1环节").arg(n);
    round.group = groups_.value(0);
    roundRows_.insert(row, round);
    showRounds(row);
}

void ContestSettingsDialog::moveRound(int by)
{
    const int row = roundTable_->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= roundRows_.size())
        return;
    // The whole row changes place, its origin included, and the selection goes with it, so
    // repeated presses move the same round on.
    roundRows_.swapItemsAt(row, to);
    showRounds(to);
}

void ContestSettingsDialog::showRounds(int current)
{
    // Dropping the rows first removes the old controls, whose handlers carry the row numbers from
    // before the change. Code that inserts, removes or moves entries of roundRows_ must therefore
    // come back here.
    roundTable_->setRowCount(0);
    roundTable_->setRowCount(int(roundRows_.size()));
    for (int r = 0; r < roundRows_.size(); ++r) {
        const RoundRow& round = roundRows_[r];
        // Each control writes its part of the row, then the rows are checked again.
        const auto changed = [this, r](auto set) {
            // The handler keeps the row's number and looks the row up at each call, because a
            // reference into the list would not survive an insertion.
            return [this, r, set](auto value) {
                if (r >= roundRows_.size())
                    return;
                set(roundRows_[r], value);
                // This refreshes texts and enabled states but does not rebuild the table, so the
                // field being typed in keeps its cursor.
                roundsChanged();
            };
        };
        auto* name = new QLineEdit(round.name, roundTable_);
        name->setObjectName(QStringLiteral("环节名"));
        // Connected after the value is set, here and for the controls below, so filling a row sets
        // off no check; a single one for all rows follows the loop.
        connect(name, &QLineEdit::textChanged, this, changed([](RoundRow& row, const QString& text) { row.name = text; }));

        auto* group = new QComboBox(roundTable_);
        group->setObjectName(QStringLiteral("环节组别"));
        group->setEditable(true);
        group->addItems(groups_);
        // A group from the file that is not among groups_ is added to this row's list, so that it
        // can be chosen again after another was tried.
        if (!round.group.isEmpty() && !groups_.contains(round.group))
            group->addItem(round.group);
        group->setCurrentText(round.group);
        connect(group, &QComboBox::currentTextChanged, this,
                changed([](RoundRow& row, const QString& text) { row.group = text; }));

        auto* kind = new QComboBox(roundTable_);
        kind->setObjectName(QStringLiteral("环节类型"));
        for (const RoundPlan::Kind each : kRoundKinds)
            kind->addItem(roundKindName(each));
        kind->setCurrentIndex(roundKindIndex(round.kind));

        auto* per = new QComboBox(roundTable_);
        per->setObjectName(QStringLiteral("环节题数方式"));
        per->addItems({QStringLiteral("每队"), QStringLiteral("共")});
        per->setCurrentIndex(round.perTeam ? 0 : 1);
        connect(per, &QComboBox::currentIndexChanged, this, changed([](RoundRow& row, int index) { row.perTeam = index == 0; }));

        auto* count = new QSpinBox(roundTable_);
        count->setObjectName(QStringLiteral("环节题数"));
        count->setRange(1, kMaxRoundQuestions);
        count->setSuffix(QStringLiteral(" 题"));
        count->setValue(round.count);
        connect(count, &QSpinBox::valueChanged, this, changed([](RoundRow& row, int value) { row.count = value; }));

        auto* time = new QSpinBox(roundTable_);
        time->setObjectName(QStringLiteral("环节时间"));
        time->setRange(0, kMaxRoundSeconds);
        time->setSuffix(QStringLiteral(" 秒"));
        time->setSpecialValueText(QStringLiteral("不计时"));
        time->setValue(round.seconds);
        connect(time, &QSpinBox::valueChanged, this, changed([](RoundRow& row, int value) { row.seconds = value; }));

        auto* points = new QLineEdit(round.points, roundTable_);
        points->setObjectName(QStringLiteral("环节计分"));
        points->setEnabled(round.kind != RoundPlan::Kind::Judges);
        points->setPlaceholderText(round.kind == RoundPlan::Kind::Judges ? QStringLiteral("评委打分") : QString());
        connect(points, &QLineEdit::textChanged, this, changed([](RoundRow& row, const QString& text) { row.points = text; }));

        // A new kind takes its own points unless those typed already fit it.
        connect(kind, &QComboBox::currentIndexChanged, this, [this, r, points](int index) {
            if (r >= roundRows_.size() || index < 0)
                return;
            RoundRow& row = roundRows_[r];
            row.kind = kRoundKinds[index];
            QString what;
            bool stakes = false;
            const std::optional<GroupRule> rule = ContestRulesLines::parseRuleValue(
                ContestRulesLines::plainPunctuation(row.points), &what, &stakes);
            const bool judges = row.kind == RoundPlan::Kind::Judges;
            // Points are replaced when the new kind has none, when they cannot be read, or when
            // they read as a rule of another kind. A change to Judges empties “10,0”.
            if (judges || !rule || rule->kind != ruleKindFor(row.kind)) {
                // Without the blocker setText would run the points field's own handler and with it
                // roundsChanged, which is called once below anyway.
                const QSignalBlocker quiet(points);
                row.points = defaultRoundPoints(row.kind);
                points->setText(row.points);
            }
            points->setEnabled(!judges);
            points->setPlaceholderText(judges ? QStringLiteral("评委打分") : QString());
            roundsChanged();
        });

        auto* eliminate = new QSpinBox(roundTable_);
        eliminate->setObjectName(QStringLiteral("环节淘汰"));
        // One less than the largest number of teams, so a round cannot be set to cut them all;
        // whether the cut fits the teams entered is left to the read-back.
        eliminate->setRange(0, kMostTeams - 1);
        eliminate->setSuffix(QStringLiteral(" 队"));
        eliminate->setSpecialValueText(QStringLiteral("不淘汰"));
        eliminate->setValue(round.eliminate);
        connect(eliminate, &QSpinBox::valueChanged, this, changed([](RoundRow& row, int value) { row.eliminate = value; }));

        auto* steps = new QCheckBox(roundTable_);
        steps->setObjectName(QStringLiteral("环节分步"));
        steps->setToolTip(QStringLiteral("先出题面，按 O 出选项，最后出答案"));
        steps->setChecked(round.stepwise);
        connect(steps, &QCheckBox::toggled, this, changed([](RoundRow& row, bool on) { row.stepwise = on; }));

        const QList<std::pair<int, QWidget*>> cells = {
            {kRoundName, name}, {kRoundGroup, group},   {kRoundKind, kind},           {kRoundPer, per},    {kRoundCount, count},
            {kRoundTime, time}, {kRoundPoints, points}, {kRoundEliminate, eliminate}, {kRoundSteps, steps}};
        for (const auto& [column, widget] : cells)
            roundTable_->setCellWidget(r, column, widget);
        auto* problem = new QTableWidgetItem;
        problem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        problem->setForeground(QColor(0xb0, 0, 0));
        // The item has to be in place before roundsChanged below, which writes the row's problem
        // into it.
        roundTable_->setItem(r, kRoundProblem, problem);
    }
    roundsChanged();
    if (current >= 0 && current < roundTable_->rowCount())
        roundTable_->setCurrentCell(current, kRoundName);
    updateRoundButtons();
}

void ContestSettingsDialog::updateRoundButtons()
{
    const int row = roundTable_->currentRow();
    addRoundButton_->setEnabled(roundRows_.size() < kMaxRounds);
    removeRoundButton_->setEnabled(row >= 0);
    roundUpButton_->setEnabled(row > 0);
    roundDownButton_->setEnabled(row >= 0 && row + 1 < roundRows_.size());
}

QString ContestSettingsDialog::roundLine(const RoundRow& row)
{
    // Group 甲组, 每队, 3 questions, 30 seconds, points “10，0”, one team cut and 分步 give 甲组, the
    // kind's name, then 每队3题,30秒,10,0,淘汰=1,分步. buildRounds takes a faulty line apart in this same
    // order, so the two must change together.
    QStringList fields{row.group.trimmed(), roundKindName(row.kind),
                       QStringLiteral("%1%2题").arg(row.perTeam ? QStringLiteral("每队") : QStringLiteral("共")).arg(row.count),
                       row.seconds > 0 ? QStringLiteral("%1秒").arg(row.seconds) : QStringLiteral("不计时")};
    if (row.kind != RoundPlan::Kind::Judges && !row.points.trimmed().isEmpty()) {
        // Points that read are written the file's own way ("10,0" for "10，0"); others as typed, for the reader to refuse.
        QString what;
        bool stakes = false;
        const std::optional<GroupRule> rule = ContestRulesLines::parseRuleValue(ContestRulesLines::plainPunctuation(row.points),
                                                                                &what, &stakes);
        fields << (rule ? ruleText(*rule) : row.points.trimmed());
    }
    if (row.eliminate > 0)
        fields << QStringLiteral("淘汰=%1").arg(row.eliminate);
    if (row.stepwise)
        fields << QStringLiteral("分步");
    return row.name.trimmed() + u'=' + fields.join(u',');
}

QStringList ContestSettingsDialog::roundLines() const
{
    QStringList lines;
    for (const RoundRow& row : roundRows_)
        lines << roundLine(row);
    return lines;
}

QList<RoundLineEdit> ContestSettingsDialog::roundEdits() const
{
    QList<RoundLineEdit> edits;
    for (const RoundRow& row : roundRows_)
        edits << RoundLineEdit{roundLine(row), row.origin, row.read};
    return edits;
}

std::optional<GroupRule> ContestSettingsDialog::roundRule(const QString& group) const
{
    // The first round of the group that reads decides. Judges' rounds are passed over because they
    // carry no points, and a line with a mistake because it yields no rule. With a round at 10,0
    // and a later one at 20,0 for the same group the answer is 10,0.
    for (const RoundRow& row : roundRows_) {
        if (row.kind == RoundPlan::Kind::Judges || row.group.trimmed() != group)
            continue;
        RoundLineProblem problem;
        const QString line = roundLine(row);
        // Split at the first = alone: the second section keeps the rest whole, so the = of 淘汰=1
        // stays in the value.
        const std::optional<RoundPlan> round = parseRoundLine(line.section(u'=', 0, 0), line.section(u'=', 1), &problem);
        if (round)
            return round->rule;
    }
    return std::nullopt;
}

void ContestSettingsDialog::roundsChanged()
{
    // A group a round scores by takes the round's rule: the two must agree, and the round is where it is edited.
    for (const RuleRow& row : std::as_const(ruleRows_)) {
        // The copy into the controls must come before contestRulesTextWith below, because rules()
        // reads the group's rule from them. When no round scores the group any more, the values
        // last copied stay and the row can be edited again.
        const std::optional<GroupRule> rule = roundRule(row.group);
        for (QWidget* control : std::initializer_list<QWidget*>{row.kind, row.right, row.wrong, row.foul, row.stakes}) {
            control->setToolTip(rule ? QStringLiteral("这个组别按“环节”页里它的环节计分，请在那里改。") : QString());
            const QSignalBlocker quiet(control);
            if (rule) {
                row.kind->setCurrentIndex(int(rule->kind));
                row.right->setValue(int(rule->right));
                row.wrong->setValue(int(rule->wrong));
                // Foul and stakes are copied only for the kind that uses them; for another kind
                // the controls keep what they held, and rules() does not read them.
                if (rule->kind == GroupRule::Kind::BuzzIn)
                    row.foul->setValue(int(rule->foul));
                if (rule->kind == GroupRule::Kind::Stakes)
                    row.stakes->setText(stakesText(rule->stakes));
            }
        }
        // showKind goes first since it enables controls by kind; under a round's rule all five are
        // then disabled. Without one the chooser has to be enabled here, as showKind does not
        // touch it.
        showKind(row);
        if (rule)
            for (QWidget* control : std::initializer_list<QWidget*>{row.kind, row.right, row.wrong, row.foul, row.stakes})
                control->setEnabled(false);
        else
            row.kind->setEnabled(true);
    }

    // The file as it would be saved, read back with the reader's own checks,
    // each problem put by the row whose line it is on.
    roundProblemTexts_ = QStringList(roundRows_.size());
    QString text;
    QList<int> lines;
    QString error;
    QStringList others;
    QStringList order;
    for (const RuleRow& row : std::as_const(ruleRows_))
        order << row.group;
    roundsFileError_.clear();
    // The composed text comes back in memory, with the line numbers of the rounds. If it cannot be
    // composed, the error is shown under the table and kept in roundsFileError_, which problem()
    // reports at saving.
    if (!contestRulesTextWith(paths_.contestRulesFile(), rules(), order, roundEdits(), &text, &lines, &error)) {
        roundsFileError_ = error;
        others << error;
    } else {
        QStringList messages;
        QList<RulesProblem> located;
        readContestRulesText(text, paths_.contestRulesFile(), &messages, &located);
        for (const RulesProblem& problem : std::as_const(located)) {
            const int row = int(lines.indexOf(problem.line));
            if (problem.line > 0 && row >= 0)
                roundProblemTexts_[row] += (roundProblemTexts_[row].isEmpty() ? QString() : QStringLiteral(" ")) + problem.text;
            else if (problem.text.contains(QStringLiteral("环节")))
                others << problem.text;
        }
    }
    // The message set here replaces what the reader may have said about the row, so this loop runs
    // after the read-back. The full-width ＝ counts as well.
    for (int r = 0; r < roundRows_.size(); ++r) {
        // Such a name would turn the line into a comment, a section or another name: the reader would not even see a round.
        const QString name = roundRows_[r].name.trimmed();
        if (name.startsWith(u';') || name.startsWith(u'#') || name.startsWith(u'[') || name.contains(u'=')
            || name.contains(u'＝'))
            roundProblemTexts_[r] = QStringLiteral("环节名“%1”里有 = 或以 ; # [ 开头，文件里写不下这个环节。请换一个名字。")
                                        .arg(name);
        if (QTableWidgetItem* item = roundTable_->item(r, kRoundProblem)) {
            item->setText(roundProblemTexts_[r]);
            item->setToolTip(roundProblemTexts_[r]);
        }
    }
    // problem() reads this label's text to decide whether saving is allowed, so the text must be
    // emptied when nothing is wrong, not merely hidden.
    planProblems_->setText(others.join(u'\n'));
    planProblems_->setVisible(!others.isEmpty());
    // Every row's problems in full under the table, where the narrow column cannot show them.
    QStringList rows;
    for (int r = 0; r < roundRows_.size(); ++r)
        if (!roundProblemTexts_[r].isEmpty())
            rows << QStringLiteral("第 %1 个环节“%2”：").arg(r + 1).arg(roundRows_[r].name.trimmed()) + roundProblemTexts_[r];
    roundProblem_->setText(rows.join(u'\n'));
    roundProblem_->setVisible(!rows.isEmpty());
}

void ContestSettingsDialog::showKind(const RuleRow& row)
{
    // Only the enabled states change; the values stay, so a change to another kind and back loses
    // nothing.
    const auto kind = GroupRule::Kind(row.kind->currentIndex());
    row.right->setEnabled(kind != GroupRule::Kind::Stakes);
    row.wrong->setEnabled(kind != GroupRule::Kind::Stakes);
    row.foul->setEnabled(kind == GroupRule::Kind::BuzzIn);
    row.stakes->setEnabled(kind == GroupRule::Kind::Stakes);
}

void ContestSettingsDialog::addTeamRow(int row, const TeamSpec& team)
{
    teamTable_->insertRow(row);
    teamTable_->setItem(row, kNameColumn, new QTableWidgetItem(team.name));
    auto* key = new QTableWidgetItem;
    // The cell can be selected but not edited: a key gets here through setRowKey, so text that
    // names no key cannot be typed.
    key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    teamTable_->setItem(row, kKeyColumn, key);
    // After setItem, because setRowKey writes into the cell's item and does not check that there
    // is one.
    setRowKey(row, team.key);
}

void ContestSettingsDialog::setRowKey(int row, const TeamKey& key)
{
    // rowKey reads back the two data values; the text is for the eye. Key_unknown stands for a
    // team without a key and shows as （没有）.
    QTableWidgetItem* item = teamTable_->item(row, kKeyColumn);
    item->setData(kKeyRole, int(key.key));
    item->setData(kKeypadRole, key.keypad);
    item->setText(key.key == Qt::Key_unknown ? kNoKey : key.text);
}

TeamKey ContestSettingsDialog::rowKey(int row) const
{
    const QTableWidgetItem* item = teamTable_->item(row, kKeyColumn);
    const auto key = Qt::Key(item->data(kKeyRole).toInt());
    if (key == Qt::Key_unknown)
        return {};
    // The key's text is made anew from code and flag, so it has the file's spelling; a key that
    // fileKey cannot name counts as none.
    return fileKey(key, item->data(kKeypadRole).toBool()).value_or(TeamKey{});
}

void ContestSettingsDialog::move(int by)
{
    stopTakingKey();
    const int row = teamTable_->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= teamTable_->rowCount())
        return;
    // Name and key are read before removeRow destroys the items they are in. Moving row 2 up puts
    // it in at 1; moving it down puts it in at 3, which is right because the removal has already
    // closed the gap.
    const TeamSpec moved{teamTable_->item(row, kNameColumn)->text(), rowKey(row)};
    teamTable_->removeRow(row);
    addTeamRow(to, moved);
    teamTable_->setCurrentCell(to, kNameColumn);
}

void ContestSettingsDialog::updateButtons()
{
    const int row = teamTable_->currentRow();
    addButton_->setEnabled(teamTable_->rowCount() < kMostTeams);
    removeButton_->setEnabled(row >= 0);
    upButton_->setEnabled(row > 0);
    downButton_->setEnabled(row >= 0 && row + 1 < teamTable_->rowCount());
    keyButton_->setEnabled(row >= 0);
    clearKeyButton_->setEnabled(row >= 0);
}

void ContestSettingsDialog::takeKey()
{
    const int row = teamTable_->currentRow();
    if (row < 0)
        return;
    takingKey_ = true;
    takingRow_ = row;
    keyButton_->setText(QStringLiteral("请按键…"));
    keyHint_->setText(QStringLiteral("请按“%1”的抢答键，或抢答器上这一队的按钮；按 Esc 取消。")
                          .arg(teamTable_->item(row, kNameColumn)->text()));
    // Every key of the dialog comes here first, Tab and Enter too: the
    // next key is the team's, not a move between the controls.
    qApp->installEventFilter(this);
}

void ContestSettingsDialog::stopTakingKey()
{
    if (!takingKey_)
        return;
    takingKey_ = false;
    takingRow_ = -1;
    qApp->removeEventFilter(this);
    keyButton_->setText(QStringLiteral("按键…"));
    keyHint_->clear();
}

bool ContestSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the application, so it sees the events of other objects too.
    // Events that are not about keys, and any event while no key is awaited, go on unchanged.
    if (!takingKey_
        || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride
            && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys sent to other windows are left to them, and so are those sent to objects that are not
    // widgets.
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // An accepted ShortcutOverride makes Qt deliver the key as a press instead of running a
    // shortcut bound to it; without this a letter in use as a shortcut would not arrive as a
    // KeyPress.
    event->accept();
    // Releases, the repeats of a held key and modifiers alone are swallowed without ending the
    // capture, so a press of Shift leaves the dialog waiting for the real key.
    if (event->type() != QEvent::KeyPress || key->isAutoRepeat() || isModifierKey(key->key()))
        return true;
    if (key->key() == Qt::Key_Escape) {
        stopTakingKey();
        return true;
    }
    // Copied first, because stopTakingKey sets takingRow_ to -1.
    const int row = takingRow_;
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    stopTakingKey();
    // The filter is already off when keyTaken shows its notice, so keys pressed there work as
    // usual. After a refusal the row keeps its former key and the presenter has to press 按键…
    // again.
    if (keyTaken(key->key(), keypad))
        return true;
    // keyTaken returned false, which it does only when fileKey can name this key, so taken holds a
    // value.
    const std::optional<TeamKey> taken = fileKey(key->key(), keypad);
    if (row >= 0 && row < teamTable_->rowCount())
        setRowKey(row, *taken);
    return true;
}

// True means that the key is refused and the presenter has been told why, not that some team has
// it; two teams with one key are found by problem() at saving.
bool ContestSettingsDialog::keyTaken(int key, bool keypad)
{
    QString name = QKeySequence(key).toString(QKeySequence::NativeText);
    // The names the presenter reads everywhere else in the program.
    if (key == Qt::Key_Space)
        name = QStringLiteral("空格");
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        name = QStringLiteral("回车");
    const QString shown = keypad ? QStringLiteral("小键盘") + name : name;
    const std::optional<TeamKey> team = fileKey(key, keypad);
    // Asked before the check on the file's names, because a reserved key such as A has a name the
    // file could write and would pass that check.
    if (isReservedKey(TeamKey{Qt::Key(key), keypad, QString()})) {
        notices_.notice(this, QStringLiteral("“%1”是程序自己用的键，不能当抢答键。这些键都不能用：%2。请点“按键…”换一个键。")
                                  .arg(team ? team->text : shown, kReservedKeys));
        return true;
    }
    if (!team) {
        notices_.notice(this, QStringLiteral("“%1”不能当抢答键：抢答键只能是数字键、字母键、F1 到 F12 或小键盘的数字键。"
                                             "请点“按键…”换一个键；抢答器的按钮请设成这些键之一。")
                                  .arg(shown.isEmpty() ? QStringLiteral("这个键") : shown));
        return true;
    }
    return false;
}

QList<TeamSpec> ContestSettingsDialog::teams() const
{
    QList<TeamSpec> teams;
    for (int row = 0; row < teamTable_->rowCount(); ++row)
        teams << TeamSpec{teamTable_->item(row, kNameColumn)->text().trimmed(), rowKey(row)};
    return teams;
}

qint64 ContestSettingsDialog::start() const
{
    return start_->value();
}

// Fills stakes as it goes and returns the first complaint, or nothing. For “10/20/x” the list
// holds 10 and 20 when x is reported; rules() takes such a partial list and ignores the message,
// and problem() is what keeps it from being saved.
QString ContestSettingsDialog::stakesProblem(const RuleRow& row, QList<qint64>* stakes) const
{
    QString text = row.stakes->text();
    // The full-width slash counts as a separator too, and empty parts are skipped, so “10//20”
    // gives 10 and 20.
    text.replace(u'／', u'/');
    for (const QString& part : text.split(u'/', Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty())
            continue;
        bool ok = false;
        const qint64 stake = part.trimmed().toLongLong(&ok);
        // toLongLong fails on text and on numbers beyond 64 bits. Stakes of 0 or less are refused
        // because the sign comes from the answer: the stake is added when it is right and taken
        // off when it is wrong.
        if (!ok || stake <= 0 || stake > kLargestPoints)
            return QStringLiteral("组别“%1”的押分选项里“%2”不是 1 到 %3 的整数：请写成 10/20/30 这样用 / 隔开的正整数。")
                .arg(row.group, part.trimmed())
                .arg(kLargestPoints);
        *stakes << stake;
    }
    if (stakes->isEmpty())
        return QStringLiteral("组别“%1”是押分，但押分选项是空的：请写上 10/20/30 这样用 / 隔开的正整数。").arg(row.group);
    return {};
}

ContestRules ContestSettingsDialog::rules() const
{
    // Built from the controls as they stand, faults included: roundsChanged uses it for the
    // read-back while the presenter is still typing, so refusing is left to problem().
    ContestRules rules;
    rules.start = start();
    rules.buzz = buzz_->currentIndex() == 1 ? BuzzMode::During : BuzzMode::After;
    rules.judges = judges_->value();
    rules.teams = teams();
    for (const RuleRow& row : ruleRows_) {
        GroupRule rule;
        rule.kind = kKinds[row.kind->currentIndex()];
        if (rule.kind == GroupRule::Kind::Stakes) {
            stakesProblem(row, &rule.stakes);
        } else {
            rule.right = row.right->value();
            rule.wrong = row.wrong->value();
            if (rule.kind == GroupRule::Kind::BuzzIn)
                rule.foul = row.foul->value();
        }
        rules.groups.insert(row.group, rule);
    }
    return rules;
}

QString ContestSettingsDialog::problem() const
{
    const QList<TeamSpec> edited = teams();
    QSet<QString> names;
    for (int i = 0; i < edited.size(); ++i) {
        const TeamSpec& team = edited[i];
        if (team.name.isEmpty())
            return QStringLiteral("第 %1 个队伍没有名字：请双击它填上名字，或删除它。").arg(i + 1);
        if (team.name.contains(u',') || team.name.contains(u'，'))
            return QStringLiteral("队名“%1”里有逗号：文件里逗号用来隔开队名和抢答键，请去掉逗号。").arg(team.name);
        if (names.contains(team.name))
            return QStringLiteral("两个队伍都叫“%1”：请给其中一个改名。").arg(team.name);
        names.insert(team.name);
        // Each team is compared with those above it, so a pair is met once, at the lower row.
        // Teams without a key are left out, or two of them would count as sharing one.
        for (int other = 0; other < i; ++other)
            if (team.key.key != Qt::Key_unknown && edited[other].key == team.key)
                return QStringLiteral("“%1”和“%2”的抢答键都是“%3”：请选中其中一队，点“按键…”换一个键。")
                    .arg(edited[other].name, team.name, team.key.text);
    }
    // No team at all is allowed and means a contest without scores; exactly one is refused.
    if (edited.size() == 1)
        return QStringLiteral("只有一个队伍：比赛要 %1 到 %2 个队伍，请再添加一个；不计分时删除全部队伍。")
            .arg(kLeastTeams)
            .arg(kMostTeams);
    if (edited.size() > kMostTeams)
        return QStringLiteral("队伍有 %1 个，最多只能 %2 个：请删去多余的队伍。").arg(edited.size()).arg(kMostTeams);
    // A wrong round line would make the program read no teams at all: it is not saved.
    for (int r = 0; r < roundRows_.size(); ++r)
        if (!roundProblemTexts_.value(r).isEmpty())
            return QStringLiteral("第 %1 个环节“%2”：%3请在“环节”页改好这一行再保存。")
                .arg(r + 1)
                .arg(roundRows_[r].name.trimmed(), roundProblemTexts_[r]);
    // planProblems_ holds this error too. Returned here first, it comes without the advice to mend
    // the rounds page that the next check adds.
    if (!roundsFileError_.isEmpty())
        return roundsFileError_;
    // The text is asked, not the visibility: a label on a page that is not in front is not visible
    // even when it has a problem to show.
    if (!planProblems_->text().isEmpty())
        return planProblems_->text() + QStringLiteral("\n请在“环节”页改好再保存。");
    for (const RuleRow& row : ruleRows_) {
        QList<qint64> stakes;
        if (kKinds[row.kind->currentIndex()] == GroupRule::Kind::Stakes)
            if (const QString problem = stakesProblem(row, &stakes); !problem.isEmpty())
                return problem;
        // The file cannot name such a group: its line would read as another setting.
        const bool changed = !sameRule(rules().ruleFor(row.group), GroupRule{});
        // A group still at the default rule passes with such a name; only a rule that differs from
        // it is refused.
        if (changed
            && (row.group.contains(u'=') || row.group.contains(u'＝') || row.group.startsWith(u';') || row.group.startsWith(u'#')
                || row.group.startsWith(u'[')))
            return QStringLiteral("组别“%1”的名字里有 = 或以 ; # [ 开头，比赛设置文件写不下它的规则：请在组别列表里给它改个名。")
                .arg(row.group);
    }
    return {};
}

bool ContestSettingsDialog::save()
{
    // A save while a key is still awaited gives up the capture, so the filter is off before a
    // notice opens.
    stopTakingKey();
    // The teams may have changed since the rounds were last checked: a cut counts them.
    roundsChanged();
    if (const QString problem = this->problem(); !problem.isEmpty()) {
        notices_.notice(this, problem);
        return false;
    }
    QStringList order;
    for (const RuleRow& row : ruleRows_)
        order << row.group;
    QString error;
    if (!saveContestRules(paths_.contestRulesFile(), rules(), order, &error, roundEdits())) {
        notices_.notice(this, error);
        return false;
    }
    // The timer's keys only, and only when changed: the other keys of
    // [timer] and the rest of the display settings stay as written.
    if (objectiveSeconds_->value() != loadedObjective_ || subjectiveSeconds_->value() != loadedSubjective_) {
        if (!SettingsStore(paths_).setAnswerSeconds(objectiveSeconds_->value(), subjectiveSeconds_->value(), &error)) {
            // The rules are on disk by now though the times are not; false keeps the dialog open,
            // and the notice says which half was saved.
            notices_.notice(this, QStringLiteral("队伍和计分规则已经保存，答题时间没有保存：") + error);
            return false;
        }
        // From here on the boxes equal what is stored, so another save without a change leaves the
        // timer settings alone.
        loadedObjective_ = objectiveSeconds_->value();
        loadedSubjective_ = subjectiveSeconds_->value();
    }
    return true;
}
