// The contest screen: its layout, fonts, stacking and focus, and what the
// start and the end of the program do to it.
#include "app/Startup.h"
#include "core/bank/QuestionStore.h"
#include "core/contest/Contest.h"
#include "gui/common/Fonts.h"
#include "gui/common/Notices.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/PictureBox.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <future>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Builds the contest window on temporary program directories and checks its layout, fonts, focus,
// pictures and its link to the question bank. Tests of the window alone start from a FreshWindow,
// whose bank store is not opened; tests of a whole program start go through loadBank or
// StartedProgram with files written beforehand. Controls are looked up by object name, and
// pictures are compared as pixels, exactly for PNG and within a tolerance for JPEG. Files have to
// be in place before the window or program that reads them is constructed, so several tests write
// them first or build a second window.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase once before the other slots. A slot whose name ends in _data fills
    // the table for the slot of the same name without that ending, which then runs once per row,
    // so the two names have to change together.
    void initTestCase();

    void frameAndTitle();
    void controlsAtConstruction_data();
    void controlsAtConstruction();
    void fonts_data();
    void fonts();
    void everyControlInsideTheWindow();
    void answerBoxColoursFrameAndCentring();
    void answerBoxLiesAboveTheStem_data();
    void answerBoxLiesAboveTheStem();
    void onlyTheControlRowTakesFocus();
    void tabOrder();

    void picturesAtStart_data();
    void picturesAtStart();
    void paintedBackground_data();
    void paintedBackground();
    void backgroundDecodedAhead_data();
    void backgroundDecodedAhead();
    void missingBankAtStart();
    void noticesShowATitledBox();
    void endOfProgramClosesBank_data();
    void endOfProgramClosesBank();
};

namespace {

// Whether this process has a descriptor open on path.
bool holdsOpen(const QString& path)
{
#ifdef Q_OS_WIN
    // No other handle on the file, whatever it shares: one that this process
    // (the bank's store) holds makes the exclusive open fail.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A sharing violation is the one failure that means "held open". Any other failure, such as a
    // missing file, counts as not open.
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
#else
    // The links under /proc/self/fd name the real file, so the path is resolved the same way
    // first; a temporary directory reached through a symbolic link would otherwise not match.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // System is included because descriptors of pipes and sockets appear here as links without a
    // file behind them. They simply fail the comparison.
    for (const QString& fd : descriptors.entryList(QDir::Files | QDir::System))
        if (QFileInfo(descriptors.filePath(fd)).symLinkTarget() == wanted)
            return true;
    return false;
#endif
}

// Searches all levels below the window and gives null when no child has both the name and the
// type; FIND_CONTROL turns that null into a readable failure.
template <typename T> T* findControl(QWidget& window, const QString& name)
{
    return window.findChild<T*>(name);
}

// A macro rather than a function because QVERIFY2 leaves the function it stands in: here that ends
// the test itself before var is used. It therefore works only in functions returning void, and
// since it expands to two statements it needs a braced block as the body of a loop or condition.
#define FIND_CONTROL(var, T, window, name)                                                                                       \
    T* var = findControl<T>(window, name);                                                                                       \
    QVERIFY2(var, qPrintable(QStringLiteral("no %1 named %2 in the main window")                                                 \
                                 .arg(QString::fromLatin1(T::staticMetaObject.className()), name)))

// Encodes a picture of one colour in memory. Quality 100 keeps a JPEG's colour near the given one,
// which closeToSolid and the painted background test rely on; PNG keeps it exactly.
QByteArray imageBytes(const QColor& colour, const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 100);
    return bytes;
}

// Both sides are brought to one pixel format first, because a picture that went through a QPixmap
// may come back in another format than the decoded original. A null first picture is refused, so
// two pictures that both failed to load do not count as the same.
bool sameImage(const QImage& a, const QImage& b)
{
    return !a.isNull() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// A lossy picture is the one written when its size matches and its colour is
// close everywhere the test looks.
bool closeToSolid(const QImage& image, const QColor& colour, const QSize& size)
{
    if (image.size() != size)
        return false;
    // Looks at two opposite corners and the middle. For the 64×8 header these are (0,0), (32,4)
    // and (63,7). A channel may be off by up to 6, so a red of 200 passes from 194 to 206.
    for (const QPoint p :
         {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2), QPoint(size.width() - 1, size.height() - 1)}) {
        const QColor c = image.pixelColor(p);
        if (qAbs(c.red() - colour.red()) > 6 || qAbs(c.green() - colour.green()) > 6 || qAbs(c.blue() - colour.blue()) > 6)
            return false;
    }
    return true;
}

