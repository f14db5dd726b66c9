#include "ui/SettingsWindow.h"

#include "ui/Controls.h"
#include "ui/FitText.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace {

enum class Kind { Label, GroupBox, MultiLineEdit, LineEdit, Button };

// One row per control, in the order they are described; a control inside a
// group box is placed relative to it. A later row lies on top of an earlier
// one where they overlap, which keeps the size boxes above their labels.
struct ControlRow {
    const char16_t* name;
    Kind kind;
    const char16_t* parent; // nullptr: the window itself
    int left, top, width, height;
    const char16_t* text;
    Qt::Alignment alignment;
    bool wordWrap;
};

constexpr Qt::Alignment kLine = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

constexpr ControlRow kControls[] = {
    {u"标签1", Kind::Label, nullptr, 16, 16, 240, 24, u"组别列表（每行一组，最后一行不要留空格）", kLine, false},
    {u"分组框4", Kind::GroupBox, nullptr, 16, 34, 240, 70, u"", {}, false},
    {u"标签7", Kind::Label, u"分组框4", 5, 13, 232, 49,
     u"可以设置为题型列表，如必答题、抢答题、风险题，也可设置为不同人员组别，如生产部、培训部、社保部。组别列表要与题库数据库保持一致。",
     Qt::AlignLeft | Qt::AlignTop, true},
    {u"编辑框1", Kind::MultiLineEdit, nullptr, 16, 119, 240, 121, u"", Qt::AlignLeft, true},
    {u"分组框3", Kind::GroupBox, nullptr, 280, 20, 256, 64, u"字号大小设置", {}, false},
    {u"标签2", Kind::Label, u"分组框3", 14, 24, 72, 24, u"题干字号", kLine, false},
    {u"编辑框2", Kind::LineEdit, u"分组框3", 77, 25, 40, 24, u"", kCentre, false},
    {u"分组框1", Kind::GroupBox, nullptr, 280, 98, 256, 64, u"客观题型答案区域尺寸设置", {}, false},
    {u"标签5", Kind::Label, u"分组框1", 14, 26, 18, 24, u"宽", kLine, false},
    {u"编辑框5", Kind::LineEdit, u"分组框1", 36, 27, 40, 24, u"", kCentre, false},
    {u"标签6", Kind::Label, u"分组框1", 87, 27, 27, 24, u"高", kLine, false},
    {u"编辑框4", Kind::LineEdit, u"分组框1", 112, 27, 40, 24, u"", kCentre, false},
    {u"标签10", Kind::Label, u"分组框1", 168, 27, 27, 24, u"字号", kLine, false},
    {u"编辑框8", Kind::LineEdit, u"分组框1", 200, 27, 40, 24, u"", kCentre, false},
    {u"分组框2", Kind::GroupBox, nullptr, 280, 174, 256, 64, u"主观题型答案区域尺寸设置", {}, false},
    {u"标签9", Kind::Label, u"分组框2", 14, 26, 18, 24, u"宽", kLine, false},
    {u"编辑框7", Kind::LineEdit, u"分组框2", 36, 27, 40, 24, u"", kCentre, false},
    {u"标签8", Kind::Label, u"分组框2", 87, 27, 15, 24, u"高", kLine, false},
    {u"编辑框6", Kind::LineEdit, u"分组框2", 112, 27, 40, 24, u"", kCentre, false},
    {u"标签4", Kind::Label, u"分组框2", 168, 27, 27, 24, u"字号", kLine, false},
    {u"编辑框3", Kind::LineEdit, u"分组框2", 200, 27, 40, 24, u"", kCentre, false},
    {u"标签3", Kind::Label, nullptr, 159, 254, 232, 24, u"设置保存后需重新启动软件方能生效", kCentre, false},
    {u"按钮3", Kind::Button, nullptr, 24, 280, 224, 32, u"将所有题目重设为未抽状态", kCentre, false},
    {u"按钮1", Kind::Button, nullptr, 289, 280, 80, 32, u"保存", kCentre, false},
    {u"按钮2", Kind::Button, nullptr, 409, 280, 80, 32, u"取消", kCentre, false},
};

void setTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QWidget* makeControl(const ControlRow& row, QWidget* parent)
{
    QWidget* widget = nullptr;
    const QString text = QString::fromUtf16(row.text);
    switch (row.kind) {
    case Kind::Label: {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(row.alignment);
        label->setWordWrap(row.wordWrap);
        label->setFrameShape(QFrame::NoFrame);
        label->setFocusPolicy(Qt::NoFocus);
        setTextColour(label, QPalette::WindowText, Qt::black);
        widget = label;
        break;
    }
    case Kind::GroupBox: {
        auto* box = new QGroupBox(text, parent);
        box->setFocusPolicy(Qt::NoFocus);
        setTextColour(box, QPalette::WindowText, Qt::black);
        widget = box;
        break;
    }
    case Kind::MultiLineEdit: {
        auto* edit = new QPlainTextEdit(parent);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode(row.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        // Tab leaves the box, as in every other box of the window; a group
        // name never holds a tab.
        edit->setTabChangesFocus(true);
        edit->setFocusPolicy(Qt::StrongFocus);
        setTextColour(edit, QPalette::Text, Qt::black);
        widget = edit;
        break;
    }
    case Kind::LineEdit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setAlignment(row.alignment);
        edit->setFocusPolicy(Qt::StrongFocus);
        setTextColour(edit, QPalette::Text, Qt::black);
        widget = edit;
        break;
    }
    case Kind::Button: {
        auto* button = new QPushButton(text, parent);
        // No button is pressed by Enter typed into a box: the first button in
        // the focus chain would otherwise become the default one, and that
        // is the reset of every drawn mark.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        setTextColour(button, QPalette::ButtonText, Qt::black);
        widget = button;
        break;
    }
    }
    widget->setObjectName(QString::fromUtf16(row.name));
    widget->setGeometry(row.left, row.top, row.width, row.height);
    return widget;
}


} // namespace

SettingsWindow::SettingsWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("设置窗口"));
    setWindowTitle(QStringLiteral("设置窗口"));
    // Room for the widest group box and the button row with a small margin.
    setFixedSize(541, 324);
    setModal(true);

    for (const ControlRow& row : kControls) {
        QWidget* parentWidget = this;
        if (row.parent)
            parentWidget = namedControl<QGroupBox>(this, row.parent);
        makeControl(row, parentWidget);
    }

    标签1 = namedControl<QLabel>(this, u"标签1");
    分组框4 = namedControl<QGroupBox>(this, u"分组框4");
    标签7 = namedControl<QLabel>(this, u"标签7");
    编辑框1 = namedControl<QPlainTextEdit>(this, u"编辑框1");
    分组框3 = namedControl<QGroupBox>(this, u"分组框3");
    标签2 = namedControl<QLabel>(this, u"标签2");
    编辑框2 = namedControl<QLineEdit>(this, u"编辑框2");
    分组框1 = namedControl<QGroupBox>(this, u"分组框1");
    标签5 = namedControl<QLabel>(this, u"标签5");
    编辑框5 = namedControl<QLineEdit>(this, u"编辑框5");
    标签6 = namedControl<QLabel>(this, u"标签6");
    编辑框4 = namedControl<QLineEdit>(this, u"编辑框4");
    标签10 = namedControl<QLabel>(this, u"标签10");
    编辑框8 = namedControl<QLineEdit>(this, u"编辑框8");
    分组框2 = namedControl<QGroupBox>(this, u"分组框2");
    标签9 = namedControl<QLabel>(this, u"标签9");
    编辑框7 = namedControl<QLineEdit>(this, u"编辑框7");
    标签8 = namedControl<QLabel>(this, u"标签8");
    编辑框6 = namedControl<QLineEdit>(this, u"编辑框6");
    标签4 = namedControl<QLabel>(this, u"标签4");
    编辑框3 = namedControl<QLineEdit>(this, u"编辑框3");
    标签3 = namedControl<QLabel>(this, u"标签3");
    按钮3 = namedControl<QPushButton>(this, u"按钮3");
    按钮1 = namedControl<QPushButton>(this, u"按钮1");
    按钮2 = namedControl<QPushButton>(this, u"按钮2");

    setTextColour(标签3, QPalette::WindowText, QColor(255, 0, 0));
    // The hint is four lines in the CJK face's line spacing; it is read whole.
    fitLabelFont(*标签7);

    // Boxes in reading order, the reset apart on the left of the button row,
    // then save and cancel.
    QWidget* const order[] = {编辑框1, 编辑框2, 编辑框5, 编辑框4, 编辑框8, 编辑框7,
                              编辑框6, 编辑框3, 按钮3,   按钮1,   按钮2};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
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
