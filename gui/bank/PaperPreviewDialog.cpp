/*
 * Shows what importing a paper would store, and reads the paper again when a choice changes. The
 * constructor builds the controls, then startReading() copies the choices and hands them to a
 * worker thread, which fills a shared Reading; the thread's finished signal brings that back to
 * the window's thread, where showPreview() fills the table, the flagged list and the summary.
 * worker_ is set while a reading runs and readAgain_ notes a change made meanwhile, so a dialog
 * has one reading at a time and an outdated result is dropped. startReading() turns the import
 * button off, and showPreview() turns it on once there are questions.
 */
#include "gui/bank/PaperPreviewDialog.h"

#include "formats/ReaderModule.h"
#include "gui/console/ControlTable.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace {

// The order must match the header labels set in buildControls(). ColumnCount stays last, so that
// it equals the number of columns.
enum Column { ParagraphColumn, GroupColumn, TypeColumn, StemColumn, OptionsColumn, AnswerColumn, PictureColumn, ColumnCount };

// The tooltip carries the whole text, since a narrow column cuts it off. The table takes ownership
// of the item in setItem().
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    return item;
}

// In pixels. The icon box is four times as wide as high, so 96×24.
constexpr int kThumbnailHeight = 24;
// Larger pictures are marked by their size alone: decoding one to make a
// thumbnail would take longer than the rest of the preview.
constexpr qint64 kMaxThumbnailPixels = 16'000'000;

// A small copy of the picture a question shows first (its 题干 picture,
// else its 答案 picture), made on the reading's thread; null when it has
// none or cannot be decoded here.
QImage thumbnailOf(const QList<PaperMedia>& media)
{
    if (media.isEmpty())
        return {};
    const PaperMedia& m = media.first();
    // Multiplied as qint64, because two large int sides could overflow. 4000×4000 is exactly the
    // limit and is still decoded; 5000×4000 gets no thumbnail.
    if (qint64(m.info.width) * m.info.height > kMaxThumbnailPixels)
        return {};
    // QBuffer wants a non-const array, so it reads from a local copy, which must outlive the
    // reader.
    QByteArray bytes = m.file.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Fits the picture into 96×24 with its proportions kept: 800×600 becomes 32×24, and a small
    // 16×16 grows to 24×24. A very flat 5000×10 would come out 96×0, which expandedTo() raises to
    // 96×1.
    if (size.isValid() && size.height() > 0)
        reader.setScaledSize(size.scaled(kThumbnailHeight * 4, kThumbnailHeight, Qt::KeepAspectRatio).expandedTo({1, 1}));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Shrinks what was decoded at full size because the reader could not tell the size beforehand.
    return image.height() > kThumbnailHeight ? image.scaledToHeight(kThumbnailHeight, Qt::SmoothTransformation) : image;
}

// "题干图片 PNG 16×16" for each picture the question would get.
QString pictureMarks(const QList<PaperMedia>& media)
{
    QStringList marks;
    for (const PaperMedia& m : media)
        marks << QStringLiteral("%1图片 %2 %3×%4")
                     .arg(mediaRoleName(m.role), mediaFormatName(m.info.format))
                     .arg(m.info.width)
                     .arg(m.info.height);
    return marks.join(QStringLiteral("，"));
}

// A stored text's line breaks, shown in one table row.
QString oneLine(const QString& text)
{
    // Works on a copy, as replace() changes the string in place. Only the pair \r\n is replaced; a
    // lone \n stays.
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ⏎ "));
}

} // namespace

// The controls must exist before startReading(), which takes the choices from them through
// options().
PaperPreviewDialog::PaperPreviewDialog(ReaderModule& readers, const QString& path, QWidget* parent)
    : QDialog(parent)
    , readers_(readers)
    , path_(path)
{
    setObjectName(QStringLiteral("试卷预览"));
    setWindowTitle(QStringLiteral("导入试卷：%1").arg(QFileInfo(path).fileName()));
    setWindowModality(Qt::WindowModal);
    buildControls();
    resize(900, 640);
    startReading();
}

