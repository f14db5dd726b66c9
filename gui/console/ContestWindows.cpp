/*
 * Joins the audience window and the presenter's console to one contest, with its scores, buzz
 * round, plan of rounds, answer pads, phones and question player. The keys and menu entries are
 * one list of actions shared by both windows. What depends on teams is built by showScores() from
 * the rules file, and torn down and built again when a watched save changes that file's bytes;
 * without teams those pointers stay null, so methods test them before use. The console and the
 * timer may arrive before or after the scores, so whichever comes later attaches itself to what is
 * already there.
 */
#include "gui/console/ContestWindows.h"

#include "core/bank/BankContents.h"
#include "core/bank/Journal.h"
#include "core/bank/QuestionStore.h"
#include "core/contest/AnswerPads.h"
#include "core/contest/AnswerTimer.h"
#include "core/contest/BuzzSession.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestResults.h"
#include "core/contest/ContestRules.h"
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"
#include "core/files/ContestRulesFile.h"
#include "core/files/GroupListFile.h"
#include "core/files/SettingsFile.h"
#include "core/phones/PhonePin.h"
#include "core/phones/PhoneSettings.h"
#include "core/phones/PhoneTokens.h"
#include "formats/ContestReport.h"
#include "gui/bank/BankWindow.h"
#include "gui/bank/PasswordDialog.h"
#include "gui/buzz/BuzzWindows.h"
#include "gui/common/Notices.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestKeys.h"
#include "gui/console/PlanPanel.h"
#include "gui/media/QuestionPlayer.h"
#include "gui/modules/ReaderModuleLoader.h"
#include "gui/phones/PadWindows.h"
#include "gui/phones/PhoneJoinCard.h"
#include "gui/phones/PhonePanel.h"
#include "gui/phones/Phones.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/scores/ScoreWindows.h"
#include "gui/settings/ContestSettingsDialog.h"
#include "gui/settings/SettingsWindow.h"
#include "gui/sound/BuzzSound.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/PlanStage.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

// Hands each message on to the real Notices, with the parent window swapped by noticeParent(). The
// windows and dialogs here are given this object as their Notices, so they need not know whether
// the console is open.
class ContestWindows::RoutedNotices : public Notices {
public:
    // Just keeps the two references: it is built in the initializer list of ContestWindows, before
    // the windows that noticeParent() asks about exist.
    RoutedNotices(const ContestWindows& windows, Notices& shown)
        : windows_(windows)
        , shown_(shown)
    {
    }
    void notice(QWidget* parent, const QString& text) override { shown_.notice(windows_.noticeParent(parent), text); }
    bool confirm(QWidget* parent, const QString& text, bool defaultYes) override
    {
        return shown_.confirm(windows_.noticeParent(parent), text, defaultYes);
    }

private:
    const ContestWindows& windows_;
    Notices& shown_;
};

// The members build on one another: notices_ refers into routedNotices_, audience_ is given
// notices_, and player_ is given both. C++ initializes members in the order of their declaration,
// so the class has to declare them in this order too.
ContestWindows::ContestWindows(ContestBank& bank, Contest& contest, const ProgramPaths& paths, Notices& notices, QObject* parent)
    : QObject(parent)
    , bank_(bank)
    , contest_(contest)
    , paths_(paths)
    , settings_(paths)
    , routedNotices_(std::make_unique<RoutedNotices>(*this, notices))
    , notices_(*routedNotices_)
    , audience_(std::make_unique<MainWindow>(contest, paths, notices_))
    , player_(std::make_unique<QuestionPlayer>(contest, *audience_, notices_))
    , fileDialogs_(std::make_unique<QtFileDialogs>(settings_))
{
    connect(&bank_, &ContestBank::recordFailing, this, &ContestWindows::showRecordFailing);
    connect(&bank_, &ContestBank::recordWorking, this, &ContestWindows::showRecordWorking);
    connect(audience_.get(), &MainWindow::quitRequested, this, &ContestWindows::quitRequested);
    connect(audience_.get(), &MainWindow::settingsRequested, this, &ContestWindows::openSettings);
    // The actions come first: bindActions() adds the list as it stands, and action() a few lines
    // on finds an action only once it is in that list.
    buildActions();
    bindActions(*audience_);
    // Offered while the question on the stage has a picture.
    action(QStringLiteral("动作单独显示图片"))->setEnabled(false);
    connect(audience_.get(), &MainWindow::pictureAvailable, this,
            [this](bool available) { action(QStringLiteral("动作单独显示图片"))->setEnabled(available); });
    showSettingsFileProblems();
    // No timer, buzz sound or console exists yet at this point. showScores() passes over what is
    // null, and showTimer(), setBuzzSound() and openConsole() attach theirs when they are called.
    startScores();

    rulesWatcher_ = new QFileSystemWatcher(this);
    rulesCheck_ = new QTimer(this);
    // One save can raise several signals. Each restarts the 300 ms, so signals at 0, 100 and 250
    // ms lead to a single check at 550 ms, when the file has been quiet for a while.
    rulesCheck_->setSingleShot(true);
    rulesCheck_->setInterval(300);
    connect(rulesWatcher_, &QFileSystemWatcher::fileChanged, rulesCheck_, qOverload<>(&QTimer::start));
    // The folder is watched as well because the watcher drops a file that is deleted or replaced,
    // as many editors do on saving, and because a rules file made later can be noticed only
    // through its folder.
    connect(rulesWatcher_, &QFileSystemWatcher::directoryChanged, rulesCheck_, qOverload<>(&QTimer::start));
    connect(rulesCheck_, &QTimer::timeout, this, [this] {
        // Watched again before the file is read, so that a save arriving during or after the read
        // raises a signal of its own.
        watchRules();
        // A window open over the score panel (a question, 新比赛, the settings
        // window) may still use what a reload replaces: the reload waits for it.
        if (QApplication::activeModalWidget()) {
            // Tries again 300 ms later, and so on until no modal window is open; the change is put
            // off, not lost.
            rulesCheck_->start();
            return;
        }
        // Other files in the folder also lead here. reloadRules() compares the bytes of the rules
        // file and does nothing when they are the same.
        reloadRules();
    });
    watchRules();
}

// Gathers the problems of the group list and of the display settings into one notice, a line for
// each, so that the presenter closes one box at start rather than two.
void ContestWindows::showSettingsFileProblems()
{
    // Said once, at start: the stage reads these files again at every draw.
    QStringList problems;
    // The groups read here are dropped; the call is made for the problems it reports.
    readGroupList(paths_.groupListFile(), &problems);
    if (const QString display = settings_.display().fileProblem; !display.isEmpty())
        problems << display;
    if (!problems.isEmpty())
        notices_.notice(audience_.get(), problems.join(QLatin1Char('\n')));
}

