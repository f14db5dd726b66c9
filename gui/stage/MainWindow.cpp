#include "gui/stage/MainWindow.h"

#include "core/contest/AnswerTimer.h"
#include "core/contest/Contest.h"
#include "core/files/GroupListFile.h"
#include "core/files/Settings.h"
#include "gui/common/Fonts.h"
#include "gui/common/Notices.h"
#include "gui/console/ContestKeys.h"
#include "gui/console/ControlTable.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/scores/Scoreboard.h"
#include "gui/stage/FitText.h"
#include "gui/stage/HeaderTitle.h"
#include "gui/stage/LargeTextLabel.h"
#include "gui/stage/MediaPicture.h"
#include "gui/stage/PictureBox.h"
#include "gui/stage/QuestionText.h"
#include "gui/stage/StagePicture.h"
#include "gui/timer/TimerDisplay.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>
#include <variant>

namespace {

// Each control's member; its type is the kind of control it is.
using ControlMember =
    std::variant<PictureBox * MainWindow::*, QLabel * MainWindow::*, QComboBox * MainWindow::*, QPushButton * MainWindow::*>;

// One row per visible control.
struct ControlRow {
    const char16_t* name;
    ControlMember member;
    int left, top, width, height;
    bool visible;
    const char16_t* text;
    const char16_t* face; // nullptr: the default face
    int points;           // 0: the default font
};

// The answer box's white frame, in scene pixels.
constexpr int kAnswerFrame = 15;
// The smallest size the question's texts shrink to, in scene pixels.
constexpr int kSmallestTextPixels = 12;
// Where the stem with its options is shown, in scene pixels.
constexpr QRect kStemArea(72, 232, 880, 400);
// The least size, in scene pixels, the text keeps beside a picture; the
// picture takes the room it then leaves.
constexpr int kReadableTextPixels = 28;
// How long a picture's read waits at most for its question's text to be painted.
constexpr int kMostPictureHeldMs = 16;

PictureBox* newControl(PictureBox*, const QString&, QWidget* parent)
{
    auto* picture = new PictureBox(parent);
    picture->setScaledContents(true);
    picture->setFocusPolicy(Qt::NoFocus);
    return picture;
}

QLabel* newControl(QLabel*, const QString& text, QWidget* parent)
{
    auto* label = new LargeTextLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QComboBox* newControl(QComboBox*, const QString&, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setFocusPolicy(Qt::StrongFocus);
    return combo;
}

QPushButton* newControl(QPushButton*, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QWidget* buildControl(const ControlRow& row, MainWindow& window)
{
    QWidget* widget = makeControl(window, row.member, row.name,
                                  [&](auto* kind) { return newControl(kind, QString::fromUtf16(row.text), &window); });
    if (row.points) {
        const QString face = row.face ? QString::fromUtf16(row.face) : QApplication::font().family();
        widget->setFont(chineseFont(face, row.points));
    }
    return widget;
}

} // namespace

namespace {

QByteArray builtinBackgroundData()
{
    QFile resource(QStringLiteral(":/builtin/背景.jpg"));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

QImage decodeImage(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    readOnlyAs(reader, pictureFormatOf(data));
    return reader.read();
}

// The picture at size, or at its own size when size is empty; a null picture
// for a null image.
QPixmap fittedPicture(QImage image, const QSize& size = QSize())
{
    // Stretched as it always was, pixel for pixel; the reader's own scaling
    // would decode in full all the same and then smooth it on a pool of
    // threads started for this alone.
    if (!image.isNull() && size.isValid() && !size.isEmpty() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return QPixmap::fromImage(std::move(image));
}

// Whether data looks like a picture, from its header alone. No bytes (a
// missing file) are none, without asking every image plugin to look.
bool isPictureData(const QByteArray& data)
{
    if (data.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    readOnlyAs(reader, pictureFormatOf(data));
    return reader.canRead() && reader.size().isValid();
}

// The bytes of the background for paths, the built-in picture's where the
// file is missing or holds no picture.
QByteArray backgroundPictureData(const ProgramPaths& paths)
{
    QFile file(paths.backgroundPicture());
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    return isPictureData(data) ? data : builtinBackgroundData();
}

} // namespace

DecodedPicture decodeBackgroundPicture(const ProgramPaths& paths)
{
    DecodedPicture picture{backgroundPictureData(paths), {}};
    picture.image = decodeImage(picture.data);
    return picture;
}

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
    , settings_(paths)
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
    // In the order they are described, top to bottom.
    static const ControlRow kControls[] = {
        {u"图片框1", &MainWindow::headerPicture_, 0, 0, 1024, 110, true, u"", nullptr, 0},
        {u"透明标签题型", &MainWindow::typeLine_, 32, 129, 216, 40, true, u"", nullptr, 20},
        {u"透明标签题干", &MainWindow::stemLabel_, kStemArea.x(), kStemArea.y(), kStemArea.width(), kStemArea.height(), true, u"",
         u"宋体", 24},
        {u"透明标签题干滚动", &MainWindow::rollingStemLabel_, kStemArea.x(), kStemArea.y(), kStemArea.width(), kStemArea.height(),
         false, u"", u"宋体", 24},
        {u"标签答案", &MainWindow::answerBox_, 462, 334, 100, 100, false, u"", u"黑体", 50},
        {u"透明标签1", &MainWindow::groupCaption_, 448, 698, 24, 28, true, u"组别", nullptr, 0},
        {u"组合框1", &MainWindow::groupChooser_, 480, 702, 140, 20, true, u"", nullptr, 0},
        // The status line reaches to just before the draw button, so that its
        // usual text fits on one line in the default font.
        {u"透明标签2", &MainWindow::statusLine_, 448, 731, 200, 24, true, u"", nullptr, 0},
        {u"按钮抽题", &MainWindow::drawButton_, 656, 696, 160, 56, true, u"随机抽题", u"黑体", 16},
        {u"按钮答案", &MainWindow::answerButton_, 832, 696, 160, 56, true, u"显隐答案", u"黑体", 16},
        {u"透明标签提示", &MainWindow::shortfallNotice_, 72, 232, 880, 400, false, u"", u"黑体", 36},
    };
    for (const ControlRow& row : kControls) {
        QWidget* control = buildControl(row, *this);
        placeInScene(control, QRect(row.left, row.top, row.width, row.height));
        // 0: the control keeps following the default font at the window's own size.
        setScenePixels(control, row.points ? pointsToPixels(row.points) : 0);
        // Shown once placed: a control shown before it has a size measures
        // its text to find one, and that opens its font's face, which for
        // the empty question labels is a second CJK face read for nothing.
        control->setVisible(row.visible);
    }
    answerOverStem_ = sceneRects_.value(answerBox_);
    shortfallNotice_->setAlignment(Qt::AlignCenter);
    shortfallNotice_->setWordWrap(true);
    // Over the header picture and under everything else.
    title_ = new HeaderTitle(headerArea().width(), this);
    placeInScene(title_, headerArea());
    title_->stackUnder(typeLine_);

    for (QLabel* stem : {stemLabel_, rollingStemLabel_}) {
        stem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        stem->setWordWrap(true);
    }
    for (QLabel* line : {typeLine_, groupCaption_, statusLine_}) {
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line->setWordWrap(false);
    }
    answerBox_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    answerBox_->setWordWrap(false);
    // The white frame lies inside the box's edge, so its size stays the box's size.
    answerBox_->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(255, 255, 0); color: rgb(255, 0, 0);"
                                             " border: %1px solid rgb(255, 255, 255); }")
                                  .arg(kAnswerFrame));
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label == answerBox_ || label == headerPicture_)
            continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
        label->setAutoFillBackground(false);
    }