// "Serif" or "Sans" when family is an installed face that writes Chinese.
QString cjkFaceKind(const QString& family)
{
    // A face that cannot write simplified Chinese gets an answer that matches neither expected
    // kind, so a fallback to a Latin font fails the font test instead of passing by its name.
    if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
        return QStringLiteral("not CJK");
    // Windows' own faces name no kind.
    if (family.contains(QLatin1String("Serif")) || family == QLatin1String("SimSun"))
        return QStringLiteral("Serif");
    // Reached only after the Serif check, so a family name containing both words counts as Serif.
    if (family.contains(QLatin1String("Sans")) || family == QLatin1String("SimHei") || family == QLatin1String("Microsoft YaHei"))
        return QStringLiteral("Sans");
    return QStringLiteral("unknown");
}

// The window as the presenter first sees it: program directories with two
// groups and the shipped stem size, no pictures, no bank, nothing chosen.
struct FreshWindow {
    // The files are written before the window is made, because the group chooser is already
    // expected to be filled right after construction.
    FreshWindow()
    {
        dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题\r\n抢答题").toUtf8());
        dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), "[myset]\r\nq=24\r\n");
        window = std::make_unique<MainWindow>(contest, dirs.paths(), notices);
    }
    // The order of these members matters: each object is built from ones declared above it, and
    // destruction runs the other way. The window stands last so that it goes first, while the
    // contest and the notices it was given still exist.
    TestDirectories dirs;
    QuestionStore store;
    ContestBank bank{store};
    Contest contest{bank};
    RecordingNotices notices;
    std::unique_ptr<MainWindow> window;
};

// Header and background differ in both colour and size, so a window that swapped the two files
// would be noticed. The background's 32×24 has the proportions of the 1024×768 window.
const QColor kHeaderColour(200, 40, 30);
const QColor kBackgroundColour(20, 60, 190);
const QSize kHeaderSize(64, 8);
const QSize kBackgroundSize(32, 24);

} // namespace

void TestMainWindow::initTestCase()
{
    // The program installs the face substitutions before it builds the window.
    installChineseFonts();
}

void TestMainWindow::frameAndTitle()
{
    FreshWindow fresh;
    MainWindow& window = *fresh.window;
    QVERIFY(window.isWindow());
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window.windowTitle(), QStringLiteral("知识竞赛"));
    window.show();
    // The size is read only once the window is on screen, so that a change made by the window
    // system while showing it would be seen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(1024, 768));
    QCOMPARE(window.rect(), QRect(0, 0, 1024, 768));
}

void TestMainWindow::controlsAtConstruction_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");

    // Takes UTF-16 literals so that the Chinese names reach findChild unchanged; the same name, as
    // UTF-8, labels the row in the test's output.
    auto row = [](const char16_t* name, const char* cls, QRect g, bool visible, const char16_t* text) {
        const QString n = QString::fromUtf16(name);
        QTest::newRow(n.toUtf8().constData()) << n << QByteArray(cls) << g << visible << QString::fromUtf16(text);
    };
    row(u"图片框1", "PictureBox", {0, 0, 1024, 110}, true, u"");
    row(u"透明标签题型", "QLabel", {32, 129, 216, 40}, true, u"");
    row(u"透明标签题干", "QLabel", {72, 232, 880, 400}, true, u"");
    row(u"透明标签题干滚动", "QLabel", {72, 232, 880, 400}, false, u"");
    // The answer box is centred on the window: 462 + 50 = 512 and 334 + 50 = 384, half of 1024 and
    // of 768.
    row(u"标签答案", "QLabel", {462, 334, 100, 100}, false, u"");
    row(u"透明标签1", "QLabel", {448, 698, 24, 28}, true, u"组别");
    row(u"组合框1", "QComboBox", {480, 702, 140, 20}, true, u"");
    // The status line reaches to just before the draw button so that its usual text fits.
    row(u"透明标签2", "QLabel", {448, 731, 200, 24}, true, u"");
    // The draw button begins 8 pixels after the status line's end at 448 + 200 = 648 and ends at
    // 816, 16 pixels before the answer button.
    row(u"按钮抽题", "QPushButton", {656, 696, 160, 56}, true, u"随机抽题");
    row(u"按钮答案", "QPushButton", {832, 696, 160, 56}, true, u"显隐答案");
}

