/*
 * Lists a group's questions, searches them, previews the selected one and writes changed texts and
 * media to the bank. Rows go from the store into QuestionListModel and through
 * QuestionSearchFilter to the table; a new current row runs showSelected, which fills the preview,
 * the media rows and the fields. After a write the model's row is brought up to date and
 * questionChanged is emitted. editing_ holds the id of the question the fields were filled from,
 * and the check for unsaved texts depends on it. Table indexes belong to the filter and must be
 * mapped before they reach the model.
 */
#include "gui/bank/BankQuestions.h"

#include "core/bank/BankContents.h"
#include "core/bank/QuestionEdit.h"
#include "core/contest/Contest.h"
#include "core/media/MediaStore.h"
#include "formats/StageCopy.h"
#include "gui/common/FileDialogs.h"
#include "gui/common/Notices.h"
#include "gui/console/ControlTable.h"
#include "gui/stage/MediaPicture.h"
#include "gui/stage/QuestionText.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

namespace {

// The preview's pictures are decoded at the size they are shown here.
constexpr QSize kPreviewPicture(260, 180);
constexpr QSize kPreviewAnswerPicture(160, 110);

const QString kPictureFilter = QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.svg);;所有文件 (*)");
const QString kSoundFilter = QStringLiteral("声音 (*.wav *.mp3 *.ogg *.m4a);;所有文件 (*)");
const QString kVideoFilter = QStringLiteral("视频 (*.mp4 *.webm);;所有文件 (*)");

QString filterFor(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Picture:
        return kPictureFilter;
    case MediaKind::Sound:
        return kSoundFilter;
    case MediaKind::Video:
        break;
    }
    return kVideoFilter;
}

QString firstLine(const QString& text)
{
    const qsizetype end = text.indexOf(u'\n');
    return (end < 0 ? text : text.left(end)).trimmed();
}

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 1);
}

// The editor shows "\r\n" as a line break; a field left as it was keeps
// the bank's own text, whatever line breaks it had.
QString editedText(const QString& edited, const QString& original)
{
    // Compared in the shown form, since that is what the field was filled with; compared with
    // original itself, untouched text could look edited.
    if (edited == shownLines(original))
        return original;
    QString text = edited;
    // First down to "\n", then up to "\r\n": without this step a "\r\n" already there would become
    // "\r\r\n". An edited "A\nB" comes back as "A\r\nB".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// A file's size as a presenter reads it: a small picture in KB, a video in MB.
QString fileSize(qint64 bytes)
{
    // Kilobytes are rounded up and start at 1: 0 bytes give 1 KB, 1025 bytes give 2 KB. From
    // 1048576 bytes on the size is in megabytes.
    if (bytes < (1 << 20))
        return QStringLiteral("%1 KB").arg(std::max<qint64>(1, (bytes + 1023) / 1024));
    return QStringLiteral("%1 MB").arg(megabytes(bytes));
}

QString mediaLine(const MediaItem& item)
{
    // One arg call with three strings fills the places in a single pass, so a "%2" inside a file
    // name is left as it is.
    QString line = QStringLiteral("%1（%2，%3").arg(item.name, mediaFormatName(item.format), fileSize(item.size));
    // A size or a length of 0 is left out. A length of 12340 ms is written as 12.3 秒.
    if (item.width > 0 && item.height > 0)
        line += QStringLiteral("，%1 × %2").arg(item.width).arg(item.height);
    if (item.durationMs > 0)
        line += QStringLiteral("，%1 秒").arg(QString::number(double(item.durationMs) / 1000, 'f', 1));
    return line + QStringLiteral("）");
}

} // namespace

// Swaps the whole list inside a model reset, which makes the table drop its current row; showGroup
// has to choose one again afterwards.
void QuestionListModel::setQuestions(QList<Question> questions, QSet<qint64> withMedia)
{
    beginResetModel();
    questions_ = std::move(questions);
    withMedia_ = std::move(withMedia);
    endResetModel();
}

// Replaces one row in place, without the reset that setQuestions causes; an id that is not in the
// list is ignored. The question and its media mark are both changed before dataChanged goes out,
// because the filter and the table read them again on that signal.
void QuestionListModel::updateQuestion(const Question& question, bool hasMedia)
{
    const int row = rowOf(question.id);
    if (row < 0)
        return;
    questions_[row] = question;
    if (hasMedia)
        withMedia_.insert(question.id);
    else
        withMedia_.remove(question.id);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int QuestionListModel::rowOf(qint64 id) const
{
    for (int row = 0; row < questions_.size(); ++row) {
        if (questions_[row].id == id)
            return row;
    }
    return -1;
}

int QuestionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(questions_.size());
}

int QuestionListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QuestionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= questions_.size())
        return {};
    const Question& q = questions_[index.row()];
    const bool media = withMedia_.contains(q.id);
    if (role == Qt::ToolTipRole && index.column() == MediaColumn)
        return media ? QStringLiteral("这道题有图片、声音或视频") : QVariant();
    if (role == Qt::TextAlignmentRole && index.column() != StemColumn)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NumberColumn:
        return q.number;
    case TypeColumn:
        return q.type;
    case StemColumn:
        return firstLine(shownLines(q.stem));
    case MediaColumn:
        return media ? QStringLiteral("有") : QString();
    case DrawnColumn:
        return q.drawn ? QStringLiteral("已抽") : QString();
    default:
        return {};
    }
}

QVariant QuestionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titles = {QStringLiteral("题号"), QStringLiteral("题型"), QStringLiteral("题干"),
                                       QStringLiteral("媒体"), QStringLiteral("抽过")};
    // The titles have to stand in the order of the column values; value() gives an empty title
    // past the end.
    return titles.value(section);
}

namespace {

// Full-width digits and letters as their ASCII forms: a presenter's input
// method often gives ３ for 3.
QString searchForm(const QString& text)
{
    // Both the query and the bank's texts go through here, so either side may be full-width. Form
    // KC changes more than width: a circled ② becomes 2 as well.
    return text.normalized(QString::NormalizationForm_KC).trimmed();
}

// The number a bare-number search asks for, without leading zeros; empty
// when query is text.
QString searchedNumber(const QString& query)
{
    // Takes "3", "第3题", "3 号" and "第 3"; "3a" or "3 4" does not match and is searched as text.
    static const QRegularExpression bare(QStringLiteral("^(?:第\\s*)?([0-9]+)\\s*(?:题|号)?$"));
    const QRegularExpressionMatch m = bare.match(searchForm(query));
    if (!m.hasMatch())
        return {};
    QString digits = m.captured(1);
    // Stops at the last digit, so "007" gives "7" and "000" gives "0" rather than nothing.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits;
}

} // namespace

// Decides whether a question is listed for a query. A bare number is compared with the question's
// number and goes no further; other text is compared with the whole number, then looked for inside
// the stem and the options, without regard to case. The answer is not searched.
bool questionMatchesSearch(const Question& question, const QString& query)
{
    const QString text = searchForm(query);
    if (text.isEmpty())
        return true;
    const QString number = searchForm(question.number);
    // Numbers must be equal, not contained: "3" does not list 13, nor a stem with a 3 in it. The
    // query "第３题" becomes "3"; a question numbered "03" fails the first comparison and passes the
    // second, since searchedNumber makes "3" of it too.
    if (const QString wanted = searchedNumber(text); !wanted.isEmpty())
        return number == wanted || searchedNumber(number) == wanted;
    if (number.compare(text, Qt::CaseInsensitive) == 0)
        return true;
    if (searchForm(question.stem).contains(text, Qt::CaseInsensitive))
        return true;
    for (const QString& option : question.options)
        if (searchForm(option).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

void QuestionSearchFilter::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    invalidateRowsFilter();
}

bool QuestionSearchFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // The question is read from the model directly, so the source has to be a QuestionListModel;
    // over another model the list stays empty.
    const auto* model = qobject_cast<const QuestionListModel*>(sourceModel());
    if (!model || sourceParent.isValid() || sourceRow >= model->rowCount())
        return false;
    return questionMatchesSearch(model->question(sourceRow), query_);
}

void FileDropFrame::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void FileDropFrame::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    if (dropped)
        dropped(urls.first().toLocalFile());
}

BankQuestionsPanel::BankQuestionsPanel(Contest& contest, Notices& notices, FileDialogs& dialogs, QWidget* parent)
    : QWidget(parent)
    , contest_(contest)
    , notices_(notices)
    , dialogs_(dialogs)
{
    setObjectName(QStringLiteral("题目页"));
    slots_ = {
        {MediaRole::Stem, MediaKind::Picture, QStringLiteral("题目图片")},
        {MediaRole::Answer, MediaKind::Picture, QStringLiteral("答案图片")},
        {MediaRole::Stem, MediaKind::Sound, QStringLiteral("声音")},
        {MediaRole::Stem, MediaKind::Video, QStringLiteral("视频")},
        // An answer's own sound or video, as a sheet's 答案声音 and 答案视频 columns bring them.
        {MediaRole::Answer, MediaKind::Sound, QStringLiteral("答案声音")},
        {MediaRole::Answer, MediaKind::Video, QStringLiteral("答案视频")},
    };
    // buildControls walks slots_ and fills in the label and buttons of each slot, so the list must
    // be complete by now. Its order is the order of the rows on the page.
    buildControls();
}

