/*
 * Builds and runs the modal dialog that manages the question bank: a page of groups and file
 * actions, and a page holding the question panel. Changes to groups, marks or the group list end
 * in reload, which reads the store and the list file again and lets showBank redraw the table and
 * the warning lines. An import runs on a worker thread, one at a time, and a non-null worker_ is
 * the sign that one is running. startImportWith asks, locks the buttons and starts it; the worker
 * watches cancel_, posts progress to the window's thread and leaves its result in report_;
 * finishImport reads that after the thread has ended.
 */
#include "gui/bank/BankWindow.h"

#include "core/bank/BankContents.h"
#include "core/bank/Database.h"
#include "core/contest/Contest.h"
#include "core/files/GroupListFile.h"
#include "gui/bank/BankQuestions.h"
#include "gui/bank/PaperPreviewDialog.h"
#include "gui/common/Notices.h"
#include "gui/console/ControlTable.h"
#include "gui/console/DataFolderLine.h"
#include "gui/modules/ReaderModuleLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// An import that ends this quickly never shows its progress bar.
constexpr int kShowProgressAfterMs = 500;
// How many of an import's warnings its notice repeats; the list has them all.
constexpr qsizetype kWarningsInNotice = 5;

// The first entry gathers the formats of the entries after it, so a format added to one of those
// has to be added there as well.
const QString kImportFilter = QStringLiteral(
    "题目文件 (*.xlsx *.xls *.ods *.csv *.mdb *.accdb *.docx *.doc *.odt *.txt);;Excel 工作簿 (*.xlsx *.xls);;"
    "OpenDocument 表格 (*.ods);;CSV 文件 (*.csv);;Access 数据库 (*.mdb *.accdb);;"
    "试卷 (*.docx *.doc *.odt *.txt);;所有文件 (*)");
const QString kSaveFilter = QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)");

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString joinedNames(const QStringList& names)
{
    return names.join(QStringLiteral("、"));
}

// The order here is the order of the header labels in buildControls; moving a value means moving
// its label too, or the counts appear under the wrong heading.
enum Column { GroupColumn, TotalColumn, UndrawnColumn, ListColumn, ColumnCount };

