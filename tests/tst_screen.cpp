// The audience window on real venue screens: the scene scaled to any size,
// the stage composed around it, full screen on a chosen screen, the way out,
// texts that always fit, what a draw with nothing to show says and how long
// it stays, and where the answer goes. Runs with three offscreen screens:
// laptop 1366 × 768 at (0, 0), projector 1920 × 1080 at (1366, 0) and
// netbook 800 × 600 at (3286, 0).
#include "app/Startup.h"
#include "core/contest/Contest.h"
#include "core/files/DisplaySettingsFile.h"
#include "core/files/Files.h"
#include "gui/common/Fonts.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/PictureBox.h"
#include "gui/stage/SceneScale.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The tests rely on the three screens set up for the offscreen platform; their names, positions
// and sizes are written into the expected values. Layout tests use the bare Window below and hand
// it questions directly, while tests that need a real bank start the whole program through
// StartedProgram.
class TestScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void scaling_data();
    void scaling();
    void screenChoice_data();
    void screenChoice();
    void unknownScreenEndsTheProgram();
    void fullScreenAndBackOnTheChosenScreen();
    void smallScreenStartsScaledDown();
    void quitKeysAndClose();
    void textsShrinkToFit_data();
    void textsShrinkToFit();
    void nothingToDrawSaysWhy_data();
    void nothingToDrawSaysWhy();
    void stageAtAnyAspectRatio_data();
    void stageAtAnyAspectRatio();
    void sceneWindowShowsThePictureAsBefore_data();
    void sceneWindowShowsThePictureAsBefore();
    void messagesDoNotGoStale_data();
    void messagesDoNotGoStale();
    void answerPlacement_data();
    void answerPlacement();
    void consoleSwitchesAnswerPlacement();
};

namespace {

// A window over program directories with the groups and the sizes given.
struct Window {
    // The sizes are in scene units and the fonts in points: q=24 gives a stem of 32 pixels. An
    // objective question gets the box from the lines starting with 1, here 100 × 100. Both files
    // are written here so that they exist before open() builds the windows.
    explicit Window(const QByteArray& settings = "[myset]\r\nq=24\r\n1a=50\r\n1h=100\r\n1w=100\r\n2a=20\r\n2h=200\r\n2w=400\r\n")
    {
        dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题\r\n抢答题").toUtf8());
        dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), settings);
    }
    // The returned window belongs to windows. Calling open() a second time replaces that object
    // and leaves the earlier reference dangling, so a test that wants another window makes another
    // Window.
    MainWindow& open()
    {
        windows = std::make_unique<ContestWindows>(bank, contest, dirs.paths(), notices);
        return windows->audience();
    }
    // Declared in the order in which they depend on each other: the bank needs the store, the
    // contest needs the bank, and the windows need all of them. Destruction runs the other way, so
    // the windows go first.
    TestDirectories dirs;
    QuestionStore store;
    ContestBank bank{store};
    Contest contest{bank};
    RecordingNotices notices;
    std::unique_ptr<ContestWindows> windows;
};

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// Builds a question in memory, so no bank file or draw is needed to present it. It has four
// options even when it is marked subjective.
Question questionWith(const QString& stem, const QString& answer, bool subjective = false)
{
    Question question;
    question.type = subjective ? QStringLiteral("简答题") : QStringLiteral("单选题");
    question.stem = stem;
    question.options = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")};
    question.answer = answer;
    question.subjective = subjective;
    return question;
}

// True when label's text, in its own font, fits box (wrapped as the label wraps).
bool textFits(const QLabel& label, const QRect& box)
{
    // Wrapped lines take the face's line spacing; a single line only needs
    // its letters inside the box.
    const QFontMetrics metrics(label.font());
    const int flags = label.wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    // boundingRect() does not clip: a text too long for the box comes back taller or wider than
    // the box, and that is what the comparison below detects.
    const QRect needed = metrics.boundingRect(box, flags, label.text());
    const int height = label.wordWrap() ? needed.height() : metrics.tightBoundingRect(label.text()).height();
    return needed.width() <= box.width() && height <= box.height();
}

// PNG loses nothing, so the colours painted by the tests survive the way through the file exactly,
// even though the bytes are stored under names ending in .jpg.
QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A background whose every pixel says where it lies: red grows to the
// right, green downwards. Two small black squares sit left and right of the
// question area, where no control covers them.
QColor gradientColour(int x, int y)
{
    // Red runs from 0 at x = 0 to 255 at x = 1023, green from 0 at y = 0 to 255 at y = 767.
    // Whole-number division makes x = 512 a red of 127. Blue stays the same everywhere.
    return QColor(x * 255 / 1023, y * 255 / 767, 128);
}
// The two marks mirror each other: each leaves 36 pixels to its side of the 1024 wide scene, and
// both sit outside the stem area, which covers x = 72 to 951.
const QRect kLeftMark(36, 396, 8, 8);
const QRect kRightMark(980, 396, 8, 8);

QImage markedBackground()
{
    QImage image(kSceneSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, gradientColour(x, y));
    // bottom() and right() of a QRect are the last pixels inside it, so the loops include them.
    // With < the marks would be 7 pixels wide and the measured runs would be short.
    for (const QRect& mark : {kLeftMark, kRightMark})
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x)
                image.setPixelColor(x, y, Qt::black);
    return image;
}

// A grey header picture with magenta outer columns on the left and cyan on
// the right, a few pixels wide so that scaling keeps them pure at the edge.
const QColor kHeaderLeft(255, 0, 255);
const QColor kHeaderRight(0, 255, 255);
// The four outer columns on each side have pure colours that appear nowhere else in the picture,
// so a colour found in the margin shows which side it was continued from.
QImage edgedHeader()
{
    QImage image(1024, 110, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 4; ++x) {
            image.setPixelColor(x, y, kHeaderLeft);
            image.setPixelColor(image.width() - 1 - x, y, kHeaderRight);
        }
    return image;
}