// Creates the controls, lays them out and connects the chooser, the search and the list last, so
// that setting them up triggers no handler. Nothing is read from the store here; the content comes
// with reload or showGroup.
void BankQuestionsPanel::buildControls()
{
    groupChooser_ = named(new QComboBox(this), u"下拉题目组别");
    searchEdit_ = named(new QLineEdit(this), u"编辑框搜索题目");
    searchEdit_->setPlaceholderText(QStringLiteral("按题号（如 3 或 第3题）、题干或选项搜索"));
    searchEdit_->setClearButtonEnabled(true);
    countLine_ = named(new QLabel(this), u"标签题目数");

    model_ = new QuestionListModel(this);
    filter_ = new QuestionSearchFilter(this);
    filter_->setSourceModel(model_);
    list_ = named(new QTableView(this), u"表格题目");
    list_->setModel(filter_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    // Rows of one height: the view then lays out thousands without measuring each.
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    QHeaderView* header = list_->horizontalHeader();
    header->setSectionResizeMode(QuestionListModel::StemColumn, QHeaderView::Stretch);
    for (int column : {QuestionListModel::NumberColumn, QuestionListModel::TypeColumn, QuestionListModel::MediaColumn,
                       QuestionListModel::DrawnColumn})
        header->setSectionResizeMode(column, QHeaderView::Fixed);
    header->resizeSection(QuestionListModel::NumberColumn, 56);
    header->resizeSection(QuestionListModel::TypeColumn, 64);
    header->resizeSection(QuestionListModel::MediaColumn, 44);
    header->resizeSection(QuestionListModel::DrawnColumn, 44);

    stateLine_ = named(new QLabel(this), u"标签题目只读");
    stateLine_->setWordWrap(true);
    stateLine_->setStyleSheet(QStringLiteral("QLabel { color: rgb(192, 0, 0); }"));

    // The preview: the stage's colours and layout in small, the picture in
    // the room beside the text. Files dropped here become the stem's media.
    preview_ = named(new FileDropFrame(this), u"预览");
    preview_->setAcceptDrops(true);
    preview_->setFrameShape(QFrame::Box);
    preview_->setAutoFillBackground(true);
    QPalette palette = preview_->palette();
    palette.setColor(QPalette::Window, QColor(236, 242, 250));
    palette.setColor(QPalette::WindowText, Qt::black);
    preview_->setPalette(palette);
    preview_->setToolTip(QStringLiteral("把图片、声音或视频文件拖到这里，就成了这道题的媒体"));
    previewType_ = named(new QLabel(preview_), u"预览题型");
    previewStem_ = named(new QLabel(preview_), u"预览题干");
    previewPicture_ = named(new QLabel(preview_), u"预览图片");
    previewAnswer_ = named(new QLabel(preview_), u"预览答案");
    previewAnswerPicture_ = named(new QLabel(preview_), u"预览答案图片");
    for (QLabel* label : {previewType_, previewStem_, previewAnswer_}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    // The program's font is sized in pixels, a desktop's in points.
    QFont stemFont = previewStem_->font();
    // QFont reports -1 for the unit it was not set in. In whole pixels 20 becomes 26 and 15
    // becomes 19.
    if (stemFont.pixelSize() > 0)
        stemFont.setPixelSize(stemFont.pixelSize() * 13 / 10);
    else
        stemFont.setPointSizeF(stemFont.pointSizeF() * 1.3);
    previewStem_->setFont(stemFont);
    previewStem_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewAnswer_->setStyleSheet(
        QStringLiteral("QLabel { background-color: rgb(255, 255, 0); color: rgb(255, 0, 0); border: 2px solid white; }"));
    previewAnswer_->setAlignment(Qt::AlignCenter);
    previewPicture_->setAlignment(Qt::AlignCenter);
    previewAnswerPicture_->setAlignment(Qt::AlignCenter);
    auto* previewLayout = new QGridLayout(preview_);
    previewLayout->addWidget(previewType_, 0, 0, 1, 2);
    previewLayout->addWidget(previewStem_, 1, 0);
    previewLayout->addWidget(previewPicture_, 1, 1);
    previewLayout->addWidget(previewAnswer_, 2, 0);
    previewLayout->addWidget(previewAnswerPicture_, 2, 1);
    previewLayout->setColumnStretch(0, 1);
    previewLayout->setRowStretch(1, 1);
    preview_->dropped = [this](const QString& path) { addDroppedFile(path); };

    // One row per media: what it holds, and the buttons; a file dropped on
    // a row goes to that row's place.
    auto* mediaLayout = new QGridLayout;
    for (int i = 0; i < slots_.size(); ++i) {
        MediaSlot& slot = slots_[i];
        auto* frame = new FileDropFrame(this);
        frame->setObjectName(QStringLiteral("拖放") + slot.title);
        frame->setAcceptDrops(true);
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(slot.title + QStringLiteral("："), frame);
        slot.line = new QLabel(frame);
        slot.line->setObjectName(QStringLiteral("标签") + slot.title);
        slot.line->setTextFormat(Qt::PlainText);
        slot.choose = new QPushButton(QStringLiteral("添加…"), frame);
        slot.choose->setObjectName(QStringLiteral("按钮选择") + slot.title);
        slot.remove = new QPushButton(QStringLiteral("删除"), frame);
        slot.remove->setObjectName(QStringLiteral("按钮删除") + slot.title);
        row->addWidget(title);
        row->addWidget(slot.line, 1);
        row->addWidget(slot.choose);
        row->addWidget(slot.remove);
        mediaLayout->addWidget(frame, i, 0);
        const MediaRole role = slot.role;
        const MediaKind kind = slot.kind;
        frame->dropped = [this, role, kind](const QString& path) { addMedia(role, kind, path); };
        connect(slot.choose, &QPushButton::clicked, this, [this, role, kind] { chooseMedia(role, kind); });
        connect(slot.remove, &QPushButton::clicked, this, [this, role, kind] { removeMedia(role, kind); });
    }

    typeEdit_ = named(new QLineEdit(this), u"编辑框题型");
    stemEdit_ = named(new QPlainTextEdit(this), u"编辑框题干");
    stemEdit_->setTabChangesFocus(true);
    stemEdit_->setFixedHeight(stemEdit_->fontMetrics().lineSpacing() * 4 + 12);
    static const char16_t* const optionNames[4] = {u"编辑框选项一", u"编辑框选项二", u"编辑框选项三", u"编辑框选项四"};
    for (const char16_t* name : optionNames)
        optionEdits_ << named(new QLineEdit(this), name);
    // A subjective question's answer runs to several lines.
    answerEdit_ = named(new QPlainTextEdit(this), u"编辑框答案");
    answerEdit_->setTabChangesFocus(true);
    answerEdit_->setFixedHeight(answerEdit_->fontMetrics().lineSpacing() * 2 + 12);
    saveButton_ = named(new QPushButton(QStringLiteral("保存修改"), this), u"按钮保存改题");
    revertButton_ = named(new QPushButton(QStringLiteral("不改了"), this), u"按钮撤回改题");
    // In a dialog, Enter in a line edit can press an auto-default button. This has to come after
    // the last button is created, since findChildren sees just those that exist; it reaches the
    // media rows' buttons inside their frames too.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("题型："), typeEdit_);
    form->addRow(QStringLiteral("题干："), stemEdit_);
    static const char* const letters[4] = {"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k)
        form->addRow(QStringLiteral("选项 %1：").arg(QLatin1String(letters[k])), optionEdits_[k]);
    form->addRow(QStringLiteral("答案："), answerEdit_);
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(revertButton_);
    saveRow->addWidget(saveButton_);
    form->addRow(saveRow);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* chooseRow = new QHBoxLayout;
    chooseRow->addWidget(new QLabel(QStringLiteral("组别："), left));
    chooseRow->addWidget(groupChooser_, 1);
    leftLayout->addLayout(chooseRow);
    leftLayout->addWidget(searchEdit_);
    leftLayout->addWidget(list_, 1);
    leftLayout->addWidget(countLine_);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(stateLine_);
    rightLayout->addWidget(preview_, 1);
    rightLayout->addLayout(mediaLayout);
    rightLayout->addLayout(form);

    // On a 1024 × 768 laptop the preview, the media and the fields are taller
    // than the window: they scroll rather than push its buttons off the screen.
    auto* rightScroll = named(new QScrollArea(this), u"题目详情");
    rightScroll->setWidget(right);
    rightScroll->setWidgetResizable(true);
    rightScroll->setFrameShape(QFrame::NoFrame);
    rightScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(rightScroll);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(groupChooser_, &QComboBox::currentTextChanged, this, [this](const QString& group) { showGroup(group); });
    connect(searchEdit_, &QLineEdit::textChanged, this, &BankQuestionsPanel::applySearch);
    // setModel gave the table this selection model; another setModel call would bring a new one
    // and lose this connection.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &BankQuestionsPanel::showSelected);
    connect(saveButton_, &QPushButton::clicked, this, &BankQuestionsPanel::saveTexts);
    connect(revertButton_, &QPushButton::clicked, this, &BankQuestionsPanel::revertTexts);
}

// Reads the groups again and, if the page is showing, the questions of the current group. A store
// that is closed or cannot be read counts as having no groups, without a notice.
void BankQuestionsPanel::reload()
{
    QuestionStore& store = contest_.store();
    QList<GroupTally> tallies;
    QString error;
    if (store.isOpen() && !groupsWithCounts(store.connection(), &tallies, &error))
        tallies.clear();
    const QString group = shownGroup();
    const QStringList groups = groupNames(tallies);
    {
        // Refilling the chooser would otherwise emit currentTextChanged and run showGroup halfway
        // through.
        const QSignalBlocker blocker(groupChooser_);
        groupChooser_->clear();
        groupChooser_->addItems(groups);
        groupChooser_->setCurrentIndex(std::max<qsizetype>(0, groups.indexOf(group)));
    }
    // Asks whether this page is hidden within its window, as behind another tab, whether or not
    // the window itself is open. Reading the questions is then left to showEvent, which finds
    // stale_ set.
    if (!isVisibleTo(window())) {
        stale_ = true;
        return;
    }
    stale_ = false;
    // With no groups, showGroup would find no entry and leave the old questions standing, so the
    // list is emptied here.
    if (groups.isEmpty()) {
        model_->setQuestions({}, {});
        applySearch();
        showSelected();
    } else {
        showGroup(groupChooser_->currentText());
    }
    updateEnabled();
}

void BankQuestionsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (stale_)
        reload();
}

// Lists a group and returns whether the chooser has it. True does not mean that its questions
// could be read: a failed read shows a notice and an empty list. The question selected before is
// selected again if it is still there and the search shows it.
bool BankQuestionsPanel::showGroup(const QString& group)
{
    const int index = groupChooser_->findText(group);
    if (index < 0)
        return false;
    // Moving the chooser emits currentTextChanged, which calls this method again with the index
    // now equal; going on here as well would read the group twice.
    if (groupChooser_->currentIndex() != index) {
        // Its signal lists the group.
        groupChooser_->setCurrentIndex(index);
        return true;
    }
    stale_ = false;
    // Has to come before the read: the old question is looked up in the rows that setQuestions
    // replaces, and a fix saved now is then among the rows read.
    offerUnsavedFix();
    const std::optional<Question> before = selectedQuestion();
    QuestionStore& store = contest_.store();
    QList<Question> questions;
    QList<qint64> withMedia;
    QString error;
    if (!store.isOpen() || !groupQuestions(store.connection(), group, &questions, &error)
        || !questionsWithMedia(store.connection(), &withMedia, &error)) {
        if (!error.isEmpty())
            notices_.notice(this, QStringLiteral("读不出组别“%1”的题目：%2").arg(group, error));
        questions.clear();
        withMedia.clear();
    }
    model_->setQuestions(std::move(questions), QSet<qint64>(withMedia.cbegin(), withMedia.cend()));
    applySearch();
    const int row = before ? model_->rowOf(before->id) : -1;
    // If the old question is gone, the group's first one is taken. The mapped index is invalid
    // when the search hides that row or the group is empty, and the choice made in applySearch
    // then stands.
    const QModelIndex shown = filter_->mapFromSource(model_->index(std::max(row, 0), 0));
    if (shown.isValid())
        list_->setCurrentIndex(shown);
    // The rows were read again: a row may hold another question now.
    editing_ = -1;
    // With editing_ at -1 showSelected refills the fields even if the same question is selected,
    // and offerUnsavedFix finds no row to ask about.
    showSelected();
    return true;
}

QString BankQuestionsPanel::shownGroup() const
{
    return groupChooser_->currentText();
}

void BankQuestionsPanel::applySearch()
{
    filter_->setQuery(searchEdit_->text());
    countLine_->setText(filter_->rowCount() == model_->rowCount()
                            ? QStringLiteral("共 %1 道题").arg(model_->rowCount())
                            : QStringLiteral("找到 %1 道题（共 %2 道）").arg(filter_->rowCount()).arg(model_->rowCount()));
    // After a model reset the table has no current row; the first hit is taken, and that change
    // runs showSelected.
    if (!list_->currentIndex().isValid() && filter_->rowCount() > 0)
        list_->setCurrentIndex(filter_->index(0, 0));
}

// Selects the first question of the listed group whose number is exactly the given text, so "3"
// does not find "03" here. Other groups are not looked at; a caller that wants one has to call
// showGroup first.
bool BankQuestionsPanel::selectNumber(const QString& number)
{
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->question(row).number != number)
            continue;
        QModelIndex shown = filter_->mapFromSource(model_->index(row, 0));
        if (!shown.isValid()) {
            // Clearing the field runs applySearch at once through textChanged, so the row is back
            // in the filter when it is mapped again.
            searchEdit_->clear();
            shown = filter_->mapFromSource(model_->index(row, 0));
        }
        list_->setCurrentIndex(shown);
        return true;
    }
    return false;
}

