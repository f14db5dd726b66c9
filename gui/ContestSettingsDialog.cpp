/*
 * Edits a copy of the teams in a list widget and writes it to the rules file when the presenter
 * saves. Each row carries the index its team had at opening, and this index, not the name or the
 * row, leads back to the team's key in original_. teams() reads the rows back into specs, save()
 * checks them and writes, and the dialog closes as accepted only if that succeeded. Until then
 * nothing outside the dialog changes, so cancelling needs no undoing.
 */
#include "gui/ContestSettingsDialog.h"

#include "gui/ControlTable.h"
#include "gui/Notices.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The original team an item stands for, so that its key goes with it; -1 for a new team.
constexpr int kOriginalRole = Qt::UserRole;

QListWidgetItem* teamItem(const QString& name, int original)
{
    auto* item = new QListWidgetItem(name);
    // List items can't be edited by default; without this flag neither a double click nor
    // editItem() could rename a team.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(kOriginalRole, original);
    return item;
}

} // namespace

ContestSettingsDialog::ContestSettingsDialog(const QString& rulesFile, const ContestRules& rules, Notices& notices,
                                             QWidget* parent)
    : QDialog(parent)
    , rulesFile_(rulesFile)
    , original_(rules.teams)
    , notices_(notices)
{
    setObjectName(QStringLiteral("比赛设置"));
    setWindowTitle(QStringLiteral("比赛设置"));
    teamList_ = named(new QListWidget(this), u"列表队伍");
    // The index stored here must match original_, which is copied from the same list.
    for (int team = 0; team < rules.teams.size(); ++team)
        teamList_->addItem(teamItem(rules.teams[team].name, team));
    start_ = named(new QSpinBox(this), u"数值起始分");
    start_->setRange(-1000000, 1000000);
    // Clamped while still 64 bits wide, so the narrowing to int can't wrap: 5000000000 shows as
    // 1000000, and start() then returns that.
    start_->setValue(int(std::clamp<qint64>(rules.start, -1000000, 1000000)));
    addButton_ = named(new QPushButton(QStringLiteral("添加队伍"), this), u"按钮添加队伍");
    removeButton_ = named(new QPushButton(QStringLiteral("删除队伍"), this), u"按钮删除队伍");
    upButton_ = named(new QPushButton(QStringLiteral("上移"), this), u"按钮上移");
    downButton_ = named(new QPushButton(QStringLiteral("下移"), this), u"按钮下移");
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* saveButton = named(buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole), u"按钮保存");
    named(buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole), u"按钮取消");
    saveButton->setDefault(true);

    auto* edit = new QVBoxLayout;
    for (QPushButton* button : {addButton_, removeButton_, upButton_, downButton_}) {
        // Buttons in a dialog are auto-default, and a focused one would take Enter away from 保存.
        button->setAutoDefault(false);
        edit->addWidget(button);
    }
    edit->addStretch(1);
    auto* teams = new QHBoxLayout;
    teams->addWidget(teamList_, 1);
    teams->addLayout(edit);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("新比赛时每队的起始分"), start_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(
        QStringLiteral("队伍（按显示的顺序；双击改名。抢答键和每组的计分规则在 %1 里改）").arg(kContestRulesFileName), this));
    column->addLayout(teams, 1);
    column->addLayout(form);
    auto* effect = new QLabel(QStringLiteral("保存后立即生效，各队总分从题库里的比分记录重新算出：没改名的队伍分数不变，"
                                             "改了名的队伍和新队伍从起始分算起。要所有队伍重新开始，请在控制台按“新比赛”。"),
                              this);
    effect->setWordWrap(true);
    column->addWidget(effect);
    column->addWidget(buttons);

    connect(addButton_, &QPushButton::clicked, this, [this] {
        // With three rows the new one is called 新队伍4. That name may already be taken, which save()
        // catches. The -1 marks a team without an original, so teams() gives it no key.
        auto* item = teamItem(QStringLiteral("新队伍%1").arg(teamList_->count() + 1), -1);
        teamList_->addItem(item);
        // The item has to be in the list before it can be selected or edited; selecting it makes
        // the move and delete buttons act on the new team.
        teamList_->setCurrentItem(item);
        teamList_->editItem(item);
        updateButtons();
    });
    connect(removeButton_, &QPushButton::clicked, this, [this] {
        // Deleting an item also takes it out of its list, and with nothing selected this deletes
        // null, which does nothing. The buttons are updated afterwards, from the rows that remain.
        delete teamList_->currentItem();
        updateButtons();
    });
    connect(upButton_, &QPushButton::clicked, this, [this] { move(-1); });
    connect(downButton_, &QPushButton::clicked, this, [this] { move(1); });
    connect(teamList_, &QListWidget::currentRowChanged, this, &ContestSettingsDialog::updateButtons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateButtons();
    resize(520, 460);
}

