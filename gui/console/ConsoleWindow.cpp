#include "gui/console/ConsoleWindow.h"

#include "core/contest/Contest.h"
#include "core/contest/Scores.h"
#include "core/files/GroupListFile.h"
#include "gui/console/ContestKeys.h"
#include "gui/console/ControlTable.h"
#include "gui/console/DataFolderLine.h"
#include "gui/stage/QuestionText.h"
#include "gui/timer/TimerPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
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

// Sizes in points, so that the console follows the desktop's scaling; at
// the usual 96 dpi the question is 21 px and the answer 27 px.
constexpr qreal kQuestionPt = 16;
constexpr qreal kAnswerPt = 20;
constexpr qreal kLinePt = 12;
constexpr qreal kBasePt = 11;

QFont sized(QFont font, qreal points, bool bold = false)
{
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The width the undo button's name may take: longer ones are cut with "…"
// (the tip has them whole). Fourteen characters hold "撤销：红队 +10（第必1题）"
// and leave the console narrow enough to stand beside the stage on one
// 1920-pixel screen.
int undoTextRoom(const QPushButton& button)
{
    return QFontMetrics(button.font()).horizontalAdvance(QString(14, QChar(0x64A4)));
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(sized(label->font(), kLinePt));
    label->setStyleSheet(QStringLiteral("QLabel { color: rgb(90, 90, 90); }"));
    return label;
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
    showCounts();
    updateButtons();
    presetLine_->setText(presetText(contest_.pendingPreset()));
    // Room for the question beside the draws, and on a small screen no more
    // than the screen less a frame, which is not known before the window shows.
    resize(QSize(1000, 720).boundedTo(screen()->availableGeometry().size() - QSize(16, 48)));
}

void ConsoleWindow::buildControls(const QStringList& groups)
{
    // Every text of the console in points, larger than the program's dialogs.
    setFont(sized(font(), kBasePt));
    numberLabel_ = named(new QLabel(this), u"标签题号");
    groupLabel_ = named(new QLabel(this), u"标签组别");
    typeLabel_ = named(new QLabel(this), u"标签题型");
    stemView_ = named(new QPlainTextEdit(this), u"编辑框题目");
    stemView_->setReadOnly(true);
    stemView_->setFocusPolicy(Qt::NoFocus);
    stemView_->setFont(sized(font(), kQuestionPt));
    answerLabel_ = named(new QLabel(this), u"标签答案");
    answerLabel_->setWordWrap(true);
    answerLabel_->setTextFormat(Qt::PlainText);
    answerLabel_->setFont(sized(font(), kAnswerPt, true));
    // Dark red on the big screen's answer yellow: the one text the presenter
    // must find at a glance, and must not read out too early.
    answerLabel_->setStyleSheet(QStringLiteral("QLabel { color: rgb(160, 0, 0); background: rgb(255, 243, 176); "
                                               "border: 1px solid rgb(220, 190, 90); border-radius: 4px; padding: 6px; }"));
    // One line's height even while empty: a short answer moves nothing.
    answerLabel_->ensurePolished();
    answerLabel_->setText(QStringLiteral("答"));
    answerLabel_->setMinimumHeight(answerLabel_->sizeHint().height());
    answerLabel_->clear();
    pictureThumbnail_ = named(new QLabel(this), u"标签图片缩略图");
    pictureThumbnail_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pictureThumbnail_->hide();
    pictureButton_ = named(new QPushButton(this), u"按钮单独显示图片");
    pictureButton_->hide();
    mediaLength_ = named(new QLabel(this), u"mediaLength");
    mediaPlayButton_ = named(new QPushButton(this), u"mediaPlayButton");
    mediaPosition_ = named(new QLabel(this), u"mediaPosition");
    mediaVolumeCaption_ = captionLabel(QStringLiteral("音量"), this);
    mediaVolume_ = named(new QSlider(Qt::Horizontal, this), u"mediaVolume");
    mediaVolume_->setRange(0, 100);
    mediaVolume_->setValue(100);
    mediaVolume_->setFocusPolicy(Qt::NoFocus);
    mediaVolume_->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("音量音量音量音量")));
    for (QLabel* label : {mediaLength_, mediaPosition_})
        label->setTextFormat(Qt::PlainText);
    showMediaPlaying(false);
    showQuestionMedia(QString());
    groupChooser_ = named(new QComboBox(this), u"组合框组别");
    groupChooser_->setFont(sized(font(), kLinePt));
    groupChooser_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    groupChooser_->setMinimumContentsLength(4);
    showGroups(groups);
    countLine_ = named(new QLabel(this), u"标签题数");
    countLine_->setFont(sized(font(), kLinePt, true));
    statusLine_ = named(new QLabel(this), u"标签状态");
    statusLine_->setFont(sized(font(), kLinePt, true));
    statusLine_->setStyleSheet(QStringLiteral("QLabel { color: rgb(192, 0, 0); }"));
    // A long message is cut, never widens the window past a small screen.
    statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    drawButton_ = named(new QPushButton(this), u"按钮抽题");
    answerButton_ = named(new QPushButton(this), u"按钮答案");
    undoButton_ = named(new QPushButton(this), u"按钮撤销");
    settingsButton_ = named(new QPushButton(QStringLiteral("设置…"), this), u"按钮设置");
    bankButton_ = named(new QPushButton(QStringLiteral("题库…"), this), u"按钮题库");
    contestSettingsButton_ = named(new QPushButton(QStringLiteral("比赛设置…"), this), u"按钮打开比赛设置");
    phonesButton_ = named(new QPushButton(QStringLiteral("手机答题…"), this), u"按钮手机答题");
    presetLine_ = named(new QLabel(this), u"标签预设");
    presetLine_->setWordWrap(true);
    drawList_ = named(new QListWidget(this), u"列表本场抽题");
    drawList_->setFocusPolicy(Qt::NoFocus);
    for (QLabel* label : {numberLabel_, groupLabel_, typeLabel_, countLine_, statusLine_, presetLine_})
        label->setTextFormat(Qt::PlainText);
    for (QLabel* label : {numberLabel_, groupLabel_, typeLabel_})
        label->setFont(sized(font(), kLinePt, true));

    // Clicked with the mouse: the focus stays where the clicker's keys arrive.
    answerBelowBox_ = named(new QCheckBox(QStringLiteral("答案不遮挡题目"), this), u"答案不遮挡题目");
    answerBelowBox_->setFocusPolicy(Qt::NoFocus);

    // The group, its counts and any message on one line that never changes
    // height: the controls under it stay where the presenter's hand expects them.
    auto* top = new QHBoxLayout;
    top->addWidget(captionLabel(QStringLiteral("组别"), this));
    top->addWidget(groupChooser_);
    top->addSpacing(12);
    top->addWidget(countLine_);
    top->addSpacing(12);
    top->addWidget(statusLine_, 1);
    top->addWidget(contestSettingsButton_);
    top->addWidget(phonesButton_);
    top->addWidget(settingsButton_);
    top->addWidget(bankButton_);

    auto* facts = new QHBoxLayout;
    facts->addWidget(captionLabel(QStringLiteral("题号"), this));
    facts->addWidget(numberLabel_);
    facts->addSpacing(16);
    facts->addWidget(captionLabel(QStringLiteral("组别"), this));
    facts->addWidget(groupLabel_);
    facts->addSpacing(16);
    facts->addWidget(captionLabel(QStringLiteral("题型"), this));
    facts->addWidget(typeLabel_);
    facts->addStretch(1);

    auto* question = new QVBoxLayout;
    question->addLayout(facts);
    question->addWidget(stemView_, 1);
    auto* picture = new QHBoxLayout;
    picture->addWidget(pictureThumbnail_);
    picture->addWidget(pictureButton_);
    picture->addWidget(mediaLength_);
    picture->addWidget(mediaPlayButton_);
    picture->addWidget(mediaPosition_);
    picture->addWidget(mediaVolumeCaption_);
    picture->addWidget(mediaVolume_);
    picture->addStretch(1);
    question->addLayout(picture);
    question->addWidget(captionLabel(QStringLiteral("答案"), this));
    question->addWidget(answerLabel_);
    question->addWidget(answerBelowBox_);

    sideColumn_ = new QVBoxLayout;
    sideColumn_->addWidget(presetLine_);
    sideColumn_->addWidget(captionLabel(QStringLiteral("本场已抽（最新在上）"), this));
    sideColumn_->addWidget(drawList_, 1);

    auto* middle = new QHBoxLayout;
    middle->addLayout(question, 3);
    middle->addLayout(sideColumn_, 2);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {drawButton_, answerButton_, undoButton_}) {
        button->setFont(sized(font(), kLinePt));
        // Two lines: the words, and the key under them.
        QPushButton probe(QStringLiteral("字\n字"));
        probe.setFont(button->font());
        button->setMinimumHeight(std::max(QFontMetrics(button->font()).height() * 2, probe.sizeHint().height()));
        buttons->addWidget(button);
    }
    showPictureAlone(false);
    for (QPushButton* button : {drawButton_, answerButton_, undoButton_, contestSettingsButton_, phonesButton_, settingsButton_,
                                bankButton_, pictureButton_, mediaPlayButton_}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(false);
    }
    // One width for every name it shows: the buttons beside it never move.
    undoButton_->setFixedWidth(undoTextRoom(*undoButton_) + QFontMetrics(undoButton_->font()).height() * 2);

    main_ = new QVBoxLayout;
    main_->addLayout(top);
    main_->addLayout(middle, 1);
    main_->addLayout(buttons);

    // Room on the right for a panel of its own; see addSidePanel.
    body_ = new QHBoxLayout;
    body_->addLayout(main_, 1);

    // Everything on one page, which scrolls where the window is smaller
    // than the page needs: on one small screen the console sits small in a
    // corner over the stage, and no control is cut or squeezed.
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("控制台页面"));
    outer_ = new QVBoxLayout(page_);
    outer_->addLayout(body_, 1);
    auto* scroll = named(new QScrollArea(this), u"滚动控制台");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page_);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scroll);

    setTabOrder(groupChooser_, drawButton_);
    setTabOrder(drawButton_, answerButton_);
    setTabOrder(answerButton_, undoButton_);
    setTabOrder(undoButton_, contestSettingsButton_);
    setTabOrder(contestSettingsButton_, phonesButton_);
    setTabOrder(phonesButton_, settingsButton_);
    setTabOrder(settingsButton_, bankButton_);
}