std::optional<Question> BankQuestionsPanel::selectedQuestion() const
{
    const QModelIndex current = filter_->mapToSource(list_->currentIndex());
    if (!current.isValid())
        return std::nullopt;
    return model_->question(current.row());
}

// Brings the right side in line with the selected row. The text fields are refilled just when the
// question differs from editing_, so adding or removing a picture does not wipe texts still being
// typed.
void BankQuestionsPanel::showSelected()
{
    const std::optional<Question> question = selectedQuestion();
    if (!question || question->id != editing_) {
        offerUnsavedFix();
        revertTexts();
    }
    showPreview(question.value_or(Question{}));
    showMediaSlots(question.value_or(Question{}));
    updateEnabled();
}

// Builds the question as the fields would save it and returns whether a text differs. It starts
// from a copy of before, so what has no field here, such as the number and the group, is carried
// over. options must hold at least four entries.
bool BankQuestionsPanel::typedFix(const Question& before, Question* fixed) const
{
    *fixed = before;
    fixed->type = editedText(typeEdit_->text(), before.type);
    fixed->stem = editedText(stemEdit_->toPlainText(), before.stem);
    for (int k = 0; k < 4; ++k)
        fixed->options[k] = editedText(optionEdits_[k]->text(), before.options[k]);
    fixed->answer = editedText(answerEdit_->toPlainText(), before.answer);
    return !changedTextFields(before, *fixed).isEmpty();
}