    // The answer box lies over the question area; the control row stays on top
    // of a large answer box so that the presenter can always reach the buttons.
    answerBox_->raise();
    shortfallNotice_->raise();
    for (QWidget* w : std::initializer_list<QWidget*>{groupCaption_, groupChooser_, statusLine_, drawButton_, answerButton_})
        w->raise();

    setTabOrder(groupChooser_, drawButton_);
    setTabOrder(drawButton_, answerButton_);
}

QPixmap MainWindow::backgroundPicture() const
{
    return fittedPicture(decodeImage(backgroundData_));
}

void MainWindow::useBackgroundDecodedAhead(std::future<DecodedPicture> decoded)
{
    backgroundAhead_ = std::move(decoded);
}

namespace {

// Fills the parts of area outside inner by continuing picture, drawn at
// inner, outward: each margin repeats the picture's outermost column or row,
// each corner its corner pixel. Only edges are stretched, one pixel wide, so
// nothing drawn inside the picture is distorted.
void continueEdges(QPainter& painter, const QRect& area, const QRect& inner, const QPixmap& picture)
{
    const int w = picture.width(), h = picture.height();
    const int left = inner.left() - area.left(), right = area.right() - inner.right();
    const int top = inner.top() - area.top(), bottom = area.bottom() - inner.bottom();
    const int columns[] = {0, 0, w - 1};
    const int rows[] = {0, 0, h - 1};
    // Source spans and target spans per third: before, along and after inner.
    const int sourceWidths[] = {1, w, 1};
    const int sourceHeights[] = {1, h, 1};
    const int xs[] = {area.left(), inner.left(), inner.right() + 1};
    const int ys[] = {area.top(), inner.top(), inner.bottom() + 1};
    const int widths[] = {left, inner.width(), right};
    const int heights[] = {top, inner.height(), bottom};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if ((row == 1 && column == 1) || widths[column] <= 0 || heights[row] <= 0)
                continue;
            painter.drawPixmap(QRect(xs[column], ys[row], widths[column], heights[row]), picture,
                               QRect(columns[column], rows[row], sourceWidths[column], sourceHeights[row]));
        }
    }
}

} // namespace