void TestMainWindow::controlsAtConstruction()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, className);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    QFETCH(QString, text);

    FreshWindow fresh;
    MainWindow& window = *fresh.window;
    // The window has to be shown first: isVisible() is false for a child of a hidden window, even
    // one that would appear with it.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FIND_CONTROL(control, QWidget, window, name);
    QCOMPARE(control->parentWidget(), &window);
    // inherits() also accepts subclasses, so a control may be a specialised label or button
    // without a change to the table.
    QVERIFY2(control->inherits(className.constData()),
             qPrintable(QStringLiteral("%1 is a %2").arg(name, QString::fromLatin1(control->metaObject()->className()))));
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isVisible(), visible);

    // A PictureBox is left out here even if it casts to QLabel, since its content is a picture;
    // that is compared further down.
    if (auto* label = qobject_cast<QLabel*>(control); label && !qobject_cast<PictureBox*>(control))
        QCOMPARE(label->text(), text);
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), text);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // The groups are listed, none is chosen.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("必答题"));
        QCOMPARE(combo->itemText(1), QStringLiteral("抢答题"));
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->currentText(), QString());
    }
    // The leading :: is needed because the local variable control hides the helper function of the
    // same name. No header file was written for this window, so the built-in picture is expected.
    if (qobject_cast<PictureBox*>(control))
        QVERIFY(sameImage(::control<PictureBox>(window, "图片框1")->pixmap().toImage(), builtinHeaderPicture().toImage()));

    // The invisible control: the contest's rolling timer, not running.
    QTimer* timer = fresh.contest.rollingTimer();
    // The timer belongs to the contest and not to the window, so it is reached through the
    // contest. It is checked again in each row, whichever control the row names.
    QVERIFY2(timer, "the contest has no rolling timer");
    QCOMPARE(timer->objectName(), QStringLiteral("时钟1"));
    QVERIFY(!timer->isActive());
    QCOMPARE(timer->interval(), 100);
    QCOMPARE(fresh.notices.texts, QStringList());
}

void TestMainWindow::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelSize"); // 0: the application's default font
    QTest::addColumn<QString>("kind");  // the resolved face: Serif or Sans
    QTest::addColumn<bool>("wordWrap");

    // Pixel sizes are the point sizes at 96 dots per inch, that is times 96/72, rounded: 24 pt
    // gives 32, 50 pt gives 66.7 and so 67, 20 pt gives 26.7 and so 27, 16 pt gives 21.3 and so
    // 21.
    QTest::newRow("stem, 宋体 24 pt") << QStringLiteral("透明标签题干") << 32 << QStringLiteral("Serif") << true;
    QTest::newRow("rolling stem, 宋体 24 pt") << QStringLiteral("透明标签题干滚动") << 32 << QStringLiteral("Serif") << true;
    QTest::newRow("answer, 黑体 50 pt") << QStringLiteral("标签答案") << 67 << QStringLiteral("Sans") << false;
    QTest::newRow("type, default face 20 pt") << QStringLiteral("透明标签题型") << 27 << QStringLiteral("Sans") << false;
    QTest::newRow("draw button, 黑体 16 pt") << QStringLiteral("按钮抽题") << 21 << QStringLiteral("Sans") << false;
    QTest::newRow("answer button, 黑体 16 pt") << QStringLiteral("按钮答案") << 21 << QStringLiteral("Sans") << false;
    QTest::newRow("group caption, default font") << QStringLiteral("透明标签1") << 0 << QStringLiteral("Sans") << false;
    QTest::newRow("status line, default font") << QStringLiteral("透明标签2") << 0 << QStringLiteral("Sans") << false;
    QTest::newRow("group chooser, default font") << QStringLiteral("组合框1") << 0 << QStringLiteral("Sans") << false;
}

void TestMainWindow::fonts()
{
    QFETCH(QString, name);
    QFETCH(int, pixelSize);
    QFETCH(QString, kind);
    QFETCH(bool, wordWrap);

    FreshWindow fresh;
    MainWindow& window = *fresh.window;
    FIND_CONTROL(control, QWidget, window, name);
    const QFont font = control->font();
    // font() is what the control asks for and QFontInfo is what the system found for it; both have
    // to have the size, or a face without that size would go unnoticed. A size of 0 in the table
    // means the control must follow the application's font instead.
    if (pixelSize) {
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(QFontInfo(font).pixelSize(), pixelSize);
    } else {
        QCOMPARE(font.family(), QApplication::font().family());
        QCOMPARE(font.pixelSize(), QApplication::font().pixelSize());
    }
    // The kind is judged by the resolved face, because the requested names may not be installed
    // and are then replaced by the substitutions set up in initTestCase.
    const QString family = QFontInfo(font).family();
    QVERIFY2(cjkFaceKind(family) == kind, qPrintable(QStringLiteral("%1 (%2) resolves to %3").arg(name, font.family(), family)));
    // Wrapping exists only for labels, so the table's value for the buttons and the chooser is not
    // looked at.
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->wordWrap(), wordWrap);
}