// Makes one QAction for each row of contestActionSpecs() and ties it to its function by id. The
// functions look at scores_, timer_, rounds_ and the rest when the key is pressed, not when they
// are built, so the same actions go on working after showScores() has replaced those objects.
void ContestWindows::buildActions()
{
    // Shared by the keys for right and wrong. It does nothing while no team is answering, since
    // there is then nobody to rule on.
    const auto rule = [this](bool right) {
        if (!scores_ || scores_->answeringTeam() < 0)
            return;
        QString error;
        scores_->rule(right, &error);
    };
    // The index counts from 0 in the stakes of the group on screen. With stakes 10, 20 and 30,
    // Ctrl+2 is index 1 and chooses 20, while Ctrl+4 is index 3, past the end, and does nothing.
    // The rule is read at the press because the next group may offer other stakes.
    const auto stake = [this](int index) {
        if (!scores_)
            return;
        const GroupRule rule = scores_->currentRule();
        if (rule.kind != GroupRule::Kind::Stakes || index >= rule.stakes.size())
            return;
        QString error;
        scores_->chooseStake(rule.stakes[index], &error);
    };
    const QHash<QString, std::function<void()>> what = {
        {QStringLiteral("动作抽题"), [this] { contest_.pressDraw(); }},
        {QStringLiteral("动作答案"), [this] { contest_.toggleAnswer(); }},
        {QStringLiteral("动作单独显示图片"), [this] { audience_->togglePictureAlone(); }},
        {QStringLiteral("动作播放"), [this] { player_->togglePlay(); }},
        {QStringLiteral("动作撤销"), [this] { askAndUndo(contest_, scores_, notices_, keyWindow()); }},
        {QStringLiteral("动作预设一"), [this] { contest_.armPreset(Preset::One); }},
        {QStringLiteral("动作预设二"), [this] { contest_.armPreset(Preset::Two); }},
        {QStringLiteral("动作预设三"), [this] { contest_.armPreset(Preset::Three); }},
        {QStringLiteral("动作取消预设"), [this] { contest_.armPreset(Preset::None); }},
        {QStringLiteral("动作计时"),
         [this] {
             // Null until showTimer() has been called; until then the key does nothing.
             if (timer_)
                 timer_->startOrPause();
         }},
        {QStringLiteral("动作重新计时"),
         [this] {
             if (timer_)
                 timer_->restart();
         }},
        {QStringLiteral("动作对"), [rule] { rule(true); }},
        {QStringLiteral("动作错"), [rule] { rule(false); }},
        {QStringLiteral("动作开始抢答"),
         [this] {
             if (buzzWindows_)
                 buzzWindows_->openRound();
         }},
        {QStringLiteral("动作确认犯规"),
         [this] {
             if (buzzWindows_)
                 buzzWindows_->confirmFoul();
         }},
        {QStringLiteral("动作揭晓作答"),
         [this] {
             if (padWindows_)
                 padWindows_->reveal();
         }},
        {QStringLiteral("动作出选项"),
         [this] {
             audience_->showOptions();
             // The phones' letters wait for the options on the stage.
             showPhonePad();
         }},
        {QStringLiteral("动作下一环节"),
         [this] {
             if (!rounds_)
                 return;
             QString error;
             // A refusal (the plan over) is said where the presenter looks: the console's panel, else the stage.
             if (!rounds_->advance(&error) && (!console_ || !console_->isVisible()))
                 notices_.notice(keyWindow(), error);
         }},
        {QStringLiteral("动作比分榜"),
         [this] {
             if (scoreWindows_)
                 scoreWindows_->toggleScoreboard();
         }},
        {QStringLiteral("动作名次"), [this] { stepRanking(); }},
        {QStringLiteral("动作手机加入码"), [this] { toggleJoinCard(); }},
        // From the console too it is the stage that goes full screen.
        {QStringLiteral("动作全屏"), [this] { audience_->toggleFullScreen(); }},
        {QStringLiteral("动作控制台"), [this] { openConsole(); }},
        {QStringLiteral("动作题库"), [this] { openBankWindow(); }},
        {QStringLiteral("动作设置"), [this] { openSettings(); }},
        {QStringLiteral("动作比赛设置"), [this] { openContestSettings(); }},
        {QStringLiteral("动作按键一览"), [this] { showKeysHelp(); }},
        // The same way out as the audience window's close.
        {QStringLiteral("动作退出"), [this] { emit quitRequested(); }},
    };
    for (const ContestActionSpec& spec : contestActionSpecs()) {
        auto* action = new QAction(spec.text, this);
        action->setObjectName(spec.id);
        action->setShortcut(spec.key);
        // In whichever of the two windows is active, and nowhere else: a
        // dialog over them keeps its letters.
        action->setShortcutContext(Qt::WindowShortcut);
        // A held key acts once.
        action->setAutoRepeat(false);
        // The stake actions are not in the hash, so value() gives an empty function for them. The
        // loop then looks for the stake id that matches and stops as soon as run is filled.
        std::function<void()> run = what.value(spec.id);
        for (int i = 0; !run && i < kStakeKeys; ++i)
            if (spec.id == stakeActionId(i))
                run = [stake, i] { stake(i); };
        // A row added to the table without a function above stops here in a debug build, rather
        // than throwing std::bad_function_call when its key is first pressed.
        Q_ASSERT(run);
        // The lambda keeps its own copy of run, since the variable ends with this turn of the
        // loop.
        connect(action, &QAction::triggered, this, [run] { run(); });
        // actions_ must keep the order and length of contestActionSpecs(): updateActions(),
        // buildContextMenu() and showKeysHelp() read both lists with one index, and a skipped row
        // would pair actions with the wrong specs.
        actions_ << action;
    }
}

// Both windows receive the same QAction objects, not copies, so hiding an action, disabling it or
// changing its key once takes effect in both.
void ContestWindows::bindActions(QWidget& window)
{
    // A window shortcut fires only in a window that holds the action, hence the list is added to
    // each window. It must be complete by now; an action made later would not be added.
    window.addActions(actions_);
    window.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&window, &QWidget::customContextMenuRequested, this, [this, &window](const QPoint& at) {
        QMenu* menu = buildContextMenu(&window);
        // popup() returns at once while the menu is still open, so the menu cannot live on the
        // stack and deletes itself on closing instead.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(window.mapToGlobal(at));
    });
}

// Sets which actions show and which keys they hold, from scores_ and rounds_ as they are now. It
// has to run again whenever one of the two is made or removed. The keys are set from the spec each
// time, so F1, O or P comes back to its action once no team buzzes with it after a reload.
void ContestWindows::updateActions()
{
    bool f1Buzzes = false;
    bool oBuzzes = false;
    bool pBuzzes = false;
    // A team key flagged as a keypad key does not count as taking F1, O or P from the action.
    if (scores_)
        for (const TeamSpec& team : scores_->rules().teams) {
            f1Buzzes = f1Buzzes || (team.key.key == Qt::Key_F1 && !team.key.keypad);
            oBuzzes = oBuzzes || (team.key.key == Qt::Key_O && !team.key.keypad);
            pBuzzes = pBuzzes || (team.key.key == Qt::Key_P && !team.key.keypad);
        }
    for (int i = 0; i < actions_.size(); ++i) {
        // The plan flag is looked at first: such an action shows when rounds_ exists, which
        // already implies teams. Otherwise a team action needs scores_, and an action with neither
        // flag shows in any case. With teams but no plan, the team actions show and the plan's
        // stay hidden.
        const ContestActionSpec& spec = contestActionSpecs()[i];
        // Hidden, an action's key is free again: without teams, Y or B is
        // what it always was.
        actions_[i]->setVisible(spec.planOnly ? rounds_ != nullptr : !spec.teamsOnly || scores_);
        // A team that buzzes with F1 keeps it; the page is in the menu.
        if (spec.key == QKeySequence(Qt::Key_F1))
            actions_[i]->setShortcut(f1Buzzes ? QKeySequence() : spec.key);
        // Likewise O, which shows the options step by step: the menu still has it.
        if (spec.key == QKeySequence(Qt::Key_O))
            actions_[i]->setShortcut(oBuzzes ? QKeySequence() : spec.key);
        // And P, which plays the question's sound or video.
        if (spec.key == QKeySequence(Qt::Key_P))
            actions_[i]->setShortcut(pBuzzes ? QKeySequence() : spec.key);
    }
}

// Finds an action by the id in the table, or gives nullptr. The callers here use the result
// without a test, so the ids they pass must stay in contestActionSpecs().
QAction* ContestWindows::action(const QString& id) const
{
    for (QAction* action : actions_)
        if (action->objectName() == id)
            return action;
    return nullptr;
}

// Built afresh for each right click, since the stakes it lists belong to the group on screen at
// that moment. The menu shows the shared actions without owning them, so they outlive it when it
// is deleted.
QMenu* ContestWindows::buildContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("右键菜单"));
    const GroupRule rule = scores_ ? scores_->currentRule() : GroupRule{};
    for (int i = 0; i < actions_.size(); ++i) {
        const ContestActionSpec& spec = contestActionSpecs()[i];
        QAction* action = actions_[i];
        if (!action->isVisible())
            continue;
        // With stakes 10 and 20, the first two stake actions are renamed 押10 and 押20 and the other
        // seven become null and are left out. An action that is not a stake passes through this
        // loop unchanged.
        for (int stake = 0; stake < kStakeKeys; ++stake) {
            if (spec.id != stakeActionId(stake))
                continue;
            // Only the stakes of the group on screen, by their points.
            if (rule.kind != GroupRule::Kind::Stakes || stake >= rule.stakes.size())
                action = nullptr;
            else
                action->setText(QStringLiteral("押%1").arg(rule.stakes[stake]));
        }
        if (!action)
            continue;
        // Not when the menu is still empty, so it never begins with a line.
        if (spec.startsSection && !menu->isEmpty())
            menu->addSeparator();
        menu->addAction(action);
    }
    return menu;
}

// The one of the two windows the presenter is working in. When a dialog or another program is
// active, the answer falls back to frontWindow().
QWidget* ContestWindows::keyWindow() const
{
    QWidget* active = QApplication::activeWindow();
    if (active && (active == audience_.get() || active == console_))
        return active;
    return frontWindow();
}