// Asks about texts typed for the question in editing_ and saves them on a yes. It does not refill
// the fields itself; that is left to the caller.
void BankQuestionsPanel::offerUnsavedFix()
{
    // The fields still hold the texts typed for the question left: asked
    // before they give way to the next one's, so a fix is never lost unseen.
    const int row = model_->rowOf(editing_);
    // No row means that nothing was being edited or that the question has left the list.
    if (row < 0 || !contest_.store().isOpen() || contest_.store().isReadOnly())
        return;
    const Question before = model_->question(row);
    Question fixed;
    if (!typedFix(before, &fixed))
        return;
    if (!notices_.confirm(this, QStringLiteral("%1的修改还没有保存。要保存吗？").arg(questionLabel(before)), true))
        return;
    QString error;
    if (!contest_.fixQuestionText(before, fixed, &error)) {
        notices_.notice(this, QStringLiteral("没有保存：%1").arg(error));
        return;
    }
    // The model is updated directly: afterChange would call showSelected, which is one of the
    // callers of this method and has not finished yet.
    model_->updateQuestion(fixed, model_->hasMedia(fixed.id));
    emit questionChanged(before.id);
}

// Fills the small copy of the stage; a question with id 0 stands for no selection and shows the
// hint instead. The pictures are cleared before the early returns, so none stays behind from the
// question shown before.
void BankQuestionsPanel::showPreview(const Question& question)
{
    previewType_->setText(question.type);
    setCaption(*previewStem_, question.id ? composeStemText(question) : QStringLiteral("（请在左边的列表里选一道题）"));
    setCaption(*previewAnswer_, question.answer);
    previewAnswer_->setVisible(question.id && !question.answer.isEmpty());
    previewPicture_->clear();
    previewAnswerPicture_->clear();
    if (!question.id || !contest_.store().isOpen())
        return;
    QList<MediaItem> items;
    QString error;
    if (!questionMedia(contest_.store().connection(), question.id, &items, &error))
        return;
    for (const MediaItem& item : std::as_const(items)) {
        if (item.kind != MediaKind::Picture)
            continue;
        QByteArray bytes;
        QLabel* label = item.role == MediaRole::Stem ? previewPicture_ : previewAnswerPicture_;
        const QSize size = item.role == MediaRole::Stem ? kPreviewPicture : kPreviewAnswerPicture;
        // A picture that cannot be read or decoded leaves its error text in its own place, and the
        // loop goes on.
        if (!readMediaBytes(contest_.store().connection(), item.content, &bytes, &error)) {
            label->setText(error);
            continue;
        }
        // Asked for in device pixels: at a scale of 1.5 the 260 × 180 box becomes 390 × 270. The
        // same ratio set on the pixmap brings it back to the smaller size in the layout, with the
        // finer detail kept.
        const QImage image = decodeMediaPicture(bytes, size * devicePixelRatioF(), item.name, &error);
        if (image.isNull()) {
            label->setText(error);
            continue;
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        label->setPixmap(pixmap);
    }
}

// Writes one line per slot from the question's media. A slot takes the first item whose role and
// kind both match, and its button offers 替换 in place of 添加 once it has one.
void BankQuestionsPanel::showMediaSlots(const Question& question)
{
    QList<MediaItem> items;
    QString error;
    if (question.id && contest_.store().isOpen())
        questionMedia(contest_.store().connection(), question.id, &items, &error);
    for (MediaSlot& slot : slots_) {
        auto it = std::find_if(items.cbegin(), items.cend(),
                               [&](const MediaItem& item) { return item.role == slot.role && item.kind == slot.kind; });
        const bool has = it != items.cend();
        slot.line->setText(has ? mediaLine(*it) : QStringLiteral("（没有）"));
        slot.choose->setText(has ? QStringLiteral("替换…") : QStringLiteral("添加…"));
        // Kept on the button for updateEnabled, which therefore has to run after this method, as
        // it does in showSelected.
        slot.remove->setProperty("has", has);
    }
}

void BankQuestionsPanel::updateEnabled()
{
    QuestionStore& store = contest_.store();
    const bool chosen = selectedQuestion().has_value();
    const bool writable = store.isOpen() && !store.isReadOnly();
    stateLine_->setText(store.isOpen() && store.isReadOnly()
                            ? QStringLiteral("题库是只读打开的：可以查看和预览，不能改题或换媒体。")
                            : QString());
    stateLine_->setVisible(!stateLine_->text().isEmpty());
    for (const MediaSlot& slot : slots_) {
        slot.choose->setEnabled(chosen && writable);
        slot.remove->setEnabled(chosen && writable && slot.remove->property("has").toBool());
    }
    for (QWidget* field : std::initializer_list<QWidget*>{typeEdit_, stemEdit_, answerEdit_, saveButton_, revertButton_})
        field->setEnabled(chosen && writable);
    for (QLineEdit* edit : std::as_const(optionEdits_))
        edit->setEnabled(chosen && writable);
    // The media rows' frames go on accepting drops; refuseWrite answers those with a reason.
    preview_->setAcceptDrops(chosen && writable);
}

QString BankQuestionsPanel::questionLabel(const Question& question) const
{
    return QStringLiteral("组别“%1”%2")
        .arg(question.group,
             question.number.isEmpty() ? QStringLiteral("的题目") : QStringLiteral("第 %1 题").arg(question.number));
}

// Returns true when the write must not go on, after telling the presenter why. A false return
// means that the store is open and writable and a question is selected, so the callers dereference
// selectedQuestion() without a check of their own.
bool BankQuestionsPanel::refuseWrite(const QString& what)
{
    QuestionStore& store = contest_.store();
    if (!store.isOpen()) {
        notices_.notice(this, QStringLiteral("题库没有打开，不能%1。请先导入题目。").arg(what));
        return true;
    }
    if (store.isReadOnly()) {
        notices_.notice(
            this, QStringLiteral("题库文件 %1 是只读打开的，不能%2。%3")
                      .arg(shownPath(store.path()), what, readOnlyReasonText(store.connection().readOnlyReason(), store.path())));
        return true;
    }
    if (!selectedQuestion()) {
        notices_.notice(this, QStringLiteral("请先在列表里选中一道题，再%1。").arg(what));
        return true;
    }
    return false;
}

// Reads a whole file into bytes, or shows a notice that names forWhat and returns false. A size
// equal to limit is accepted.
bool BankQuestionsPanel::readFile(const QString& path, qint64 limit, const QString& forWhat, QByteArray* bytes)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        notices_.notice(this, QStringLiteral("打不开文件 %1（%2），%3没有加入。请检查文件是否还在、能否读取。")
                                  .arg(shownPath(path), file.errorString(), forWhat));
        return false;
    }
    // A file far past every limit is refused from its size, before a byte of it is read.
    if (file.size() > limit) {
        notices_.notice(this, QStringLiteral("文件 %1 有 %2 MB，%3最大只能 %4 MB，没有加入。请先压缩或换一个较小的文件。")
                                  .arg(shownPath(path), megabytes(file.size()), forWhat, megabytes(limit)));
        return false;
    }
    *bytes = file.readAll();
    // readAll has no error result of its own, so a short read shows in the byte count.
    if (bytes->size() != file.size()) {
        notices_.notice(this,
                        QStringLiteral("文件 %1 没能读完（%2），%3没有加入。").arg(shownPath(path), file.errorString(), forWhat));
        return false;
    }
    return true;
}