QPixmap MainWindow::composeStage()
{
    // Decoded ahead once, for the first paint; a file changed since, or a
    // later size, decodes here.
    QImage decoded;
    if (backgroundAhead_.valid()) {
        // Taken out whole: a copy left behind would keep the decoded picture
        // twice.
        DecodedPicture ahead = backgroundAhead_.get();
        if (ahead.data == backgroundData_)
            decoded = std::move(ahead.image);
    }
    if (decoded.isNull())
        decoded = decodeImage(backgroundData_);
    // A file whose header reads but whose body does not decode gives way to
    // the built-in picture here.
    const QRect scene = scale_.sceneRect();
    QPixmap background = fittedPicture(std::move(decoded), scene.size());
    if (background.isNull())
        background = fittedPicture(decodeImage(builtinBackgroundData()), scene.size());
    if (background.isNull() || scene == rect())
        return background;

    // The background lies under the scene as it does in the 1024 × 768
    // window, so the panel drawn into it frames the question area; the
    // margins continue its edges, and the header band's edges run on to the
    // window's sides.
    QPixmap stage(size());
    QPainter painter(&stage);
    painter.drawPixmap(scene.topLeft(), background);
    continueEdges(painter, rect(), scene, background);
    const QPixmap header = headerPicture_->pixmap();
    if (!header.isNull()) {
        const QRect band = scale_.map(headerArea());
        // Scaled smoothly, as the header picture itself is.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(0, band.top(), band.left(), band.height()), header, QRect(0, 0, 1, header.height()));
        painter.drawPixmap(QRect(band.right() + 1, band.top(), width() - band.right() - 1, band.height()), header,
                           QRect(header.width() - 1, 0, 1, header.height()));
    }
    return stage;
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Composed once per window size: a full-screen repaint at every rolling
    // tick then copies the picture instead of scaling it again.
    if (stage_.size() != size())
        stage_ = composeStage();
    if (stage_.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.drawPixmap(event->rect(), stage_, event->rect());
    // The drawn question's text is painted in this same pass, over the
    // stage; its picture's read and decoding start once the pass is over.
    if (decoder_ && decoder_->holding())
        QTimer::singleShot(0, decoder_, &PictureDecoder::release);
}

bool loadPictureFile(const QString& path, QPixmap* picture)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QImage decoded = decodeImage(file.readAll());
    if (decoded.isNull())
        return false;
    *picture = QPixmap::fromImage(decoded);
    return true;
}