void TestMainWindow::everyControlInsideTheWindow()
{
    FreshWindow fresh;
    MainWindow& window = *fresh.window;
    // Direct children only: a nested widget, such as a part of the chooser, has its position
    // relative to its own parent, and comparing that with the window's rectangle would mean
    // nothing.
    const QList<QWidget*> controls = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Ten is the number of controls listed in controlsAtConstruction_data; without this check an
    // empty list would let the loop below pass.
    QVERIFY(controls.size() >= 10);
    for (QWidget* control : controls)
        QVERIFY2(QRect(0, 0, 1024, 768).contains(control->geometry()),
                 qPrintable(control->objectName() + QStringLiteral(" reaches outside the window")));

    FIND_CONTROL(answerButton, QPushButton, window, QStringLiteral("按钮答案"));
    // QRect::right() and bottom() give the last pixel inside, x + width - 1, hence the + 1 here
    // and below. The button ends at 832 + 160 = 992, 32 pixels before the window's edge.
    QCOMPARE(answerButton->geometry().right() + 1, 992);
    int rowBottom = 0;
    for (const char16_t* name : {u"透明标签1", u"组合框1", u"透明标签2", u"按钮抽题", u"按钮答案"}) {
        FIND_CONTROL(control, QWidget, window, QString::fromUtf16(name));
        rowBottom = qMax(rowBottom, control->geometry().bottom() + 1);
    }
    // The status line reaches lowest, 731 + 24 = 755; the two buttons end at 696 + 56 = 752.
    QCOMPARE(rowBottom, 755);

    FIND_CONTROL(header, QWidget, window, QStringLiteral("图片框1"));
    for (const char16_t* name : {u"透明标签题型", u"透明标签题干", u"透明标签题干滚动", u"标签答案"}) {
        FIND_CONTROL(control, QWidget, window, QString::fromUtf16(name));
        QVERIFY2(control->y() >= header->geometry().bottom() + 1,
                 qPrintable(control->objectName() + QStringLiteral(" overlaps the header")));
    }
}

void TestMainWindow::answerBoxColoursFrameAndCentring()
{
    FreshWindow fresh;
    MainWindow& window = *fresh.window;
    FIND_CONTROL(answer, QLabel, window, QStringLiteral("标签答案"));
    QCOMPARE(answer->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QVERIFY(!answer->wordWrap());

    // The box starts out empty and hidden, so it is given a letter and shown explicitly before it
    // is grabbed.
    answer->setText(QStringLiteral("A"));
    window.show();
    answer->show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The frame lies inside the box: its size is the layout's.
    QCOMPARE(answer->size(), QSize(100, 100));

    const QImage image = answer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(100, 100));
    const QColor white(255, 255, 255), yellow(255, 255, 0), red(255, 0, 0);
    // 15 pixels of white on every side, yellow from the 16th pixel on.
    QCOMPARE(image.pixelColor(0, 0), white);
    // Points on both sides of each edge pin the frame's width: columns 0 to 14 are white and 15 is
    // yellow, and at the other end 84 is still yellow and 85 white, since 100 - 15 = 85.
    QCOMPARE(image.pixelColor(14, 50), white);
    QCOMPARE(image.pixelColor(85, 50), white);
    QCOMPARE(image.pixelColor(50, 14), white);
    QCOMPARE(image.pixelColor(50, 85), white);
    QCOMPARE(image.pixelColor(99, 99), white);
    QCOMPARE(image.pixelColor(15, 15), yellow);
    QCOMPARE(image.pixelColor(84, 84), yellow);

    // The letter is drawn in pure red, centred both ways within a pixel or two.
    QRect letter;
    // Only pure red counts, so the blended pixels at the letter's smoothed edges stay out of the
    // box that is measured.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == red)
                letter |= QRect(x, y, 1, 1);
    QVERIFY2(!letter.isEmpty(), "no red pixel in the answer box");
    // Converted to QRectF because QRect::center() rounds to whole pixels; columns 30 to 69 give 50
    // this way. More play is allowed vertically, 6 against 3, because the line of text is centred
    // with the room below its baseline, which a capital A does not fill.
    const QPointF centre = QRectF(letter).center();
    QVERIFY2(qAbs(centre.x() - 50) <= 3, qPrintable(QStringLiteral("letter centre x %1").arg(centre.x())));
    QVERIFY2(qAbs(centre.y() - 50) <= 6, qPrintable(QStringLiteral("letter centre y %1").arg(centre.y())));
}