// A table cell that can be selected but not edited, since the flags leave out ItemIsEditable. The
// table owns the item once setItem has taken it.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// The controls have to exist before reload, which writes into them straight away. The window
// therefore opens with the bank already listed.
BankWindow::BankWindow(const ProgramPaths& paths, Contest& contest, Notices& notices, FileDialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , paths_(paths)
    , contest_(contest)
    , notices_(notices)
    , dialogs_(dialogs)
{
    setObjectName(QStringLiteral("题库窗口"));
    setWindowTitle(QStringLiteral("题库"));
    setModal(true);
    buildControls();
    // Room for the 题目 page's preview and fields, within the screen it opens on.
    QSize size(960, 760);
    // The margin of 40 by 60 leaves room for the window frame. On a screen with 1366 x 768
    // available the bound is 1326 x 708, so the window opens at 960 x 708; with no screen known it
    // keeps 960 x 760.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    resize(size);
    reload();
}

BankWindow::~BankWindow()
{
    // The worker reads cancel_ and writes report_ inside this object, so it must have ended before
    // the members go. The wait blocks the window's thread until the import has noticed the flag.
    if (worker_) {
        // The import's own connection rolls back when it sees the flag.
        cancel_ = true;
        worker_->wait();
        delete worker_;
    }
}

void BankWindow::buildControls()
{
    bankLine_ = named(new QLabel(this), u"标签题库文件");
    // Paths and group names are shown as plain text: with automatic format detection, a name
    // containing something like a tag could be drawn as rich text.
    bankLine_->setTextFormat(Qt::PlainText);
    bankLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bankLine_->setWordWrap(true);
    const DataFolderLine folder = makeDataFolderLine(paths_.dataFolder(), this);

    groupTable_ = named(new QTableWidget(0, ColumnCount, this), u"表格组别");
    groupTable_->setHorizontalHeaderLabels(
        {QStringLiteral("组别"), QStringLiteral("题数"), QStringLiteral("未抽"), QStringLiteral("组别列表")});
    groupTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    groupTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    groupTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    groupTable_->verticalHeader()->hide();
    groupTable_->horizontalHeader()->setSectionResizeMode(GroupColumn, QHeaderView::Stretch);
    groupTable_->horizontalHeader()->setSectionResizeMode(ListColumn, QHeaderView::ResizeToContents);

    missingLine_ = named(new QLabel(this), u"标签缺少的组别");
    addMissingButton_ = named(new QPushButton(QStringLiteral("把这些组别加进组别列表"), this), u"按钮加入缺少的组别");
    emptyEntriesLine_ = named(new QLabel(this), u"标签没有题的组别");
    for (QLabel* line : {missingLine_, emptyEntriesLine_}) {
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setStyleSheet(QStringLiteral("QLabel { color: rgb(192, 0, 0); }"));
    }

    newEntryEdit_ = named(new QLineEdit(this), u"编辑框新组别");
    newEntryEdit_->setPlaceholderText(QStringLiteral("新组别的名称"));
    addEntryButton_ = named(new QPushButton(QStringLiteral("加入组别列表"), this), u"按钮添加组别");
    removeEntryButton_ = named(new QPushButton(QStringLiteral("从组别列表删除选中的组别"), this), u"按钮删除组别");
    resetGroupButton_ = named(new QPushButton(QStringLiteral("重设本组"), this), u"按钮重设本组");
    resetAllButton_ = named(new QPushButton(QStringLiteral("全部重设"), this), u"按钮全部重设");
    // Radio buttons under the same parent exclude each other, so no button group is needed and
    // reading replaceChoice_ alone gives the import mode.
    appendChoice_ = named(new QRadioButton(QStringLiteral("追加"), this), u"单选追加");
    replaceChoice_ = named(new QRadioButton(QStringLiteral("替换"), this), u"单选替换");
    // Adding is the choice that can never lose a question.
    appendChoice_->setChecked(true);
    importButton_ = named(new QPushButton(QStringLiteral("导入…"), this), u"按钮导入");
    exportButton_ = named(new QPushButton(QStringLiteral("导出…"), this), u"按钮导出");
    templateButton_ = named(new QPushButton(QStringLiteral("生成模板…"), this), u"按钮生成模板");
    passwordButton_ = named(new QPushButton(QStringLiteral("修改密码…"), this), u"修改密码按钮");
    progressBar_ = named(new QProgressBar(this), u"进度条导入");
    cancelImportButton_ = named(new QPushButton(QStringLiteral("取消"), this), u"按钮取消导入");
    closeButton_ = named(new QPushButton(QStringLiteral("关闭"), this), u"按钮关闭");
    progressBar_->hide();
    cancelImportButton_->hide();
    importWarningsLine_ = named(new QLabel(this), u"标签导入提醒");
    importWarningsLine_->setTextFormat(Qt::PlainText);
    importWarnings_ = named(new QListWidget(this), u"importWarnings");
    // A warning is a sentence naming the file, the row and what to do: it
    // wraps rather than running off the side.
    importWarnings_->setWordWrap(true);
    importWarnings_->setTextElideMode(Qt::ElideNone);
    importWarnings_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    importWarnings_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Shaded in turn, so that where one warning ends and the next begins shows.
    importWarnings_->setAlternatingRowColors(true);
    importWarnings_->setSpacing(1);
    importWarningsLine_->hide();
    importWarnings_->hide();
    // Push buttons in a dialog are auto-default, so Enter in the new group's box would press one
    // of them besides adding the entry. The question panel is created further down, so this loop
    // does not reach its buttons.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    // The groups and the files on one page, the questions themselves on the next.
    auto* groupsPage = new QWidget(this);
    auto* layout = new QVBoxLayout(groupsPage);
    layout->addWidget(bankLine_);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder.label, 1);
    folderRow->addWidget(folder.button);
    layout->addLayout(folderRow);
    layout->addWidget(groupTable_, 1);
    auto* missingRow = new QHBoxLayout;
    missingRow->addWidget(missingLine_, 1);
    missingRow->addWidget(addMissingButton_);
    layout->addLayout(missingRow);
    layout->addWidget(emptyEntriesLine_);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(newEntryEdit_, 1);
    listRow->addWidget(addEntryButton_);
    listRow->addWidget(removeEntryButton_);
    layout->addLayout(listRow);
    auto* resetRow = new QHBoxLayout;
    resetRow->addWidget(resetGroupButton_);
    resetRow->addWidget(resetAllButton_);
    resetRow->addStretch(1);
    layout->addLayout(resetRow);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("导入方式："), this));
    fileRow->addWidget(appendChoice_);
    fileRow->addWidget(replaceChoice_);
    fileRow->addWidget(importButton_);
    fileRow->addStretch(1);
    fileRow->addWidget(exportButton_);
    fileRow->addWidget(templateButton_);
    layout->addLayout(fileRow);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progressBar_, 1);
    progressRow->addWidget(cancelImportButton_);
    layout->addLayout(progressRow);
    layout->addWidget(importWarningsLine_);
    layout->addWidget(importWarnings_, 1);

    // The panel shares the window's contest, notices and dialogs. Its change signal is passed
    // straight on, so users of the window need not know the panel.
    questions_ = new BankQuestionsPanel(contest_, notices_, dialogs_, this);
    connect(questions_, &BankQuestionsPanel::questionChanged, this, &BankWindow::questionChanged);
    tabs_ = named(new QTabWidget(this), u"题库页");
    tabs_->addTab(groupsPage, QStringLiteral("组别和文件"));
    tabs_->addTab(questions_, QStringLiteral("题目"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(tabs_, 1);
    auto* closeRow = new QHBoxLayout;
    closeRow->addWidget(passwordButton_);
    closeRow->addStretch(1);
    closeRow->addWidget(closeButton_);
    outer->addLayout(closeRow);

    connect(importButton_, &QPushButton::clicked, this, &BankWindow::chooseAndImport);
    connect(cancelImportButton_, &QPushButton::clicked, this, &BankWindow::cancelImport);
    connect(exportButton_, &QPushButton::clicked, this, &BankWindow::exportBank);
    connect(templateButton_, &QPushButton::clicked, this, &BankWindow::writeTemplate);
    connect(resetGroupButton_, &QPushButton::clicked, this, &BankWindow::resetSelectedGroup);
    connect(resetAllButton_, &QPushButton::clicked, this, &BankWindow::resetAllGroups);
    connect(addEntryButton_, &QPushButton::clicked, this, &BankWindow::addListEntry);
    connect(newEntryEdit_, &QLineEdit::returnPressed, this, &BankWindow::addListEntry);
    connect(removeEntryButton_, &QPushButton::clicked, this, &BankWindow::removeSelectedListEntry);
    connect(addMissingButton_, &QPushButton::clicked, this, &BankWindow::addMissingGroups);
    connect(passwordButton_, &QPushButton::clicked, this, &BankWindow::changePasswordRequested);
    // Connected to reject rather than to a plain close, so that the button goes through the same
    // checks for a running import and an unsaved fix as Escape does.
    connect(closeButton_, &QPushButton::clicked, this, &BankWindow::reject);
    // A group's row opens its questions.
    connect(groupTable_, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { showQuestionsOf(groupTable_->item(row, GroupColumn)->text()); });
}

// The store's own path wins over the configured one, so imports, exports and messages refer to the
// file the contest is using. The configured path serves when the store has none, as before a first
// import.
QString BankWindow::bankPath() const
{
    const QString open = contest_.store().path();
    return open.isEmpty() ? paths_.bankFile() : open;
}

// The counterpart of bankPath: an open store's password goes with its file, and bankPassword() is
// used while nothing is open.
QString BankWindow::password() const
{
    return contest_.store().isOpen() ? contest_.store().password() : bankPassword();
}

void BankWindow::reload()
{
    QuestionStore& store = contest_.store();
    QList<GroupTally> tallies;
    QString error;
    // A closed store skips the read and leaves error empty, which showBank tells apart from a
    // failed read. After a failure, tallies read so far are thrown away, so that half a list is
    // not shown as the whole bank.
    if (store.isOpen() && !groupsWithCounts(store.connection(), &tallies, &error))
        tallies.clear();
    showBank(tallies, error);
    questions_->reload();
}

void BankWindow::showQuestionsOf(const QString& group)
{
    // showGroup refuses a group the bank does not have, so a double click on a list entry without
    // questions leaves the current page in front.
    if (questions_->showGroup(group))
        tabs_->setCurrentWidget(questions_);
}

// Redraws the whole groups page from tallies and the group list file, which is read anew each
// time. It also refills missing_ and emptyEntries_, so a caller that still needs the old names
// must copy them first.
void BankWindow::showBank(const QList<GroupTally>& tallies, const QString& readError)
{
    QuestionStore& store = contest_.store();
    QString state;
    if (!store.isOpen())
        state = QStringLiteral("（没有打开：导入题目后就会打开）");
    else if (!readError.isEmpty())
        state = QStringLiteral("（读取失败：%1）").arg(readError);
    else if (store.isReadOnly())
        state = QStringLiteral("（只读：不能导入或重设）");
    // Both values go in with one arg call, so a percent sign with a digit in the path is not
    // mistaken for the place of the second.
    bankLine_->setText(QStringLiteral("题库文件：%1%2").arg(shownPath(bankPath()), state));

    const QStringList listed = splitGroups(readGroupListFile(paths_.groupListFile()).text);
    const QStringList bankGroups = groupNames(tallies);
    // With 甲 and 乙 in the bank and 乙 and 丙 in the list, missing_ becomes 甲 and emptyEntries_
    // becomes 丙. The table then has three rows: 甲 as not listed, 乙 as listed, 丙 as listed without
    // questions.
    missing_ = groupsMissingFromList(bankGroups, listed);
    // The same comparison the other way round: the list's entries no question belongs to.
    emptyEntries_ = groupsMissingFromList(listed, bankGroups);
    const QStringList& empty = emptyEntries_;

    // Taken before the rows are cleared, because clearing them loses the selection. The row is
    // found again by its name, since its position may have changed; if the group is gone, nothing
    // is selected.
    const QString selected = selectedGroup();
    groupTable_->setRowCount(0);
    auto addRow = [this](const QString& group, const GroupCounts& counts, const QString& listState) {
        const int row = groupTable_->rowCount();
        groupTable_->insertRow(row);
        groupTable_->setItem(row, GroupColumn, cell(group));
        groupTable_->setItem(row, TotalColumn, cell(QString::number(counts.total)));
        groupTable_->setItem(row, UndrawnColumn, cell(QString::number(counts.undrawn)));
        groupTable_->setItem(row, ListColumn, cell(listState));
    };
    for (const GroupTally& tally : tallies)
        addRow(tally.group, tally.counts,
               missing_.contains(tally.group) ? QStringLiteral("不在列表中") : QStringLiteral("在列表中"));
    for (const QString& entry : empty)
        addRow(entry, {}, QStringLiteral("在列表中，没有题"));
    for (int row = 0; row < groupTable_->rowCount(); ++row) {
        if (groupTable_->item(row, GroupColumn)->text() == selected)
            groupTable_->selectRow(row);
    }

    missingLine_->setText(missing_.isEmpty()
                              ? QString()
                              : QStringLiteral("这些组别不在组别列表中，程序里选不到它们的题：%1").arg(joinedNames(missing_)));
    missingLine_->setVisible(!missing_.isEmpty());
    addMissingButton_->setVisible(!missing_.isEmpty());
    emptyEntriesLine_->setText(
        empty.isEmpty() ? QString() : QStringLiteral("组别列表里的这些组别在题库中没有题：%1").arg(joinedNames(empty)));
    emptyEntriesLine_->setVisible(!empty.isEmpty());
}

QString BankWindow::selectedGroup() const
{
    // Whole rows are selected, so one chosen group gives an item for each of its columns; the one
    // in GroupColumn carries the name. An empty result means that no row is selected.
    const QList<QTableWidgetItem*> items = groupTable_->selectedItems();
    for (QTableWidgetItem* item : items) {
        if (item->column() == GroupColumn)
            return item->text();
    }
    return {};
}

void BankWindow::bankChanged()
{
    // The contest takes in the new state first, then the window redraws, so both show the same
    // bank when the caller goes on to its notice.
    contest_.refreshFromBank();
    reload();
}

void BankWindow::chooseAndImport()
{
    const QString path = dialogs_.openFile(this, QStringLiteral("选择要导入的题目文件"), kImportFilter);
    if (path.isEmpty())
        return;
    // Read after the file dialog has closed. A paper does not use this value: its mode is read
    // when its preview is accepted.
    const ImportMode mode = replaceChoice_->isChecked() ? ImportMode::Replace : ImportMode::Append;
    QString error;
    ReaderModule* readers = readerModule(&error);
    if (!readers) {
        notices_.notice(this, QStringLiteral("无法导入 %1：%2").arg(shownPath(path), error));
        return;
    }
    // A paper is looked at before it is imported; a sheet goes in at once.
    if (readers->isPaperFile(path))
        previewPaper(path);
    else
        startImport(path, mode);
}

void BankWindow::previewPaper(const QString& path)
{
    // One preview at a time, and none during an import, as its acceptance would lead to a second
    // import.
    if (worker_ || paperPreview_)
        return;
    QString error;
    ReaderModule* readers = readerModule(&error);
    if (!readers) {
        notices_.notice(this, QStringLiteral("无法导入 %1：%2").arg(shownPath(path), error));
        return;
    }
    paperPreview_ = new PaperPreviewDialog(*readers, path, this);
    connect(paperPreview_, &QDialog::finished, this, [this](int result) {
        // The pointer is cleared first, so that a new preview can be opened. The dialog is still
        // sending its finished signal here, so it is deleted later rather than at once, which also
        // keeps its path and options readable below.
        PaperPreviewDialog* preview = paperPreview_;
        paperPreview_ = nullptr;
        preview->deleteLater();
        if (result != QDialog::Accepted)
            return;
        const PaperImportOptions options = preview->options();
        // The options are captured by value because the worker runs this step on its own thread,
        // when the dialog may already be gone.
        startImportWith(preview->path(), replaceChoice_->isChecked() ? ImportMode::Replace : ImportMode::Append,
                        [options](ReaderModule& readers, const ImportRequest& request, const ImportControl&) {
                            return readers.importPaperFile(request, options);
                        });
    });
    // open() returns at once; the outcome arrives through the finished handler connected above.
    paperPreview_->open();
}

bool BankWindow::startImport(const QString& path, ImportMode mode)
{
    return startImportWith(path, mode, [](ReaderModule& readers, const ImportRequest& request, const ImportControl& control) {
        return readers.importIntoBank(request, control);
    });
}

// The common start of sheet and paper imports; step is the part that differs and runs on the
// worker thread. True means that the import has started, and its outcome comes later with
// importFinished. False means that nothing was started, and importFinished is not emitted for it.
bool BankWindow::startImportWith(const QString& path, ImportMode mode, const ImportStep& step)
{
    if (worker_)
        return false;
    // Checked before the user is asked to confirm, so that nobody agrees to a replacement that is
    // then refused. Appending is let through while the draw is rolling.
    if (mode == ImportMode::Replace && contest_.phase() == Contest::Phase::Rolling) {
        notices_.notice(this, QStringLiteral("正在滚动抽题，不能替换题库。请先按“停止”抽出这道题，再导入。"));
        return false;
    }
    if (mode == ImportMode::Replace && !confirmReplace(path))
        return false;
    QString error;
    ReaderModule* readers = readerModule(&error);
    if (!readers) {
        notices_.notice(this, QStringLiteral("无法导入 %1：%2").arg(shownPath(path), error));
        return false;
    }
    // Both are reset before the thread exists, because the worker uses them as soon as it runs. A
    // flag left over from a cancelled import would otherwise stop this one too.
    cancel_ = false;
    report_ = {};
    // The last import's warnings were about another file.
    showImportWarnings({});
    ImportControl control;
    // The control holds the address of the member, not a copy, which is how a later press of the
    // cancel button reaches the running import.
    control.cancel = &cancel_;
    control.progress = [this](qint64 done, qint64 total) {
        // Told on the worker thread; the bar is moved on the window's own.
        QMetaObject::invokeMethod(
            this, [this, done, total] { showImportProgress(done, total); }, Qt::QueuedConnection);
    };
    // Path, password and mode are gathered on the window's thread before the worker starts, so
    // changing the radio buttons during the import has no effect on it.
    const ImportRequest request{path, {}, bankPath(), password(), mode, paths_.groupListFile()};
    worker_ = QThread::create([this, readers, request, control, step] { report_ = step(*readers, request, control); });
    // The signal is sent from the worker thread, but the window lives in the main one, so Qt
    // queues the call and finishImport may touch widgets.
    connect(worker_, &QThread::finished, this, &BankWindow::finishImport);
    // The cancel button is left out, as it must stay usable. Closing is locked as well, since the
    // worker uses this window; finishImport unlocks everything again.
    for (QWidget* action :
         std::initializer_list<QWidget*>{importButton_, exportButton_, resetGroupButton_, resetAllButton_, addEntryButton_,
                                         removeEntryButton_, addMissingButton_, closeButton_, passwordButton_})
        action->setEnabled(false);
    // The import writes the bank on its own connection: a replacing one
    // takes the listed rows away, so nothing of them is changed meanwhile.
    questions_->setEnabled(false);
    // No count yet: a moving bar until the file says how many there are.
    progressBar_->setRange(0, 0);
    progressBar_->setFormat(QStringLiteral("正在导入 %1").arg(QFileInfo(path).fileName()));
    cancelImportButton_->setEnabled(true);
    // The thread object is the timer's context and belongs to the window's thread, so this runs
    // there and not in the worker. An import done in 200 ms deletes the object before the 500 ms
    // are over, and the bar stays hidden.
    QTimer::singleShot(kShowProgressAfterMs, worker_, [this] {
        progressBar_->show();
        cancelImportButton_->show();
    });
    worker_->start();
    return true;
}

// Tells whether a replacing import may go on. It agrees without asking when there is provably
// nothing to lose: no question table, a count of zero, or no bank file. Otherwise the user
// decides, with exact numbers if the bank could be counted.
bool BankWindow::confirmReplace(const QString& path)
{
    QuestionStore& store = contest_.store();
    const QString source = QFileInfo(path).fileName();
    QString question;
    if (store.isOpen()) {
        bool hasTable = false;
        QList<GroupTally> tallies;
        QString error;
        // A failed check leaves its text in error, which skips the counting below and leads to the
        // general question at the end.
        if (questionTableExists(store.connection(), &hasTable, &error) && !hasTable)
            return true;
        if (error.isEmpty() && groupsWithCounts(store.connection(), &tallies, &error)) {
            // Drawn questions are found as total minus undrawn: groups with 80 of 100 and 10 of 20
            // undrawn give total 120 and drawn 30, and both numbers appear in the question.
            qint64 total = 0;
            qint64 drawn = 0;
            for (const GroupTally& tally : std::as_const(tallies)) {
                total += tally.counts.total;
                drawn += tally.counts.total - tally.counts.undrawn;
            }
            // Nothing there to lose: an empty bank is filled without a question.
            if (total == 0)
                return true;
            question = QStringLiteral("用 %1 替换会删除题库里现有的 %2 道题").arg(source).arg(total);
            if (drawn > 0)
                question += QStringLiteral("，其中 %1 道已抽的标记也会清除").arg(drawn);
            question += QStringLiteral("。确定替换吗？");
        }
    } else if (!QFileInfo(bankPath()).isFile()) {
        return true;
    }
    // A bank that cannot be counted (not opened, unreadable) may still hold
    // a whole contest's questions: asked all the same.
    if (question.isEmpty())
        question = QStringLiteral("用 %1 替换会删除题库 %2 里现有的全部题目和已抽的标记。确定替换吗？")
                       .arg(source, shownPath(bankPath()));
    // 取消 is the default: Enter pressed out of habit must not empty the bank.
    return notices_.confirm(this, question, false);
}

void BankWindow::showImportProgress(qint64 done, qint64 total)
{
    if (!worker_)
        return;
    // A total of zero or less means that the number is not known, so the range stays 0 to 0, which
    // Qt draws as a moving bar, and the text alone counts up. With a known total the bar's value
    // is held at the total: 130 of 120 shows a full bar.
    if (total > 0) {
        progressBar_->setRange(0, int(std::min<qint64>(total, INT_MAX)));
        progressBar_->setValue(int(std::min(done, total)));
        progressBar_->setFormat(QStringLiteral("正在写入题库：%1 / %2 道题").arg(done).arg(total));
    } else {
        progressBar_->setFormat(QStringLiteral("正在写入题库：已写入 %1 道题").arg(done));
    }
}

void BankWindow::cancelImport()
{
    // This raises the flag and no more. The import is still running until it notices, so worker_
    // and the locked buttons stay as they are until finishImport. Disabling the button shows that
    // the press was taken.
    cancel_ = true;
    cancelImportButton_->setEnabled(false);
}

void BankWindow::finishImport()
{
    // The finished signal is sent just before the thread really ends, and deleting a QThread that
    // still runs aborts the program. After the wait, report_ is complete and can be read here
    // without a lock.
    worker_->wait();
    // Deleting the thread also drops the timer that would show the bar.
    delete worker_;
    worker_ = nullptr;
    progressBar_->hide();
    cancelImportButton_->hide();
    // The search goes through all levels, so it also enables the question panel's buttons, whether
    // or not they apply. The panel's reload has to come after it to set them right.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(true);
    // Its rows read again, whatever the import did, and its buttons set as they apply.
    questions_->setEnabled(true);
    questions_->reload();

    // A failed import ends here with its error: the contest is not refreshed and the group table
    // keeps what it showed.
    if (!report_.ok) {
        notices_.notice(this, report_.error);
        emit importFinished(false);
        return;
    }
    QuestionStore& store = contest_.store();
    QString message = QStringLiteral("已导入 %1 道题到 %2。").arg(report_.imported).arg(shownPath(bankPath()));
    QString openError;
    // A bank the program started without is there now: the contest can use it at once.
    if (!store.isOpen() && !store.open(bankPath(), password(), &openError))
        message += QStringLiteral("\n但题库没能打开：%1").arg(openError);
    // Done after the store may have been opened above, so the contest reads the bank just
    // imported. The group table then uses the import's own tallies if it counted them, and
    // otherwise reads the bank.
    contest_.refreshFromBank();
    if (report_.groupsCounted)
        showBank(report_.groups, {});
    else
        reload();
    showImportWarnings(report_.warnings);
    if (!report_.warnings.isEmpty()) {
        // The count and the first few here; every one of them stays in the list.
        message += QStringLiteral("\n有 %1 条提醒，每一条都列在“组别和文件”页下方的“导入提醒”里，直到下一次导入：")
                       .arg(report_.warnings.size());
        // With 8 warnings the notice repeats the first 5 and says that 3 more are in the list;
        // with 5 or fewer the closing line is left out.
        const qsizetype shown = std::min<qsizetype>(report_.warnings.size(), kWarningsInNotice);
        for (qsizetype i = 0; i < shown; ++i)
            message += u'\n' + report_.warnings[i].text;
        if (report_.warnings.size() > shown)
            message += QStringLiteral("\n……另外 %1 条见“导入提醒”。").arg(report_.warnings.size() - shown);
    }
    if (!report_.notListed.isEmpty())
        message += QStringLiteral("\n这些组别不在组别列表中，程序里选不到：%1。可以按“把这些组别加进组别列表”加进去。")
                       .arg(joinedNames(report_.notListed));
    if (!report_.leftEmpty.isEmpty())
        message += QStringLiteral("\n组别列表里的这些组别在新题库中没有题：%1。不再用它们时，在表格里选中，"
                                  "按“从组别列表删除选中的组别”。")
                       .arg(joinedNames(report_.leftEmpty));
    // The table, warnings and buttons are up to date before the notice appears, and importFinished
    // follows it.
    notices_.notice(this, message);
    emit importFinished(true);
}

// Replaces the list as a whole; an empty list hides both the heading and the box, which is how a
// new import clears the previous one's warnings.
void BankWindow::showImportWarnings(const QList<ImportWarning>& warnings)
{
    importWarnings_->clear();
    for (const ImportWarning& warning : warnings) {
        // Giving the list as parent inserts the item and hands over its ownership, so clear()
        // above also deletes the old items.
        auto* item = new QListWidgetItem(warning.text, importWarnings_);
        item->setToolTip(warning.text);
    }
    importWarningsLine_->setText(QStringLiteral("导入提醒（上一次导入，共 %1 条）：").arg(warnings.size()));
    importWarningsLine_->setVisible(!warnings.isEmpty());
    importWarnings_->setVisible(!warnings.isEmpty());
}

// Qt brings Escape and the window's close box here too, not just the close button, so this one
// check covers them. The unsaved fix is offered while the window is still open and the fields
// still hold it.
void BankWindow::reject()
{
    // The import's worker uses this window; it is cancelled with its own button.
    if (worker_)
        return;
    questions_->offerUnsavedFix();
    QDialog::reject();
}

// The shared course of export and template: choose a target, get the reader module, write, report.
// The write step fills done when it returns true and error when it returns false. A cancelled file
// dialog ends it silently; a missing module and a failed write share the same notice.
void BankWindow::writeThroughReaders(const QString& title, const QString& suggestedName, const QString& failed,
                                     const WriteStep& write)
{
    const QString target = dialogs_.saveFile(this, title, suggestedName, kSaveFilter);
    if (target.isEmpty())
        return;
    QString error;
    QString done;
    ReaderModule* readers = readerModule(&error);
    if (!readers || !write(*readers, target, &done, &error)) {
        notices_.notice(this, failed + error);
        return;
    }
    notices_.notice(this, done);
}

void BankWindow::exportBank()
{
    // The bank is handed over by path and password, not through the store's open connection; count
    // comes back for the message.
    writeThroughReaders(QStringLiteral("导出题库"), QStringLiteral("题库导出.xlsx"), QStringLiteral("导出失败："),
                        [this](ReaderModule& readers, const QString& target, QString* done, QString* error) {
                            qint64 count = 0;
                            if (!readers.exportBankFile(bankPath(), password(), target, &count, error))
                                return false;
                            *done = QStringLiteral("已导出 %1 道题到 %2").arg(count).arg(shownPath(target));
                            return true;
                        });
}

void BankWindow::writeTemplate()
{
    writeThroughReaders(QStringLiteral("生成题目模板"), QStringLiteral("题目模板.xlsx"), QStringLiteral("写出模板失败："),
                        [](ReaderModule& readers, const QString& target, QString* done, QString* error) {
                            if (!readers.writeTemplate(target, error))
                                return false;
                            *done = QStringLiteral("已写出题目模板 %1（表头和一道示例题）").arg(shownPath(target));
                            return true;
                        });
}

void BankWindow::resetSelectedGroup()
{
    const QString group = selectedGroup();
    if (group.isEmpty()) {
        notices_.notice(this, QStringLiteral("请先在表格里选中要重设的组别。"));
        return;
    }
    // The last argument makes refusal the default, as it does for replacing a bank, because the
    // drawn marks cannot be brought back from here.
    if (!notices_.confirm(this, QStringLiteral("确定把组别“%1”的所有题目重设为未抽状态吗？").arg(group), false))
        return;
    QString error;
    if (!contest_.resetGroupMarks(group, &error)) {
        // The error goes in with nothing between it and the advice that follows, so a text without
        // its own full stop would run into the next sentence.
        notices_.notice(
            this,
            QStringLiteral("重设失败：%1请检查题库文件 %2 是否存在、是否可写，然后再试。").arg(error, shownPath(bankPath())));
        return;
    }
    bankChanged();
    notices_.notice(this, QStringLiteral("组别“%1”的题目已全部设为未抽过。").arg(group));
}

void BankWindow::resetAllGroups()
{
    if (!notices_.confirm(this, QStringLiteral("确定把所有组别的所有题目重设为未抽状态吗？"), false))
        return;
    QString error;
    if (!contest_.resetMarks(&error)) {
        notices_.notice(
            this,
            QStringLiteral("重设失败：%1请检查题库文件 %2 是否存在、是否可写，然后再试。").arg(error, shownPath(bankPath())));
        return;
    }
    bankChanged();
    notices_.notice(this, QStringLiteral("所有题目已设为未抽过。"));
}

void BankWindow::addListEntry()
{
    const QString name = newEntryEdit_->text();
    // Trimming serves the test for an empty name alone; the name is compared and passed on as
    // typed, spaces included.
    if (name.trimmed().isEmpty()) {
        notices_.notice(this, QStringLiteral("请先在框里输入新组别的名称。"));
        return;
    }
    // The list is read from the file again rather than taken from the table, so an entry added
    // elsewhere since the last redraw is noticed.
    const QStringList listed = splitGroups(readGroupListFile(paths_.groupListFile()).text);
    if (listed.contains(name)) {
        notices_.notice(this, QStringLiteral("组别“%1”已经在组别列表中。").arg(name));
        return;
    }
    QString error;
    if (!appendGroups(paths_.groupListFile(), {name}, &error)) {
        notices_.notice(this, error);
        return;
    }
    // Cleared after the write has succeeded, so a failed one leaves the typed name in the box for
    // another try.
    newEntryEdit_->clear();
    reload();
    emit groupListChanged();
}

void BankWindow::removeSelectedListEntry()
{
    const QString group = selectedGroup();
    const QStringList listed = splitGroups(readGroupListFile(paths_.groupListFile()).text);
    // A selected row may be a group that is in the bank but not in the list; there is no entry to
    // remove then, and it gets the same notice as no selection.
    if (group.isEmpty() || !listed.contains(group)) {
        notices_.notice(this, QStringLiteral("请先在表格里选中组别列表中的一个组别。"));
        return;
    }
    // Removing an entry changes the list file, not the bank. It is confirmed when the group still
    // has questions, since these can no longer be chosen; an entry without questions goes at once.
    const GroupCounts counts = contest_.store().counts(group);
    if (counts.total > 0
        && !notices_.confirm(this,
                             QStringLiteral("组别“%1”还有 %2 道题。从组别列表删除后，程序里就选不到这些题了。确定删除吗？")
                                 .arg(group)
                                 .arg(counts.total),
                             false))
        return;
    QString error;
    if (!removeGroups(paths_.groupListFile(), {group}, &error)) {
        notices_.notice(this, error);
        return;
    }
    reload();
    emit groupListChanged();
}

void BankWindow::addMissingGroups()
{
    if (missing_.isEmpty())
        return;
    QString error;
    if (!appendGroups(paths_.groupListFile(), missing_, &error)) {
        notices_.notice(this, error);
        return;
    }
    // Copied before reload, which works out missing_ anew: once the groups are listed it no longer
    // holds them, and the notice would name none.
    const QString added = joinedNames(missing_);
    reload();
    emit groupListChanged();
    notices_.notice(this, QStringLiteral("已把组别 %1 加进组别列表 %2").arg(added, shownPath(paths_.groupListFile())));
}