void MainWindow::loadFiles()
{
    // A missing or broken picture file leaves the built-in picture in place
    // rather than an empty window; only the picture that shows is decoded.
    backgroundData_ = backgroundPictureData(paths_);
    stage_ = QPixmap();
    QPixmap header;
    if (!loadPictureFile(paths_.headerPicture(), &header))
        header = builtinHeaderPicture();
    headerPicture_->setPixmap(header);
    const DisplaySettings display = settings_.display();
    title_->setTitle(display.title);
    answerPlacement_ = display.answerPlacement;

    // The stem size is read once, at start; the rolling label takes the size
    // the drawn-question label ended up with.
    stemScenePixels_ = std::max(1, pointsToPixels(display.stemPoints));
    setScenePixels(stemLabel_, stemScenePixels_);
    setScenePixels(rollingStemLabel_, stemScenePixels_);

    reloadGroups();
}

void MainWindow::reloadGroups()
{
    // Nothing is chosen until the presenter chooses, even where the list holds the empty group.
    const bool chosen = groupChooser_->currentIndex() >= 0;
    // What is wrong with the file was said at start; the chooser takes what can be listed.
    QStringList problems;
    groups_ = readGroupList(paths_.groupListFile(), &problems);
    groupChooser_->clear();
    groupChooser_->addItems(groups_);
    groupChooser_->setCurrentIndex(chosen ? groups_.indexOf(contest_.group()) : -1);
}

void MainWindow::bindContest()
{
    for (QPushButton* button : {drawButton_, answerButton_})
        pressOnEnter(*button);
    connect(drawButton_, &QPushButton::clicked, &contest_, &Contest::pressDraw);
    connect(answerButton_, &QPushButton::clicked, &contest_, &Contest::toggleAnswer);
    connect(groupChooser_, &QComboBox::activated, this, [this](int) { contest_.chooseGroup(groupChooser_->currentText()); });
    connect(headerPicture_, &PictureBox::doubleClicked, this, &MainWindow::settingsRequested);

    // A group chosen in the console shows here too.
    connect(&contest_, &Contest::groupChosen, this, [this](const QString& group) {
        groupChooser_->setCurrentIndex(groupChooser_->findText(group));
        // Why the last draw found nothing is no longer true of the chosen group.
        shortfallNotice_->hide();
    });
    connect(&contest_, &Contest::undone, this, [this](const Question&) {
        clearMedia();
        shortfallNotice_->hide();
        showDrawnLabels(true);
        typeLine_->clear();
        stemLabel_->clear();
        heldStem_.clear();
        answerBox_->clear();
    });
    connect(&contest_, &Contest::statusChanged, this, &MainWindow::setStatus);
    connect(&contest_, &Contest::answerShownChanged, this, &MainWindow::showAnswer);
    connect(&contest_, &Contest::rollingStarted, this, [this] {
        clearMedia();
        prepareForPictures();
        shortfallNotice_->hide();
        showDrawnLabels(false);
    });
    connect(&contest_, &Contest::previewed, this, [this](const Question& question) {
        rollingStemLabel_->setVisible(true);
        presentQuestion(question, *rollingStemLabel_);
    });
    connect(&contest_, &Contest::previewEmpty, this, [this] {
        rollingStemLabel_->setVisible(true);
        typeLine_->clear();
        rollingStemLabel_->clear();
    });
    connect(&contest_, &Contest::drawn, this, [this](const Question& question) {
        shortfallNotice_->hide();
        showDrawnLabels(true);
        presentQuestion(question, *stemLabel_);
    });
    connect(&contest_, &Contest::nothingLeft, this, [this](Contest::Shortfall, const QString& message) {
        // Nothing left to draw: nothing stale stays on screen, and the whole
        // room can read why.
        clearMedia();
        showDrawnLabels(true);
        typeLine_->clear();
        stemLabel_->clear();
        heldStem_.clear();
        answerBox_->clear();
        showAnswer(false);
        showShortfall(message);
    });
    connect(&contest_, &Contest::failed, this, [this](const QString& message) { notices_.notice(this, message); });
}