void TestMainWindow::answerBoxLiesAboveTheStem_data()
{
    QTest::addColumn<QString>("stem");
    QTest::newRow("stem") << QStringLiteral("透明标签题干");
    QTest::newRow("rolling stem") << QStringLiteral("透明标签题干滚动");
}

void TestMainWindow::answerBoxLiesAboveTheStem()
{
    QFETCH(QString, stem);
    FreshWindow fresh;
    MainWindow& window = *fresh.window;
    FIND_CONTROL(answer, QLabel, window, QStringLiteral("标签答案"));
    FIND_CONTROL(stemLabel, QLabel, window, stem);
    // The stem and the rolling stem fill the same rectangle. Both are hidden here, the tested one
    // included, and the tested one is shown again below; otherwise childAt could find the other
    // one.
    for (QLabel* other : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (other->geometry() == stemLabel->geometry())
            other->hide();
    stemLabel->show();
    // The window itself stays hidden in this test. show() on a child still clears the child's own
    // hidden flag, and that flag is what childAt goes by.
    answer->show();
    // The middle of the answer box, which also lies inside the stem's rectangle; the check after
    // it makes sure the two really overlap, or the stacking would not be tested.
    const QPoint overlap(512, 384);
    QVERIFY(stemLabel->geometry().contains(overlap));
    QCOMPARE(window.childAt(overlap), answer);
    // Outside the answer box the stem is what lies there.
    QCOMPARE(window.childAt(QPoint(100, 300)), stemLabel);
}

void TestMainWindow::onlyTheControlRowTakesFocus()
{
    FreshWindow fresh;
    MainWindow& window = *fresh.window;
    const QStringList focusable = {QStringLiteral("组合框1"), QStringLiteral("按钮抽题"), QStringLiteral("按钮答案")};
    QCOMPARE(window.focusPolicy(), Qt::NoFocus);
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool takesFocus = control->focusPolicy() != Qt::NoFocus;
        // Comparing the two truth values catches both mistakes: a control outside the row that
        // takes focus and one in the row that does not.
        QVERIFY2(takesFocus == focusable.contains(control->objectName()),
                 qPrintable(QStringLiteral("%1: focus policy %2").arg(control->objectName()).arg(control->focusPolicy())));
        // Tested as a bit, because a policy that also accepts clicks or the wheel contains
        // TabFocus without being equal to it.
        if (takesFocus)
            QVERIFY((control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus);
    }
}

void TestMainWindow::tabOrder()
{
    FreshWindow fresh;
    MainWindow& window = *fresh.window;
    window.show();
    // Exposed is not enough here: QApplication::focusWidget() stays null until the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    FIND_CONTROL(combo, QComboBox, window, QStringLiteral("组合框1"));
    FIND_CONTROL(drawButton, QPushButton, window, QStringLiteral("按钮抽题"));
    FIND_CONTROL(answerButton, QPushButton, window, QStringLiteral("按钮答案"));

    combo->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), combo);
    // Starting from the chooser, three steps go once round and end on it again, so the order and
    // its wrap-around are both covered.
    const QList<QWidget*> forward = {drawButton, answerButton, combo};
    for (QWidget* expected : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == expected,
                 qPrintable(
                     QStringLiteral("Tab went to %1 instead of %2")
                         .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"),
                              expected->objectName())));
    }
    // The loop left the focus on the chooser, the first of the row, so one step back has to wrap
    // to the last, the answer button. Shift+Tab reaches a widget as Key_Backtab with Shift held,
    // and it is sent in that form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), answerButton);
}

void TestMainWindow::picturesAtStart_data()
{
    QTest::addColumn<QString>("files"); // none, nodir, garbage, empty, png, jpeg
    QTest::addColumn<bool>("currentDirElsewhere");

    QTest::newRow("no image directory") << "nodir" << false;
    QTest::newRow("image directory without the files") << "none" << false;
    QTest::newRow("files that do not decode") << "garbage" << false;
    QTest::newRow("empty files") << "empty" << false;
    // The decoder has to go by the content: the file names end in .jpg while the bytes are PNG.
    QTest::newRow("PNG content under the .jpg names") << "png" << false;
    QTest::newRow("JPEG files") << "jpeg" << false;
    QTest::newRow("current directory with other pictures") << "png" << true;
}