// Adds a file to one place of the selected question, from the dialog or from a drop on that row.
// Bytes whose kind cannot be told are passed on, and putQuestionMedia then judges them.
bool BankQuestionsPanel::addMedia(MediaRole role, MediaKind kind, const QString& path)
{
    const QString what = (role == MediaRole::Answer ? QStringLiteral("答案") : QString()) + mediaKindName(kind);
    if (refuseWrite(QStringLiteral("加入") + what))
        return false;
    const Question question = *selectedQuestion();
    QByteArray bytes;
    // The limit is that of the row's kind and is checked first, so a video over the picture limit,
    // dropped on a picture row, is refused for its size and not its kind.
    if (!readFile(path, mediaByteLimit(kind), questionLabel(question) + QStringLiteral("的") + what, &bytes))
        return false;
    MediaInfo info;
    QString problem;
    // Kind from the bytes: a sound chosen in the picture's row goes nowhere unasked.
    if (inspectMedia(bytes, &info, &problem) && info.kind != kind) {
        notices_.notice(this, QStringLiteral("文件 %1 是%2，不是%3，没有加入%4。请在“%2”一栏加入它，或选一个%3文件。")
                                  .arg(shownPath(path), mediaKindName(info.kind), mediaKindName(kind), questionLabel(question)));
        return false;
    }
    return putBytes(question, role, path, bytes);
}