void MainWindow::showTitle(const ContestTitle& title)
{
    title_->setTitle(title);
}

void MainWindow::showTimer(AnswerTimer& timer)
{
    timerDisplay_ = new TimerDisplay(timer, this);
    placeInScene(timerDisplay_, timerArea());
    title_->keepClearOf(timerDisplay_);
    // Over the header picture, under the control row.
    timerDisplay_->stackUnder(groupCaption_);
}

void MainWindow::showScores(ScoreStrip& strip, Scoreboard& board)
{
    scoreStrip_ = &strip;
    scoreboard_ = &board;
    strip.setParent(this);
    board.setParent(this);
    strip.show();
    // Over the question and the answer box; the control row stays on top.
    board.stackUnder(groupCaption_);
    strip.stackUnder(groupCaption_);
    applyScale(scale_);
}

void MainWindow::showGroupControls(bool shown)
{
    for (QWidget* control : std::initializer_list<QWidget*>{groupCaption_, groupChooser_, statusLine_})
        control->setVisible(shown);
}

void MainWindow::showDrawnLabels(bool drawnLabelShown)
{
    typeLine_->setVisible(true);
    stemLabel_->setVisible(drawnLabelShown);
    rollingStemLabel_->setVisible(!drawnLabelShown);
}

void MainWindow::setStatus(const QString& text)
{
    // The status line must be read whole: a long count shrinks the text a
    // little rather than cutting it off at the label's edge.
    statusLine_->setText(text);
    fitTexts();
}

void MainWindow::showShortfall(const QString& text)
{
    shortfallNotice_->setText(text);
    shortfallNotice_->show();
    fitTexts();
}

void MainWindow::setStepwise(bool stepwise)
{
    stepwise_ = stepwise;
}

bool MainWindow::showOptions()
{
    if (heldStem_.isEmpty())
        return false;
    setCaption(*stemLabel_, std::exchange(heldStem_, QString()));
    fitTexts();
    return true;
}

void MainWindow::showAnswer(bool shown)
{
    // The answer is the last step: the options come with it.
    if (shown)
        showOptions();
    // An empty box would say nothing, and a message under it would be hidden.
    const bool visible = shown && !answerBox_->text().isEmpty() && !shortfallNotice_->isVisibleTo(this);
    // Every rolling tick hides the answer again: nothing to lay out then.
    if (visible == answerBox_->isVisibleTo(this))
        return;
    // The placement is taken as the box appears, never at a rolling tick,
    // so that a placement the presenter saved meanwhile counts at once.
    if (visible)
        answerPlacement_ = settings_.display().answerPlacement;
    answerBox_->setVisible(visible);
    placeAnswer();
}

void MainWindow::setAnswerPlacement(AnswerPlacement placement)
{
    answerPlacement_ = placement;
    placeAnswer();
}

