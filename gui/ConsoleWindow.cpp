/*
 * Mirrors one Contest in the presenter's window and turns clicks, group choices and keys there
 * into calls on it. Construction has a fixed order: the widgets are made, then connected, then
 * painted once from the contest's present state, because signals report later changes only. From
 * then on control runs in a loop: a button calls the contest, the contest signals, and the slots
 * repaint. The timer panel, the warning, the data folder row and the side panel are added later by
 * editing the vertical layout that buildControls() installs, so the order of those calls decides
 * where each one lands.
 */
#include "gui/ConsoleWindow.h"

#include "core/Contest.h"
#include "core/GroupListFile.h"
#include "gui/ContestKeys.h"
#include "gui/ControlTable.h"
#include "gui/DataFolderLine.h"
#include "gui/QuestionText.h"
#include "gui/TimerPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString presetText(Preset preset)
{
    // The letters in these texts must stay those of presetForKey() in ContestKeys.cpp.
    // Preset::None leaves the switch and gets the last text, as would a value without a case here.
    switch (preset) {
    case Preset::One:
        return QStringLiteral("下一题预设：作弊一（A）");
    case Preset::Two:
        return QStringLiteral("下一题预设：作弊二（S）");
    case Preset::Three:
        return QStringLiteral("下一题预设：作弊三（D）");
    case Preset::None:
        break;
    }
    return QStringLiteral("下一题预设：无");
}

QString oneLine(QString text)
{
    // The text is taken by value, so replacing in place leaves the caller's question alone.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

QString drawLine(const Question& question)
{
    QString stem = oneLine(question.stem);
    // Measured after the line breaks are replaced: 30 characters stay whole, 31 become the first
    // 30 and an ellipsis.
    if (stem.size() > 30)
        stem = stem.left(30) + QStringLiteral("…");
    // One arg() call with four strings fills the places in a single pass, so a "%1" inside a stem
    // is shown as it is and not filled in.
    return QStringLiteral("第%1题　%2　%3　%4").arg(question.number, question.group, question.type, stem);
}

} // namespace