// Compares channel by channel, so a small difference in all three passes while a large one in a
// single channel does not. Scaling blends neighbouring pixels, which makes exact comparison
// useless there.
bool closeColour(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The window as painted under its controls.
QImage paintedStage(MainWindow& window)
{
    // The controls stay hidden afterwards. A test that also needs a picture with them must grab it
    // before calling this.
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->hide();
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How many dark pixels run through p along step, both ways.
int darkRun(const QImage& image, QPoint p, const QPoint& step)
{
    // The bounds are tested first, so a run that reaches the edge of the image ends there and
    // pixel() is never asked for a point outside.
    const auto dark = [&](const QPoint& q) { return image.rect().contains(q) && qGray(image.pixel(q)) < 40; };
    if (!dark(p))
        return 0;
    // The starting pixel counts once, and the two loops add what lies on either side. Any point
    // within a mark 8 pixels wide gives 8, so the start need not be its exact middle.
    int run = 1;
    for (QPoint q = p + step; dark(q); q += step)
        ++run;
    for (QPoint q = p - step; dark(q); q -= step)
        ++run;
    return run;
}

} // namespace

void TestScreen::initTestCase()
{
    installChineseFonts();
    // Qt Test runs this before the other tests and skips them all if it fails. A wrong platform
    // setup then shows up once here and not as a series of odd geometry failures.
    QCOMPARE(QGuiApplication::screens().size(), 3);
}

void TestScreen::scaling_data()
{
    // The factor is the smaller of width / 1024 and height / 768, and the offset is half of what
    // remains. For 1920 × 1080 that is 1080 / 768 = 1.40625, a scene 1440 wide, and (1920 − 1440)
    // / 2 = 240 on the left.
    QTest::addColumn<QSize>("area");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QRect>("drawButton");
    QTest::addColumn<QRect>("stem");

    QTest::newRow("1024 x 768: the scene itself")
        << QSize(1024, 768) << 1.0 << QPoint(0, 0) << QRect(656, 696, 160, 56) << QRect(72, 232, 880, 400);
    // 656 × 1.40625 = 922.5 goes down to 922; 696 × 1.40625 = 978.75 goes up to 979.
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 1.40625 << QPoint(240, 0) << QRect(1162, 979, 225, 79)
                                 << QRect(341, 326, 1237, 562);
    QTest::newRow("1366 x 768: margins left and right")
        << QSize(1366, 768) << 1.0 << QPoint(171, 0) << QRect(827, 696, 160, 56) << QRect(243, 232, 880, 400);
    // Halves go down here too: 696 × 2.8125 = 1957.5 becomes 1957. Position and size are rounded
    // separately: the height 56 × 2.8125 = 157.5 becomes 157 on its own and is not taken from the
    // rounded edges.
    QTest::newRow("3840 x 2160") << QSize(3840, 2160) << 2.8125 << QPoint(480, 0) << QRect(2325, 1957, 450, 157)
                                 << QRect(682, 652, 2475, 1125);
    // Here the width decides: 1080 / 1024 = 1.0546875. The scene is then 810 high, which leaves
    // (1920 − 810) / 2 = 555 above and below.
    QTest::newRow("portrait 1080 x 1920: margins above and below")
        << QSize(1080, 1920) << 1.0546875 << QPoint(0, 555) << QRect(692, 1289, 169, 59) << QRect(76, 800, 928, 422);
}

void TestScreen::scaling()
{
    QFETCH(QSize, area);
    QFETCH(double, factor);
    QFETCH(QPoint, offset);
    QFETCH(QRect, drawButton);
    QFETCH(QRect, stem);

    // The arithmetic is checked by itself first. If it is wrong, the failure shows here and not in
    // the widgets below.
    const SceneScale scale = SceneScale::fitting(area);
    QCOMPARE(scale.factor, factor);
    QCOMPARE(scale.offset, offset);
    QVERIFY(QRect(QPoint(0, 0), area).contains(scale.sceneRect()));

    // The real controls stand where the scale puts them, their fonts scaled
    // with them: the stem's 24 points are 32 scene pixels.
    Window w;
    MainWindow& window = w.open();
    // A fixed size keeps the window at exactly this area when shown, even where the area is larger
    // than the screen it opens on.
    window.setFixedSize(area);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->geometry(), drawButton);
    QCOMPARE(control<QLabel>(window, "透明标签题干")->geometry(), stem);
    // 32 scene pixels become 32 × 1.40625 = 45 in the 1920 × 1080 row.
    QCOMPARE(control<QLabel>(window, "透明标签题干")->font().pixelSize(), scale.length(32));
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->font().pixelSize(), scale.length(21));
    QCOMPARE(control<PictureBox>(window, "图片框1")->geometry(), scale.map(QRect(0, 0, 1024, 110)));
    QCOMPARE(control<QComboBox>(window, "组合框1")->geometry(), scale.map(QRect(480, 702, 140, 20)));

    // The answer box follows the settings in scene units: 100 × 100 centred, 20 lower.
    window.presentQuestion(questionWith(QStringLiteral("题"), QStringLiteral("A")), *control<QLabel>(window, "透明标签题干"));
    // Centred in the whole scene, not in the stem area: (1024 − 100) / 2 = 462 across, and (768 −
    // 100) / 2 = 334 down, plus 20 gives 354.
    QCOMPARE(control<QLabel>(window, "标签答案")->geometry(), scale.map(QRect(462, 354, 100, 100)));
    // 50 points at 96 dots per inch are 66.7 pixels, rounded to 67.
    QCOMPARE(control<QLabel>(window, "标签答案")->font().pixelSize(), scale.length(67));
}

