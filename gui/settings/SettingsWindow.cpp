#include "gui/settings/SettingsWindow.h"

#include "core/contest/Contest.h"
#include "core/files/Files.h"
#include "core/files/GroupListFile.h"
#include "core/files/Settings.h"
#include "gui/common/Notices.h"
#include "gui/console/ControlTable.h"
#include "gui/console/DataFolderLine.h"
#include "gui/stage/FitText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <variant>

namespace {

using W = SettingsWindow;
// Each control's member; its type is the kind of control it is.
using ControlMember = std::variant<QLabel * W::*, QGroupBox * W::*, QPlainTextEdit * W::*, QLineEdit * W::*, QPushButton * W::*>;

// One row per control; a control inside a group box is placed relative to it.
struct ControlRow {
    const char16_t* name;
    ControlMember member;
    QGroupBox* W::*parent; // nullptr: the window itself
    int left, top, width, height;
    const char16_t* text;
    Qt::Alignment alignment;
    bool wordWrap;
};

constexpr Qt::Alignment kLine = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

void setTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* newControl(QLabel*, const ControlRow& row, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(row.alignment);
    label->setWordWrap(row.wordWrap);
    label->setFrameShape(QFrame::NoFrame);
    label->setFocusPolicy(Qt::NoFocus);
    setTextColour(label, QPalette::WindowText, Qt::black);
    return label;
}

QGroupBox* newControl(QGroupBox*, const ControlRow&, const QString& text, QWidget* parent)
{
    auto* box = new QGroupBox(text, parent);
    box->setFocusPolicy(Qt::NoFocus);
    setTextColour(box, QPalette::WindowText, Qt::black);
    return box;
}

QPlainTextEdit* newControl(QPlainTextEdit*, const ControlRow& row, const QString&, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setLineWrapMode(row.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Tab leaves the box, as in every other box of the window; a group
    // name never holds a tab.
    edit->setTabChangesFocus(true);
    edit->setFocusPolicy(Qt::StrongFocus);
    setTextColour(edit, QPalette::Text, Qt::black);
    return edit;
}

QLineEdit* newControl(QLineEdit*, const ControlRow& row, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setAlignment(row.alignment);
    edit->setFocusPolicy(Qt::StrongFocus);
    setTextColour(edit, QPalette::Text, Qt::black);
    return edit;
}

QPushButton* newControl(QPushButton*, const ControlRow&, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // No button is pressed by Enter typed into a box: the first button in
    // the focus chain would otherwise become the default one, and that
    // is the reset of every drawn mark.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    setTextColour(button, QPalette::ButtonText, Qt::black);
    return button;
}

void buildControl(const ControlRow& row, SettingsWindow& window)
{
    QWidget* parent = row.parent ? static_cast<QWidget*>(window.*row.parent) : &window;
    QWidget* widget = makeControl(window, row.member, row.name,
                                  [&](auto* kind) { return newControl(kind, row, QString::fromUtf16(row.text), parent); });
    widget->setGeometry(row.left, row.top, row.width, row.height);
}

// The size boxes in the order they are filled from the file and checked,
// each with its name as the presenter reads it on the window: its frame's
// title and its own label.
struct SizeBoxText {
    QString DisplaySizeTexts::*text;
    const char16_t* name;
};
constexpr SizeBoxText kSizeBoxes[] = {
    {&DisplaySizeTexts::stem, u"题干字号"},
    {&DisplaySizeTexts::subjectivePoints, u"主观题型答案区域的字号"},
    {&DisplaySizeTexts::objectivePoints, u"客观题型答案区域的字号"},
    {&DisplaySizeTexts::objectiveHeight, u"客观题型答案区域的高"},
    {&DisplaySizeTexts::objectiveWidth, u"客观题型答案区域的宽"},
    {&DisplaySizeTexts::subjectiveHeight, u"主观题型答案区域的高"},
    {&DisplaySizeTexts::subjectiveWidth, u"主观题型答案区域的宽"},
};

} // namespace

SettingsWindow::SettingsWindow(const ProgramPaths& paths, Contest& contest, Notices& notices, QWidget* parent)
    : QDialog(parent)
    , paths_(paths)
    , settings_(paths)
    , contest_(contest)
    , notices_(notices)
{
    setObjectName(QStringLiteral("设置窗口"));
    setWindowTitle(QStringLiteral("设置窗口"));
    // Room for the widest group box and the button row with a small margin,
    // below them the data folder's line, under that the 题库 button, and
    // under that the contest's title, and last what the stage shows while
    // the console is on another screen.
    setFixedSize(541, 452);
    setModal(true);
    buildControls();
    loadFiles();
    connect(saveButton_, &QPushButton::clicked, this, &SettingsWindow::save);
    connect(cancelButton_, &QPushButton::clicked, this, &SettingsWindow::reject);
    connect(resetButton_, &QPushButton::clicked, this, &SettingsWindow::resetDrawnMarks);
    connect(bankButton_, &QPushButton::clicked, this, &SettingsWindow::bankRequested);
    connect(contestSettingsButton_, &QPushButton::clicked, this, &SettingsWindow::contestSettingsRequested);
}

void SettingsWindow::buildControls()
{
    // In the order they are described. A later row lies on top of an earlier
    // one where they overlap, which keeps the size boxes above their labels.
    static const ControlRow kControls[] = {
        {u"标签1", &W::groupListCaption_, nullptr, 16, 16, 240, 24, u"组别列表（每行一组，最后一行不要留空格）", kLine, false},
        {u"分组框4", &W::groupListHintBox_, nullptr, 16, 34, 240, 70, u"", {}, false},
        {u"标签7", &W::groupListHint_, &W::groupListHintBox_, 5, 13, 232, 49,
         u"可以设置为题型列表，如必答题、抢答题、风险题，也可设置为不同人员组别，如生产部、培训部、社保部。组别列表要与题库数据库保持一致。",
         Qt::AlignLeft | Qt::AlignTop, true},
        {u"编辑框1", &W::groupListEdit_, nullptr, 16, 119, 240, 121, u"", Qt::AlignLeft, true},
        {u"分组框3", &W::fontSizeBox_, nullptr, 280, 20, 256, 64, u"字号大小设置", {}, false},
        {u"标签2", &W::stemSizeCaption_, &W::fontSizeBox_, 14, 24, 72, 24, u"题干字号", kLine, false},
        {u"编辑框2", &W::stemSizeEdit_, &W::fontSizeBox_, 77, 25, 40, 24, u"", kCentre, false},
        {u"分组框1", &W::objectiveBox_, nullptr, 280, 98, 256, 64, u"客观题型答案区域尺寸设置", {}, false},
        {u"标签5", &W::objectiveWidthCaption_, &W::objectiveBox_, 14, 26, 18, 24, u"宽", kLine, false},
        {u"编辑框5", &W::objectiveWidthEdit_, &W::objectiveBox_, 36, 27, 40, 24, u"", kCentre, false},
        {u"标签6", &W::objectiveHeightCaption_, &W::objectiveBox_, 87, 27, 27, 24, u"高", kLine, false},
        {u"编辑框4", &W::objectiveHeightEdit_, &W::objectiveBox_, 112, 27, 40, 24, u"", kCentre, false},
        {u"标签10", &W::objectiveSizeCaption_, &W::objectiveBox_, 168, 27, 27, 24, u"字号", kLine, false},
        {u"编辑框8", &W::objectiveSizeEdit_, &W::objectiveBox_, 200, 27, 40, 24, u"", kCentre, false},
        {u"分组框2", &W::subjectiveBox_, nullptr, 280, 174, 256, 64, u"主观题型答案区域尺寸设置", {}, false},
        {u"标签9", &W::subjectiveWidthCaption_, &W::subjectiveBox_, 14, 26, 18, 24, u"宽", kLine, false},
        {u"编辑框7", &W::subjectiveWidthEdit_, &W::subjectiveBox_, 36, 27, 40, 24, u"", kCentre, false},
        {u"标签8", &W::subjectiveHeightCaption_, &W::subjectiveBox_, 87, 27, 15, 24, u"高", kLine, false},
        {u"编辑框6", &W::subjectiveHeightEdit_, &W::subjectiveBox_, 112, 27, 40, 24, u"", kCentre, false},
        {u"标签4", &W::subjectiveSizeCaption_, &W::subjectiveBox_, 168, 27, 27, 24, u"字号", kLine, false},
        {u"编辑框3", &W::subjectiveSizeEdit_, &W::subjectiveBox_, 200, 27, 40, 24, u"", kCentre, false},
        // What each setting waits for, as the main window reads it: the
        // title on saving, the answer area at every presentation, the group
        // list and the stem size once at start. Across the window and still
        // centred at x 275, so that all three are read whole.
        {u"标签3", &W::restartReminder_, nullptr, 20, 254, 510, 24,
         u"比赛标题保存后立即显示；答案区域下次抽题生效；组别列表和题干字号重启软件后生效", kCentre, false},
        {u"按钮3", &W::resetButton_, nullptr, 24, 280, 224, 32, u"将所有题目重设为未抽状态", kCentre, false},
        {u"按钮1", &W::saveButton_, nullptr, 289, 280, 80, 32, u"保存", kCentre, false},
        {u"按钮2", &W::cancelButton_, nullptr, 409, 280, 80, 32, u"取消", kCentre, false},
        // Below the data folder's line, so that no control above moves.
        {u"按钮题库", &W::bankButton_, nullptr, 16, 356, 96, 26, u"题库…", kCentre, false},
        {u"按钮比赛设置", &W::contestSettingsButton_, nullptr, 124, 356, 200, 26, u"比赛设置（队伍、计分、计时）…", kCentre,
         false},
        {u"标签比赛标题", &W::titleCaption_, nullptr, 16, 390, 60, 24, u"比赛标题", kLine, false},
        {u"编辑框比赛标题", &W::titleEdit_, nullptr, 80, 390, 320, 24, u"", Qt::AlignLeft | Qt::AlignVCenter, false},
        {u"标签标题字号", &W::titleSizeCaption_, nullptr, 412, 390, 30, 24, u"字号", kLine, false},
        {u"编辑框标题字号", &W::titleSizeEdit_, nullptr, 444, 390, 40, 24, u"", kCentre, false},
    };
    for (const ControlRow& row : kControls)
        buildControl(row, *this);

    setTextColour(restartReminder_, QPalette::WindowText, QColor(255, 0, 0));
    fitLabelFont(*restartReminder_);
    // The hint is four lines in the CJK face's line spacing; it is read whole.
    fitLabelFont(*groupListHint_);

    // Boxes in reading order, the reset apart on the left of the button row,
    // then save and cancel.
    QWidget* const order[] = {groupListEdit_,         stemSizeEdit_,        objectiveWidthEdit_,   objectiveHeightEdit_,
                              objectiveSizeEdit_,     subjectiveWidthEdit_, subjectiveHeightEdit_, subjectiveSizeEdit_,
                              resetButton_,           saveButton_,          cancelButton_,         bankButton_,
                              contestSettingsButton_, titleEdit_,           titleSizeEdit_};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Under the title, so that no control above moves.
    hideGroupBox_ = new QCheckBox(QStringLiteral("控制台在另一屏幕时，大屏幕不显示组别框和题数行"), this);
    hideGroupBox_->setObjectName(QStringLiteral("复选隐藏组别"));
    hideGroupBox_->setGeometry(16, 420, 510, 24);
    setTabOrder(titleSizeEdit_, hideGroupBox_);

    // Below the button row, so that no control above moves.
    const DataFolderLine line = makeDataFolderLine(paths_.dataFolder(), this);
    line.label->setGeometry(16, 322, 420, 24);
    line.button->setGeometry(444, 322, 80, 24);
    groupListEdit_->setFocus();
}

QString SettingsWindow::groupListText() const
{
    // The raw text, not toPlainText(): that one also turns no-break spaces
    // into plain spaces, which would change a group's name.
    QString text = groupListEdit_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void SettingsWindow::setGroupListText(const QString& text)
{
    // Lines end at CR LF, LF or CR in the file; the box knows only LF.
    groupListEdit_->setPlainText(splitGroups(text).join(u'\n'));
}

void SettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter on a focused button presses it, as on the main window; Enter
    // typed into a size box reaches here too and does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && !event->isAutoRepeat())
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QLineEdit* SettingsWindow::sizeBox(QString DisplaySizeTexts::*text) const
{
    static const std::pair<QString DisplaySizeTexts::*, QLineEdit * W::*> kBoxes[] = {
        {&DisplaySizeTexts::stem, &W::stemSizeEdit_},
        {&DisplaySizeTexts::objectiveWidth, &W::objectiveWidthEdit_},
        {&DisplaySizeTexts::objectiveHeight, &W::objectiveHeightEdit_},
        {&DisplaySizeTexts::objectivePoints, &W::objectiveSizeEdit_},
        {&DisplaySizeTexts::subjectiveWidth, &W::subjectiveWidthEdit_},
        {&DisplaySizeTexts::subjectiveHeight, &W::subjectiveHeightEdit_},
        {&DisplaySizeTexts::subjectivePoints, &W::subjectiveSizeEdit_},
    };
    for (const auto& [boxText, box] : kBoxes) {
        if (boxText == text)
            return this->*box;
    }
    Q_UNREACHABLE();
    return nullptr;
}

void SettingsWindow::loadFiles()
{
    setGroupListText(readGroupListFile(paths_.groupListFile()).text);
    const DisplaySettings display = settings_.display();
    for (const SizeBoxText& size : kSizeBoxes) {
        QLineEdit* box = sizeBox(size.text);
        box->setText(display.sizeTexts.*size.text);
        loadedSizes_.insert(box, box->text());
    }
    const ContestTitle& title = display.title;
    titleEdit_->setText(title.text);
    titleSizeEdit_->setText(QString::number(title.size));
    loadedTitle_ = titleEdit_->text();
    loadedTitleSize_ = titleSizeEdit_->text();
    loadedHideGroup_ = display.hideGroupOnStage;
    hideGroupBox_->setChecked(loadedHideGroup_);
}

void SettingsWindow::save()
{
    const QString groups = groupListText();
    // Only a box with nothing in it at all: blanks or a lone line break are a
    // list the presenter typed on purpose and are saved as they are.
    if (groups.isEmpty()) {
        notices_.notice(this, QStringLiteral("请设置组别！"));
        return;
    }
    // A size the window cannot show is refused before anything is written,
    // in reading order, so that the presenter fixes the boxes top to bottom.
    // A box left as the file gave it is saved as it is: the program already
    // uses the shipped size in its place, and the bank tool's check names it.
    for (const SizeBoxText& size : kSizeBoxes) {
        QLineEdit* box = sizeBox(size.text);
        if (isValidDisplaySize(box->text()) || box->text() == loadedSizes_.value(box))
            continue;
        notices_.notice(this, QStringLiteral("“%1”必须是 1 到 2000 之间的整数，现在是“%2”。请改好后再保存。")
                                  .arg(QString::fromUtf16(size.name), box->text()));
        box->setFocus();
        box->selectAll();
        return;
    }
    if (!isValidDisplaySize(titleSizeEdit_->text())) {
        notices_.notice(this, QStringLiteral("“比赛标题的字号”必须是 1 到 2000 之间的整数，现在是“%1”。请改好后再保存。")
                                  .arg(titleSizeEdit_->text()));
        titleSizeEdit_->setFocus();
        titleSizeEdit_->selectAll();
        return;
    }
    // Both files or neither: a group list saved beside sizes that were not
    // would leave the presenter guessing which of the two is in force.
    QString error;
    QByteArray groupBytes;
    if (!groupListBytes(paths_.groupListFile(), groups, &groupBytes, &error)) {
        notices_.notice(this, error);
        return;
    }
    DisplayEdits edits;
    for (const SizeBoxText& size : kSizeBoxes)
        edits.sizes.*size.text = sizeBox(size.text)->text();
    if (titleEdit_->text() != loadedTitle_ || titleSizeEdit_->text() != loadedTitleSize_)
        edits.title = ContestTitle{titleEdit_->text(), textToInt(titleSizeEdit_->text())};
    // Written only when changed: a file that never had the key keeps its lines.
    if (hideGroupBox_->isChecked() != loadedHideGroup_)
        edits.hideGroupOnStage = hideGroupBox_->isChecked();
    FileToSave display;
    if (!settings_.fileWith(edits, &display, &error)) {
        notices_.notice(this, error);
        return;
    }
    if (!saveFilesTogether({{paths_.groupListFile(), groupBytes, kGroupListKind}, display}, &error)) {
        notices_.notice(this, error);
        return;
    }
    accept();
}

void SettingsWindow::resetDrawnMarks()
{
    if (!notices_.confirm(this, QStringLiteral("确定把所有题目重设为未抽状态吗？"), false))
        return;
    QString error;
    if (contest_.resetMarks(&error))
        notices_.notice(this, QStringLiteral("所有题目已被设为未抽过，现在就可以重新抽题，不用重启软件。"));
    else
        notices_.notice(this, QStringLiteral("重设失败：%1请检查题库文件 %2 是否存在、是否可写，然后重新启动软件再试。")
                                  .arg(error, QFileInfo(paths_.bankFile()).absoluteFilePath()));
}