void MainWindow::placeAnswer()
{
    // Below the stem, the box keeps its size at the bottom of the stem area
    // and the stem shrinks into the room above it; hidden, the stem has its
    // whole area back.
    QRect answer = answerOverStem_;
    QRect stem = kStemArea;
    if (answerBox_->isVisibleTo(this) && answerPlacement_ == AnswerPlacement::Below) {
        answer.moveBottom(kStemArea.bottom());
        stem.setHeight(std::max(0, kStemArea.height() - answer.height()));
    }
    placeInScene(answerBox_, answer);
    // A picture takes the room its text leaves: the split that shows it
    // largest while the text stays readable. The rolling preview is text only.
    QRect text = stem;
    pictureScene_ = QRect();
    const StagedPicture* shown = shownPicture();
    if (shown || hasVideo()) {
        // A video takes the picture's place: it is what the question is about.
        const QSize own = hasVideo() ? videoSize_ : QSize(shown->item.width, shown->item.height);
        const QSize size = own.width() > 0 && own.height() > 0 ? own : (hasVideo() ? QSize(16, 9) : QSize(4, 3));
        const QFont font = stemLabel_->font();
        const QString content = stemLabel_->text();
        const int largest = std::max(1, stemScenePixels_);
        const PictureSplit split = splitForPicture(stem, size, largest, kReadableTextPixels, [&](const QRect& box) {
            return fittingPixelSize(font, box, Qt::TextWordWrap, content, largest, kSmallestTextPixels);
        });
        text = split.text;
        pictureScene_ = split.picture;
    }
    placeInScene(stemLabel_, text);
    placeInScene(rollingStemLabel_, stem);
    updatePictureView();
    fitTexts();
}

void MainWindow::takeMedia(const Question& question)
{
    clearMedia();
    QuestionStore& store = contest_.store();
    if (!store.isOpen() || question.id == 0)
        return;
    QList<MediaItem> items;
    QString error;
    if (!questionMedia(store.connection(), question.id, &items, &error)) {
        notices_.notice(this, error);
        return;
    }
    for (const MediaItem& item : std::as_const(items)) {
        if (item.kind != MediaKind::Picture)
            continue;
        // The bytes are read with the decoding, off this thread: a large
        // picture's pages take tens of milliseconds to read and decrypt.
        StagedPicture& staged = item.role == MediaRole::Stem ? stemPicture_ : answerPicture_;
        staged.item = item;
        staged.present = true;
    }
    emit pictureAvailable(hasPicture() || hasVideo());
}

void MainWindow::clearMedia()
{
    const bool had = stemPicture_.present || answerPicture_.present;
    const bool alone = pictureAlone_ && !hasVideo();
    stemPicture_ = {};
    answerPicture_ = {};
    pictureAlone_ = pictureAlone_ && hasVideo();
    if (!hasVideo())
        pictureScene_ = QRect();
    if (pictureView_) {
        pictureView_->hide();
        pictureView_->setImage(QImage());
    }
    if (!had)
        return;
    // The text has the whole question area back.
    placeAnswer();
    emit stemPictureChanged(QImage());
    emit pictureAvailable(hasVideo());
    if (alone)
        emit pictureAloneChanged(false);
}

const MainWindow::StagedPicture* MainWindow::shownPicture() const
{
    // The answer's picture stands in for the stem's while the answer shows.
    if (answerPicture_.present && answerBox_->isVisibleTo(this))
        return &answerPicture_;
    return stemPicture_.present ? &stemPicture_ : nullptr;
}

void MainWindow::togglePictureAlone()
{
    const bool alone = !pictureAlone_ && (hasPicture() || hasVideo());
    if (alone == pictureAlone_)
        return;
    pictureAlone_ = alone;
    updatePictureView();
    emit pictureAloneChanged(pictureAlone_);
}

void MainWindow::showVideo(QWidget* surface, const QSize& size)
{
    if (videoSurface_ && videoSurface_ != surface)
        videoSurface_->hide();
    videoSurface_ = surface;
    videoSize_ = size;
    videoShown_ = surface != nullptr;
    if (surface && surface->parentWidget() != this)
        surface->setParent(this);
    placeAnswer();
    emit pictureAvailable(hasPicture() || hasVideo());
}

void MainWindow::hideVideo()
{
    if (!videoShown_)
        return;
    videoShown_ = false;
    if (videoSurface_)
        videoSurface_->hide();
    if (pictureAlone_ && !hasPicture()) {
        pictureAlone_ = false;
        emit pictureAloneChanged(false);
    }
    placeAnswer();
    emit pictureAvailable(hasPicture());
}