void TestScreen::screenChoice_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("screen"); // empty: none

    QTest::newRow("first by number") << "1"
                                     << "laptop";
    // Numbers count from 1 through Qt's list of screens, not from left to right on the desktop.
    // The projector stands second from the left but is number 3, as the list in the error text
    // shows.
    QTest::newRow("a number in Qt's order") << "3"
                                            << "projector";
    QTest::newRow("by name") << "projector"
                             << "projector";
    QTest::newRow("number 0") << "0"
                              << "";
    QTest::newRow("past the last") << "4"
                                   << "";
    // Only plain digits make a number. "-1" is looked up like any other text and matches no
    // screen.
    QTest::newRow("a number with a sign") << "-1"
                                          << "";
    QTest::newRow("unknown name") << "hdmi"
                                  << "";
    // Names must match exactly, including upper and lower case.
    QTest::newRow("name in another case") << "Projector"
                                          << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestScreen::screenChoice()
{
    QFETCH(QString, wanted);
    QFETCH(QString, screen);

    QString error;
    QScreen* found = findScreen(wanted, &error);
    if (screen.isEmpty()) {
        // The text of a failure lists number, name and size together, so the operator can type a
        // valid choice without looking anything up.
        QVERIFY(!found);
        // One line that names every screen there is.
        QVERIFY(!error.contains(QLatin1Char('\n')));
        for (const char* listed : {"1 laptop（1366 × 768）", "2 netbook（800 × 600）", "3 projector（1920 × 1080）"})
            QVERIFY2(error.contains(QString::fromUtf8(listed)), qPrintable(error));
    } else {
        QVERIFY(found);
        QCOMPARE(found->name(), screen);
    }
}

void TestScreen::unknownScreenEndsTheProgram()
{
    // The platform's screens file may be named relative to the test's own
    // folder (under Wine it is), so the program starts there.
    const QString testFolder = QDir::currentPath();
    // Made after the folder has been read, so the working directory given to the program is the
    // test's own, whatever the temporary directories do.
    TestDirectories dirs;
    QProcess program;
    program.setWorkingDirectory(testFolder);
    program.setProgram(QStringLiteral(QUIZDRAW_PROGRAM));
    program.setArguments({QStringLiteral("--screen"), QStringLiteral("hdmi")});
    program.start();
    QVERIFY(program.waitForFinished(30000));
    // A crash would also end the process, but its exit code would mean nothing. Only after a
    // normal exit does the 2 below tell that the program itself refused the name.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    // The toolkit may add its own warnings; the program's own line comes last.
    const QString error = QString::fromUtf8(program.readAllStandardError()).trimmed().split(QLatin1Char('\n')).last();
    QVERIFY2(error.contains(QStringLiteral("hdmi")) && error.contains(QStringLiteral("3 projector")), qPrintable(error));
}

void TestScreen::fullScreenAndBackOnTheChosenScreen()
{
    QScreen* projector = screenNamed(QStringLiteral("projector"));
    QVERIFY(projector);
    Window w;
    MainWindow& window = w.open();
    window.showOn(projector, false);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window opens at the projector's top left corner, x = 1366 on the shared desktop. The
    // 1920 × 1080 screen has room for the scene at its own size, so nothing is scaled yet.
    QCOMPARE(window.geometry(), QRect(1366, 0, 1024, 768));
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->geometry(), QRect(656, 696, 160, 56));

    // F11 wherever the focus is: full screen on the window's own screen.
    control<QPushButton>(window, "按钮抽题")->setFocus();
    // The key goes to the draw button here and to the group chooser below, two controls that
    // handle keys themselves. Both must let F11 through to the window.
    QTest::keyClick(control<QPushButton>(window, "按钮抽题"), Qt::Key_F11);
    // The change of window state may arrive only after events have been processed, so the check is
    // repeated until it holds or the time for it is up.
    QTRY_VERIFY(window.isFullScreen());
    QTRY_COMPARE(window.geometry(), projector->geometry());
    QCOMPARE(window.screen(), projector);
    // The same numbers as in the 1920 × 1080 row of scaling_data(): the layout depends on the area
    // alone, not on how the window came to fill it.
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->geometry(), QRect(1162, 979, 225, 79));
    QCOMPARE(window.sceneScale().offset, QPoint(240, 0));
    QVERIFY(!w.contest.rollingTimer()->isActive()); // F11 is not the draw button's key

    QTest::keyClick(control<QComboBox>(window, "组合框1"), Qt::Key_F11);
    QTRY_VERIFY(!window.isFullScreen());
    QTRY_COMPARE(window.size(), QSize(1024, 768));
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->geometry(), QRect(656, 696, 160, 56));
    // Back at scale 1 the font returns to 32 pixels. Sizes are worked out anew from the scene, so
    // going back and forth must not let them drift.
    QCOMPARE(control<QLabel>(window, "透明标签题干")->font().pixelSize(), 32);

    // Straight to full screen, as --fullscreen starts it.
    Window other;
    MainWindow& started = other.open();
    started.showOn(projector, true);
    QTRY_VERIFY(started.isFullScreen());
    QTRY_COMPARE(started.geometry(), projector->geometry());
}

