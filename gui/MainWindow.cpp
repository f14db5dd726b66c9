#include "gui/MainWindow.h"

#include "core/AnswerTimer.h"
#include "core/Contest.h"
#include "core/DisplaySettingsFile.h"
#include "core/GroupListFile.h"
#include "gui/ConsoleWindow.h"
#include "gui/ContestKeys.h"
#include "gui/FitText.h"
#include "gui/Fonts.h"
#include "gui/Notices.h"
#include "gui/PictureBox.h"
#include "gui/SettingsWindow.h"
#include "gui/TimerDisplay.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

#include <variant>

namespace {

// Each control's member; its type is the kind of control it is.
using ControlMember = std::variant<PictureBox* MainWindow::*, QLabel* MainWindow::*, QComboBox* MainWindow::*,
                                   QPushButton* MainWindow::*>;

// One row per visible control, in the order they are described, top to bottom.
struct ControlRow {
    const char16_t* name;
    ControlMember member;
    int left, top, width, height;
    bool visible;
    const char16_t* text;
    const char16_t* face; // nullptr: the default face
    int points;           // 0: the default font
};

const ControlRow kControls[] = {
    {u"图片框1", &MainWindow::图片框1, 0, 0, 1024, 110, true, u"", nullptr, 0},
    {u"透明标签题型", &MainWindow::透明标签题型, 32, 129, 216, 40, true, u"", nullptr, 20},
    {u"透明标签题干", &MainWindow::透明标签题干, 72, 232, 880, 400, true, u"", u"宋体", 24},
    {u"透明标签题干滚动", &MainWindow::透明标签题干滚动, 72, 232, 880, 400, false, u"", u"宋体", 24},
    {u"标签答案", &MainWindow::标签答案, 462, 334, 100, 100, false, u"", u"黑体", 50},
    {u"透明标签1", &MainWindow::透明标签1, 448, 698, 24, 28, true, u"组别", nullptr, 0},
    {u"组合框1", &MainWindow::组合框1, 480, 702, 140, 20, true, u"", nullptr, 0},
    // The status line reaches to just before the draw button, so that its
    // usual text fits on one line in the default font.
    {u"透明标签2", &MainWindow::透明标签2, 448, 731, 200, 24, true, u"", nullptr, 0},
    {u"按钮抽题", &MainWindow::按钮抽题, 656, 696, 160, 56, true, u"随机抽题", u"黑体", 16},
    {u"按钮答案", &MainWindow::按钮答案, 832, 696, 160, 56, true, u"显隐答案", u"黑体", 16},
};

QWidget* newControl(PictureBox*, const QString&, QWidget* parent)
{
    auto* picture = new PictureBox(parent);
    picture->setScaledContents(true);
    picture->setFocusPolicy(Qt::NoFocus);
    return picture;
}

QWidget* newControl(QLabel*, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QWidget* newControl(QComboBox*, const QString&, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setFocusPolicy(Qt::StrongFocus);
    return combo;
}

QWidget* newControl(QPushButton*, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QWidget* makeControl(const ControlRow& row, MainWindow* window)
{
    QWidget* widget = std::visit(
        [&](auto member) {
            using Control = std::remove_pointer_t<std::remove_reference_t<decltype(window->*member)>>;
            auto* control = static_cast<Control*>(newControl(static_cast<Control*>(nullptr), QString::fromUtf16(row.text), window));
            window->*member = control;
            return static_cast<QWidget*>(control);
        },
        row.member);
    widget->setObjectName(QString::fromUtf16(row.name));
    widget->setGeometry(row.left, row.top, row.width, row.height);
    if (row.points) {
        const QString face = row.face ? QString::fromUtf16(row.face) : QApplication::font().family();
        widget->setFont(chineseFont(face, row.points));
    }
    widget->setVisible(row.visible);
    return widget;
}

// The timer's keys, wherever the focus is in the window. They are taken
// before a control sees them: T would otherwise pick a group in the chooser.
// Ctrl+T and the like are left alone, and a held key acts once.
class TimerKeys : public QObject {
public:
    TimerKeys(AnswerTimer& timer, QObject* parent)
        : QObject(parent)
        , timer_(timer)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        if (key->key() != Qt::Key_T && key->key() != Qt::Key_R)
            return false;
        if (!key->isAutoRepeat()) {
            if (key->key() == Qt::Key_T)
                timer_.startOrPause();
            else
                timer_.restart();
        }
        return true;
    }

private:
    AnswerTimer& timer_;
};

QString optionLine(const QString& letter, const QString& option)
{
    if (option.isEmpty())
        return {};
    return letter + QStringLiteral(".") + option + QStringLiteral("\r\n");
}

} // namespace

QPixmap builtinBackgroundPicture()
{
    return QPixmap(QStringLiteral(":/builtin/背景.jpg"));
}

QPixmap builtinHeaderPicture()
{
    return QPixmap(QStringLiteral(":/builtin/题头.jpg"));
}

MainWindow::MainWindow(Contest& contest, const ProgramPaths& paths, Notices& notices, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , contest_(contest)
    , paths_(paths)
    , notices_(notices)
{
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(QStringLiteral("知识竞赛"));
    setFixedSize(1024, 768);
    setFocusPolicy(Qt::NoFocus);
    buildControls();
    loadFiles();
    bindContest();
}

void MainWindow::buildControls()
{
    for (const ControlRow& row : kControls)
        makeControl(row, this);

    for (QLabel* stem : {透明标签题干, 透明标签题干滚动}) {
        stem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        stem->setWordWrap(true);
    }
    for (QLabel* line : {透明标签题型, 透明标签1, 透明标签2}) {
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line->setWordWrap(false);
    }
    标签答案->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    标签答案->setWordWrap(false);
    // The white frame lies inside the box's edge, so its size stays the box's size.
    标签答案->setStyleSheet(QStringLiteral(
        "QLabel { background-color: rgb(255, 255, 0); color: rgb(255, 0, 0);"
        " border: 15px solid rgb(255, 255, 255); }"));
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label == 标签答案 || label == 图片框1)
            continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
        label->setAutoFillBackground(false);
    }

