#include "gui/SettingsWindow.h"

#include "core/ContestRecord.h"
#include "core/DisplaySettingsFile.h"
#include "core/GroupListFile.h"
#include "core/QuestionStore.h"
#include "gui/DataFolderLine.h"
#include "gui/FitText.h"
#include "gui/Notices.h"

#include <QApplication>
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
using ControlMember = std::variant<QLabel* W::*, QGroupBox* W::*, QPlainTextEdit* W::*, QLineEdit* W::*,
                                   QPushButton* W::*>;

// One row per control, in the order they are described; a control inside a
// group box is placed relative to it. A later row lies on top of an earlier
// one where they overlap, which keeps the size boxes above their labels.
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

const ControlRow kControls[] = {
    {u"标签1", &W::标签1, nullptr, 16, 16, 240, 24, u"组别列表（每行一组，最后一行不要留空格）", kLine, false},
    {u"分组框4", &W::分组框4, nullptr, 16, 34, 240, 70, u"", {}, false},
    {u"标签7", &W::标签7, &W::分组框4, 5, 13, 232, 49,
     u"可以设置为题型列表，如必答题、抢答题、风险题，也可设置为不同人员组别，如生产部、培训部、社保部。组别列表要与题库数据库保持一致。",
     Qt::AlignLeft | Qt::AlignTop, true},
    {u"编辑框1", &W::编辑框1, nullptr, 16, 119, 240, 121, u"", Qt::AlignLeft, true},
    {u"分组框3", &W::分组框3, nullptr, 280, 20, 256, 64, u"字号大小设置", {}, false},
    {u"标签2", &W::标签2, &W::分组框3, 14, 24, 72, 24, u"题干字号", kLine, false},
    {u"编辑框2", &W::编辑框2, &W::分组框3, 77, 25, 40, 24, u"", kCentre, false},
    {u"分组框1", &W::分组框1, nullptr, 280, 98, 256, 64, u"客观题型答案区域尺寸设置", {}, false},
    {u"标签5", &W::标签5, &W::分组框1, 14, 26, 18, 24, u"宽", kLine, false},
    {u"编辑框5", &W::编辑框5, &W::分组框1, 36, 27, 40, 24, u"", kCentre, false},
    {u"标签6", &W::标签6, &W::分组框1, 87, 27, 27, 24, u"高", kLine, false},
    {u"编辑框4", &W::编辑框4, &W::分组框1, 112, 27, 40, 24, u"", kCentre, false},
    {u"标签10", &W::标签10, &W::分组框1, 168, 27, 27, 24, u"字号", kLine, false},
    {u"编辑框8", &W::编辑框8, &W::分组框1, 200, 27, 40, 24, u"", kCentre, false},
    {u"分组框2", &W::分组框2, nullptr, 280, 174, 256, 64, u"主观题型答案区域尺寸设置", {}, false},
    {u"标签9", &W::标签9, &W::分组框2, 14, 26, 18, 24, u"宽", kLine, false},
    {u"编辑框7", &W::编辑框7, &W::分组框2, 36, 27, 40, 24, u"", kCentre, false},
    {u"标签8", &W::标签8, &W::分组框2, 87, 27, 15, 24, u"高", kLine, false},
    {u"编辑框6", &W::编辑框6, &W::分组框2, 112, 27, 40, 24, u"", kCentre, false},
    {u"标签4", &W::标签4, &W::分组框2, 168, 27, 27, 24, u"字号", kLine, false},
    {u"编辑框3", &W::编辑框3, &W::分组框2, 200, 27, 40, 24, u"", kCentre, false},
    {u"标签3", &W::标签3, nullptr, 159, 254, 232, 24, u"设置保存后需重新启动软件方能生效", kCentre, false},
    {u"按钮3", &W::按钮3, nullptr, 24, 280, 224, 32, u"将所有题目重设为未抽状态", kCentre, false},
    {u"按钮1", &W::按钮1, nullptr, 289, 280, 80, 32, u"保存", kCentre, false},
    {u"按钮2", &W::按钮2, nullptr, 409, 280, 80, 32, u"取消", kCentre, false},
};

void setTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QWidget* newControl(QLabel*, const ControlRow& row, const QString& text, QWidget* parent)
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

QWidget* newControl(QGroupBox*, const ControlRow&, const QString& text, QWidget* parent)
{
    auto* box = new QGroupBox(text, parent);
    box->setFocusPolicy(Qt::NoFocus);
    setTextColour(box, QPalette::WindowText, Qt::black);
    return box;
}

QWidget* newControl(QPlainTextEdit*, const ControlRow& row, const QString&, QWidget* parent)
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

QWidget* newControl(QLineEdit*, const ControlRow& row, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setAlignment(row.alignment);
    edit->setFocusPolicy(Qt::StrongFocus);
    setTextColour(edit, QPalette::Text, Qt::black);
    return edit;
}

QWidget* newControl(QPushButton*, const ControlRow&, const QString& text, QWidget* parent)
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

void makeControl(const ControlRow& row, SettingsWindow* window)
{
    QWidget* parent = row.parent ? static_cast<QWidget*>(window->*row.parent) : window;
    QWidget* widget = std::visit(
        [&](auto member) {
            using Control = std::remove_pointer_t<std::remove_reference_t<decltype(window->*member)>>;
            auto* control = static_cast<Control*>(
                newControl(static_cast<Control*>(nullptr), row, QString::fromUtf16(row.text), parent));
            window->*member = control;
            return static_cast<QWidget*>(control);
        },
        row.member);
    widget->setObjectName(QString::fromUtf16(row.name));
    widget->setGeometry(row.left, row.top, row.width, row.height);
}