ConsoleWindow::ConsoleWindow(Contest& contest, const QStringList& groups, Notices& notices, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , contest_(contest)
    , notices_(notices)
{
    setObjectName(QStringLiteral("主持人控制台"));
    setWindowTitle(QStringLiteral("主持人控制台"));
    buildControls(groups);
    bindContest();
    // A question is painted only when there is one and the contest is idle; in any other phase
    // null blanks the fields. The pointer is used during the call and not kept.
    showQuestion(contest_.current() && contest_.phase() == Contest::Phase::Idle ? &*contest_.current() : nullptr);
    showDraws();
    updateButtons();
    presetLine_->setText(presetText(contest_.pendingPreset()));
    resize(760, 720);
}

void ConsoleWindow::buildControls(const QStringList& groups)
{
    numberLabel_ = named(new QLabel(this), u"标签题号");
    groupLabel_ = named(new QLabel(this), u"标签组别");
    typeLabel_ = named(new QLabel(this), u"标签题型");
    stemView_ = named(new QPlainTextEdit(this), u"编辑框题目");
    stemView_->setReadOnly(true);
    // Neither this view nor the list of draws is in keyedControls(), so neither may take the
    // focus: the presenter's keys would go to a widget that no key filter watches.
    stemView_->setFocusPolicy(Qt::NoFocus);
    answerLabel_ = named(new QLabel(this), u"标签答案");
    answerLabel_->setWordWrap(true);
    // By default a label guesses whether its text is rich text; plain text keeps an answer with
    // angle brackets from being read as markup. The labels in the loop below get the same.
    answerLabel_->setTextFormat(Qt::PlainText);
    answerLabel_->setStyleSheet(QStringLiteral("QLabel { color: rgb(192, 0, 0); font-weight: bold; }"));
    groupChooser_ = named(new QComboBox(this), u"组合框组别");
    showGroups(groups);
    countLine_ = named(new QLabel(this), u"标签题数");
    statusLine_ = named(new QLabel(this), u"标签状态");
    drawButton_ = named(new QPushButton(this), u"按钮抽题");
    answerButton_ = named(new QPushButton(this), u"按钮答案");
    undoButton_ = named(new QPushButton(QStringLiteral("撤销上一次抽题（Ctrl+Z）"), this), u"按钮撤销");
    settingsButton_ = named(new QPushButton(QStringLiteral("设置…"), this), u"按钮设置");
    bankButton_ = named(new QPushButton(QStringLiteral("题库…"), this), u"按钮题库");
    presetLine_ = named(new QLabel(this), u"标签预设");
    drawList_ = named(new QListWidget(this), u"列表本场抽题");
    drawList_->setFocusPolicy(Qt::NoFocus);
    for (QLabel* label : {numberLabel_, groupLabel_, typeLabel_, countLine_, statusLine_, presetLine_})
        label->setTextFormat(Qt::PlainText);

    auto* question = new QFormLayout;
    question->addRow(QStringLiteral("题号"), numberLabel_);
    question->addRow(QStringLiteral("组别"), groupLabel_);
    question->addRow(QStringLiteral("题型"), typeLabel_);
    question->addRow(QStringLiteral("题目"), stemView_);
    question->addRow(QStringLiteral("答案"), answerLabel_);

    auto* group = new QHBoxLayout;
    group->addWidget(new QLabel(QStringLiteral("组别"), this));
    group->addWidget(groupChooser_, 1);
    group->addWidget(countLine_, 2);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {drawButton_, answerButton_, undoButton_, settingsButton_, bankButton_}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(question, 3);
    layout->addLayout(group);
    layout->addWidget(statusLine_);
    layout->addLayout(buttons);
    layout->addWidget(presetLine_);
    layout->addWidget(new QLabel(QStringLiteral("本场已抽（最新在上）"), this));
    layout->addWidget(drawList_, 2);

    // Each call orders just one pair, so the calls form a chain, each starting from the control
    // the one before ended with.
    setTabOrder(groupChooser_, drawButton_);
    setTabOrder(drawButton_, answerButton_);
    setTabOrder(answerButton_, undoButton_);
    setTabOrder(undoButton_, settingsButton_);
    setTabOrder(settingsButton_, bankButton_);
}

void ConsoleWindow::showGroups(const QStringList& groups)
{
    groupChooser_->clear();
    groupChooser_->addItems(groups);
    // Set after the refill, because filling an empty box selects its first entry. A group missing
    // from the list gives index -1, which leaves nothing selected.
    groupChooser_->setCurrentIndex(groups.indexOf(contest_.group()));
}

void ConsoleWindow::bindContest()
{
    // Made here, within the constructor, so keys() has an object to return as soon as the console
    // exists.
    keys_ = new ContestKeys(contest_, this);
    for (QWidget* control : keyedControls())
        keys_->watch(control);
    // Ties PageDown and PageUp to the two buttons, and Ctrl+Z and the undo button to askAndUndo();
    // that is why the undo button has no connection of its own below.
    bindWindowKeys(*this, *drawButton_, *answerButton_, undoButton_, contest_, notices_);
    connect(drawButton_, &QPushButton::clicked, &contest_, &Contest::pressDraw);
    connect(answerButton_, &QPushButton::clicked, &contest_, &Contest::toggleAnswer);
    connect(settingsButton_, &QPushButton::clicked, this, &ConsoleWindow::settingsRequested);
    connect(bankButton_, &QPushButton::clicked, this, &ConsoleWindow::bankRequested);
    // activated comes from the presenter's own choice and not from setCurrentIndex(), so the slot
    // for groupChosen below can move the box without calling chooseGroup() again.
    connect(groupChooser_, &QComboBox::activated, this, [this](int) { contest_.chooseGroup(groupChooser_->currentText()); });

    connect(&contest_, &Contest::groupChosen, this,
            [this](const QString& group) { groupChooser_->setCurrentIndex(groupChooser_->findText(group)); });
    connect(&contest_, &Contest::countsChanged, this, [this](const GroupCounts& counts) {
        countLine_->setText(QStringLiteral("共%1题，未抽%2题").arg(counts.total).arg(counts.undrawn));
    });
    connect(&contest_, &Contest::statusChanged, statusLine_, &QLabel::setText);
    connect(&contest_, &Contest::presetChanged, this, [this](Preset preset) { presetLine_->setText(presetText(preset)); });
    connect(&contest_, &Contest::rollingStarted, this, [this] {
        // Blank first, then write the rolling text: showQuestion(nullptr) also clears the number
        // label and would wipe it out in the other order.
        showQuestion(nullptr);
        numberLabel_->setText(QStringLiteral("（正在滚动）"));
        updateButtons();
    });
    connect(&contest_, &Contest::rollingStopped, this, &ConsoleWindow::updateButtons);
    connect(&contest_, &Contest::drawn, this, [this](const Question& question) { showQuestion(&question); });
    connect(&contest_, &Contest::nothingLeft, this, [this] { showQuestion(nullptr); });
    // The undone question is ignored and the fields go blank; they don't return to the draw before
    // it.
    connect(&contest_, &Contest::undone, this, [this](const Question&) { showQuestion(nullptr); });
    connect(&contest_, &Contest::drawsChanged, this, [this] {
        showDraws();
        updateButtons();
    });
    connect(&contest_, &Contest::answerShownChanged, this, &ConsoleWindow::updateButtons);
}

QList<QWidget*> ConsoleWindow::keyedControls()
{
    return {this, groupChooser_, drawButton_, answerButton_, undoButton_, settingsButton_, bankButton_};
}

void ConsoleWindow::showTimer(AnswerTimer& timer)
{
    // A second call keeps the first timer's panel and also avoids a second key filter on the same
    // controls.
    if (timerPanel_)
        return;
    timerPanel_ = new TimerPanel(timer, this);
    // Beside the buttons that drive the contest, above the armed preset.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The preset line is looked up in the window's own column, so call this before addSidePanel()
    // moves the items into an inner one. After that indexOf() gives -1 and the panel is appended
    // at the bottom.
    column->insertWidget(column->indexOf(presetLine_), timerPanel_);
    auto* keys = new TimerKeys(timer, this);
    // Qt asks the filter installed last first, so the timer's keys are looked at before
    // ContestKeys sees the event.
    for (QWidget* control : keyedControls())
        control->installEventFilter(keys);
}

void ConsoleWindow::showQuestion(const Question* question)
{
    // Null clears all five fields together, so no answer stays behind beside an empty question.
    numberLabel_->setText(question ? question->number : QString());
    groupLabel_->setText(question ? question->group : QString());
    typeLabel_->setText(question ? question->type : QString());
    stemView_->setPlainText(question ? shownLines(composeStemText(*question)) : QString());
    answerLabel_->setText(question ? shownLines(question->answer) : QString());
}

void ConsoleWindow::showDraws()
{
    drawList_->clear();
    const QList<Question>& draws = contest_.draws();
    // Rebuilt from the end of the contest's list: draws held as 3, 7, 12 are listed as 12, 7, 3.
    for (auto it = draws.crbegin(); it != draws.crend(); ++it)
        drawList_->addItem(drawLine(*it));
}

void ConsoleWindow::updateButtons()
{
    // Reads everything from the contest, not from a signal's arguments, so any signal can be
    // connected to it and repeated calls do no harm.
    const bool rolling = contest_.phase() == Contest::Phase::Rolling;
    drawButton_->setText(rolling ? QStringLiteral("停止（PageDown）") : QStringLiteral("开始抽题（PageDown）"));
    answerButton_->setText(contest_.answerShown() ? QStringLiteral("在大屏隐藏答案（PageUp）")
                                                  : QStringLiteral("在大屏显示答案（PageUp）"));
    undoButton_->setEnabled(contest_.undoableDraw().has_value());
}

void ConsoleWindow::showRecordWarning(const QString& text)
{
    // The line is made on the first call and reused from then on, so a new warning replaces the
    // old one.
    if (!recordWarningLine_) {
        recordWarningLine_ = named(new QLabel(this), u"标签记录警告");
        recordWarningLine_->setTextFormat(Qt::PlainText);
        recordWarningLine_->setWordWrap(true);
        recordWarningLine_->setStyleSheet(QStringLiteral("QLabel { color: rgb(192, 0, 0); font-weight: bold; }"));
        auto* column = static_cast<QVBoxLayout*>(layout());
        // Lands just under the status line. Once addSidePanel() has moved that line away,
        // indexOf() gives -1, the position becomes 0 and the warning goes on top of both columns.
        column->insertWidget(column->indexOf(statusLine_) + 1, recordWarningLine_);
    }
    recordWarningLine_->setText(text);
    // An empty text hides the line, so its place in the column closes up.
    recordWarningLine_->setVisible(!text.isEmpty());
}

void ConsoleWindow::showDataFolder(const QString& folder)
{
    // The label's object name serves as the mark that the row is already there, so no member is
    // needed for it.
    if (findChild<QLabel*>(QStringLiteral("标签数据文件夹")))
        return;
    const DataFolderLine line = makeDataFolderLine(folder, this);
    // Added before addSidePanel(), this row moves into the left column with the rest; added after
    // it, the row lies below both columns.
    auto* row = new QHBoxLayout;
    row->addWidget(line.label, 1);
    row->addWidget(line.button);
    // Last, under the list of draws: every control above keeps its place.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void ConsoleWindow::addSidePanel(QWidget* panel)
{
    // The column's items move into a column of their own, left of the panel.
    auto* column = static_cast<QVBoxLayout*>(layout());
    auto* left = new QVBoxLayout;
    while (column->count() > 0) {
        // Read before takeAt(), which drops the item's stretch along with the item. addItem()
        // appends with stretch 0, so without carrying it over the question (3) and the list of
        // draws (2) would lose their share of the height.
        const int stretch = column->stretch(0);
        left->addItem(column->takeAt(0));
        left->setStretch(left->count() - 1, stretch);
    }
    auto* row = new QHBoxLayout;
    row->addLayout(left, 3);
    // The window becomes the panel's parent and so deletes it.
    panel->setParent(this);
    row->addWidget(panel, 2);
    // The outer layout stays and is filled again, since a widget can't take a new layout while it
    // has one. The other methods rely on it still being a QVBoxLayout.
    column->addLayout(row);
    // Widens by the panel's hint but by at least 380: a window 760 wide becomes 1140 for a hint of
    // 300, and 1180 for one of 420.
    resize(width() + std::max(panel->sizeHint().width(), 380), height());
}