// Takes a file dropped on the preview and makes it stem media. The kind is not known before the
// bytes are read, so the largest of the three limits bounds the read.
bool BankQuestionsPanel::addDroppedFile(const QString& path)
{
    if (refuseWrite(QStringLiteral("加入媒体")))
        return false;
    const Question question = *selectedQuestion();
    const qint64 largest = std::max(
        {mediaByteLimit(MediaKind::Picture), mediaByteLimit(MediaKind::Sound), mediaByteLimit(MediaKind::Video)});
    QByteArray bytes;
    if (!readFile(path, largest, questionLabel(question) + QStringLiteral("的媒体"), &bytes))
        return false;
    return putBytes(question, MediaRole::Stem, path, bytes);
}

// Stores the bytes for a question, first making a stage copy of a large picture. question refers
// to the caller's own copy, so it stays valid while the event loop below runs and the model may
// change.
bool BankQuestionsPanel::putBytes(const Question& question, MediaRole role, const QString& path, const QByteArray& bytes)
{
    MediaFile file{bytes, QFileInfo(path).fileName()};
    MediaInfo info;
    QString problem;
    // Either way up larger than the screen's shorter side: whether it needs
    // a copy, upright, makeStageCopy tells.
    if (inspectMedia(bytes, &info, &problem) && info.kind == MediaKind::Picture
        && std::max(info.width, info.height) > kStageCopyHeight) {
        // A picture larger than any screen gets its stage copy, decoded and
        // encoded on a thread of its own: the window keeps painting
        // meanwhile, and takes no clicks until the picture is in.
        setEnabled(false);
        QEventLoop waiting;
        std::thread making([&file, &waiting] {
            file.stageCopy = makeStageCopy(file.bytes);
            // Queued, because the thread may finish before exec starts: a direct quit would then
            // be lost, while a posted one waits for the loop.
            QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
        });
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
        // Must run before making is destroyed, as destroying a joinable std::thread ends the
        // program. It also holds the method here until stageCopy is written, even if the loop
        // ended for another cause.
        making.join();
        setEnabled(true);
    }
    QString error;
    // putQuestionMedia checks the format and the limits, naming the question and the file.
    if (!putQuestionMedia(contest_.store().connection(), question.id, role, file, nullptr, &error)) {
        notices_.notice(this, error);
        return false;
    }
    afterChange(question.id);
    return true;
}