PaperPreviewDialog::~PaperPreviewDialog() = default;

void PaperPreviewDialog::buildControls()
{
    summaryLine_ = named(new QLabel(this), u"标签试卷统计");
    // File names and error texts appear here, so they are shown as written and not as markup.
    summaryLine_->setTextFormat(Qt::PlainText);
    summaryLine_->setWordWrap(true);
    summaryLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    questionTable_ = named(new QTableWidget(0, ColumnCount, this), u"表格试卷题目");
    questionTable_->setHorizontalHeaderLabels({QStringLiteral("段"), QStringLiteral("组别"), QStringLiteral("题型"),
                                               QStringLiteral("题干"), QStringLiteral("选项"), QStringLiteral("答案"),
                                               QStringLiteral("图片")});
    questionTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    questionTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    questionTable_->verticalHeader()->hide();
    questionTable_->setWordWrap(false);
    // The stem takes whatever width the others leave, which is why showPreview() does not size
    // this column.
    questionTable_->horizontalHeader()->setSectionResizeMode(StemColumn, QHeaderView::Stretch);
    questionTable_->horizontalHeader()->setResizeContentsPrecision(50);
    questionTable_->setIconSize(QSize(kThumbnailHeight * 4, kThumbnailHeight));

    flaggedTitle_ = named(new QLabel(QStringLiteral("需要看一下的段落（不会成为题目，或导入后要补上）："), this),
                          u"标签需要看一下");
    flaggedList_ = named(new QListWidget(this), u"列表需要看一下");
    flaggedList_->setMaximumHeight(140);

    oneGroupChoice_ = named(new QRadioButton(QStringLiteral("全部放进一个组别："), this), u"单选试卷一个组别");
    oneGroupChoice_->setChecked(true);
    groupEdit_ = named(new QLineEdit(this), u"编辑框试卷组别");
    // Only the last suffix is dropped: "paper.v2.docx" suggests "paper.v2". setText() leaves the
    // field unmodified, so merely passing through it starts no reading.
    groupEdit_->setText(QFileInfo(path_).completeBaseName());
    sectionGroupsChoice_ = named(new QRadioButton(QStringLiteral("每个大题一个组别（组别名是大题的标题）"), this),
                                 u"单选每个大题一个组别");
    unansweredCheck_ = named(new QCheckBox(QStringLiteral("导入找不到答案的题（答案留空，导入后补上）"), this),
                             u"勾选导入没有答案的题");
    unansweredCheck_->setChecked(true);
    explanationsCheck_ = named(new QCheckBox(QStringLiteral("保留解析（放在答案下面一行）"), this), u"勾选保留解析");
    explanationsCheck_->setChecked(true);

    importButton_ = named(new QPushButton(QStringLiteral("导入"), this), u"按钮导入试卷");
    cancelButton_ = named(new QPushButton(QStringLiteral("取消"), this), u"按钮取消试卷");
    // Enter out of habit does not import a paper not yet looked at.
    importButton_->setAutoDefault(false);
    cancelButton_->setDefault(true);

    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(oneGroupChoice_);
    groupRow->addWidget(groupEdit_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(importButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summaryLine_);
    layout->addWidget(questionTable_, 1);
    layout->addWidget(flaggedTitle_);
    layout->addWidget(flaggedList_);
    layout->addLayout(groupRow);
    layout->addWidget(sectionGroupsChoice_);
    layout->addWidget(unansweredCheck_);
    layout->addWidget(explanationsCheck_);
    layout->addLayout(buttons);

    // Connected after the initial states are set; otherwise the setChecked() calls above would
    // start readings while the window is half built.
    connect(importButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // The two radio buttons share a parent and exclude each other, so choosing either one toggles
    // this one. One connection covers both directions.
    connect(oneGroupChoice_, &QRadioButton::toggled, this, [this](bool on) {
        groupEdit_->setEnabled(on);
        startReading();
    });
    // editingFinished comes on Enter and on loss of focus, even when nothing was typed. The
    // modified flag filters those out, and is reset by hand so that one edit causes one reading.
    connect(groupEdit_, &QLineEdit::editingFinished, this, [this] {
        if (groupEdit_->isModified()) {
            groupEdit_->setModified(false);
            startReading();
        }
    });
    connect(unansweredCheck_, &QCheckBox::toggled, this, &PaperPreviewDialog::startReading);
    connect(explanationsCheck_, &QCheckBox::toggled, this, &PaperPreviewDialog::startReading);
}

PaperImportOptions PaperPreviewDialog::options() const
{
    PaperImportOptions options;
    options.paper.groupPerSection = sectionGroupsChoice_->isChecked();
    // The typed name is left out when each section gives its own group, so the two settings cannot
    // contradict each other.
    options.paper.group = options.paper.groupPerSection ? QString() : groupEdit_->text().trimmed();
    options.paper.keepExplanations = explanationsCheck_->isChecked();
    // The box says the opposite of the option: ticked means that questions without an answer come
    // along.
    options.answeredOnly = !unansweredCheck_->isChecked();
    return options;
}

void PaperPreviewDialog::startReading()
{
    // Several changes during one reading lead to a single further reading, which takes the choices
    // as they stand when it starts.
    if (worker_) {
        readAgain_ = true;
        return;
    }
    readAgain_ = false;
    // What is shown may no longer be what 导入 would store.
    importButton_->setEnabled(false);
    summaryLine_->setText(QStringLiteral("正在读取 %1 …").arg(QFileInfo(path_).fileName()));
    // The thread gets copies and this pointer instead of the dialog, which may be gone before the
    // thread ends. The ReaderModule itself must live until then.
    ReaderModule* readers = &readers_;
    const QString path = path_;
    // Read here because widgets may only be used on the window's thread.
    const PaperImportOptions choices = options();
    // The reading owns its result: closing the preview does not wait for a
    // slow one (an old .doc being converted); it ends on its own.
    auto result = std::make_shared<Reading>();
    // Adds one thumbnail for each entry of media, a null one included, so that both lists keep the
    // same index. They stay QImage here; the pixmaps are made on the window's thread.
    worker_ = QThread::create([readers, path, choices, result] {
        result->preview = readers->previewPaperFile(path, choices);
        for (const QList<PaperMedia>& media : std::as_const(result->preview.media))
            result->thumbnails << thumbnailOf(media);
    });
    // The thread object has no parent and deletes itself, which also works after the dialog is
    // closed.
    connect(worker_, &QThread::finished, worker_, &QObject::deleteLater);
    // With the dialog as context this runs on its thread, and not at all once the dialog is
    // destroyed. worker_ is cleared first, since startReading() would otherwise only set
    // readAgain_ and return.
    connect(worker_, &QThread::finished, this, [this, result] {
        worker_ = nullptr;
        if (readAgain_)
            startReading();
        else
            showPreview(result->preview, result->thumbnails);
    });
    worker_->start();
}

void PaperPreviewDialog::showPreview(const PaperPreview& preview, const QList<QImage>& thumbnails)
{
    // Dropping all rows deletes the items and icons of the previous reading.
    questionTable_->setRowCount(0);
    flaggedList_->clear();
    if (!preview.ok) {
        // Nothing to import: the reason, and no import offered.
        summaryLine_->setStyleSheet(QStringLiteral("QLabel { color: rgb(192, 0, 0); }"));
        summaryLine_->setText(preview.error);
        for (QWidget* w :
             std::initializer_list<QWidget*>{questionTable_, flaggedTitle_, flaggedList_, oneGroupChoice_, groupEdit_,
                                             sectionGroupsChoice_, unansweredCheck_, explanationsCheck_, importButton_})
            w->hide();
        cancelButton_->setText(QStringLiteral("关闭"));
        emit previewShown(false);
        return;
    }
    // Takes away the red that a failed reading would have left.
    summaryLine_->setStyleSheet({});
    static const QString letters = QStringLiteral("ABCD");
    // Counted in the paper's order of types, as its sections run.
    QStringList types;
    QHash<QString, int> perType;
    questionTable_->setRowCount(int(preview.questions.size()));
    for (int row = 0; row < preview.questions.size(); ++row) {
        const PaperQuestion& pq = preview.questions[row];
        const Question& q = pq.question;
        // types keeps the order of first appearance, which a QHash does not. The test must come
        // before the increment, because operator[] inserts the type.
        if (!perType.contains(q.type))
            types << q.type;
        ++perType[q.type];
        QStringList options;
        // The letter follows the option's position, and empty ones are skipped without
        // renumbering: with only the first and third filled, the cell shows A and C.
        for (int k = 0; k < 4; ++k)
            if (!q.options[size_t(k)].isEmpty())
                options << QStringLiteral("%1. %2").arg(letters[k], q.options[size_t(k)]);
        questionTable_->setItem(row, ParagraphColumn, cell(QString::number(pq.paragraph)));
        questionTable_->setItem(row, GroupColumn, cell(q.group));
        questionTable_->setItem(row, TypeColumn, cell(q.type));
        questionTable_->setItem(row, StemColumn, cell(oneLine(q.stem)));
        questionTable_->setItem(row, OptionsColumn, cell(options.join(QStringLiteral("  "))));
        questionTable_->setItem(row, AnswerColumn, cell(q.answer.isEmpty() ? QStringLiteral("（没有答案）") : oneLine(q.answer)));
        // media and thumbnails run parallel to questions; a row past the end of either gets no
        // marks or no icon.
        QTableWidgetItem* pictures = cell(row < preview.media.size() ? pictureMarks(preview.media[row]) : QString());
        if (row < thumbnails.size() && !thumbnails[row].isNull())
            pictures->setIcon(QIcon(QPixmap::fromImage(thumbnails[row])));
        questionTable_->setItem(row, PictureColumn, pictures);
    }
    // Sized by the first rows only: a long paper is not measured row by row.
    for (int column : {ParagraphColumn, GroupColumn, TypeColumn, OptionsColumn, AnswerColumn, PictureColumn})
        questionTable_->resizeColumnToContents(column);
    for (const QString& line : preview.warnings)
        flaggedList_->addItem(line);
    flaggedTitle_->setVisible(!preview.warnings.isEmpty());
    flaggedList_->setVisible(!preview.warnings.isEmpty());

    QStringList counts;
    for (const QString& type : std::as_const(types))
        counts << QStringLiteral("%1 %2 道").arg(type).arg(perType.value(type));
    // Three questions of one type and two of another give "将导入 5 道题：甲 3 道，乙 2 道。", with 甲 and 乙
    // standing for the type names.
    QString summary = QStringLiteral("将导入 %1 道题").arg(preview.questions.size());
    if (!counts.isEmpty())
        summary += QStringLiteral("：") + counts.join(QStringLiteral("，"));
    summary += QStringLiteral("。");
    qsizetype pictures = 0;
    for (const QList<PaperMedia>& media : preview.media)
        pictures += media.size();
    if (pictures > 0)
        summary += QStringLiteral("%1 张图片随题目一起导入。").arg(pictures);
    if (!preview.warnings.isEmpty())
        summary += QStringLiteral("下面 %1 处需要看一下。").arg(preview.warnings.size());
    // A readable paper can still yield no question. The choices stay usable then, as ticking the
    // box may bring some back.
    if (preview.questions.isEmpty())
        summary += QStringLiteral("没有可以导入的题：要导入没有答案的题，请勾选“导入找不到答案的题”。");
    summaryLine_->setText(summary);
    importButton_->setEnabled(!preview.questions.isEmpty());
    // Emitted last, so that a receiver finds the window filled and reading() false.
    emit previewShown(true);
}