void TestScreen::smallScreenStartsScaledDown()
{
    QScreen* netbook = screenNamed(QStringLiteral("netbook"));
    QVERIFY(netbook);
    Window w;
    MainWindow& window = w.open();
    window.showOn(netbook, false);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // 800 × 600 is the scene at 0.78125, with nothing cut off.
    QCOMPARE(window.geometry(), QRect(3286, 0, 800, 600));
    QCOMPARE(window.sceneScale().factor, 0.78125);
    // 656 × 0.78125 = 512.5 goes down to 512 and 696 × 0.78125 = 543.75 goes up to 544. The size
    // 160 × 56 becomes 125 × 44, the height rounded up from 43.75.
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->geometry(), QRect(512, 544, 125, 44));
    QTest::keyClick(control<QPushButton>(window, "按钮抽题"), Qt::Key_F11);
    // On this screen the scaled window already covers everything, so full screen has the same
    // rectangle, and leaving it must bring back 800 × 600 and not the scene's 1024 × 768.
    QTRY_COMPARE(window.geometry(), netbook->geometry());
    QTest::keyClick(control<QPushButton>(window, "按钮抽题"), Qt::Key_F11);
    QTRY_COMPARE(window.size(), QSize(800, 600));

    // A screen as large as the scene or larger starts the window as it always has.
    Window laptop;
    MainWindow& usual = laptop.open();
    usual.showOn(screenNamed(QStringLiteral("laptop")), false);
    QVERIFY(QTest::qWaitForWindowExposed(&usual));
    // The laptop is exactly as high as the scene, which is enough for the unscaled window. The
    // default SceneScale stands for that case: factor 1 and no offset.
    QCOMPARE(usual.geometry(), QRect(0, 0, 1024, 768));
    QCOMPARE(usual.sceneScale(), SceneScale{});
}

void TestScreen::quitKeysAndClose()
{
    Window w;
    MainWindow& window = w.open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy quit(w.windows.get(), &ContestWindows::quitRequested);

    QTest::keyClick(control<QPushButton>(window, "按钮抽题"), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.size(), 1);
    // A push button that took the key for itself could start the rolling. The shortcut must be
    // handled without any press of the draw button.
    QVERIFY(!w.contest.rollingTimer()->isActive());
    // Not a letter typed into the chooser, and not the plain Q either.
    QTest::keyClick(control<QComboBox>(window, "组合框1"), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.size(), 2);
    // A combo box picks entries by typed letters, so a Q that got through could change the group.
    // An index of -1 means that still nothing is chosen.
    QCOMPARE(control<QComboBox>(window, "组合框1")->currentIndex(), -1);
    QTest::keyClick(control<QPushButton>(window, "按钮答案"), Qt::Key_Q);
    QCOMPARE(quit.size(), 2);

    // The window manager's close asks nothing either.
    QVERIFY(window.close());
    // Two presses of Ctrl+Q and one close make three. The plain Q added nothing, and closing sends
    // the request once.
    QCOMPARE(quit.size(), 3);
    QCOMPARE(w.notices.texts, QStringList());
}

void TestScreen::textsShrinkToFit_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("stemRepeats"); // times a 20-character sentence is repeated
    QTest::addColumn<int>("answerLength");
    QTest::addColumn<QString>("expected"); // "set size", "shrunk" or "smallest"

    for (const QSize area : {QSize(1024, 768), QSize(1920, 1080), QSize(3840, 2160)}) {
        const QByteArray size = QByteArray::number(area.width()) + "x" + QByteArray::number(area.height());
        // The three kinds of row are the three outcomes of fitting a text: it fits at the set
        // size, it fits at some size in between, or it fits at no allowed size and stays at the
        // smallest. Each is tried at three scales, since both limits are scaled as well.
        QTest::newRow(size + ": short texts keep the set size") << area << 1 << 1 << "set size";
        QTest::newRow(size + ": long texts shrink") << area << 12 << 7 << "shrunk";
        QTest::newRow(size + ": no smaller than 12 px") << area << 400 << 200 << "smallest";
    }
}

void TestScreen::textsShrinkToFit()
{
    QFETCH(QSize, area);
    QFETCH(int, stemRepeats);
    QFETCH(int, answerLength);
    QFETCH(QString, expected);

    // A 24-point (32 px) stem and a 36-point (48 px) answer in a 200 × 120 box.
    Window w("[myset]\r\nq=24\r\n1a=36\r\n1h=120\r\n1w=200\r\n");
    MainWindow& window = w.open();
    window.setFixedSize(area);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const SceneScale scale = window.sceneScale();
    const Question question = questionWith(QStringLiteral("下列关于安全生产责任制的说法，正确的是").repeated(stemRepeats),
                                           QStringLiteral("A").repeated(answerLength));

    // The question is presented once in each of the two stem labels, because the fitting has to
    // work for whichever label is handed over.
    for (QLabel* stem : {control<QLabel>(window, "透明标签题干"), control<QLabel>(window, "透明标签题干滚动")}) {
        window.presentQuestion(question, *stem);
        const int stemPixels = stem->font().pixelSize();
        const int answerPixels = control<QLabel>(window, "标签答案")->font().pixelSize();
        // The answer keeps 15 scene pixels free on every side, so the 200 × 120 box leaves 170 ×
        // 90 for the text.
        const int frame = scale.length(15);
        const QRect answerBox = control<QLabel>(window, "标签答案")->rect().adjusted(frame, frame, -frame, -frame);
        if (expected == QLatin1String("set size")) {
            QCOMPARE(stemPixels, scale.length(32));
            QCOMPARE(answerPixels, scale.length(48));
        } else if (expected == QLatin1String("shrunk")) {
            // Strictly between both limits, so neither an unchanged font nor one that dropped
            // straight to the minimum passes. At 1920 × 1080 that means more than 17 and less than
            // 45 pixels.
            QVERIFY2(stemPixels < scale.length(32) && stemPixels > scale.length(12), qPrintable(QString::number(stemPixels)));
            QVERIFY2(answerPixels < scale.length(48) && answerPixels > scale.length(12),
                     qPrintable(QString::number(answerPixels)));
            QVERIFY(textFits(*stem, stem->contentsRect()));
            QVERIFY(textFits(*control<QLabel>(window, "标签答案"), answerBox));
            // The largest size that fits: one pixel more no longer does.
            QLabel larger;
            larger.setWordWrap(true);
            larger.setText(stem->text());
            QFont font = stem->font();
            font.setPixelSize(stemPixels + 1);
            larger.setFont(font);
            QVERIFY(!textFits(larger, stem->contentsRect()));
        } else {
            // At the smallest size the text is not expected to fit any more, so only the size is
            // checked.
            QCOMPARE(stemPixels, scale.length(12));
            QCOMPARE(answerPixels, scale.length(12));
        }
        // The options are part of what must fit.
        QVERIFY(stem->text().endsWith(QStringLiteral("D.丁\n")));
    }
}