void ContestWindows::showKeysHelp()
{
    // Asked for again, the open page comes forward instead of a second one being made. The page
    // deletes itself on closing, so this test relies on keysHelp_ turning null then.
    if (keysHelp_) {
        keysHelp_->show();
        keysHelp_->raise();
        keysHelp_->activateWindow();
        return;
    }
    // Over the console while it is open, so that the hall does not see it.
    auto* page = new QDialog(frontWindow());
    page->setObjectName(QStringLiteral("keysHelp"));
    page->setWindowTitle(QStringLiteral("按键一览"));
    page->setAttribute(Qt::WA_DeleteOnClose);
    auto* table = new QTableWidget(page);
    table->setObjectName(QStringLiteral("按键表"));
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QStringLiteral("按键"), QStringLiteral("作用")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The count before the insertion is the index of the new last row. The table takes ownership
    // of the items.
    const auto addRow = [table](const QString& keys, const QString& what) {
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(keys));
        table->setItem(row, 1, new QTableWidgetItem(what));
    };
    QStringList stakeKeys;
    for (int i = 0; i < actions_.size(); ++i) {
        const ContestActionSpec& spec = contestActionSpecs()[i];
        if (!actions_[i]->isVisible())
            continue;
        // Read from the action rather than the spec, so that a key given up to a team, such as F1,
        // is listed as reached by the right-click menu.
        const QString keys = actions_[i]->shortcut().toString(QKeySequence::NativeText);
        // The prefix is the first stake's id without its last character, which the stake ids
        // share. Their keys are collected and a single row is written when the ninth comes by;
        // were fewer than nine visible, the row would not appear.
        if (spec.id.startsWith(stakeActionId(0).chopped(1))) {
            stakeKeys << keys;
            if (stakeKeys.size() == kStakeKeys)
                addRow(QStringLiteral("Ctrl+1 … Ctrl+%1").arg(kStakeKeys),
                       QStringLiteral("风险题押分：按押分选项的顺序，Ctrl+1 是第一个"));
            continue;
        }
        addRow(keys.isEmpty() ? QStringLiteral("（右键菜单）") : keys, spec.text);
    }
    addRow(QStringLiteral("回车、空格"), QStringLiteral("按下有焦点的按钮"));
    // One row names the buzz keys of the teams, in the order of the rules; a team without a key is
    // passed over, and with no keys at all the row is left out.
    if (scores_) {
        QStringList buzzers;
        for (const TeamSpec& team : scores_->rules().teams)
            if (!team.key.text.isEmpty())
                buzzers << QStringLiteral("%1：%2").arg(team.name, team.key.text);
        if (!buzzers.isEmpty())
            addRow(QStringLiteral("各队的抢答键"),
                   QStringLiteral("抢答（") + buzzers.join(QStringLiteral("，")) + QStringLiteral("）"));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* intro = new QLabel(QStringLiteral("这些键在大屏幕和主持人控制台里都能用，哪个窗口在前都一样。"
                                            "在任一窗口里点右键，菜单里也有这些操作。"),
                             page);
    intro->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, page);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, page, &QDialog::reject);
    auto* column = new QVBoxLayout(page);
    column->addWidget(intro);
    column->addWidget(table, 1);
    column->addWidget(buttons);
    // A window may have no screen to report; 1024 by 768 then stands in for the desk.
    const QRect desk = frontWindow()->screen() ? frontWindow()->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The hidden header still knows the height of the rows together. Thirty rows of 30 pixels ask
    // for 900 + 160 = 1060; on a desk of 1024 by 768 the limit is 984 by 688, so the page opens at
    // 620 by 688 and the table scrolls.
    page->resize(QSize(620, table->verticalHeader()->length() + 160).boundedTo(desk.size() - QSize(40, 80)));
    keysHelp_ = page;
    // Shown without a modal loop, so the presenter can go on with the contest while reading it and
    // a reload of the rules does not wait for it.
    page->show();
}

QDialog* ContestWindows::keysHelp() const
{
    return keysHelp_;
}

// The stage gives up its group controls only when three things hold together: the console is
// visible, it is on another screen, and the setting asks for it. As soon as one fails they return,
// so the presenter is not left without a way to choose a group. Whatever may change one of the
// three has to call this.
void ContestWindows::applyStageControls()
{
    const bool elsewhere = console_ && console_->isVisible() && console_->screen() != audience_->screen();
    audience_->showGroupControls(!(elsewhere && settings_.display().hideGroupOnStage));
}