void ConsoleWindow::showContestSettingsButton(bool shown)
{
    contestSettingsButton_->setVisible(shown);
}

QSize ConsoleWindow::pageSize() const
{
    return page_->minimumSizeHint();
}

void ConsoleWindow::showCounts()
{
    const GroupCounts counts = contest_.counts();
    countLine_->setText(contest_.group().isEmpty() ? QStringLiteral("未选组别")
                                                   : QStringLiteral("共%1题，未抽%2题").arg(counts.total).arg(counts.undrawn));
}

void ConsoleWindow::showGroups(const QStringList& groups)
{
    groupChooser_->clear();
    groupChooser_->addItems(groups);
    groupChooser_->setCurrentIndex(groups.indexOf(contest_.group()));
}

void ConsoleWindow::bindContest()
{
    for (QPushButton* button :
         {drawButton_, answerButton_, undoButton_, contestSettingsButton_, phonesButton_, settingsButton_, bankButton_})
        pressOnEnter(*button);
    // The undo button asks first, as Ctrl+Z does.
    connect(undoButton_, &QPushButton::clicked, this, [this] { askAndUndo(contest_, scores_, notices_, this); });
    connect(phonesButton_, &QPushButton::clicked, this, &ConsoleWindow::phonesRequested);
    connect(drawButton_, &QPushButton::clicked, &contest_, &Contest::pressDraw);
    connect(answerButton_, &QPushButton::clicked, &contest_, &Contest::toggleAnswer);
    connect(settingsButton_, &QPushButton::clicked, this, &ConsoleWindow::settingsRequested);
    connect(bankButton_, &QPushButton::clicked, this, &ConsoleWindow::bankRequested);
    connect(contestSettingsButton_, &QPushButton::clicked, this, &ConsoleWindow::contestSettingsRequested);
    connect(answerBelowBox_, &QCheckBox::clicked, this, &ConsoleWindow::answerBelowChanged);
    connect(pictureButton_, &QPushButton::clicked, this, &ConsoleWindow::pictureAloneRequested);
    connect(mediaPlayButton_, &QPushButton::clicked, this, &ConsoleWindow::mediaPlayRequested);
    connect(mediaVolume_, &QSlider::valueChanged, this, &ConsoleWindow::mediaVolumeChosen);
    connect(groupChooser_, &QComboBox::activated, this, [this](int) { contest_.chooseGroup(groupChooser_->currentText()); });

    connect(&contest_, &Contest::groupChosen, this,
            [this](const QString& group) { groupChooser_->setCurrentIndex(groupChooser_->findText(group)); });
    connect(&contest_, &Contest::countsChanged, this, &ConsoleWindow::showCounts);
    // The counts have their own line; this one says only why nothing was drawn.
    connect(&contest_, &Contest::nothingLeft, statusLine_,
            [this](Contest::Shortfall, const QString& message) { statusLine_->setText(message); });
    connect(&contest_, &Contest::drawRefused, statusLine_, &QLabel::setText);
    connect(&contest_, &Contest::groupChosen, statusLine_, &QLabel::clear);
    connect(&contest_, &Contest::rollingStarted, statusLine_, &QLabel::clear);
    connect(&contest_, &Contest::undone, statusLine_, &QLabel::clear);
    connect(&contest_, &Contest::presetChanged, this, [this](Preset preset) { presetLine_->setText(presetText(preset)); });
    connect(&contest_, &Contest::rollingStarted, this, [this] {
        showQuestion(nullptr);
        numberLabel_->setText(QStringLiteral("（正在滚动）"));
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

void ConsoleWindow::showTimer(AnswerTimer& timer)
{
    if (timerPanel_)
        return;
    timerPanel_ = new TimerPanel(timer, this);
    // Beside the question, above the armed preset.
    sideColumn_->insertWidget(0, timerPanel_);
}

void ConsoleWindow::showQuestion(const Question* question)
{
    numberLabel_->setText(question ? question->number : QString());
    groupLabel_->setText(question ? question->group : QString());
    typeLabel_->setText(question ? question->type : QString());
    stemView_->setPlainText(question ? shownLines(composeStemText(*question)) : QString());
    answerLabel_->setText(question ? shownLines(question->answer) : QString());
}

void ConsoleWindow::showStemPicture(const QImage& image, bool hasPicture)
{
    // Four lines of the question's text high: the presenter sees which
    // picture it is, and the question keeps its room.
    const int height = QFontMetrics(stemView_->font()).height() * 4;
    if (image.isNull()) {
        pictureThumbnail_->clear();
    } else {
        QPixmap thumbnail = QPixmap::fromImage(
            image.scaled(QSize(height * 2, height) * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        thumbnail.setDevicePixelRatio(devicePixelRatioF());
        pictureThumbnail_->setPixmap(thumbnail);
    }
    pictureThumbnail_->setFixedHeight(height);
    pictureThumbnail_->setVisible(hasPicture);
    pictureShown_ = hasPicture;
    pictureButton_->setVisible(pictureShown_ || videoOnStage_);
    showPictureAlone(alone_);
}

void ConsoleWindow::showVideoOnStage(bool shown)
{
    videoOnStage_ = shown;
    pictureButton_->setVisible(pictureShown_ || videoOnStage_);
    showPictureAlone(alone_);
}

void ConsoleWindow::showPictureAlone(bool alone)
{
    alone_ = alone;
    const bool video = videoOnStage_ && !pictureShown_;
    pictureButton_->setText(alone   ? QStringLiteral("大屏回到题目（Z）")
                            : video ? QStringLiteral("大屏单独显示视频（Z）")
                                    : QStringLiteral("大屏单独显示图片（Z）"));
}

void ConsoleWindow::showQuestionMedia(const QString& what)
{
    mediaLength_->setText(what);
    for (QWidget* control :
         std::initializer_list<QWidget*>{mediaLength_, mediaPlayButton_, mediaPosition_, mediaVolumeCaption_, mediaVolume_})
        control->setVisible(!what.isEmpty());
}

void ConsoleWindow::showMediaProgress(const QString& progress)
{
    mediaPosition_->setText(progress);
}

void ConsoleWindow::showMediaPlaying(bool playing)
{
    mediaPlayButton_->setText(playing ? QStringLiteral("暂停（P）") : QStringLiteral("播放（P）"));
}

void ConsoleWindow::showMediaVolume(int percent)
{
    const QSignalBlocker quiet(mediaVolume_);
    mediaVolume_->setValue(percent);
}

void ConsoleWindow::showDraws()
{
    drawList_->clear();
    const QList<Question>& draws = contest_.draws();
    for (auto it = draws.crbegin(); it != draws.crend(); ++it)
        drawList_->addItem(drawLine(*it));
}

void ConsoleWindow::updateButtons()
{
    const bool rolling = contest_.phase() == Contest::Phase::Rolling;
    // The key under the words: the row of buttons then fits a console
    // beside the stage on one 1920-pixel screen.
    drawButton_->setText(rolling ? QStringLiteral("停止\n（PageDown）") : QStringLiteral("开始抽题\n（PageDown）"));
    answerButton_->setText(contest_.answerShown() ? QStringLiteral("在大屏隐藏答案\n（PageUp）")
                                                  : QStringLiteral("在大屏显示答案\n（PageUp）"));
    showUndo();
}

void ConsoleWindow::setScores(Scores* scores)
{
    scores_ = scores;
    showUndo();
}

void ConsoleWindow::showUndo()
{
    // With teams the newest entry of this run goes back first, as Ctrl+Z does.
    QString label;
    if (scores_) {
        if (const std::optional<Scores::UndoTarget> target = scores_->newestUndo())
            label = target->label;
    } else if (const std::optional<Question> draw = contest_.undoableDraw()) {
        label = undoDrawLabel(*draw);
    }
    undoButton_->setEnabled(!label.isEmpty());
    if (label.isEmpty()) {
        undoButton_->setText(QStringLiteral("没有可撤销的"));
        undoButton_->setToolTip(QStringLiteral("这次运行里还没有可以撤销的抽题或得分（以前运行时的不能撤销）"));
        return;
    }
    undoButton_->setText(QFontMetrics(undoButton_->font()).elidedText(label, Qt::ElideRight, undoTextRoom(*undoButton_)));
    undoButton_->setToolTip(label + QStringLiteral("（Ctrl+Z）"));
}

void ConsoleWindow::showRecordWarning(const QString& text)
{
    if (!recordWarningLine_) {
        recordWarningLine_ = named(new QLabel(this), u"标签记录警告");
        recordWarningLine_->setTextFormat(Qt::PlainText);
        recordWarningLine_->setWordWrap(true);
        recordWarningLine_->setStyleSheet(QStringLiteral("QLabel { color: rgb(192, 0, 0); font-weight: bold; }"));
        // Under the line of counts, so that it is read before the next draw.
        main_->insertWidget(1, recordWarningLine_);
    }
    recordWarningLine_->setText(text);
    recordWarningLine_->setVisible(!text.isEmpty());
}

void ConsoleWindow::showDataFolder(const QString& folder)
{
    if (findChild<QLabel*>(QStringLiteral("标签数据文件夹")))
        return;
    const DataFolderLine line = makeDataFolderLine(folder, this);
    // A long path is cut (the tip has it whole), never widens the window.
    line.label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout;
    row->addWidget(line.label, 1);
    row->addWidget(line.button);
    // Last, under everything: every control above keeps its place.
    outer_->addLayout(row);
}

void ConsoleWindow::showAnswerBelow(bool below)
{
    answerBelowBox_->setChecked(below);
}

void ConsoleWindow::addSidePanel(QWidget* panel)
{
    if (panels_) {
        // A second panel shares the first one's column: side by side, two
        // panels would leave the question a third of a laptop's width.
        panels_->addWidget(panel);
        fitSideColumn();
        return;
    }
    // The column scrolls rather than set the window's height: stacked, the
    // panels are taller than a 768-line screen, and the draw buttons under
    // the question must never fall off its bottom.
    auto* column = new QWidget;
    panels_ = new QVBoxLayout(column);
    panels_->setContentsMargins(0, 0, 0, 0);
    panels_->addWidget(panel);
    panels_->addStretch(1);
    sideScroll_ = new QScrollArea(this);
    sideScroll_->setObjectName(QStringLiteral("滚动侧栏"));
    sideScroll_->setWidgetResizable(true);
    sideScroll_->setFrameShape(QFrame::NoFrame);
    sideScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideScroll_->setWidget(column);
    body_->setStretch(0, 3);
    body_->addWidget(sideScroll_, 2);
    fitSideColumn();
    // Wider by the panel, as far as the screen allows: the question keeps its room.
    const int wanted = width() + std::max(sideScroll_->minimumWidth(), 380);
    resize(screen() ? std::min(wanted, screen()->availableGeometry().width()) : wanted, height());
}

void ConsoleWindow::fitSideColumn()
{
    // Never narrower than its widest panel needs: a squeezed panel would cut
    // its buttons off on the right, where no scroll bar reaches.
    QWidget* column = sideScroll_->widget();
    sideScroll_->setMinimumWidth(column->minimumSizeHint().width() + sideScroll_->verticalScrollBar()->sizeHint().width());
}