    // The answer box lies over the question area; the control row stays on top
    // of a large answer box so that the presenter can always reach the buttons.
    标签答案->raise();
    for (QWidget* w : std::initializer_list<QWidget*>{透明标签1, 组合框1, 透明标签2, 按钮抽题, 按钮答案})
        w->raise();

    setTabOrder(组合框1, 按钮抽题);
    setTabOrder(按钮抽题, 按钮答案);

    background_ = builtinBackgroundPicture();
    图片框1->setPixmap(builtinHeaderPicture());
}

void MainWindow::setBackgroundPicture(const QPixmap& picture)
{
    background_ = picture;
    update();
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (background_.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawPixmap(rect(), background_);
}

bool loadPictureFile(const QString& path, QPixmap* picture)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QPixmap decoded;
    if (!decoded.loadFromData(file.readAll()))
        return false;
    *picture = decoded;
    return true;
}

void MainWindow::loadFiles()
{
    // A missing or broken picture file leaves the built-in picture in place
    // rather than an empty window.
    QPixmap background;
    if (loadPictureFile(paths_.backgroundPicture(), &background))
        setBackgroundPicture(background);
    QPixmap header;
    if (loadPictureFile(paths_.headerPicture(), &header))
        图片框1->setPixmap(header);

    // The stem size is read once, at start; the rolling label takes the size
    // the drawn-question label ended up with.
    setFontPoints(透明标签题干, readDisplaySetting(paths_.displaySettingsFile(), QStringLiteral("q")));
    setFontPoints(透明标签题干滚动, fontPoints(透明标签题干));

    groups_ = splitGroups(readGroupListFile(paths_.groupListFile()).text);
    for (const QString& group : groups_)
        组合框1->addItem(group);
    组合框1->setCurrentIndex(-1);
}

void MainWindow::bindContest()
{
    auto* keys = new ContestKeys(contest_, this);
    for (QWidget* control : std::initializer_list<QWidget*>{组合框1, 按钮抽题, 按钮答案})
        control->installEventFilter(keys);
    connect(按钮抽题, &QPushButton::clicked, &contest_, &Contest::pressDraw);
    connect(按钮答案, &QPushButton::clicked, &contest_, &Contest::toggleAnswer);
    connect(组合框1, &QComboBox::activated, this, [this](int) { contest_.chooseGroup(组合框1->currentText()); });
    connect(图片框1, &PictureBox::doubleClicked, this, &MainWindow::openSettings);

    bindWindowKeys(*this, *按钮抽题, *按钮答案, nullptr, contest_, notices_);
    auto* console = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    connect(console, &QShortcut::activated, this, &MainWindow::openConsole);

    // A group chosen in the console shows here too.
    connect(&contest_, &Contest::groupChosen, this,
            [this](const QString& group) { 组合框1->setCurrentIndex(组合框1->findText(group)); });
    connect(&contest_, &Contest::undone, this, [this](const Question&) {
        showDrawnLabels(true);
        透明标签题型->clear();
        透明标签题干->clear();
        标签答案->clear();
    });
    connect(&contest_, &Contest::statusChanged, this, &MainWindow::setStatus);
    connect(&contest_, &Contest::answerShownChanged, 标签答案, &QLabel::setVisible);
    connect(&contest_, &Contest::rollingStarted, this, [this] { showDrawnLabels(false); });
    connect(&contest_, &Contest::previewed, this, [this](const Question& question) {
        透明标签题干滚动->setVisible(true);
        presentQuestion(question, *透明标签题干滚动);
    });
    connect(&contest_, &Contest::previewEmpty, this, [this] {
        透明标签题干滚动->setVisible(true);
        透明标签题型->clear();
        透明标签题干滚动->clear();
    });
    connect(&contest_, &Contest::drawn, this, [this](const Question& question) {
        showDrawnLabels(true);
        presentQuestion(question, *透明标签题干);
    });
    connect(&contest_, &Contest::nothingLeft, this, [this] {
        // Nothing left to draw: nothing stale stays on screen.
        showDrawnLabels(true);
        透明标签题型->clear();
        透明标签题干->clear();
        标签答案->clear();
    });
    connect(&contest_, &Contest::failed, this, [this](const QString& message) { notices_.notice(this, message); });
}