// The refusal comes before the dialog, so no file is chosen in vain; addMedia repeats the check
// once the dialog has closed.
void BankQuestionsPanel::chooseMedia(MediaRole role, MediaKind kind)
{
    const QString what = (role == MediaRole::Answer ? QStringLiteral("答案") : QString()) + mediaKindName(kind);
    if (refuseWrite(QStringLiteral("加入") + what))
        return;
    const QString path = dialogs_.openFile(this, QStringLiteral("选择%1文件").arg(what), filterFor(kind));
    if (!path.isEmpty())
        addMedia(role, kind, path);
}

// Asks before deleting. The result is the flag filled in by removeQuestionMedia, not plain success
// of the call.
bool BankQuestionsPanel::removeMedia(MediaRole role, MediaKind kind)
{
    const QString what = (role == MediaRole::Answer ? QStringLiteral("答案") : QString()) + mediaKindName(kind);
    if (refuseWrite(QStringLiteral("删除") + what))
        return false;
    const Question question = *selectedQuestion();
    if (!notices_.confirm(this, QStringLiteral("确定删除%1的%2吗？").arg(questionLabel(question), what), false))
        return false;
    bool removed = false;
    QString error;
    if (!removeQuestionMedia(contest_.store().connection(), question.id, role, kind, &removed, &error)) {
        notices_.notice(this, QStringLiteral("删除%1的%2失败：%3").arg(questionLabel(question), what, error));
        return false;
    }
    afterChange(question.id);
    return removed;
}

// Brings the page up to date after a write. The row is read back from the bank, not patched from
// what was sent, so the list shows what was stored; if that read fails, the old row stays.
// questionChanged goes out last, when this page has been refreshed.
void BankQuestionsPanel::afterChange(qint64 id)
{
    QuestionStore& store = contest_.store();
    Question question;
    QList<MediaItem> items;
    QString error;
    if (readQuestionRow(store.connection(), id, &question, &error) && questionMedia(store.connection(), id, &items, &error))
        model_->updateQuestion(question, !items.isEmpty());
    showSelected();
    emit questionChanged(id);
}

// Fills the fields from the model's row and notes its id in editing_. The two have to change
// together, since offerUnsavedFix compares the fields with the question that editing_ names. Typed
// text is dropped without asking.
void BankQuestionsPanel::revertTexts()
{
    const Question question = selectedQuestion().value_or(Question{});
    editing_ = question.id;
    typeEdit_->setText(question.type);
    stemEdit_->setPlainText(shownLines(question.stem));
    for (int k = 0; k < 4; ++k)
        optionEdits_[k]->setText(shownLines(question.options[k]));
    answerEdit_->setPlainText(shownLines(question.answer));
}

// Saves the fields to the bank. If that fails, the typed texts stay in the fields for another try.
bool BankQuestionsPanel::saveTexts()
{
    if (refuseWrite(QStringLiteral("改题")))
        return false;
    const Question before = *selectedQuestion();
    Question fixed;
    typedFix(before, &fixed);
    QString error;
    if (!contest_.fixQuestionText(before, fixed, &error)) {
        notices_.notice(this, QStringLiteral("没有保存：%1").arg(error));
        return false;
    }
    afterChange(before.id);
    // afterChange leaves the fields alone while the question is the same, so they are refilled
    // here from the model's row.
    revertTexts();
    return true;
}