void TestScreen::nothingToDrawSaysWhy_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("said");

    // The table gives the group its name, but the bank in the test makes it used up: the only 必答题
    // question is created already drawn.
    QTest::newRow("group used up") << "必答题"
                                   << "该组题已经抽完了！";
    QTest::newRow("no group chosen") << ""
                                     << "请先选择组别";
}

void TestScreen::nothingToDrawSaysWhy()
{
    QFETCH(QString, group);
    QFETCH(QString, said);

    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题\r\n抢答题").toUtf8());
    QString error;
    // The 1 marks the first question as drawn. The second belongs to a group that is never chosen,
    // so it stays at 0 in the check of the marks below.
    QVERIFY2(createBank(dirs.bankPath(),
                        {question(QStringLiteral("1"), QStringLiteral("必答题"), 1),
                         question(QStringLiteral("2"), QStringLiteral("抢答题"))},
                        &error),
             qPrintable(error));
    StartedProgram program(dirs);
    MainWindow& window = *program.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (!group.isEmpty())
        program.contest.chooseGroup(group);

    // One press starts the rolling and the next stops it. The message can only come with the
    // second, when there turns out to be no question to show.
    QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
    QVERIFY(control<QLabel>(window, "透明标签提示")->isVisible());
    QCOMPARE(control<QLabel>(window, "透明标签提示")->text(), said);
    // The smaller status text repeats the message, so both places always agree.
    QCOMPARE(control<QLabel>(window, "透明标签2")->text(), said);
    // Large: well above the stem's own size, and nothing else in the stem area.
    QVERIFY(control<QLabel>(window, "透明标签提示")->font().pixelSize() >= 48);
    QCOMPARE(control<QLabel>(window, "透明标签题干")->text(), QString());
    // A draw that found nothing must not touch the bank: the marks are exactly as they were
    // created.
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{1, 0}));

    // The next draw starts with a clean stem area.
    QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
    // The message goes when the rolling starts. The group is still empty, or still not chosen, so
    // the next press brings it back.
    QVERIFY(!control<QLabel>(window, "透明标签提示")->isVisible());
    QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
    QVERIFY(control<QLabel>(window, "透明标签提示")->isVisible());
}

void TestScreen::stageAtAnyAspectRatio_data()
{
    QTest::addColumn<QSize>("area");
    // These cover margins at the sides (1920 × 1080, 1280 × 800, 3840 × 2160), margins above and
    // below (1080 × 1920) and no margins at all (1024 × 768, 800 × 600).
    for (const QSize area :
         {QSize(1920, 1080), QSize(1280, 800), QSize(1080, 1920), QSize(1024, 768), QSize(800, 600), QSize(3840, 2160)})
        QTest::newRow(QByteArray::number(area.width()) + "x" + QByteArray::number(area.height())) << area;
}