void MainWindow::showTimer(AnswerTimer& timer)
{
    计时显示 = new TimerDisplay(timer, this);
    计时显示->setGeometry(timerArea());
    // Over the header picture, under the control row.
    计时显示->stackUnder(透明标签1);
    auto* keys = new TimerKeys(timer, this);
    for (QWidget* control : std::initializer_list<QWidget*>{this, 组合框1, 按钮抽题, 按钮答案})
        control->installEventFilter(keys);
}

void MainWindow::showDrawnLabels(bool drawnLabelShown)
{
    透明标签题型->setVisible(true);
    透明标签题干->setVisible(drawnLabelShown);
    透明标签题干滚动->setVisible(!drawnLabelShown);
}

void MainWindow::setStatus(const QString& text)
{
    // The status line must be read whole: a long count shrinks the text a
    // little rather than cutting it off at the label's edge.
    透明标签2->setText(text);
    fitLabelFont(*透明标签2);
}

QString composeStemText(const Question& question)
{
    return question.stem + QStringLiteral("\r\n\r\n") + optionLine(QStringLiteral("A"), question.options[0])
        + optionLine(QStringLiteral("B"), question.options[1]) + optionLine(QStringLiteral("C"), question.options[2])
        + optionLine(QStringLiteral("D"), question.options[3]);
}

void setCaption(QLabel& label, const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label.setText(shown);
}

void MainWindow::presentQuestion(const Question& question, QLabel& stemLabel)
{
    // An objective answer (a letter or a short text) sits in the middle of
    // its box on one line; a subjective one starts at the top and wraps. The
    // sizes are read at every presentation, so a saved size shows at the next draw.
    QLabel& answer = *标签答案;
    const bool subjective = question.subjective;
    const QString kind = subjective ? QStringLiteral("2") : QStringLiteral("1");
    const QString settings = paths_.displaySettingsFile();
    answer.resize(answer.width(), readDisplaySetting(settings, kind + QStringLiteral("h")));
    answer.resize(readDisplaySetting(settings, kind + QStringLiteral("w")), answer.height());
    answer.setAlignment(Qt::AlignHCenter | (subjective ? Qt::AlignTop : Qt::AlignVCenter));
    answer.setWordWrap(subjective);
    setFontPoints(&answer, readDisplaySetting(settings, kind + QStringLiteral("a")));

    // Centred on the 1024 × 768 screen, 20 px lower; truncated toward zero.
    const int w = answer.width();
    const int h = answer.height();
    answer.move(int((1024 - w) / 2.0), int((768 - h) / 2.0 + 20));

    setCaption(*透明标签题型, question.type);
    setCaption(stemLabel, composeStemText(question));
    setCaption(answer, question.answer);
}

void MainWindow::openSettings()
{
    QWidget* over = console_ && console_->isVisible() ? static_cast<QWidget*>(console_) : this;
    SettingsWindow settings(paths_, contest_.store(), notices_, over);
    connect(&settings, &SettingsWindow::marksReset, &contest_, &Contest::forgetDraws);
    settings.exec();
}

MainWindow::~MainWindow()
{
    delete console_;
}

void MainWindow::openConsole()
{
    if (!console_) {
        console_ = new ConsoleWindow(contest_, groups_, notices_);
        connect(console_, &ConsoleWindow::settingsRequested, this, &MainWindow::openSettings);
        placeConsole(*this, *console_);
    } else {
        console_->show();
    }
    console_->raise();
    console_->activateWindow();
}