struct SizeBox {
    const char* key;
    QLineEdit* W::*box;
};

// A size box as the presenter reads it on the window: its frame's title and its own label.
QString sizeBoxName(const QString& key)
{
    if (key == QLatin1String("q"))
        return QStringLiteral("题干字号");
    const QString area = key.startsWith(QLatin1Char('1')) ? QStringLiteral("客观题型答案区域") : QStringLiteral("主观题型答案区域");
    const QChar which = key.at(1);
    const QString size = which == QLatin1Char('w') ? QStringLiteral("宽") : which == QLatin1Char('h') ? QStringLiteral("高") : QStringLiteral("字号");
    return area + QStringLiteral("的") + size;
}

// The order in which the boxes are filled from the file.
constexpr SizeBox kReadOrder[] = {
    {"q", &W::编辑框2},  {"2a", &W::编辑框3}, {"1a", &W::编辑框8}, {"1h", &W::编辑框4},
    {"1w", &W::编辑框5}, {"2h", &W::编辑框6}, {"2w", &W::编辑框7},
};

// The order in which they are written back, which is the order a missing
// key is added to the file in.
constexpr SizeBox kWriteOrder[] = {
    {"q", &W::编辑框2},  {"1a", &W::编辑框8}, {"2a", &W::编辑框3}, {"1h", &W::编辑框4},
    {"1w", &W::编辑框5}, {"2h", &W::编辑框6}, {"2w", &W::编辑框7},
};

} // namespace

SettingsWindow::SettingsWindow(const ProgramPaths& paths, QuestionStore& store, Notices& notices, QWidget* parent)
    : QDialog(parent)
    , paths_(paths)
    , store_(store)
    , notices_(notices)
{
    setObjectName(QStringLiteral("设置窗口"));
    setWindowTitle(QStringLiteral("设置窗口"));
    // Room for the widest group box and the button row with a small margin,
    // and below them the data folder's line.
    setFixedSize(541, 356);
    setModal(true);
    buildControls();
    loadFiles();
    connect(按钮1, &QPushButton::clicked, this, &SettingsWindow::save);
    connect(按钮2, &QPushButton::clicked, this, &SettingsWindow::reject);
    connect(按钮3, &QPushButton::clicked, this, &SettingsWindow::resetDrawnMarks);
}

void SettingsWindow::buildControls()
{
    for (const ControlRow& row : kControls)
        makeControl(row, this);

    setTextColour(标签3, QPalette::WindowText, QColor(255, 0, 0));
    // The hint is four lines in the CJK face's line spacing; it is read whole.
    fitLabelFont(*标签7);

    // Boxes in reading order, the reset apart on the left of the button row,
    // then save and cancel.
    QWidget* const order[] = {编辑框1, 编辑框2, 编辑框5, 编辑框4, 编辑框8, 编辑框7,
                              编辑框6, 编辑框3, 按钮3,   按钮1,   按钮2};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Below the button row, so that no control above moves.
    const DataFolderLine line = makeDataFolderLine(paths_.dataFolder(), this);
    line.label->setGeometry(16, 322, 420, 24);
    line.button->setGeometry(444, 322, 80, 24);
    编辑框1->setFocus();
}

QString SettingsWindow::groupListText() const
{
    // The raw text, not toPlainText(): that one also turns no-break spaces
    // into plain spaces, which would change a group's name.
    QString text = 编辑框1->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void SettingsWindow::setGroupListText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    编辑框1->setPlainText(shown);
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

void SettingsWindow::loadFiles()
{
    setGroupListText(readGroupListFile(paths_.groupListFile()).text);
    for (const SizeBox& size : kReadOrder)
    {
        QLineEdit* box = this->*size.box;
        box->setText(readDisplaySettingText(paths_.displaySettingsFile(), QString::fromLatin1(size.key)));
        loadedSizes_.insert(box, box->text());
    }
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
    for (const SizeBox& size : kReadOrder) {
        QLineEdit* box = this->*size.box;
        if (isValidDisplaySize(box->text()) || box->text() == loadedSizes_.value(box))
            continue;
        notices_.notice(this, QStringLiteral("“%1”必须是 1 到 2000 之间的整数，现在是“%2”。请改好后再保存。")
                                  .arg(sizeBoxName(QString::fromLatin1(size.key)), box->text()));
        box->setFocus();
        box->selectAll();
        return;
    }
    QString error;
    if (!writeGroupListFile(paths_.groupListFile(), groups, &error)) {
        notices_.notice(this, error);
        return;
    }
    IniValues sizes;
    for (const SizeBox& size : kWriteOrder)
        sizes.append({QString::fromLatin1(size.key), (this->*size.box)->text()});
    if (!writeIniValues(paths_.displaySettingsFile(), kDisplaySection, sizes, &error)) {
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
    if (::resetDrawnMarks(store_.connection(), nullptr, nullptr, &error)) {
        emit marksReset();
        QString recordError;
        if (!ContestRecord(paths_.contestRecordFile()).recordReset(nullptr, &recordError))
            notices_.notice(this, recordError);
        notices_.notice(this, QStringLiteral("所有题目已被设为未抽过！退出并重启软件生效"));
    } else
        notices_.notice(this, QStringLiteral("重设失败：%1请检查题库文件 %2 是否存在、是否可写，然后重新启动软件再试。")
                                  .arg(error, QFileInfo(paths_.bankFile()).absoluteFilePath()));
}
