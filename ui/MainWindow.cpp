/*
 * Builds the contest screen from a table of control rows, then styles it and paints its
 * background. The constructor creates the widgets from the table, finds them again by object name
 * to fill the member pointers, and then sets alignment, colours, stacking and tab order through
 * those pointers. The background pixmap is shared by the constructor, its setter and the paint
 * handler.
 */
#include "ui/MainWindow.h"

#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// Both label kinds are built alike in makeControl; the see-through look is given later, in the
// constructor's loop over the labels.
enum class Kind { Picture, TransparentLabel, Label, Combo, Button };

// One row per visible control, in the order they are described, top to bottom.
struct ControlRow {
    const char16_t* name;
    Kind kind;
    int left, top, width, height;
    bool visible;
    const char16_t* text;
    const char16_t* face; // nullptr: the default face
    int points;           // 0: the default font
};

// Each name must match the string the constructor looks up, since a failed lookup gives a null
// pointer that is then used. Later rows are created later and so lie above earlier ones until the
// constructor raises some of them.
constexpr ControlRow kControls[] = {
    {u"图片框1", Kind::Picture, 0, 0, 1024, 110, true, u"", nullptr, 0},
    {u"透明标签题型", Kind::TransparentLabel, 32, 129, 216, 40, true, u"", nullptr, 20},
    {u"透明标签题干", Kind::TransparentLabel, 72, 232, 880, 400, true, u"", u"宋体", 24},
    {u"透明标签题干滚动", Kind::TransparentLabel, 72, 232, 880, 400, false, u"", u"宋体", 24},
    {u"标签答案", Kind::Label, 462, 334, 100, 100, false, u"", u"黑体", 50},
    {u"透明标签1", Kind::TransparentLabel, 448, 698, 24, 28, true, u"组别", nullptr, 0},
    {u"组合框1", Kind::Combo, 480, 702, 140, 20, true, u"", nullptr, 0},
    // The status line reaches to just before the draw button, so that its
    // usual text fits on one line in the default font.
    {u"透明标签2", Kind::TransparentLabel, 448, 731, 200, 24, true, u"", nullptr, 0},
    {u"按钮抽题", Kind::Button, 656, 696, 160, 56, true, u"随机抽题", u"黑体", 16},
    {u"按钮答案", Kind::Button, 832, 696, 160, 56, true, u"显隐答案", u"黑体", 16},
};

QWidget* makeControl(const ControlRow& row, QWidget* parent)
{
    QWidget* widget = nullptr;
    const QString text = QString::fromUtf16(row.text);
    switch (row.kind) {
    case Kind::Picture: {
        auto* picture = new PictureBox(parent);
        picture->setScaledContents(true);
        picture->setFocusPolicy(Qt::NoFocus);
        widget = picture;
        break;
    }
    case Kind::TransparentLabel:
    case Kind::Label: {
        auto* label = new QLabel(text, parent);
        // With plain text, a question containing markup characters such as < is shown as written,
        // not taken for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setFocusPolicy(Qt::NoFocus);
        widget = label;
        break;
    }
    case Kind::Combo: {
        auto* combo = new QComboBox(parent);
        combo->setFocusPolicy(Qt::StrongFocus);
        widget = combo;
        break;
    }
    case Kind::Button: {
        auto* button = new QPushButton(text, parent);
        button->setFocusPolicy(Qt::StrongFocus);
        widget = button;
        break;
    }
    }
    widget->setObjectName(QString::fromUtf16(row.name));
    widget->setGeometry(row.left, row.top, row.width, row.height);
    // With points 0 the face is ignored too. 透明标签题型 has 20 points and no face, so it gets the
    // application's font family at size 20.
    if (row.points) {
        const QString face = row.face ? QString::fromUtf16(row.face) : QApplication::font().family();
        widget->setFont(chineseFont(face, row.points));
    }
    // Hiding a control explicitly keeps it hidden when the window itself is shown.
    widget->setVisible(row.visible);
    return widget;
}

} // namespace

// The pixmap is null if the resource cannot be loaded; paintEvent then falls back to a plain fill.
QPixmap builtinBackgroundPicture()
{
    return QPixmap(QStringLiteral(":/builtin/背景.jpg"));
}

QPixmap builtinHeaderPicture()
{
    return QPixmap(QStringLiteral(":/builtin/题头.jpg"));
}

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(QStringLiteral("知识竞赛"));
    setFixedSize(1024, 768);
    setFocusPolicy(Qt::NoFocus);

    // The returned pointers can be dropped because the window owns its children; the lookups below
    // find them by name.
    for (const ControlRow& row : kControls)
        makeControl(row, this);

    图片框1 = namedControl<PictureBox>(this, u"图片框1");
    透明标签题型 = namedControl<QLabel>(this, u"透明标签题型");
    透明标签题干 = namedControl<QLabel>(this, u"透明标签题干");
    透明标签题干滚动 = namedControl<QLabel>(this, u"透明标签题干滚动");
    标签答案 = namedControl<QLabel>(this, u"标签答案");
    透明标签1 = namedControl<QLabel>(this, u"透明标签1");
    组合框1 = namedControl<QComboBox>(this, u"组合框1");
    透明标签2 = namedControl<QLabel>(this, u"透明标签2");
    按钮抽题 = namedControl<QPushButton>(this, u"按钮抽题");
    按钮答案 = namedControl<QPushButton>(this, u"按钮答案");

    for (QLabel* stem : {透明标签题干, 透明标签题干滚动}) {
        stem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        stem->setWordWrap(true);
    }
    for (QLabel* line : {透明标签题型, 透明标签1, 透明标签2}) {
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line->setWordWrap(false);
    }
    // The 15-pixel border set below takes 30 off each dimension, so the initial 100 × 100 box
    // leaves 70 × 70 for the text.
    标签答案->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    标签答案->setWordWrap(false);
    // The white frame lies inside the box's edge, so its size stays the box's size.
    标签答案->setStyleSheet(QStringLiteral(
        "QLabel { background-color: rgb(255, 255, 0); color: rgb(255, 0, 0);"
        " border: 15px solid rgb(255, 255, 255); }"));
    // PictureBox is a QLabel as well, so the search also returns 图片框1, which must be skipped. 标签答案
    // keeps the colours of its style sheet. The others stay unfilled, so the painted background
    // shows through them.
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

    // Created stopped; nothing in the constructor starts it.
    时钟1 = new QTimer(this);
    时钟1->setObjectName(QStringLiteral("时钟1"));

    background_ = builtinBackgroundPicture();
    图片框1->setPixmap(builtinHeaderPicture());
}

MainWindow::~MainWindow()
{
    // Emitted while the members and child widgets still exist, so a directly connected slot can
    // still use them.
    emit aboutToBeDestroyed();
}

void MainWindow::setBackgroundPicture(const QPixmap& picture)
{
    background_ = picture;
    update();
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The picture is stretched to the window without keeping its proportions: a 1024 × 1024
    // picture is squeezed to 768 high.
    if (background_.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawPixmap(rect(), background_);
}