void TestScreen::stageAtAnyAspectRatio()
{
    QFETCH(QSize, area);

    Window w;
    // The pictures have to lie in the image folder before open() builds the window, which is why
    // Window writes its files separately from opening.
    w.dirs.writeProgramFile(QStringLiteral("image/背景.jpg"), pngBytes(markedBackground()));
    w.dirs.writeProgramFile(QStringLiteral("image/题头.jpg"), pngBytes(edgedHeader()));
    MainWindow& window = w.open();
    window.setFixedSize(area);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const SceneScale scale = window.sceneScale();
    const QRect scene = scale.sceneRect();
    // The header band's rows, with the header picture itself shown.
    const int bandMiddle = scale.map(QPoint(0, 55)).y();
    // Taken first, because paintedStage() hides the controls for good.
    const QImage withHeader = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage stage = paintedStage(window);
    QCOMPARE(stage.size(), area);

    // The background's marks land where the scene puts them, square: the
    // picture is scaled with the scene, not stretched over the window.
    for (const QRect& mark : {kLeftMark, kRightMark}) {
        // QRect::center() rounds down: for x = 36 to 43 it gives 39. Adding 1 gives 40, the true
        // middle of the eight pixels, so the scaled point stays well inside the mark.
        const QPoint centre = scale.map(mark.center() + QPoint(1, 1));
        const QString where =
            QStringLiteral("mark at scene (%1, %2), window (%3, %4)").arg(mark.x()).arg(mark.y()).arg(centre.x()).arg(centre.y());
        // Measured across and down separately. A background stretched to a 1920 × 1080 window
        // would make the mark 15 wide and 11 high, whereas scaled with the scene it is 11 both
        // ways. One pixel is allowed for rounding.
        const int across = darkRun(stage, centre, QPoint(1, 0));
        const int down = darkRun(stage, centre, QPoint(0, 1));
        QVERIFY2(qAbs(across - scale.length(8)) <= 1 && qAbs(down - scale.length(8)) <= 1,
                 qPrintable(where + QStringLiteral(": %1 × %2 dark pixels").arg(across).arg(down)));
    }

    // Each margin repeats the background's edge beside it.
    const auto check = [&](const QPoint& p, const QColor& expected, const char* what) {
        // Read from the picture without controls, so that a button or label cannot hide the
        // background at the tested point.
        const QColor shown = stage.pixelColor(p);
        QVERIFY2(closeColour(shown, expected, 4), qPrintable(QStringLiteral("%1 at (%2, %3): %4, not %5")
                                                                 .arg(QLatin1String(what))
                                                                 .arg(p.x())
                                                                 .arg(p.y())
                                                                 .arg(shown.name(), expected.name())));
    };
    // All three rows lie below the 110 pixels of the header band, and each has its own green, so a
    // margin filled with one flat colour would fail.
    for (const int sceneY : {150, 400, 700}) {
        const int y = scale.map(QPoint(0, sceneY)).y();
        if (scene.left() > 0) {
            // The outermost column and the one touching the scene must show the same colour: the
            // edge pixel is repeated outwards, not continued as a gradient or mirrored.
            check(QPoint(0, y), gradientColour(0, sceneY), "left margin");
            check(QPoint(scene.left() - 1, y), gradientColour(0, sceneY), "left margin");
        }
        if (scene.right() < area.width() - 1)
            check(QPoint(area.width() - 1, y), gradientColour(1023, sceneY), "right margin");
    }
    // Above and below, red tells the columns apart. The row repeated is 0 at the top and 767 at
    // the bottom. Sizes without margins skip these checks, since there is nothing to continue.
    for (const int sceneX : {100, 512, 900}) {
        const int x = scale.map(QPoint(sceneX, 0)).x();
        if (scene.top() > 0)
            check(QPoint(x, 0), gradientColour(sceneX, 0), "top margin");
        if (scene.bottom() < area.height() - 1)
            check(QPoint(x, area.height() - 1), gradientColour(sceneX, 767), "bottom margin");
    }

    // The header band runs from edge to edge, its outer columns continued.
    const auto checkBand = [&](const QPoint& p, const QColor& expected) {
        // This uses the picture grabbed with the controls shown. The tolerance is wider than for
        // the background because the pure columns are only four pixels wide and scaling blends
        // them with the grey beside them.
        const QColor shown = withHeader.pixelColor(p);
        QVERIFY2(
            closeColour(shown, expected, 12),
            qPrintable(
                QStringLiteral("header band at (%1, %2): %3, not %4").arg(p.x()).arg(p.y()).arg(shown.name(), expected.name())));
    };
    checkBand(QPoint(0, bandMiddle), kHeaderLeft);
    checkBand(QPoint(area.width() - 1, bandMiddle), kHeaderRight);
    // The middle of the left margin, to catch a band that reaches the edge but leaves a gap on the
    // way. Without a margin this is simply column 0 again.
    checkBand(QPoint(scene.left() / 2, bandMiddle), kHeaderLeft);
}

void TestScreen::sceneWindowShowsThePictureAsBefore_data()
{
    QTest::addColumn<QSize>("pictureSize");
    // Three cases that need different work: no scaling at all, enlarging with a changed aspect
    // ratio, and shrinking by exactly half.
    QTest::newRow("the scene's own size") << kSceneSize;
    QTest::newRow("smaller, another shape") << QSize(640, 400);
    QTest::newRow("larger") << QSize(2048, 1536);
}

void TestScreen::sceneWindowShowsThePictureAsBefore()
{
    QFETCH(QSize, pictureSize);

    // In the 1024 × 768 window there are no margins: every pixel is the
    // picture stretched to the window as it always was.
    const QImage picture = markedBackground().scaled(pictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Window w;
    w.dirs.writeProgramFile(QStringLiteral("image/背景.jpg"), pngBytes(picture));
    MainWindow& window = w.open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), kSceneSize);
    // The expected picture takes the nearest pixel and does not smooth. Each pixel is compared
    // exactly, so painting with a smoother method would fail here even if it looked better.
    const QImage expected = picture.scaled(kSceneSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    QVERIFY(paintedStage(window) == expected);
}

void TestScreen::messagesDoNotGoStale_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("messageStays");

    // The rule behind the rows: whatever moves the contest on removes the message, even choosing
    // the same group again. Keys that act on a question leave it alone when there is no question.
    QTest::newRow("another group chosen") << "choose" << false;
    QTest::newRow("the same group chosen again") << "choose same" << false;
    QTest::newRow("rolling started") << "roll" << false;
    QTest::newRow("last draw undone") << "undo" << false;
    QTest::newRow("显隐答案 with no question") << "answer button" << true;
    QTest::newRow("PageUp with no question") << "page up" << true;
}