void ContestSettingsDialog::move(int by)
{
    const int row = teamList_->currentRow();
    const int to = row + by;
    // The check on row is needed besides those on to: with nothing selected row is -1, and moving
    // down would give 0, a valid target.
    if (row < 0 || to < 0 || to >= teamList_->count())
        return;
    // takeItem() hands the item over without deleting it, so its name and original index travel
    // along. The target counts in the shortened list: moving B down in A, B, C leaves A, C, and
    // inserting at 2 gives A, C, B.
    QListWidgetItem* item = teamList_->takeItem(row);
    teamList_->insertItem(to, item);
    // Taking the item out moved the selection to a neighbour; putting it back lets repeated
    // presses keep moving the same team.
    teamList_->setCurrentRow(to);
}

void ContestSettingsDialog::updateButtons()
{
    const int row = teamList_->currentRow();
    addButton_->setEnabled(teamList_->count() < kMostTeams);
    removeButton_->setEnabled(row >= 0);
    upButton_->setEnabled(row > 0);
    // Without row >= 0 an empty selection would pass, since -1 + 1 is less than the count of any
    // list with rows.
    downButton_->setEnabled(row >= 0 && row + 1 < teamList_->count());
}

QList<TeamSpec> ContestSettingsDialog::teams() const
{
    QList<TeamSpec> teams;
    for (int row = 0; row < teamList_->count(); ++row) {
        const QListWidgetItem* item = teamList_->item(row);
        TeamSpec team;
        const int original = item->data(kOriginalRole).toInt();
        // The key follows the stored index: if the second of two teams is moved up and renamed,
        // row 0 still holds index 1 and gets the second team's key. An index of -1 leaves the key
        // as TeamSpec makes it.
        if (original >= 0 && original < original_.size())
            team.key = original_[original].key;
        team.name = item->text().trimmed();
        teams << team;
    }
    return teams;
}

qint64 ContestSettingsDialog::start() const
{
    return start_->value();
}

bool ContestSettingsDialog::save()
{
    const QList<TeamSpec> edited = teams();
    QString problem;
    QSet<QString> seen;
    // Stops at the first problem, so one message is shown at a time. Names arrive trimmed, so two
    // that differ only in outer spaces count as the same, and a name of spaces alone counts as
    // empty. Emptiness is tested first, so two blank rows are reported as missing names and not as
    // duplicates.
    for (const TeamSpec& team : edited) {
        if (team.name.isEmpty())
            problem = QStringLiteral("有一个队伍没有名字：请双击它填上名字，或删除它。");
        else if (team.name.contains(QLatin1Char(',')) || team.name.contains(QChar(u'，')))
            problem = QStringLiteral("队名“%1”里有逗号：文件里逗号用来隔开队名和抢答键，请去掉逗号。").arg(team.name);
        else if (seen.contains(team.name))
            problem = QStringLiteral("两个队伍都叫“%1”：请给其中一个改名。").arg(team.name);
        if (!problem.isEmpty())
            break;
        seen.insert(team.name);
    }
    // No teams at all is allowed and means a contest without scores; a single team is refused. A
    // problem with a name found above takes precedence.
    if (problem.isEmpty() && !edited.isEmpty() && edited.size() < kLeastTeams)
        problem = QStringLiteral("只有一个队伍：比赛要 %1 到 %2 个队伍，请再添加一个；不计分时删除全部队伍。")
                      .arg(kLeastTeams)
                      .arg(kMostTeams);
    if (!problem.isEmpty()) {
        notices_.notice(this, problem);
        return false;
    }
    QString error;
    // Reached only with a list that passed every check. A failed write is told with its reason,
    // and the false result keeps the dialog open with the edits intact for another try.
    if (!saveContestTeams(rulesFile_, edited, start(), &error)) {
        notices_.notice(
            this, QStringLiteral("比赛设置没有保存到 %1：%2\n请检查这个文件夹能否写入，再保存一次。").arg(rulesFile_, error));
        return false;
    }
    return true;
}
