#include "gui/ConsoleWindow.h"

#include "core/Contest.h"
#include "core/GroupListFile.h"
#include "gui/ContestKeys.h"
#include "gui/DataFolderLine.h"
#include "gui/MainWindow.h"
#include "gui/TimerPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString presetText(Preset preset)
{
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
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

QString drawLine(const Question& question)
{
    QString stem = oneLine(question.stem);
    if (stem.size() > 30)
        stem = stem.left(30) + QStringLiteral("…");
    return QStringLiteral("第%1题　%2　%3　%4").arg(question.number, question.group, question.type, stem);
}

template <typename Control>
Control* named(Control* control, const char16_t* name)
{
    control->setObjectName(QString::fromUtf16(name));
    return control;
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
    showQuestion(contest_.current() && contest_.phase() == Contest::Phase::Idle ? &*contest_.current() : nullptr);
    showDraws();
    updateButtons();
    标签预设->setText(presetText(contest_.pendingPreset()));
    resize(760, 720);
}

void ConsoleWindow::buildControls(const QStringList& groups)
{
    标签题号 = named(new QLabel(this), u"标签题号");
    标签组别 = named(new QLabel(this), u"标签组别");
    标签题型 = named(new QLabel(this), u"标签题型");
    编辑框题目 = named(new QPlainTextEdit(this), u"编辑框题目");
    编辑框题目->setReadOnly(true);
    编辑框题目->setFocusPolicy(Qt::NoFocus);
    标签答案 = named(new QLabel(this), u"标签答案");
    标签答案->setWordWrap(true);
    标签答案->setTextFormat(Qt::PlainText);
    标签答案->setStyleSheet(QStringLiteral("QLabel { color: rgb(192, 0, 0); font-weight: bold; }"));
    组合框组别 = named(new QComboBox(this), u"组合框组别");
    组合框组别->addItems(groups);
    组合框组别->setCurrentIndex(groups.indexOf(contest_.group()));
    标签题数 = named(new QLabel(this), u"标签题数");
    标签状态 = named(new QLabel(this), u"标签状态");
    按钮抽题 = named(new QPushButton(this), u"按钮抽题");
    按钮答案 = named(new QPushButton(this), u"按钮答案");
    按钮撤销 = named(new QPushButton(QStringLiteral("撤销上一次抽题（Ctrl+Z）"), this), u"按钮撤销");
    按钮设置 = named(new QPushButton(QStringLiteral("设置…"), this), u"按钮设置");
    标签预设 = named(new QLabel(this), u"标签预设");
    列表本场抽题 = named(new QListWidget(this), u"列表本场抽题");
    列表本场抽题->setFocusPolicy(Qt::NoFocus);
    for (QLabel* label : {标签题号, 标签组别, 标签题型, 标签题数, 标签状态, 标签预设})
        label->setTextFormat(Qt::PlainText);

    auto* question = new QFormLayout;
    question->addRow(QStringLiteral("题号"), 标签题号);
    question->addRow(QStringLiteral("组别"), 标签组别);
    question->addRow(QStringLiteral("题型"), 标签题型);
    question->addRow(QStringLiteral("题目"), 编辑框题目);
    question->addRow(QStringLiteral("答案"), 标签答案);

    auto* group = new QHBoxLayout;
    group->addWidget(new QLabel(QStringLiteral("组别"), this));
    group->addWidget(组合框组别, 1);
    group->addWidget(标签题数, 2);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {按钮抽题, 按钮答案, 按钮撤销, 按钮设置}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(question, 3);
    layout->addLayout(group);
    layout->addWidget(标签状态);
    layout->addLayout(buttons);
    layout->addWidget(标签预设);
    layout->addWidget(new QLabel(QStringLiteral("本场已抽（最新在上）"), this));
    layout->addWidget(列表本场抽题, 2);

    setTabOrder(组合框组别, 按钮抽题);
    setTabOrder(按钮抽题, 按钮答案);
    setTabOrder(按钮答案, 按钮撤销);
    setTabOrder(按钮撤销, 按钮设置);
}

void ConsoleWindow::bindContest()
{
    keys_ = new ContestKeys(contest_, this);
    for (QWidget* control : keyedControls())
        keys_->watch(control);
    bindWindowKeys(*this, *按钮抽题, *按钮答案, 按钮撤销, contest_, notices_);
    connect(按钮抽题, &QPushButton::clicked, &contest_, &Contest::pressDraw);
    connect(按钮答案, &QPushButton::clicked, &contest_, &Contest::toggleAnswer);
    connect(按钮设置, &QPushButton::clicked, this, &ConsoleWindow::settingsRequested);
    connect(组合框组别, &QComboBox::activated, this, [this](int) { contest_.chooseGroup(组合框组别->currentText()); });

    connect(&contest_, &Contest::groupChosen, this,
            [this](const QString& group) { 组合框组别->setCurrentIndex(组合框组别->findText(group)); });
    connect(&contest_, &Contest::countsChanged, this, [this](const GroupCounts& counts) {
        标签题数->setText(QStringLiteral("共%1题，未抽%2题").arg(counts.total).arg(counts.undrawn));
    });
    connect(&contest_, &Contest::statusChanged, 标签状态, &QLabel::setText);
    connect(&contest_, &Contest::presetChanged, this, [this](Preset preset) { 标签预设->setText(presetText(preset)); });
    connect(&contest_, &Contest::rollingStarted, this, [this] {
        showQuestion(nullptr);
        标签题号->setText(QStringLiteral("（正在滚动）"));
        updateButtons();
    });
    connect(&contest_, &Contest::rollingStopped, this, &ConsoleWindow::updateButtons);
    connect(&contest_, &Contest::drawn, this, [this](const Question& question) { showQuestion(&question); });
    connect(&contest_, &Contest::nothingLeft, this, [this] { showQuestion(nullptr); });
    connect(&contest_, &Contest::undone, this, [this](const Question&) { showQuestion(nullptr); });
    connect(&contest_, &Contest::drawsChanged, this, [this] {
        showDraws();
        updateButtons();
    });
    connect(&contest_, &Contest::answerShownChanged, this, &ConsoleWindow::updateButtons);
}

QList<QWidget*> ConsoleWindow::keyedControls()
{
    return {this, 组合框组别, 按钮抽题, 按钮答案, 按钮撤销, 按钮设置};
}

void ConsoleWindow::showTimer(AnswerTimer& timer)
{
    if (计时面板)
        return;
    计时面板 = new TimerPanel(timer, this);
    // Beside the buttons that drive the contest, above the armed preset.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->insertWidget(column->indexOf(标签预设), 计时面板);
    auto* keys = new TimerKeys(timer, this);
    for (QWidget* control : keyedControls())
        control->installEventFilter(keys);
}

void ConsoleWindow::showQuestion(const Question* question)
{
    标签题号->setText(question ? question->number : QString());
    标签组别->setText(question ? question->group : QString());
    标签题型->setText(question ? question->type : QString());
    编辑框题目->setPlainText(question ? QString(composeStemText(*question)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                     : QString());
    标签答案->setText(question ? QString(question->answer).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : QString());
}

void ConsoleWindow::showDraws()
{
    列表本场抽题->clear();
    const QList<Question>& draws = contest_.draws();
    for (auto it = draws.crbegin(); it != draws.crend(); ++it)
        列表本场抽题->addItem(drawLine(*it));
}

void ConsoleWindow::updateButtons()
{
    const bool rolling = contest_.phase() == Contest::Phase::Rolling;
    按钮抽题->setText(rolling ? QStringLiteral("停止（PageDown）") : QStringLiteral("开始抽题（PageDown）"));
    按钮答案->setText(contest_.answerShown() ? QStringLiteral("在大屏隐藏答案（PageUp）")
                                             : QStringLiteral("在大屏显示答案（PageUp）"));
    按钮撤销->setEnabled(contest_.undoableDraw().has_value());
}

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
        const QRect desk = primary->availableGeometry();
        console.move(desk.topLeft() + QPoint(40, 40));
        console.show();
        if (!audience.isFullScreen() || audience.screen() != stage) {
            // Full screen is left first, so that the window can change screens.
            if (audience.isFullScreen())
                audience.toggleFullScreen();
            audience.showOn(stage, true);
        }
        return;
    }
    // A rehearsal on one screen: beside the audience window, on the screen as far as it goes.
    // Shown first, so that its frame (and so its outer size) is known.
    console.show();
    QScreen* screen = audience.screen() ? audience.screen() : primary;
    const QRect desk = screen->availableGeometry();
    const QRect stage = audience.frameGeometry();
    const QSize outer = console.frameGeometry().size();
    QPoint at(stage.right() + 1, stage.top());
    at.setX(std::max(desk.left(), std::min(at.x(), desk.right() + 1 - outer.width())));
    at.setY(std::max(desk.top(), std::min(at.y(), desk.bottom() + 1 - outer.height())));
    console.move(at);
}

void ConsoleWindow::showDataFolder(const QString& folder)
{
    if (findChild<QLabel*>(QStringLiteral("标签数据文件夹")))
        return;
    const DataFolderLine line = makeDataFolderLine(folder, this);
    auto* row = new QHBoxLayout;
    row->addWidget(line.label, 1);
    row->addWidget(line.button);
    // Last, under the list of draws: every control above keeps its place.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}