void TestScreen::messagesDoNotGoStale()
{
    QFETCH(QString, action);
    QFETCH(bool, messageStays);

    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题\r\n抢答题").toUtf8());
    QString error;
    QVERIFY2(createBank(dirs.bankPath(),
                        {question(QStringLiteral("1"), QStringLiteral("必答题")),
                         question(QStringLiteral("2"), QStringLiteral("抢答题"))},
                        &error),
             qPrintable(error));
    StartedProgram program(dirs);
    MainWindow& window = *program.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* drawButton = control<QPushButton>(window, "按钮抽题");
    auto* notice = control<QLabel>(window, "透明标签提示");
    auto* answer = control<QLabel>(window, "标签答案");

    // The group's one question, then nothing left.
    program.contest.chooseGroup(QStringLiteral("必答题"));
    // Presses one and two draw the group's only question. Three and four roll again and find
    // nothing left, so the message is up when the tested action starts.
    for (int press = 0; press < 4; ++press)
        QTest::mouseClick(drawButton, Qt::LeftButton);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("该组题已经抽完了！"));

    if (action == QLatin1String("choose")) {
        program.contest.chooseGroup(QStringLiteral("抢答题"));
    } else if (action == QLatin1String("choose same")) {
        program.contest.chooseGroup(QStringLiteral("必答题"));
    } else if (action == QLatin1String("roll")) {
        QTest::mouseClick(drawButton, Qt::LeftButton);
    } else if (action == QLatin1String("undo")) {
        // There is one draw to take back, the question from before the message, so this must
        // succeed. The empty draw after it is not an entry of its own.
        QVERIFY(program.contest.undoLastDraw());
    } else if (action == QLatin1String("answer button")) {
        QTest::mouseClick(control<QPushButton>(window, "按钮答案"), Qt::LeftButton);
    } else {
        QTest::keyClick(&window, Qt::Key_PageUp);
    }
    QCOMPARE(notice->isVisible(), messageStays);
    // No empty box, and nothing over the message.
    QVERIFY(!answer->isVisible());
    QVERIFY(!program.contest.answerShown());
}

void TestScreen::answerPlacement_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QString>("pos"); // empty: no such line
    QTest::addColumn<bool>("subjective");

    // Four sizes with two kinds of question and two placements, plus one row for each size without
    // the line, and two rows for odd values.
    for (const QSize area : {QSize(1024, 768), QSize(1920, 1080), QSize(1080, 1920), QSize(800, 600)}) {
        const QByteArray size = QByteArray::number(area.width()) + "x" + QByteArray::number(area.height());
        for (const bool subjective : {false, true}) {
            const QByteArray kind = subjective ? " subjective box" : " objective box";
            QTest::newRow(size + kind + ", below") << area << "below" << subjective;
            QTest::newRow(size + kind + ", over") << area << "over" << subjective;
        }
        QTest::newRow(size + ", no pos line") << area << "" << true;
    }
    // Spaces around the value and its case do not matter. Any other unknown word counts as over,
    // just as a missing line does.
    QTest::newRow("BELOW in capitals") << QSize(1024, 768) << " BELOW " << true;
    QTest::newRow("an unknown value is over") << QSize(1024, 768) << "under" << true;
}

void TestScreen::answerPlacement()
{
    QFETCH(QSize, area);
    QFETCH(QString, pos);
    QFETCH(bool, subjective);

    // The shipped box sizes; under the subjective box (300 of the area's 400
    // pixels) a one-line question with two options, under the objective one
    // a long question with four.
    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题").toUtf8());
    QByteArray settings = "[myset]\r\n";
    for (const auto& [key, value] : shippedDisplaySizes())
        settings += key.toUtf8() + '=' + value.toUtf8() + "\r\n";
    // The pos line goes at the end of [myset]. An empty value leaves the line out, which is not
    // the same as writing pos= with nothing after it.
    if (!pos.isEmpty())
        settings += "pos=" + pos.toUtf8() + "\r\n";
    dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), settings);
    QuestionValues values = question(QStringLiteral("1"), QStringLiteral("必答题"));
    if (subjective) {
        values.insert(QStringLiteral("题干"), QStringLiteral("简述安全生产责任制的要求。"));
    } else {
        values.insert(QStringLiteral("题干"), QStringLiteral("下列关于安全生产责任制的说法，正确的是哪一项？").repeated(3));
        // The question helper fills in only two options. The objective question gets two more, so
        // that the stem has enough text to be short of room above its box.
        values.insert(QStringLiteral("选项三"), QStringLiteral("丙"));
        values.insert(QStringLiteral("选项四"), QStringLiteral("丁"));
    }
    values.insert(QStringLiteral("是否主观题"), subjective ? 1 : 0);
    values.insert(QStringLiteral("答案"), subjective ? QStringLiteral("责任到人，层层落实") : QStringLiteral("A"));
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {values}, &error), qPrintable(error));
    StartedProgram program(dirs);
    MainWindow& window = *program.window;
    window.setFixedSize(area);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const SceneScale scale = window.sceneScale();
    program.contest.chooseGroup(QStringLiteral("必答题"));
    program.contest.pressDraw();
    program.contest.pressDraw();
    auto* stem = control<QLabel>(window, "透明标签题干");
    auto* answer = control<QLabel>(window, "标签答案");
    const QRect stemArea = scale.map(QRect(72, 232, 880, 400));
    QCOMPARE(stem->geometry(), stemArea);
    // The size without an answer on show is the measure for both later checks: the stem may not
    // grow beside the box, and it must return to exactly this size.
    const int fullStemPixels = stem->font().pixelSize();

    program.contest.toggleAnswer();
    QVERIFY(answer->isVisible());
    // Only the size of the mapped rectangle is used, so the position given here, (0, 0), does not
    // matter.
    const QSize box = scale.map(subjective ? QRect(0, 0, 760, 300) : QRect(0, 0, 320, 180)).size();
    QCOMPARE(answer->size(), box);
    // The expected placement is worked out with the same trimming and ignored case, so the row "
    // BELOW " lands in this branch and "under" in the other.
    if (pos.trimmed().compare(QLatin1String("below"), Qt::CaseInsensitive) == 0) {
        // At the bottom of the stem area, centred, and the stem above it,
        // read whole in a size no larger than before.
        QVERIFY2(qAbs(answer->geometry().bottom() - stemArea.bottom()) <= 1, qPrintable(QString::number(answer->y())));
        QVERIFY(qAbs(answer->geometry().center().x() - stemArea.center().x()) <= 1);
        QCOMPARE(stem->geometry().topLeft(), stemArea.topLeft());
        QCOMPARE(stem->width(), stemArea.width());
        // With the subjective box, 300 of the 400 scene pixels go to the answer and about 100
        // remain for the stem. The one extra pixel allows for heights that are rounded separately.
        QVERIFY2(stem->height() + answer->height() <= stemArea.height() + 1,
                 qPrintable(QStringLiteral("%1 + %2 > %3").arg(stem->height()).arg(answer->height()).arg(stemArea.height())));
        QVERIFY(stem->geometry().bottom() <= answer->geometry().top());
        QVERIFY(textFits(*stem, stem->contentsRect()));
        QVERIFY(stem->font().pixelSize() <= fullStemPixels);
        QVERIFY(stem->font().pixelSize() >= scale.length(12));
    } else {
        // Over the middle of the question, as it has always been.
        const QRect over = subjective ? QRect(132, 254, 760, 300) : QRect(352, 314, 320, 180);
        QCOMPARE(answer->geometry(), scale.map(over));
        QCOMPARE(stem->geometry(), stemArea);
        QCOMPARE(stem->font().pixelSize(), fullStemPixels);
    }

    // Hidden, the answer gives the stem its whole area back.
    program.contest.toggleAnswer();
    QVERIFY(!answer->isVisible());
    QCOMPARE(stem->geometry(), stemArea);
    QCOMPARE(stem->font().pixelSize(), fullStemPixels);
}