// Starts the parts by hand in the program's order: bank, contest, window. Pictures must come from
// the program directory and the bank from the current directory; the last row separates the two.
// Unusable picture files must leave the built-in pictures in place without a notice.
void TestMainWindow::picturesAtStart()
{
    QFETCH(QString, files);
    QFETCH(bool, currentDirElsewhere);

    TestDirectories dirs;
    QTemporaryDir elsewhere;
    QString error;
    // Where the bank file is created. Because the bank is looked up from the current directory,
    // the rows that leave this unchanged need the program directory to be the current one.
    QString bankDir = dirs.programDir();
    if (currentDirElsewhere) {
        // Pictures of other colours in the current directory must be ignored,
        // while the bank there is the one used.
        QDir(elsewhere.path()).mkpath(QStringLiteral("image"));
        for (const char16_t* name : {u"/image/背景.jpg", u"/image/题头.jpg"}) {
            QFile file(elsewhere.path() + QString::fromUtf16(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(imageBytes(Qt::green, QSize(5, 5), "PNG"));
        }
        bankDir = elsewhere.path();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
    }
    QVERIFY2(
        createBank(bankDir + QStringLiteral("/data/数据库.db"), {{{QStringLiteral("组别"), QStringLiteral("必答题")}}}, &error),
        qPrintable(error));

    const char* format = files == "jpeg" ? "JPEG" : "PNG";
    // The "none" row matches no branch and keeps the directories as TestDirectories made them.
    if (files == "nodir") {
        QVERIFY(QDir(dirs.programDir() + QStringLiteral("/image")).removeRecursively());
    } else if (files == "garbage") {
        dirs.writeProgramFile(QStringLiteral("image/背景.jpg"), QByteArray("\xFF\xD8\xFF this is not a picture", 26));
        dirs.writeProgramFile(QStringLiteral("image/题头.jpg"), QByteArray(300, 'x'));
    } else if (files == "empty") {
        dirs.writeProgramFile(QStringLiteral("image/背景.jpg"), QByteArray());
        dirs.writeProgramFile(QStringLiteral("image/题头.jpg"), QByteArray());
    } else if (files == "png" || files == "jpeg") {
        dirs.writeProgramFile(QStringLiteral("image/背景.jpg"), imageBytes(kBackgroundColour, kBackgroundSize, format));
        dirs.writeProgramFile(QStringLiteral("image/题头.jpg"), imageBytes(kHeaderColour, kHeaderSize, format));
    }

    // Started as the program starts: its own directory for the pictures, the
    // current directory for the bank.
    const ProgramPaths paths = ProgramPaths::at(dirs.programDir(), QDir::currentPath());
    QuestionStore store;
    QVERIFY2(loadBank(paths, store, &error), qPrintable(error));
    ContestBank bank(store);
    Contest contest(bank);
    RecordingNotices notices;
    MainWindow window(contest, paths, notices);
    QVERIFY2(notices.texts.isEmpty(), qPrintable(notices.texts.join(u'\n')));
    QVERIFY(store.isOpen());
    // Compared as resolved paths, since the same temporary file can be reached by differently
    // written ones.
    QCOMPARE(QFileInfo(store.path()).canonicalFilePath(),
             QFileInfo(bankDir + QStringLiteral("/data/数据库.db")).canonicalFilePath());

    const QImage background = window.backgroundPicture().toImage();
    const QImage header = control<PictureBox>(window, "图片框1")->pixmap().toImage();
    // PNG loses nothing, so the expected picture is the same bytes decoded again and has to match
    // in each pixel. A JPEG gets closeToSolid's tolerance instead.
    if (files == "png") {
        QVERIFY(sameImage(background, QImage::fromData(imageBytes(kBackgroundColour, kBackgroundSize, "PNG"))));
        QVERIFY(sameImage(header, QImage::fromData(imageBytes(kHeaderColour, kHeaderSize, "PNG"))));
    } else if (files == "jpeg") {
        QVERIFY(closeToSolid(background, kBackgroundColour, kBackgroundSize));
        QVERIFY(closeToSolid(header, kHeaderColour, kHeaderSize));
    } else {
        QVERIFY2(!background.isNull() && sameImage(background, builtinBackgroundPicture().toImage()),
                 "the built-in background picture was not kept");
        QVERIFY2(!header.isNull() && sameImage(header, builtinHeaderPicture().toImage()),
                 "the built-in header picture was not kept");
    }
}

void TestMainWindow::paintedBackground_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("builtinShown");

    const QByteArray png = imageBytes(kBackgroundColour, kBackgroundSize, "PNG");
    QTest::newRow("small PNG stretched over the window") << png << false;
    QTest::newRow("JPEG stretched over the window") << imageBytes(kBackgroundColour, kBackgroundSize, "JPEG") << false;
    // A PNG begins with an 8-byte signature and a 25-byte header chunk (4 length, 4 type, 13 data,
    // 4 checksum), so the first 33 bytes state the picture's size and hold no pixels.
    QTest::newRow("PNG cut after its size header") << png.left(33) << true;
    // Its header reads whole, its pixels are cut short: the file passes a
    // look at its header and fails only when decoded.
    QTest::newRow("PNG cut inside its pixels") << png.chopped(30) << true;
    QTest::newRow("bytes that are no picture") << QByteArray("\xFF\xD8\xFF this is not a picture", 26) << true;
}

void TestMainWindow::paintedBackground()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, builtinShown);

    FreshWindow fresh;
    fresh.dirs.writeProgramFile(QStringLiteral("image/背景.jpg"), file);
    // FreshWindow has already built a window before the file existed, so a second one is made to
    // read it. It is complete before the assignment destroys the first, so for a moment both are
    // attached to the same contest.
    fresh.window = std::make_unique<MainWindow>(fresh.contest, fresh.dirs.paths(), fresh.notices);
    MainWindow& window = *fresh.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage shown = window.grab().toImage();
    // scaled() ignores proportions by default, like the stretching over the window it is compared
    // with.
    const QImage builtin = builtinBackgroundPicture().toImage().scaled(shown.size());
    // Left of the question area and above the control row, no control covers
    // the background; each point is checked in both halves of the window.
    for (const QPoint p : {QPoint(shown.width() / 40, shown.height() / 4), QPoint(shown.width() / 40, shown.height() * 3 / 4),
                           QPoint(shown.width() * 39 / 40, shown.height() / 2)}) {
        const QColor expected = builtinShown ? builtin.pixelColor(p) : kBackgroundColour;
        const QColor c = shown.pixelColor(p);
        // The play of 8 per channel takes up JPEG loss and differences in how the built-in picture
        // is scaled.
        QVERIFY2(
            qAbs(c.red() - expected.red()) <= 8 && qAbs(c.green() - expected.green()) <= 8
                && qAbs(c.blue() - expected.blue()) <= 8,
            qPrintable(
                QStringLiteral("at (%1, %2) the window shows %3, not %4").arg(p.x()).arg(p.y()).arg(c.name(), expected.name())));
    }
}

