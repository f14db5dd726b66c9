#include "gui/MainWindow.h"

#include "core/AnswerTimer.h"
#include "core/Contest.h"
#include "core/DisplaySettingsFile.h"
#include "core/GroupListFile.h"
#include "gui/ConsoleWindow.h"
#include "gui/ContestKeys.h"
#include "gui/FitText.h"
#include "gui/LargeTextLabel.h"
#include "gui/Fonts.h"
#include "gui/Notices.h"
#include "gui/PictureBox.h"
#include "gui/SettingsWindow.h"
#include "gui/TimerDisplay.h"
#include "gui/TimerPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QWindow>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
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
    {u"透明标签提示", &MainWindow::透明标签提示, 72, 232, 880, 400, false, u"", u"黑体", 36},
};

// The answer box's white frame, in scene pixels.
constexpr int kAnswerFrame = 15;
// The smallest size the question's texts shrink to, in scene pixels.
constexpr int kSmallestTextPixels = 12;

QWidget* newControl(PictureBox*, const QString&, QWidget* parent)
{
    auto* picture = new PictureBox(parent);
    picture->setScaledContents(true);
    picture->setFocusPolicy(Qt::NoFocus);
    return picture;
}

QWidget* newControl(QLabel*, const QString& text, QWidget* parent)
{
    auto* label = new LargeTextLabel(text, parent);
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
    if (row.points) {
        const QString face = row.face ? QString::fromUtf16(row.face) : QApplication::font().family();
        widget->setFont(chineseFont(face, row.points));
    }
    widget->setVisible(row.visible);
    return widget;
}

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
    , keys_(new ContestKeys(contest, this))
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
    for (const ControlRow& row : kControls) {
        QWidget* control = makeControl(row, this);
        placeInScene(control, QRect(row.left, row.top, row.width, row.height));
        // 0: the control keeps following the default font at the window's own size.
        setScenePixels(control, row.points ? pointsToPixels(row.points) : 0);
    }
    透明标签提示->setAlignment(Qt::AlignCenter);
    透明标签提示->setWordWrap(true);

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
        " border: %1px solid rgb(255, 255, 255); }").arg(kAnswerFrame));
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
    透明标签提示->raise();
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
    stretchedBackground_ = QPixmap();
    update();
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (background_.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // Stretched once per window size: a full-screen repaint at every rolling
    // tick then copies the picture instead of scaling it again.
    if (stretchedBackground_.size() != size())
        stretchedBackground_ = background_.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    painter.drawPixmap(event->rect(), stretchedBackground_, event->rect());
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
    stemScenePixels_ = std::max(1, pointsToPixels(readDisplaySize(paths_.displaySettingsFile(), QStringLiteral("q"))));
    setScenePixels(透明标签题干, stemScenePixels_);
    setScenePixels(透明标签题干滚动, stemScenePixels_);

    groups_ = splitGroups(readGroupListFile(paths_.groupListFile()).text);
    for (const QString& group : groups_)
        组合框1->addItem(group);
    组合框1->setCurrentIndex(-1);
}

void MainWindow::bindContest()
{
    for (QWidget* control : keyedControls())
        keys_->watch(control);
    connect(keys_, &ContestKeys::fullScreenToggleRequested, this, &MainWindow::toggleFullScreen);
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
    connect(&contest_, &Contest::rollingStarted, this, [this] {
        透明标签提示->hide();
        showDrawnLabels(false);
    });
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
        透明标签提示->hide();
        showDrawnLabels(true);
        presentQuestion(question, *透明标签题干);
    });
    connect(&contest_, &Contest::nothingLeft, this, [this](Contest::Shortfall, const QString& message) {
        // Nothing left to draw: nothing stale stays on screen, and the whole
        // room can read why.
        showDrawnLabels(true);
        透明标签题型->clear();
        透明标签题干->clear();
        标签答案->clear();
        showShortfall(message);
    });
    connect(&contest_, &Contest::failed, this, [this](const QString& message) { notices_.notice(this, message); });
}

QList<QWidget*> MainWindow::keyedControls()
{
    return {this, 组合框1, 按钮抽题, 按钮答案};
}

void MainWindow::showTimer(AnswerTimer& timer)
{
    timer_ = &timer;
    计时显示 = new TimerDisplay(timer, this);
    placeInScene(计时显示, timerArea());
    // Over the header picture, under the control row.
    计时显示->stackUnder(透明标签1);
    auto* keys = new TimerKeys(timer, this);
    for (QWidget* control : keyedControls())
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
    fitTexts();
}

void MainWindow::showShortfall(const QString& text)
{
    透明标签提示->setText(text);
    透明标签提示->show();
    fitTexts();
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
    const QList<int> sizes = readDisplaySizes(paths_.displaySettingsFile(),
                                              {kind + QStringLiteral("w"), kind + QStringLiteral("h"), kind + QStringLiteral("a")});
    const int w = sizes[0];
    const int h = sizes[1];
    answer.setAlignment(Qt::AlignHCenter | (subjective ? Qt::AlignTop : Qt::AlignVCenter));
    answer.setWordWrap(subjective);
    setScenePixels(&answer, pointsToPixels(sizes[2]));
    // Centred on the 1024 × 768 scene, 20 px lower; truncated toward zero.
    placeInScene(&answer, QRect(int((1024 - w) / 2.0), int((768 - h) / 2.0 + 20), w, h));

    setCaption(*透明标签题型, question.type);
    setCaption(stemLabel, composeStemText(question));
    setCaption(answer, question.answer);
    fitTexts();
}