void TestScreen::consoleSwitchesAnswerPlacement()
{
    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题").toUtf8());
    // A comment line, another section and no pos line: everything a careless rewrite of the file
    // would lose.
    const QByteArray settings = "; sizes for the hall\r\n[myset]\r\nq=24\r\n2h=300\r\n2w=760\r\n[timer]\r\n1t=30\r\n";
    dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), settings);
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {question(QStringLiteral("1"), QStringLiteral("必答题"))}, &error), qPrintable(error));
    StartedProgram program(dirs);
    MainWindow& window = *program.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    program.windows->openConsole();
    ConsoleWindow& console = *program.windows->console();
    auto* below = control<QCheckBox>(console, "答案不遮挡题目");
    // Without a pos line the answer lies over the question, so the switch starts unchecked.
    QVERIFY(!below->isChecked());

    program.contest.chooseGroup(QStringLiteral("必答题"));
    program.contest.pressDraw();
    program.contest.pressDraw();
    program.contest.toggleAnswer();
    auto* answer = control<QLabel>(window, "标签答案");
    auto* stem = control<QLabel>(window, "透明标签题干");
    // Measured after the console has opened and the answer is shown, so it already includes any
    // change of the audience window's size.
    const QRect over = answer->geometry();

    QVERIFY(answer->isVisible());
    // Saved to the file, every other line kept; the shown answer moves at once.
    below->click();
    QCOMPARE(readDisplaySettings(dirs.paths().displaySettingsFile()).answerPlacement, AnswerPlacement::Below);
    // Everything in front of [timer] must still open the file unchanged, with room after it for
    // the new line. Together with the next check this shows that the placement was added at the
    // end of its own section.
    QVERIFY(dirs.readProgramFile(QStringLiteral("data/字号大小.ini")).startsWith(settings.left(settings.indexOf("[timer]"))));
    QVERIFY(dirs.readProgramFile(QStringLiteral("data/字号大小.ini")).contains("[timer]\r\n1t=30\r\n"));
    // With two screens the console sends the audience window full screen: scene units are mapped.
    const QRect stemArea = window.sceneScale().map(QRect(72, 232, 880, 400));
    QVERIFY(qAbs(answer->geometry().bottom() - stemArea.bottom()) <= 1);
    // The stem gives up the space the box now takes. It is laid out again at once, without another
    // draw or another press for the answer.
    QVERIFY(stem->height() < stemArea.height());

    below->click();
    // Switching back writes over into the file, and box and stem return to the rectangles they had
    // before.
    QCOMPARE(readDisplaySettings(dirs.paths().displaySettingsFile()).answerPlacement, AnswerPlacement::Over);
    QCOMPARE(answer->geometry(), over);
    QCOMPARE(stem->geometry(), stemArea);
    QCOMPARE(program.notices.texts, QStringList());

    // A placement the file cannot keep is not shown either: the box stays,
    // the switch goes back, and the presenter is told which file failed.
    saveStepFails = [](SaveStep) { return true; };
    // The hook is a global and a failing check returns from the function at once. The guard clears
    // it on every way out, or later saves in the same run would fail too.
    const auto restore = qScopeGuard([] { saveStepFails = nullptr; });
    below->click();
    // The click had already checked the box, so the console must uncheck it itself once saving
    // fails. Otherwise switch, file and stage would disagree.
    QVERIFY(!below->isChecked());
    QCOMPARE(answer->geometry(), over);
    QCOMPARE(stem->geometry(), stemArea);
    QCOMPARE(readDisplaySettings(dirs.paths().displaySettingsFile()).answerPlacement, AnswerPlacement::Over);
    // One message in all: the two successful saves before said nothing, as checked above, and the
    // failed one is reported once, although setting the switch back changes it a second time.
    QCOMPARE(program.notices.texts.size(), 1);
    QVERIFY2(program.notices.texts.constFirst().contains(QStringLiteral("字号大小.ini")),
             qPrintable(program.notices.texts.constFirst()));
}

QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