QRect MainWindow::videoGeometry() const
{
    return hasVideo() && videoSurface_->isVisibleTo(this) ? videoSurface_->geometry() : QRect();
}

void MainWindow::updatePictureView()
{
    if (hasVideo()) {
        // The video stands where the picture would; the picture waits.
        if (pictureView_)
            pictureView_->hide();
        if (pictureAlone_) {
            videoSurface_->setGeometry(rect());
            videoSurface_->raise();
            videoSurface_->show();
        } else if (pictureScene_.isEmpty()) {
            videoSurface_->hide();
        } else {
            videoSurface_->setGeometry(scale_.map(pictureScene_));
            videoSurface_->stackUnder(answerBox_);
            videoSurface_->show();
        }
        return;
    }
    const StagedPicture* shown = shownPicture();
    if (!shown || (!pictureAlone_ && pictureScene_.isEmpty())) {
        if (pictureView_)
            pictureView_->hide();
        return;
    }
    if (!pictureView_) {
        pictureView_ = new PictureView(this);
        pictureView_->setObjectName(QStringLiteral("图片题目"));
    }
    ensureDecoder();
    if (pictureAlone_) {
        // As large as the screen allows, over everything, on black.
        pictureView_->setGeometry(rect());
        pictureView_->setBackground(Qt::black);
        pictureView_->raise();
    } else {
        pictureView_->setGeometry(scale_.map(pictureScene_));
        pictureView_->setBackground(QColor());
        // Under the answer box and the control row, over the background.
        pictureView_->stackUnder(answerBox_);
    }
    pictureView_->setImage(shown->image);
    pictureView_->show();
    // Decoded for the device's pixels, so that it is crisp at 4K; a smaller
    // size later keeps the larger decoding, which scales down smoothly.
    const QRect shownAt = fittedInside(QSize(std::max(1, shown->item.width), std::max(1, shown->item.height)),
                                       QRect(QPoint(), pictureView_->size()));
    const QSize wanted = (QSizeF(shownAt.size()) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
    auto& staged = const_cast<StagedPicture&>(*shown);
    if (staged.decodedFor.isValid() && staged.decodedFor.width() >= wanted.width()
        && staged.decodedFor.height() >= wanted.height())
        return;
    staged.decodedFor = wanted;
    staged.ticket = ++lastTicket_;
    if (staged.bytes.isEmpty()) {
        decoder_->load(staged.ticket, pictureSource(staged.item.content), wanted, staged.item.name);
        // Released by the paint of the text; should no paint come (a window
        // not shown), a frame later all the same.
        QTimer::singleShot(kMostPictureHeldMs, decoder_, &PictureDecoder::release);
    } else
        decoder_->decode(staged.ticket, staged.bytes, wanted, staged.item.name);
}

void MainWindow::ensureDecoder()
{
    if (decoder_)
        return;
    decoder_ = new PictureDecoder(this);
    connect(decoder_, &PictureDecoder::decoded, this, &MainWindow::pictureDecoded);
}

PictureSource MainWindow::pictureSource(qint64 content)
{
    QuestionStore& store = contest_.store();
    return {store.path(), store.password(), store.generation(), content};
}

void MainWindow::prepareForPictures()
{
    // Once per bank, and only for a bank with media: the reader's
    // connection opens while the preview rolls, before the first picture.
    QuestionStore& store = contest_.store();
    if (!store.isOpen() || preparedGeneration_ == store.generation())
        return;
    preparedGeneration_ = store.generation();
    qint64 contents = 0, bytes = 0;
    QString error;
    if (!mediaContentTotals(store.connection(), &contents, &bytes, &error) || contents == 0)
        return;
    ensureDecoder();
    decoder_->prepare(pictureSource(0));
}

void MainWindow::pictureDecoded(int ticket, const QByteArray& bytes, const QImage& image, const QString& error)
{
    StagedPicture* staged = ticket == stemPicture_.ticket   ? &stemPicture_
                          : ticket == answerPicture_.ticket ? &answerPicture_
                                                            : nullptr;
    // A question gone meanwhile, or a size asked for again since.
    if (!staged || !staged->present)
        return;
    if (staged->bytes.isEmpty())
        staged->bytes = bytes;
    if (image.isNull()) {
        // The text takes the room back; the presenter is told which file.
        staged->present = false;
        if (!hasPicture() && !hasVideo() && pictureAlone_) {
            pictureAlone_ = false;
            emit pictureAloneChanged(false);
        }
        placeAnswer();
        emit pictureAvailable(hasPicture() || hasVideo());
        notices_.notice(this, error);
        return;
    }
    staged->image = image;
    if (staged == shownPicture())
        pictureView_->setImage(image);
    if (staged == &stemPicture_)
        emit stemPictureChanged(image);
}

void MainWindow::presentQuestion(const Question& question, QLabel& stemLabel)
{
    // An objective answer (a letter or a short text) sits in the middle of
    // its box on one line; a subjective one starts at the top and wraps. The
    // sizes are read at every presentation, so a saved size shows at the next draw.
    QLabel& answer = *answerBox_;
    const bool subjective = question.subjective;
    const AnswerBoxSettings box = settings_.display().answerBox(subjective);
    const int w = box.width;
    const int h = box.height;
    answer.setAlignment(Qt::AlignHCenter | (subjective ? Qt::AlignTop : Qt::AlignVCenter));
    answer.setWordWrap(subjective);
    setScenePixels(&answer, pointsToPixels(box.points));
    // Centred on the 1024 × 768 scene, 20 px lower; truncated toward zero.
    answerOverStem_ = QRect(int((1024 - w) / 2.0), int((768 - h) / 2.0 + 20), w, h);

    setCaption(*typeLine_, question.type);
    // Step by step the rolling preview shows no options either: the hall sees them when the presenter says.
    const QString whole = composeStemText(question);
    const bool hold = stepwise_ && whole != question.stem + QStringLiteral("\r\n\r\n");
    setCaption(stemLabel, hold ? question.stem : whole);
    if (&stemLabel == stemLabel_)
        heldStem_ = hold ? whole : QString();
    setCaption(answer, question.answer);
    // The drawn question's picture; a rolling preview is text only.
    if (&stemLabel == stemLabel_)
        takeMedia(question);
    else
        clearMedia();
    placeAnswer();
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
    if (!answerBox_)
        return; // not built yet
    for (auto it = sceneRects_.cbegin(); it != sceneRects_.cend(); ++it)
        it.key()->setGeometry(scale_.map(it.value()));
    for (auto it = scenePixels_.cbegin(); it != scenePixels_.cend(); ++it)
        setScenePixels(it.key(), it.value());
    answerBox_->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(255, 255, 0); color: rgb(255, 0, 0);"
                                             " border: %1px solid rgb(255, 255, 255); }")
                                  .arg(scale_.length(kAnswerFrame)));
    if (scoreStrip_)
        scoreStrip_->place(scale_, size());
    if (scoreboard_)
        scoreboard_->setGeometry(scale_.map(Scoreboard::sceneArea()));
    updatePictureView();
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
    for (QLabel* stem : {stemLabel_, rollingStemLabel_})
        fit(stem, stem->contentsRect());
    const int frame = scale_.length(kAnswerFrame);
    fit(answerBox_, answerBox_->rect().adjusted(frame, frame, -frame, -frame));
    fit(shortfallNotice_, shortfallNotice_->contentsRect());

    // The status line must be read whole: a long count shrinks the text a
    // little rather than cutting it off at the label's edge.
    const int statusLargest = scale_.length(QFontInfo(QApplication::font(statusLine_)).pixelSize());
    fitOnce(statusLine_, statusLine_->font(), statusLine_->contentsRect(), Qt::TextSingleLine, statusLargest, scale_.length(8));
}

void MainWindow::resizeEvent(QResizeEvent*)
{
    applyScale(SceneScale::fitting(size()));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Every drawn mark is on disk already: closing ends the contest's program without asking.
    event->accept();
    emit quitRequested();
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