void TestMainWindow::backgroundDecodedAhead_data()
{
    QTest::addColumn<bool>("replacedSince");
    QTest::newRow("decoded ahead from the file the window reads: used as it is") << false;
    QTest::newRow("decoded ahead, the file replaced since: decoded again") << true;
}

// The two rows give file and decoded picture different colours, so the colour on screen tells
// which one the window used. With equal bytes the picture decoded ahead must show; with a file
// replaced since, the file's own must.
void TestMainWindow::backgroundDecodedAhead()
{
    QFETCH(bool, replacedSince);
    const QColor other(200, 30, 30);
    FreshWindow fresh;
    const QString file = QStringLiteral("image/背景.jpg");
    const QByteArray bytes = imageBytes(kBackgroundColour, kBackgroundSize, "PNG");
    std::future<DecodedPicture> ahead;
    if (replacedSince) {
        // On a thread of its own, as a start decodes it, from the file as it was then.
        fresh.dirs.writeProgramFile(file, imageBytes(other, kBackgroundSize, "PNG"));
        // launch::async forces a separate thread, and the paths are copied into the task so that
        // it depends on nothing in this function. The wait below is essential: without it the file
        // could be overwritten before the task has read it.
        ahead = std::async(std::launch::async, [paths = fresh.dirs.paths()] { return decodeBackgroundPicture(paths); });
        ahead.wait();
        fresh.dirs.writeProgramFile(file, bytes);
    } else {
        // The same bytes as the file's, with a picture of another colour: a
        // window that decoded the file again would show the file's.
        fresh.dirs.writeProgramFile(file, bytes);
        QImage picture(kBackgroundSize, QImage::Format_RGB32);
        picture.fill(other);
        // The promise ends with this block, but the result lives on in the state shared with the
        // future. set_value has to come before that end, or the window would get an exception
        // instead of a picture.
        std::promise<DecodedPicture> decoded;
        ahead = decoded.get_future();
        decoded.set_value(DecodedPicture{bytes, picture});
    }
    fresh.window = std::make_unique<MainWindow>(fresh.contest, fresh.dirs.paths(), fresh.notices);
    MainWindow& window = *fresh.window;
    // A std::future can only be moved, and after this call ahead no longer refers to the result.
    window.useBackgroundDecodedAhead(std::move(ahead));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The picture stretched over the whole window.
    const QColor expected = replacedSince ? kBackgroundColour : other;
    const QImage shown = window.grab().toImage();
    // Compared exactly: a single-coloured PNG keeps its colour when stretched.
    for (const QPoint p : {QPoint(shown.width() / 40, shown.height() / 4), QPoint(shown.width() * 39 / 40, shown.height() / 2)})
        QCOMPARE(shown.pixelColor(p), expected);
}