void MainWindow::placeInScene(QWidget* control, const QRect& sceneRect)
{
    sceneRects_.insert(control, sceneRect);
    control->setGeometry(scale_.map(sceneRect));
}

void MainWindow::setScenePixels(QWidget* control, int scenePixels)
{
    scenePixels_.insert(control, scenePixels);
    if (scenePixels == 0 && scale_.factor == 1.0) {
        // The scene's own size: the control keeps following the default font.
        control->setFont(QFont());
        return;
    }
    QFont font = control->font();
    const int pixels = scenePixels ? scenePixels : QFontInfo(QApplication::font(control)).pixelSize();
    font.setPixelSize(std::max(1, scale_.length(pixels)));
    control->setFont(font);
}

void MainWindow::applyScale(const SceneScale& scale)
{
    scale_ = scale;
    if (!标签答案)
        return; // not built yet
    for (auto it = sceneRects_.cbegin(); it != sceneRects_.cend(); ++it)
        it.key()->setGeometry(scale_.map(it.value()));
    for (auto it = scenePixels_.cbegin(); it != scenePixels_.cend(); ++it)
        setScenePixels(it.key(), it.value());
    标签答案->setStyleSheet(QStringLiteral(
        "QLabel { background-color: rgb(255, 255, 0); color: rgb(255, 0, 0);"
        " border: %1px solid rgb(255, 255, 255); }").arg(scale_.length(kAnswerFrame)));
    fitTexts();
}

void MainWindow::fitTexts()
{
    // A rolling tick changes one text: the others keep the size they were
    // fitted to rather than being laid out again 10 times a second.
    const auto fitOnce = [this](QLabel* label, QFont font, const QRect& box, int flags, int largest, int smallest) {
        const QString key = QStringLiteral("%1|%2|%3|%4|%5x%6|%7|%8|%9")
                                .arg(font.family(), font.styleName())
                                .arg(font.weight())
                                .arg(int(font.style()))
                                .arg(box.width())
                                .arg(box.height())
                                .arg(flags)
                                .arg(largest)
                                .arg(smallest)
            + QLatin1Char('|') + label->text();
        FittedText& fitted = fittedTexts_[label];
        if (fitted.key != key) {
            fitted.key = key;
            fitted.pixels = fittingPixelSize(font, box, flags, label->text(), largest, smallest);
        }
        font.setPixelSize(fitted.pixels);
        label->setFont(font);
    };
    // The question's texts shrink until they fit their areas, never below
    // the smallest size, never above the size the settings give them.
    const auto fit = [this, &fitOnce](QLabel* label, const QRect& box) {
        const int largest = std::max(1, scale_.length(scenePixels_.value(label)));
        const int smallest = scale_.length(kSmallestTextPixels);
        const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine);
        fitOnce(label, label->font(), box, flags, largest, smallest);
    };
    for (QLabel* stem : {透明标签题干, 透明标签题干滚动})
        fit(stem, stem->contentsRect());
    const int frame = scale_.length(kAnswerFrame);
    fit(标签答案, 标签答案->rect().adjusted(frame, frame, -frame, -frame));
    fit(透明标签提示, 透明标签提示->contentsRect());

    // The status line must be read whole: a long count shrinks the text a
    // little rather than cutting it off at the label's edge.
    const int statusLargest = scale_.length(QFontInfo(QApplication::font(透明标签2)).pixelSize());
    fitOnce(透明标签2, 透明标签2->font(), 透明标签2->contentsRect(), Qt::TextSingleLine, statusLargest, scale_.length(8));
}

void MainWindow::resizeEvent(QResizeEvent*)
{
    applyScale(SceneScale::fitting(size()));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Every drawn mark is on disk already: closing ends the contest's program without asking.
    event->accept();
    emit keys_->quitRequested();
}

QSize MainWindow::windowSizeFor(QScreen* screen) const
{
    if (!screen)
        return kSceneSize;
    const QSize whole = screen->geometry().size();
    if (whole.width() >= kSceneSize.width() && whole.height() >= kSceneSize.height())
        return kSceneSize;
    const SceneScale fitted = SceneScale::fitting(screen->availableGeometry().size());
    return fitted.sceneRect().size();
}

void MainWindow::showOn(QScreen* screen, bool fullScreen)
{
    windowedSize_ = windowSizeFor(screen);
    setFixedSize(windowedSize_);
    if (screen) {
        setScreen(screen);
        const bool scaledDown = windowedSize_ != kSceneSize;
        move(scaledDown ? screen->availableGeometry().topLeft() : screen->geometry().topLeft());
    }
    if (fullScreen)
        toggleFullScreen();
    else
        show();
}

void MainWindow::toggleFullScreen()
{
    if (isFullScreen()) {
        showNormal();
        setFixedSize(windowedSize_);
        return;
    }
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showFullScreen();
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
        connect(&console_->keys(), &ContestKeys::fullScreenToggleRequested, keys_,
                &ContestKeys::fullScreenToggleRequested);
        connect(&console_->keys(), &ContestKeys::quitRequested, keys_, &ContestKeys::quitRequested);
        if (timer_)
            console_->showTimer(*timer_);
        console_->showDataFolder(paths_.dataFolder());
        placeConsole(*this, *console_);
    } else {
        console_->show();
    }
    console_->raise();
    console_->activateWindow();
}