// Show and Hide are handled here; a move to another screen arrives through QWindow::screenChanged,
// connected in openConsole(). Returning false lets the console handle its events as usual.
bool ContestWindows::eventFilter(QObject* watched, QEvent* event)
{
    // The console shown, hidden or moved to another screen.
    if (watched == console_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        applyStageControls();
    return false;
}

ContestWindows::~ContestWindows()
{
    // Its children's ends reach the console's filter, which reads members
    // that are going: the console stops asking this object first.
    if (console_)
        console_->removeEventFilter(this);
    // Users go before what they use: PadWindows before AnswerPads, BuzzWindows before BuzzSession,
    // and these with PlanStage, ScoreWindows and Rounds before Scores. The console goes last
    // because several of them were attached to it.
    phones_.reset();
    padWindows_.reset();
    pads_.reset();
    planStage_.reset();
    buzzWindows_.reset();
    buzzSession_.reset();
    scoreWindows_.reset();
    delete rounds_;
    delete scores_;
    delete console_;
}

namespace {

// Read as every settings file is, so that a device or a pipe at its name
// neither hangs the watch nor fills the memory.
std::optional<QByteArray> fileBytes(const QString& path)
{
    // A missing file gives no value and an empty file gives empty bytes. The two compare as
    // different, so making or deleting the file counts as a change in reloadRules().
    const SettingsFileText file = readSettingsFile(path, kContestRulesKind);
    if (!file.exists)
        return std::nullopt;
    return file.bytes;
}

} // namespace

void ContestWindows::startScores()
{
    // The bytes are noted before the rules are parsed. If the file is saved between the two reads,
    // they differ from the file at the next check and it is read again; the other way round, that
    // save could be missed.
    rulesSeen_ = fileBytes(paths_.contestRulesFile());
    QStringList problems;
    const ContestRules rules = readContestRules(paths_.contestRulesFile(), &problems);
    if (!problems.isEmpty())
        notices_.notice(audience_.get(),
                        problems.join(QLatin1Char('\n'))
                            + QStringLiteral("\n这次不计分；改好文件并保存后，程序自动按它计分，不用重新启动。"));
    // Called without teams as well, because it also settles the phones, the visible actions and
    // the console's settings button.
    showScores(rules);
}

// Replaces everything that hangs on the rules, at start and after each accepted change. Anything
// new that depends on scores_ belongs in three places: the teardown, the building below, and
// openConsole() or showTimer() if it shows on the console or follows the timer.
void ContestWindows::showScores(const ContestRules& rules)
{
    // A team renamed keeps its points: the rename goes into the journal
    // before the scores are read from it under the new names.
    if (scores_ && rules.hasTeams()) {
        QString error;
        scores_->renameTeams(teamRenames(scores_->rules(), rules), &error);
    }
    // Taken down from the users to the used, as in the destructor. The pointers must be null
    // afterwards, not merely deleted: startPhones() and updateActions() run before the new objects
    // exist and test them.
    padWindows_.reset();
    pads_.reset();
    planStage_.reset();
    buzzWindows_.reset();
    buzzSession_.reset();
    scoreWindows_.reset();
    delete rounds_;
    rounds_ = nullptr;
    delete scores_;
    scores_ = nullptr;
    if (console_)
        console_->showContestSettingsButton(!rules.hasTeams());
    startPhones(rules);
    if (!rules.hasTeams()) {
        // Hides the team and plan actions again, which frees their keys, after a reload that took
        // the teams out of the file.
        updateActions();
        return;
    }
    scores_ = new Scores(bank_, contest_, rules, this);
    // Each Scores needs this connection anew, since the last one ended with the old object.
    renewPinWithNewContests();
    if (console_)
        console_->setScores(scores_);
    // Called a second time further down when there is a plan, because rounds_ is still null here
    // and the plan's actions are hidden.
    updateActions();
    scoreWindows_ = std::make_unique<ScoreWindows>(*scores_, contest_, *audience_, notices_);
    connect(scoreWindows_.get(), &ScoreWindows::settingsRequested, this, &ContestWindows::openContestSettings);
    connect(scoreWindows_.get(), &ScoreWindows::resultsExportRequested, this, &ContestWindows::exportResults);
    connect(scoreWindows_.get(), &ScoreWindows::reportRequested, this, &ContestWindows::printReport);
    if (timer_)
        scoreWindows_->watchTimer(*timer_);
    if (console_)
        scoreWindows_->attachConsole(*console_);
    buzzSession_ = std::make_unique<BuzzSession>(bank_, contest_, *scores_);
    buzzWindows_ = std::make_unique<BuzzWindows>(*buzzSession_, *audience_);
    // The session has just been made and knows nothing of the tie setting in the file.
    applyTieWindow();
    connect(buzzSession_.get(), &BuzzSession::openChanged, this, &ContestWindows::showPhonesOpen);
    showPhonesOpen();
    // The round's warning line is on the console: without it in view, a
    // press the journal refused would stop buzzing with nobody told why.
    connect(buzzSession_.get(), &BuzzSession::failed, this, [this](const QString& message) {
        if (!console_ || !console_->isVisible())
            notices_.notice(audience_.get(), message + QStringLiteral("\n这题的抢答已停止；按键不再计数，直到下一题。"));
    });
    // May be null here, as it is at start; setBuzzSound() then passes the sound on later.
    buzzWindows_->setSound(buzzSound_.get());
    if (timer_) {
        buzzWindows_->watchTimer(*timer_);
        buzzSession_->watchTimer(*timer_);
    }
    if (console_)
        buzzWindows_->attachConsole(*console_);
    if (!rules.rounds.isEmpty()) {
        rounds_ = new Rounds(bank_, contest_, *scores_, &contest_);
        buzzSession_->followPlan(*rounds_);
        // Turns the round in which each team went out into a plain yes or no. A negative number
        // means still in, so {-1, 0, 2} becomes {false, true, true}; round 0 counts as out.
        const auto showOut = [this] {
            QList<bool> out;
            for (const int round : rounds_->state().outInRound)
                out << (round >= 0);
            scoreWindows_->setOut(out);
        };
        // Run once by hand, because changed only tells of what happens from now on.
        showOut();
        // The score windows are the context of this connection, so it ends with them. They are
        // destroyed before rounds_, and the lambda cannot run with scoreWindows_ gone.
        connect(rounds_, &Rounds::changed, scoreWindows_.get(), showOut);
        // A voided question has no answer time left: "时间到" beside "本题作废" would
        // tell the hall that someone ran out of time, and it would stay until the next draw.
        connect(rounds_, &Rounds::changed, this, [this] {
            if (timer_ && rounds_ && rounds_->state().voided && timer_->isShown())
                timer_->stopAndHide();
        });
        planStage_ = std::make_unique<PlanStage>(*rounds_, *scores_, contest_, *audience_);
        updateActions();
        scoreWindows_->followPlan(rounds_);
        attachPlanPanel(rounds_, console_);
    }
    // Comes after the plan, since it asks rounds_ which teams are out and listens to its changes.
    startAnswerPads();
}

// Needs scores_, and rounds_ already set when the rules hold a plan. The objects made here are
// rebuilt with the scores by showScores().
void ContestWindows::startAnswerPads()
{
    QStringList problems;
    // The problems found in this read are not shown: startPhones() has read the same settings a
    // moment earlier and told the presenter of them.
    pads_ = std::make_unique<AnswerPads>(bank_, contest_, *scores_,
                                         readPhoneSettings(paths_.contestRulesFile(), &problems).padGroups);
    // A team out of the contest is neither asked nor ruled.
    if (rounds_)
        pads_->setBarred([this](int team) {
            // A team beyond the end of the list counts as still in. With {-1, 0}, team 0 may
            // answer, team 1 is barred, and team 2 may answer.
            const QList<int>& out = rounds_->state().outInRound;
            return team < out.size() && out[team] >= 0;
        });
    padWindows_ = std::make_unique<PadWindows>(*pads_, *audience_);
    if (console_)
        padWindows_->attachConsole(*console_);
    connect(pads_.get(), &AnswerPads::changed, this, &ContestWindows::showPhonePad);
    connect(scores_, &Scores::stakeChanged, this, &ContestWindows::showPhoneStakes);
    connect(scores_, &Scores::answeringTeamChanged, this, &ContestWindows::showPhoneStakes);
    // The contest outlives the scores, so scores_ is the context here and for the next line. With
    // this object as context, each reload of the rules would leave another connection behind.
    connect(&contest_, &Contest::groupChosen, scores_, [this] { showPhoneStakes(); });
    connect(&contest_, &Contest::drawn, scores_, [this] { showPhoneStakes(); });
    if (rounds_)
        connect(rounds_, &Rounds::changed, this, &ContestWindows::showPhoneStakes);
    showPhonePad();
}

// The phones name a team while the scores count them, and this leads from one to the other. It
// gives -1 without scores or for a name the rules do not hold, which the callers must test before
// using it as an index.
int ContestWindows::teamIndex(const QString& team) const
{
    if (!scores_)
        return -1;
    const QList<TeamSpec>& teams = scores_->rules().teams;
    for (int i = 0; i < teams.size(); ++i)
        if (teams[i].name == team)
            return i;
    return -1;
}

// Sends the phones the whole state of the pad each time instead of the change, so it may be called
// at any moment and more than once. With no question, an empty pad goes out and replaces the last
// one.
void ContestWindows::showPhonePad()
{
    if (phones_) {
        // The wait for the stage applies only while answers are being taken. Open with options
        // still waiting, the pad goes out blank; once closed, it goes out with its letters even if
        // the stage never showed them.
        PhonePad pad;
        // Shown step by step, the letters wait until the stage shows the options.
        if (pads_ && pads_->hasQuestion() && !(pads_->isOpen() && audience_->optionsWaiting())) {
            pad.letters = pads_->offer().letters;
            pad.multiple = pads_->offer().kind == PadOffer::Kind::Multiple;
            pad.open = pads_->isOpen();
            for (const int team : pads_->teams()) {
                pad.teams << pads_->teamName(team);
                // A team that has not answered gets no entry at all, which keeps it apart from one
                // whose choice was sent.
                if (pads_->hasAnswered(team))
                    pad.submitted.insert(pads_->teamName(team), pads_->choiceOf(team));
            }
        }
        phones_->setPad(pad);
    }
    showPhoneStakes();
}

// Offers the stakes to one team, when it is answering, the group is played for stakes, and none is
// chosen yet. Otherwise an empty offer is sent, which replaces the one before and so takes the
// menu back.
void ContestWindows::showPhoneStakes()
{
    if (!phones_)
        return;
    PhoneStakes stakes;
    const int team = scores_ ? scores_->answeringTeam() : -1;
    const GroupRule rule = scores_ ? scores_->currentRule() : GroupRule{};
    // The answering team picks while its stake is still open, as the presenter would for it.
    if (team >= 0 && rule.kind == GroupRule::Kind::Stakes && !scores_->stake()) {
        stakes.team = scores_->rules().teams[team].name;
        stakes.stakes = rule.stakes;
        // Passing belongs to the plan: without rounds, or when the answering team is not the one
        // whose turn it is, it is not offered.
        stakes.canPass = rounds_ && rounds_->state().turnTeam == team;
    }
    phones_->setStakes(stakes);
}

// The outcome is told to the phone that sent the answer, not to the team's others. A refusal
// carries the reason that submit() gave.
void ContestWindows::phoneAnswered(const QString& team, const QString& choice, quint64 phone)
{
    const int index = teamIndex(team);
    if (!pads_ || index < 0)
        return;
    QString error;
    if (pads_->submit(index, choice, &error))
        phones_->tell(phone, QStringLiteral("已提交：%1").arg(choice));
    else
        phones_->tell(phone, error);
}

void ContestWindows::phoneStakeChosen(const QString& team, qint64 stake, bool pass, quint64 phone)
{
    const int index = teamIndex(team);
    if (index < 0 || !scores_)
        return;
    // The menu may have gone from the phone by the time its choice arrives.
    if (scores_->answeringTeam() != index || scores_->stake()) {
        phones_->tell(phone, QStringLiteral("现在不是你们队选押分"));
        return;
    }
    QString error;
    // A pass ignores the stake sent with it. Without a plan the pass fails and leaves error empty,
    // which is why the reply below has a text of its own for that case.
    const bool done = pass ? rounds_ && rounds_->pass(&error) : scores_->chooseStake(stake, &error);
    if (done)
        phones_->tell(phone, pass ? QStringLiteral("已弃权") : QStringLiteral("已押 %1 分").arg(stake));
    else
        phones_->tell(phone, error.isEmpty() ? QStringLiteral("现在不能弃权") : error);
}

// Brings the phone server in line with the rules file: off, left running, or started again. It is
// called after the rules are read, when the bank opens, after a change on the phone panel and at a
// new contest. It may be called freely, since a server already running with the same settings is
// left alone.
void ContestWindows::startPhones(const ContestRules& rules)
{
    // The one way to switch off. The tokens and the PIN are cleared before the card and the panel
    // are redrawn, because both build their links from them. The Phones object itself stays, as
    // the panel still uses it to list addresses and blocked phones.
    const auto off = [this](const QString& why) {
        if (phones_)
            phones_->stop();
        phonesListening_.clear();
        phoneTokens_.clear();
        phonePin_.clear();
        showJoinCard(false);
        phoneProblem_ = why;
        showPhonePanel();
    };
    QStringList problems;
    const PhoneSettings settings = readPhoneSettings(paths_.contestRulesFile(), &problems);
    // A problem in the settings keeps the phones off even when they are switched on. The reasons
    // are tried in order: the problems, then the lack of teams, then an empty text for phones
    // simply switched off, for which the panel has its own wording.
    if (!settings.on || !rules.hasTeams() || !problems.isEmpty()) {
        if (!problems.isEmpty())
            notices_.notice(frontWindow(), problems.join(QLatin1Char('\n')) + QStringLiteral("\n手机答题没有打开。"));
        off(!problems.isEmpty() ? problems.join(QLatin1Char('\n'))
            : !rules.hasTeams() ? QStringLiteral("比赛.ini 里还没有队伍：先在“比赛设置”里写上队伍。")
                                : QString());
        return;
    }
    QStringList teams;
    for (const TeamSpec& team : rules.teams)
        teams << team.name;
    QHash<QString, QString> tokens;
    QString error;
    DatabaseConnection& bank = contest_.store().connection();
    // At start the bank opens after the windows show; it calls again then.
    if (!bank.isOpen())
        return;
    // A read-only bank still gives the links it holds.
    const bool read = bank.isReadOnly() ? readPhoneTokens(bank, &tokens, &error)
                                        : ensurePhoneTokens(bank, teams, false, &tokens, &error);
    if (!read) {
        notices_.notice(frontWindow(), error + QStringLiteral("手机答题没有打开。"));
        off(error);
        return;
    }
    QString pin;
    if (settings.openJoin) {
        // A read-only bank gives the PIN it holds; one without a PIN cannot
        // make one, and the teams' links still work.
        qint64 contest = 0;
        // The contest comes first, as the PIN is made for a particular one. If that read fails, &&
        // skips the PIN and error keeps the reason.
        const bool pinRead = currentContestId(bank, &contest, &error)
                          && (bank.isReadOnly() ? readPhonePin(bank, &pin, &error)
                                                : ensurePhonePin(bank, contest, false, &pin, &error));
        // The read worked but found no PIN, so error is still empty and needs a text; after a
        // failed read it already has one.
        if (pinRead && pin.isEmpty())
            error = QStringLiteral(
                        "题库文件 %1 是只读的，里面还没有手机加入码，所以不能用 PIN 加入。"
                        "请让题库文件可写后重新打开手机答题，或把 比赛.ini 的 join=open 改成 join=team，用每队自己的链接。")
                        .arg(QDir::toNativeSeparators(bank.path()));
        if (!pinRead || pin.isEmpty()) {
            notices_.notice(frontWindow(), error + QStringLiteral("手机答题没有打开。"));
            off(error);
            return;
        }
    }
    // Without open joining, the PIN and the list of open teams both stay empty, and the teams'
    // tokens are the way in.
    PhoneServerOptions options;
    options.joinPin = pin;
    if (settings.openJoin)
        options.openTeams = teams;
    options.port = settings.port;
    // The network the presenter picked, when one is named; otherwise every
    // one the laptop is on (the server still answers local networks only).
    options.listenAddress = settings.address;
    options.phonesPerTeam = settings.phonesPerTeam;
    // A phone arrives with a token and must be led to its team, so the map is turned round. A
    // token kept for a team that the rules do not name is left out.
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        if (teams.contains(it.key()))
            options.teamsByToken.insert(it.value(), it.key());
    // A save of 比赛.ini that left phones alone keeps every phone joined.
    QStringList key{QString::number(options.port), QString::number(options.phonesPerTeam), options.listenAddress,
                    options.joinPin};
    // The key holds what the server was started with. A team added or renamed, another token or a
    // new PIN changes it and starts the server again; a change to the points alone does not.
    for (const QString& team : teams)
        key << team + u'=' + tokens.value(team);
    if (phones_ && phones_->isListening() && phonesListening_ == key.join(u'\n'))
        return;
    // The object may exist already, from an earlier start or from openPhonePanel(). The signals
    // are connected where it is made, so a restart does not connect them twice.
    if (!phones_) {
        phones_ = std::make_unique<Phones>();
        connect(phones_.get(), &Phones::pressed, this, &ContestWindows::phonePressed);
        connect(phones_.get(), &Phones::phonesChanged, this, &ContestWindows::showPhonePanel);
        connect(phones_.get(), &Phones::answered, this, &ContestWindows::phoneAnswered);
        connect(phones_.get(), &Phones::stakeChosen, this, &ContestWindows::phoneStakeChosen);
    }
    if (!phones_->start(options, &error)) {
        notices_.notice(frontWindow(), error);
        off(error);
        return;
    }
    // The round and the pad may be under way when the server starts, so both are sent at once
    // rather than at their next change.
    showPhonesOpen();
    showPhonePad();
    // Noted only after a start that worked, so that the next call after a failure tries again.
    phonesListening_ = key.join(u'\n');
    phoneProblem_.clear();
    phoneAddress_ = settings.address;
    phoneTokens_.clear();
    for (const QString& team : teams)
        phoneTokens_.insert(team, tokens.value(team));
    // Set before the card is asked for: phoneOpenLinkNow() gives no link while the PIN is empty,
    // and the card would stay hidden.
    phonePin_ = pin;
    // Turned on in this mode, the hall needs the code at once; off it, no card.
    showJoinCard(!pin.isEmpty());
    showPhonePanel();
}

// The link the hall joins by, or an empty text when there is no PIN or the server is not
// listening. The callers take the empty text to mean that there is nothing to join.
QString ContestWindows::phoneOpenLinkNow() const
{
    if (phonePin_.isEmpty() || !phones_ || !phones_->isListening())
        return {};
    return phoneOpenLink(phoneLinkAddress(), phones_->port());
}

// Asking for the card when there is no link hides it, so callers need not check first. The card is
// made on first use, and the link, PIN and code are set again at each showing, because a new
// contest may have changed them.
void ContestWindows::showJoinCard(bool shown)
{
    const QString link = phoneOpenLinkNow();
    if (!shown || link.isEmpty()) {
        if (joinCard_)
            joinCard_->hide();
        return;
    }
    if (!joinCard_) {
        joinCard_ = new PhoneJoinCard(*audience_);
        connect(joinCard_, &PhoneJoinCard::clicked, joinCard_, &QWidget::hide);
        // The next draw takes the stage back.
        connect(&contest_, &Contest::rollingStarted, joinCard_, &QWidget::hide);
    }
    joinCard_->showJoin(link, phonePin_, phones_->qrCode(link));
    joinCard_->show();
    joinCard_->raise();
}

// Watches the current scores for the start of a new contest. startPhones() then asks for the PIN
// of the contest that is now current, and a different PIN changes its key and restarts the server.
void ContestWindows::renewPinWithNewContests()
{
    // 新比赛 from the console: the hall's PIN of the last contest lets no
    // one in any more; the phones that joined rejoin by their team's link.
    connect(scores_, &Scores::eventsChanged, this, [this] {
        // Several changes may be reported while the new contest is still the last event. Its id is
        // remembered, so the phones are restarted once for it.
        const QList<ScoreEvent> events = scores_->runEvents();
        if (phonePin_.isEmpty() || events.isEmpty() || events.last().kind != JournalKind::NewContest
            || events.last().id == pinContest_)
            return;
        // Noted before the restart, so that another report of the same event finds it already
        // dealt with.
        pinContest_ = events.last().id;
        startPhones(scores_->rules());
    });
}

PhoneJoinCard* ContestWindows::phoneJoinCard() const
{
    return joinCard_;
}

void ContestWindows::toggleJoinCard()
{
    showJoinCard(!(joinCard_ && joinCard_->isVisible()));
}

// Tells the phones whether the round is open and which teams may not buzz. Without a session it
// sends no closed teams and a round that is not open. The session counts teams by index while the
// phones know them by name, hence the lookup.
void ContestWindows::showPhonesOpen()
{
    if (!phones_)
        return;
    // The round judges every press whatever the button shows (one before
    // the opening is a foul); the button tells the team where the round is.
    QStringList closed;
    if (buzzSession_)
        for (int team : buzzSession_->closedTeams())
            closed << buzzSession_->teamNames().value(team);
    phones_->setClosedTeams(closed);
    phones_->setOpen(buzzSession_ && buzzSession_->isOpen());
}

// Passes on the tie setting from the file. The test asks whether one is set, so 0 ms is a setting
// like any other; with none, the session is given no window and works by the accuracy of the
// presses.
void ContestWindows::applyTieWindow()
{
    QStringList problems;
    const PhoneSettings settings = readPhoneSettings(paths_.contestRulesFile(), &problems);
    if (buzzSession_)
        buzzSession_->setTieWindow(settings.tieMs ? std::optional<qint64>(*settings.tieMs) : std::nullopt);
}

// startPhones() gives up quietly while the bank is closed, as at start, because the tokens are
// kept there. This call makes up for it.
void ContestWindows::bankOpened()
{
    if (scores_)
        startPhones(scores_->rules());
}

// The time and accuracy of the press go on unchanged to the round, which judges phones along with
// the keys; the phone is told the verdict. A name that matches no team gets no reply.
void ContestWindows::phonePressed(const QString& team, qint64 programTimeNs, qint64 accuracyNs, quint64 phone)
{
    if (!buzzWindows_ || !scores_)
        return;
    const QList<TeamSpec>& teams = scores_->rules().teams;
    for (int i = 0; i < teams.size(); ++i)
        if (teams[i].name == team) {
            phones_->tell(phone, phoneOutcomeText(buzzWindows_->phonePress(i, programTimeNs, accuracyNs)));
            return;
        }
}

QString ContestWindows::phoneLinkAddress() const
{
    // The address of the last start that worked, when the file named one, comes before the list of
    // local networks.
    if (!phoneAddress_.isEmpty())
        return phoneAddress_;
    // The first network a phone can reach: loopback comes last.
    return localAddresses_.isEmpty() ? QStringLiteral("127.0.0.1") : localAddresses_.first();
}

QList<std::pair<QString, QString>> ContestWindows::phoneLinks() const
{
    QList<std::pair<QString, QString>> links;
    if (!scores_ || !phones_ || !phones_->isListening())
        return links;
    for (const TeamSpec& team : scores_->rules().teams)
        if (phoneTokens_.contains(team.name))
            links.append({team.name, phoneLink(phoneLinkAddress(), phones_->port(), phoneTokens_.value(team.name))});
    return links;
}

// Opens the panel, or brings forward the one already there. It deletes itself on closing and is
// made and connected again next time.
void ContestWindows::openPhonePanel()
{
    if (!phonePanel_) {
        phonePanel_ = new PhonePanel(console_ ? static_cast<QWidget*>(console_) : audience_.get());
        phonePanel_->setAttribute(Qt::WA_DeleteOnClose);
        // The switch and the address do not touch the server directly. They are saved to the rules
        // file, and startPhones() reads them back, so the file, the server and the panel cannot
        // drift apart.
        connect(phonePanel_, &PhonePanel::switched, this, [this](bool on) {
            savePhoneSettings({{QStringLiteral("on"), on ? QStringLiteral("1") : QStringLiteral("0")}});
        });
        connect(phonePanel_, &PhonePanel::addressChosen, this, [this](const QString& address) {
            savePhoneSettings({{QStringLiteral("address"), address}});
        });
        connect(phonePanel_, &PhonePanel::printRequested, this, &ContestWindows::printPhoneLinks);
        connect(phonePanel_, &PhonePanel::joinCardRequested, this, &ContestWindows::toggleJoinCard);
        connect(phonePanel_, &PhonePanel::disconnectRequested, this, [this](quint64 phone) {
            if (phones_)
                phones_->disconnectPhone(phone);
        });
        connect(phonePanel_, &PhonePanel::blockRequested, this, [this](quint64 phone) {
            if (phones_)
                phones_->block(phone);
        });
        connect(phonePanel_, &PhonePanel::allowRequested, this, [this](const QString& key) {
            if (phones_)
                phones_->allow(key);
        });
    }
    // The addresses are needed even with the phones switched off, so that one can be chosen
    // beforehand. A Phones object is therefore made here if need be, without starting it. The list
    // is asked for again only while it is empty.
    if (localAddresses_.isEmpty()) {
        if (!phones_) {
            phones_ = std::make_unique<Phones>();
            connect(phones_.get(), &Phones::pressed, this, &ContestWindows::phonePressed);
            connect(phones_.get(), &Phones::phonesChanged, this, &ContestWindows::showPhonePanel);
            connect(phones_.get(), &Phones::answered, this, &ContestWindows::phoneAnswered);
            connect(phones_.get(), &Phones::stakeChosen, this, &ContestWindows::phoneStakeChosen);
        }
        QString error;
        localAddresses_ = phones_->localAddresses(&error);
        if (!error.isEmpty())
            phoneProblem_ = error;
    }
    showPhonePanel();
    phonePanel_->show();
    phonePanel_->raise();
    phonePanel_->activateWindow();
}

// Redraws the whole panel from the file and the server, whoever asks for it; with no panel open it
// does nothing.
void ContestWindows::showPhonePanel()
{
    if (!phonePanel_)
        return;
    QStringList problems;
    const PhoneSettings settings = readPhoneSettings(paths_.contestRulesFile(), &problems);
    const bool listening = phones_ && phones_->isListening();
    // Shown as on only if the file says so and the server is really listening, so a failed start
    // shows as off with its reason below.
    phonePanel_->setOn(settings.on && listening);
    QStringList addresses = localAddresses_;
    // An address from the file that this computer does not have at the moment still appears in the
    // list, ahead of the others, so that the presenter sees what is set.
    if (!settings.address.isEmpty() && !addresses.contains(settings.address))
        addresses.prepend(settings.address);
    phonePanel_->setAddresses(addresses, phoneLinkAddress());
    QList<PhonePanel::TeamLink> links;
    // phoneLinks() is empty unless the server is listening, so phones_ exists whenever the body
    // runs.
    for (const auto& [team, link] : phoneLinks())
        links.append({team, link, phones_->qrCode(link)});
    phonePanel_->setLinks(links);
    const QString hallLink = phoneOpenLinkNow();
    phonePanel_->setHallJoin(hallLink, phonePin_,
                             hallLink.isEmpty() ? std::vector<std::vector<bool>>() : phones_->qrCode(hallLink));
    phonePanel_->setPhones(listening ? phones_->phones() : QList<PhoneInfo>(),
                           phones_ ? phones_->blocked() : QList<Phones::Blocked>());
    const QString tie = settings.tieMs ? QStringLiteral("相差 %1 毫秒以内的按键和手机算同时按下。").arg(*settings.tieMs)
                                       : QStringLiteral("两次按下相差在两者精度之和以内算同时按下（两个键：同一毫秒）。");
    if (listening)
        phonePanel_->setState(QStringLiteral("手机连到 %1 的端口 %2：每队扫自己的二维码，或在浏览器里打开下面的链接。\n%3")
                                  .arg(phoneLinkAddress())
                                  .arg(phones_->port())
                                  .arg(tie));
    else
        phonePanel_->setState(phoneProblem_.isEmpty()
                                  ? QStringLiteral("手机答题没有打开：勾选“手机答题”，程序才在网络上等手机连接。")
                                  : phoneProblem_);
}

// Writes to the rules file and then applies the phones alone. Because rulesSeen_ is brought up to
// date with the saved bytes, the watch finds no change afterwards and does not rebuild the scores
// and the round.
void ContestWindows::savePhoneSettings(const QList<std::pair<QString, QString>>& values)
{
    QString error;
    const QString path = paths_.contestRulesFile();
    if (!savePhoneSettingLines(path, values, &error)) {
        notices_.notice(frontWindow(), error);
        // The switch has already moved under the presenter's hand; redrawing puts it back to what
        // the file still says.
        showPhonePanel();
        return;
    }
    // Only [phones] changed: the scores and the round go on as they are.
    rulesSeen_ = fileBytes(path);
    if (scores_)
        startPhones(scores_->rules());
    else
        startPhones(ContestRules());
}

void ContestWindows::printPhoneLinks()
{
    // There are links only while the server is listening, so past this test phones_ exists and can
    // write the sheet.
    const QList<std::pair<QString, QString>> links = phoneLinks();
    if (links.isEmpty())
        return;
    const QString path = fileDialogs_->saveFile(phonePanel_, QStringLiteral("打印二维码"), QStringLiteral("手机链接.pdf"),
                                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // The panel may have been closed while the file was being chosen, hence the test before its
    // line of text is set.
    QString error;
    if (!phones_->writeLinkSheet(path, links, &error))
        notices_.notice(phonePanel_, error);
    else if (phonePanel_)
        phonePanel_->setState(QStringLiteral("已把 %1 支队伍的链接和二维码写到 %2，打印后剪开发给各队。")
                                  .arg(links.size())
                                  .arg(QDir::toNativeSeparators(path)));
}

// Called by the watch and directly after the contest settings are saved. Whichever comes second
// finds the same bytes and leaves the scores alone.
void ContestWindows::reloadRules()
{
    const QString path = paths_.contestRulesFile();
    std::optional<QByteArray> now = fileBytes(path);
    if (now == rulesSeen_)
        return;
    // Noted before the file is judged, so a faulty file is reported once, not again at each signal
    // from its folder. The next save changes the bytes and is tried afresh.
    rulesSeen_ = std::move(now);
    QStringList problems;
    const ContestRules rules = readContestRules(path, &problems);
    if (!problems.isEmpty()) {
        // Mid-contest a slip in the file must not wipe the scoreboard off the stage.
        notices_.notice(frontWindow(), problems.join(QLatin1Char('\n'))
                                           + (scores_ ? QStringLiteral("\n比赛设置文件改得不对，仍按原来的队伍和规则计分；"
                                                                       "改好文件并保存后自动生效。")
                                                      : QStringLiteral("\n这次不计分；改好文件并保存后自动生效。")));
        return;
    }
    // The scores start again from the journal under the new rules.
    showScores(rules);
    // When the phones were started inside showScores(), scores_ was still null and phoneLinks()
    // gave nothing. Now that the scores are there, the panel can show the teams' links.
    showPhonePanel();
}

// Adds the folder and the file where the watcher does not hold them. It is called at start and
// before each check, since a replaced file drops out of the watch and a file made later has yet to
// enter it.
void ContestWindows::watchRules()
{
    const QString file = paths_.contestRulesFile();
    const QString folder = QFileInfo(file).absolutePath();
    if (!rulesWatcher_->directories().contains(folder) && QFileInfo(folder).isDir())
        rulesWatcher_->addPath(folder);
    if (!rulesWatcher_->files().contains(file) && QFileInfo::exists(file))
        rulesWatcher_->addPath(file);
}

// The sound is kept here rather than in the buzz windows, so that it survives a reload:
// showScores() hands it to each new set of them.
void ContestWindows::setBuzzSound(SoundPlayer& player, std::function<TimerSettings()> settings)
{
    buzzSound_ = std::make_unique<BuzzSound>(player, std::move(settings));
    if (buzzWindows_)
        buzzWindows_->setSound(buzzSound_.get());
}

void ContestWindows::openContestSettings()
{
    openContestSettingsOver(frontWindow());
}

// Reads the results from the journal in the open bank. No value means the caller should stop:
// without teams nothing is said, and for a closed bank or a failed read the presenter has already
// been told.
std::optional<ContestResults> ContestWindows::readResults()
{
    if (!scores_)
        return std::nullopt;
    DatabaseConnection& connection = bank_.store().connection();
    if (!connection.isOpen()) {
        notices_.notice(keyWindow(), QStringLiteral("没有打开的题库，读不到比赛日志，所以排不出名次。请先打开题库。"));
        return std::nullopt;
    }
    ContestResults results;
    QString error;
    if (!readContestResults(connection, scores_->rules(), &results, &error)) {
        notices_.notice(keyWindow(), QStringLiteral("读不出比赛日志，排不出名次：%1").arg(error));
        return std::nullopt;
    }
    return results;
}

// The results are read again at each step, so a ruling made between two steps is counted.
void ContestWindows::stepRanking()
{
    if (!scoreWindows_)
        return;
    if (const std::optional<ContestResults> results = readResults())
        scoreWindows_->stepRanking(*results);
}

// The results are read before the file is asked for, so the presenter does not choose a name when
// there is nothing to write.
void ContestWindows::exportResults()
{
    const std::optional<ContestResults> results = readResults();
    if (!results)
        return;
    const QString target = fileDialogs_->saveFile(frontWindow(), QStringLiteral("导出成绩"), QStringLiteral("比赛成绩.xlsx"),
                                                  QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (target.isEmpty())
        return;
    QString error;
    // The workbook is written by a module loaded at this point. Loading and writing share error,
    // so one message serves both failures.
    ReaderModule* readers = readerModule(&error);
    if (!readers || !readers->exportResultsFile(*results, target, &error)) {
        notices_.notice(frontWindow(), QStringLiteral("导出成绩失败：") + error);
        return;
    }
    notices_.notice(frontWindow(), QStringLiteral("已把名次、各环节得分和 %1 条记分记录写到 %2")
                                       .arg(results->rulings.size())
                                       .arg(QDir::toNativeSeparators(target)));
}

void ContestWindows::printReport()
{
    const std::optional<ContestResults> results = readResults();
    if (!results)
        return;
    const QString target = fileDialogs_->saveFile(frontWindow(), QStringLiteral("成绩报告"), QStringLiteral("比赛成绩.pdf"),
                                                  QStringLiteral("PDF 文件 (*.pdf)"));
    if (target.isEmpty())
        return;
    ContestReport report;
    report.title = settings_.display().title.text;
    report.date = QDate::currentDate();
    report.results = *results;
    // scores_ is not null here: readResults() gives no value without it.
    report.judges = scores_->rules().judges;
    QString error;
    if (!writeContestReport(report, target, &error)) {
        notices_.notice(frontWindow(), QStringLiteral("写出成绩报告失败：") + error);
        return;
    }
    notices_.notice(frontWindow(), QStringLiteral("已把成绩报告写到 %1，可以打印。").arg(QDir::toNativeSeparators(target)));
}

// The dialog opens over the window that asked, which may be the settings window. That one is still
// modal after the save, and the watch would wait for it to close; the direct call to reloadRules()
// at the end does not wait.
void ContestWindows::openContestSettingsOver(QWidget* over)
{
    ContestSettingsDialog settings(paths_, audience_->groups(), notices_, over);
    // A bank that cannot say its groups offers the group list alone: the rounds can still name any group.
    QList<GroupTally> tallies;
    QString error;
    if (contest_.store().isOpen() && groupsWithCounts(contest_.store().connection(), &tallies, &error))
        settings.offerBankGroups(groupNames(tallies));
    if (settings.exec() != QDialog::Accepted)
        return;
    // At once, rather than when the watch sees the save.
    reloadRules();
}

ConsoleWindow* ContestWindows::console() const
{
    return console_;
}

void ContestWindows::showOn(QScreen* screen, bool fullScreen)
{
    audience_->showOn(screen, fullScreen);
}

// Remembers the timer and gives it to what exists by now. showScores() and openConsole() pass the
// remembered one to what they build later. The timer is not owned here.
void ContestWindows::showTimer(AnswerTimer& timer)
{
    timer_ = &timer;
    audience_->showTimer(timer);
    if (console_)
        console_->showTimer(timer);
    if (scoreWindows_)
        scoreWindows_->watchTimer(timer);
    if (buzzWindows_)
        buzzWindows_->watchTimer(timer);
    if (buzzSession_)
        buzzSession_->watchTimer(timer);
}

// The first call builds the console and attaches it to what exists; later calls just show it.
// Signals tell only of changes, so the present state is set by hand beside the connections, or a
// console opened in mid-contest would start out blank.
void ContestWindows::openConsole()
{
    if (!console_) {
        console_ = new ConsoleWindow(contest_, audience_->groups(), notices_);
        console_->setScores(scores_);
        connect(console_, &ConsoleWindow::settingsRequested, this, &ContestWindows::openSettings);
        connect(console_, &ConsoleWindow::bankRequested, this, [this] { openBankWindow(); });
        bindActions(*console_);
        if (timer_)
            console_->showTimer(*timer_);
        console_->showDataFolder(paths_.dataFolder());
        console_->showRecordWarning(recordWarning_);
        const auto answerBelow = [this] { return settings_.display().answerPlacement == AnswerPlacement::Below; };
        console_->showAnswerBelow(answerBelow());
        connect(console_, &ConsoleWindow::answerBelowChanged, this, [this, answerBelow](bool below) {
            // Saved first: the stage follows only a placement the file keeps.
            const AnswerPlacement placement = below ? AnswerPlacement::Below : AnswerPlacement::Over;
            QString error;
            if (!settings_.setAnswerPlacement(placement, &error)) {
                console_->showAnswerBelow(answerBelow());
                notices_.notice(console_, error);
                return;
            }
            audience_->setAnswerPlacement(placement);
        });
        if (scoreWindows_)
            scoreWindows_->attachConsole(*console_);
        if (buzzWindows_)
            buzzWindows_->attachConsole(*console_);
        // showScores() makes the same call. Here rounds_ may be null, there the console may be,
        // and whichever call comes later has both.
        attachPlanPanel(rounds_, console_);
        if (padWindows_)
            padWindows_->attachConsole(*console_);
        // With teams the score windows offer the contest settings themselves, so the console's own
        // button is for a contest without them.
        console_->showContestSettingsButton(!scoreWindows_);
        console_->showStemPicture(audience_->stemPicture(), audience_->hasPicture());
        console_->showPictureAlone(audience_->pictureAlone());
        connect(audience_.get(), &MainWindow::stemPictureChanged, console_,
                [this](const QImage& image) { console_->showStemPicture(image, audience_->hasPicture()); });
        console_->showVideoOnStage(audience_->hasVideo());
        connect(audience_.get(), &MainWindow::pictureAvailable, console_, [this] {
            console_->showStemPicture(audience_->stemPicture(), audience_->hasPicture());
            console_->showVideoOnStage(audience_->hasVideo());
        });
        connect(audience_.get(), &MainWindow::pictureAloneChanged, console_, &ConsoleWindow::showPictureAlone);
        // Goes through the shared action, so that a request does nothing while the action is
        // disabled for want of a picture.
        connect(console_, &ConsoleWindow::pictureAloneRequested, action(QStringLiteral("动作单独显示图片")), &QAction::trigger);
        attachPlayerToConsole();
        connect(console_, &ConsoleWindow::contestSettingsRequested, this, &ContestWindows::openContestSettings);
        connect(console_, &ConsoleWindow::phonesRequested, this, &ContestWindows::openPhonePanel);
        placeConsole(*audience_, *console_);
        // Installed after placeConsole() has shown the console, so this first showing does not
        // pass through the filter; the call to applyStageControls() at the end covers it.
        console_->installEventFilter(this);
        // A window has a handle only once it has been created on the screen, so this has to follow
        // placeConsole().
        for (QWidget* window : {static_cast<QWidget*>(console_), static_cast<QWidget*>(audience_.get())})
            if (QWindow* handle = window->windowHandle())
                connect(handle, &QWindow::screenChanged, this, &ContestWindows::applyStageControls, Qt::UniqueConnection);
    } else {
        console_->show();
    }
    console_->raise();
    console_->activateWindow();
    applyStageControls();
}

// Runs until the window is closed. The title and the stage controls are then read from the
// settings again, however it was closed. Dialogs opened from it are given it as their parent, so
// that they appear over it.
void ContestWindows::openSettings()
{
    SettingsWindow settings(paths_, contest_, notices_, frontWindow());
    connect(&settings, &SettingsWindow::bankRequested, this, [this, &settings] { openBankWindow(&settings); });
    connect(&settings, &SettingsWindow::contestSettingsRequested, this,
            [this, &settings] { openContestSettingsOver(&settings); });
    settings.exec();
    audience_->showTitle(settings_.display().title);
    applyStageControls();
}

void ContestWindows::openBankWindow(QWidget* over)
{
    BankWindow bank(paths_, contest_, notices_, *fileDialogs_, over ? over : frontWindow());
    // A group put on the list can be chosen at once, in both windows.
    connect(&bank, &BankWindow::groupListChanged, this, [this] {
        // The stage reads the groups again first, because the console is given its list from
        // there.
        audience_->reloadGroups();
        if (console_)
            console_->showGroups(audience_->groups());
    });
    connect(&bank, &BankWindow::changePasswordRequested, this, [this, &bank] {
        if (keyring_)
            changeBankPasswordInteractively(&bank, contest_.store(), *keyring_, notices_);
    });
    bank.exec();
}

// Where dialogs and notices belong: on the console while it is visible, so that they stay off the
// stage, and otherwise on the audience window.
QWidget* ContestWindows::frontWindow() const
{
    return console_ && console_->isVisible() ? static_cast<QWidget*>(console_) : audience_.get();
}

Notices& ContestWindows::notices()
{
    return notices_;
}

// With the console hidden the parent asked for is kept. With it visible, a notice for the audience
// window, or for no window, moves to the console, while a settings window whose chain of parents
// leads to the console keeps its own.
QWidget* ContestWindows::noticeParent(QWidget* asked) const
{
    if (!console_ || !console_->isVisible())
        return asked;
    // A window already over the console (the settings window) keeps its notices.
    for (QWidget* over = asked; over; over = over->parentWidget())
        if (over == console_)
            return asked;
    return console_;
}

void ContestWindows::showRecordFailing(const QString& message)
{
    // One notice; after it the console keeps saying so, and the audience
    // window stays clear for the rest of the contest.
    recordWarning_ = QStringLiteral("抽题记录写入失败，本场的抽题没有记下来（写入恢复后这一行会消失）：") + message;
    // The text is also kept in recordWarning_, so a console opened after the failure shows it from
    // the start.
    if (console_)
        console_->showRecordWarning(recordWarning_);
    notices_.notice(audience_.get(), message);
}

void ContestWindows::showRecordWorking()
{
    recordWarning_.clear();
    if (console_)
        console_->showRecordWarning(recordWarning_);
}

// Two layouts. With two screens or more, the console goes on the primary one and the stage goes
// full screen on another. With one, the console goes beside the stage if it fits, right before
// left, and else into the bottom-right corner.
void placeConsole(MainWindow& audience, ConsoleWindow& console)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() >= 2) {
        // The stage: the audience window's own screen unless that is the
        // presenter's, else the first other one.
        QScreen* stage = audience.screen() && audience.screen() != primary ? audience.screen() : nullptr;
        for (QScreen* screen : screens)
            if (!stage && screen != primary)
                stage = screen;
        console.setScreen(primary);
        // On a desk of 1920 by 1080 the console is at most 1864 by 992. Placed at 40, 40, that
        // leaves 16 pixels to the right and 48 below for the window's frame.
        const QRect desk = primary->availableGeometry();
        // Whole on the presenter's screen, however wide its panels made it.
        console.resize(console.size().boundedTo(desk.size() - QSize(56, 88)));
        console.move(desk.topLeft() + QPoint(40, 40));
        console.show();
        // A stage already full screen on the right screen is left as it is, so that opening the
        // console does not make it flicker before the hall.
        if (!audience.isFullScreen() || audience.screen() != stage) {
            // Full screen is left first, so that the window can change screens.
            if (audience.isFullScreen())
                audience.toggleFullScreen();
            audience.showOn(stage, true);
        }
        return;
    }
    // A rehearsal, or a laptop mirroring the projector: one screen. Shown
    // first, so that its frame (and so its outer size) is known.
    console.show();
    QScreen* screen = audience.screen() ? audience.screen() : primary;
    const QRect desk = screen->availableGeometry();
    // Just the part of the stage that lies on the desk. Hidden, it gives an empty rectangle, and
    // the room to its right then becomes the whole desk.
    const QRect stage = audience.isVisible() ? audience.frameGeometry() & desk : QRect();
    // resize() sets the size inside the frame, while the room is measured outside it; this
    // difference leads from one to the other.
    const QSize frame = console.frameGeometry().size() - console.size();
    // Beside the stage the whole console shows; in a corner it may scroll.
    const QSize least = console.pageSize() + frame;
    // Beside the stage, right or left, where the console fits there at its least.
    const QRect beside[] = {
        QRect(QPoint(stage.isEmpty() ? desk.left() : stage.right() + 1, desk.top()), desk.bottomRight()),
        QRect(desk.topLeft(), QPoint(stage.isEmpty() ? desk.left() - 1 : stage.left() - 1, desk.bottom())),
    };
    // With a desk 1920 wide and the stage over its left 1200 pixels, the room to the right starts
    // at 1200 and is 720 wide, and the one to the left is 0 wide. A console needing 700 goes to
    // the right; one needing 800 fits neither and goes to the corner.
    for (const QRect& room : beside) {
        if (room.width() < least.width() || room.height() < least.height())
            continue;
        const QSize outer = (console.size() + frame).boundedTo(room.size());
        console.resize(outer - frame);
        // Level with the top of the stage, but moved up if it would run off the desk, and never
        // above its top. On a desk 1080 high, with the stage at 300 and a console 900 high, it is
        // placed at 1080 - 900 = 180.
        QPoint at(room.left(),
                  std::max(room.top(), std::min(stage.isEmpty() ? room.top() : stage.top(), room.bottom() + 1 - outer.height())));
        console.move(at);
        return;
    }
    // No room beside it: the stage keeps the screen, and the console sits
    // small in the bottom-right corner, over the control row it repeats, so
    // that the question stays in view.
    const QSize small = QSize(desk.width() * 11 / 20, desk.height() * 11 / 20).expandedTo(console.minimumSizeHint() + frame);
    console.resize(small - frame);
    // QRect counts its bottom-right corner as the last pixel inside, hence the added 1. On a desk
    // of 1920 by 1080, a console of 1056 by 594 is placed at 864, 486 and ends exactly at the
    // edge.
    console.move(desk.bottomRight() - QPoint(small.width(), small.height()) + QPoint(1, 1));
}

// Puts other file dialogs in place of the Qt ones. They must not be null, as the methods that ask
// for a file use them without a test.
void ContestWindows::setFileDialogs(std::unique_ptr<FileDialogs> dialogs)
{
    fileDialogs_ = std::move(dialogs);
}

PhonePanel* ContestWindows::phonePanel() const
{
    return phonePanel_;
}

// Called once, when the console is built, so the connections are made once. The same lambda serves
// a change of media and its progress, because the length shown depends on a duration that may
// become known only after loading.
void ContestWindows::attachPlayerToConsole()
{
    QuestionPlayer& player = *player_;
    const auto showMedia = [this, &player] {
        // Without a sound or video on the question the length text is empty.
        const std::optional<MediaItem>& item = player.current();
        console_->showQuestionMedia(item ? QuestionPlayer::lengthText(item->kind, player.duration()) : QString());
        console_->showMediaProgress(QuestionPlayer::progressText(player.position(), player.duration()));
    };
    showMedia();
    console_->showMediaPlaying(player.isPlaying());
    console_->showMediaVolume(player.volume());
    connect(&player, &QuestionPlayer::mediaChanged, console_, showMedia);
    connect(&player, &QuestionPlayer::progressChanged, console_, showMedia);
    connect(&player, &QuestionPlayer::playingChanged, console_, &ConsoleWindow::showMediaPlaying);
    // The console's button goes through the same action as the key and the menu, so there is one
    // way to play or pause.
    connect(console_, &ConsoleWindow::mediaPlayRequested, action(QStringLiteral("动作播放")), &QAction::trigger);
    connect(console_, &ConsoleWindow::mediaVolumeChosen, &player, &QuestionPlayer::setVolume);
}