void TestMainWindow::missingBankAtStart()
{
    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题\r\n抢答题").toUtf8());
    dirs.writeProgramFile(QStringLiteral("image/题头.jpg"), imageBytes(kHeaderColour, kHeaderSize, "PNG"));

    StartedProgram program(dirs);
    MainWindow& window = *program.window;

    // Exactly one notice, which names the bank's full path so that the presenter can see where the
    // file was looked for.
    QCOMPARE(program.notices.texts.size(), 1);
    const QString bankFile = QFileInfo(dirs.bankPath()).absoluteFilePath();
    QVERIFY2(program.notices.texts.value(0).contains(bankFile), qPrintable(program.notices.texts.value(0)));
    // Looking for a missing bank must not leave an empty file behind, which the next start would
    // find in its place.
    QVERIFY(!QFile::exists(dirs.bankPath()));
    QVERIFY(!program.store.isOpen());
    QVERIFY2(sameImage(control<PictureBox>(window, "图片框1")->pixmap().toImage(),
                       QImage::fromData(imageBytes(kHeaderColour, kHeaderSize, "PNG"))),
             "the header picture was not loaded");

    // The program goes on: groups are filled, and choosing one counts nothing.
    FIND_CONTROL(combo, QComboBox, window, QStringLiteral("组合框1"));
    FIND_CONTROL(status, QLabel, window, QStringLiteral("透明标签2"));
    QCOMPARE(combo->count(), 2);
    combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the user,
    // so the test emits it itself.
    emit combo->activated(1);
    QCOMPARE(program.contest.group(), QStringLiteral("抢答题"));
    QCOMPARE(status->text(), QStringLiteral("该组题库共有0题，还有0题未抽"));
    // Nor does a draw find anything: the status line says the bank is not
    // open (the group is not used up), and no further notice interrupts.
    QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
    // With an open bank two clicks start and finish a draw; here the second must change nothing
    // either, and the count of notices stays at the one from the start.
    QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("题库没有打开，不能抽题"));
    QCOMPARE(program.notices.texts.size(), 1);
}

void TestMainWindow::noticesShowATitledBox()
{
    FreshWindow fresh;
    // The catcher has to exist before notice() is called, as it is what collects the box's title
    // and text.
    NoticeCatcher boxes;
    MessageBoxNotices notices;
    notices.notice(fresh.window.get(), QStringLiteral("找不到题库文件"));
    QCOMPARE(boxes.titles, QStringList{QStringLiteral("提示")});
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("找不到题库文件")});
}

void TestMainWindow::endOfProgramClosesBank_data()
{
    QTest::addColumn<bool>("byDestructor");
    QTest::newRow("closing the store") << false;
    QTest::newRow("ending the program") << true;
}

void TestMainWindow::endOfProgramClosesBank()
{
    QFETCH(bool, byDestructor);
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {{{QStringLiteral("组别"), QStringLiteral("必答题")}}}, &error), qPrintable(error));

    // Held by a pointer so that one row can end the program in the middle of the test and still
    // examine the file afterwards.
    auto program = std::make_unique<StartedProgram>(dirs);
    QVERIFY(program->store.isOpen());
    program->contest.chooseGroup(QStringLiteral("必答题"));
    // One click starts the draw and the other settles it. The bank holds a single question, so the
    // group is used up afterwards and the question has been marked as drawn.
    QTest::mouseClick(control<QPushButton>(*program->window, "按钮抽题"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(*program->window, "按钮抽题"), Qt::LeftButton);
    QCOMPARE(control<QLabel>(*program->window, "透明标签2")->text(), QStringLiteral("该组题已经抽完了！"));
    // Shows that holdsOpen can see the file at all; without a positive result here, the check
    // after closing would prove nothing.
    QVERIFY2(holdsOpen(dirs.bankPath()), "the bank is not open while the program runs");

    if (byDestructor) {
        program.reset();
    } else {
        program->store.close();
        QVERIFY(!program->store.isOpen());
    }
    QVERIFY2(!holdsOpen(dirs.bankPath()), "the bank was left open");
    // Read last, after the check that the file is closed, because reading the column needs the
    // file again. The single 1 shows that the drawn mark reached the disk under both ways of
    // ending.
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), QVariantList{1});
}

// Supplies main() with a QApplication, which the widgets need. The .moc file has to be included
// after it because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
