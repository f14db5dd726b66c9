// The audience window on real venue screens: the scene scaled to any size,
// full screen on a chosen screen, the way out, texts that always fit, and
// what a draw with nothing to show says. Runs with three offscreen screens:
// laptop 1366 × 768 at (0, 0), projector 1920 × 1080 at (1366, 0) and
// netbook 800 × 600 at (3286, 0).
#include "app/Startup.h"
#include "core/Contest.h"
#include "gui/ContestKeys.h"
#include "gui/ContestWindows.h"
#include "gui/Fonts.h"
#include "gui/MainWindow.h"
#include "gui/PictureBox.h"
#include "gui/SceneScale.h"
#include "support/TestSupport.h"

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
};

namespace {

// A window over program directories with the groups and the sizes given.
struct Window {
    explicit Window(const QByteArray& settings = "[myset]\r\nq=24\r\n1a=50\r\n1h=100\r\n1w=100\r\n2a=20\r\n2h=200\r\n2w=400\r\n")
    {
        dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题\r\n抢答题").toUtf8());
        dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), settings);
    }
    MainWindow& open()
    {
        windows = std::make_unique<ContestWindows>(contest, dirs.paths(), notices);
        return windows->audience();
    }
    TestDirectories dirs;
    QuestionStore store;
    Contest contest{store};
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
    const QRect needed = metrics.boundingRect(box, flags, label.text());
    const int height = label.wordWrap() ? needed.height() : metrics.tightBoundingRect(label.text()).height();
    return needed.width() <= box.width() && height <= box.height();
}

} // namespace

void TestScreen::initTestCase()
{
    installChineseFonts();
    QCOMPARE(QGuiApplication::screens().size(), 3);
}

void TestScreen::scaling_data()
{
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
    QTest::newRow("3840 x 2160") << QSize(3840, 2160) << 2.8125 << QPoint(480, 0) << QRect(2325, 1957, 450, 157)
                                 << QRect(682, 652, 2475, 1125);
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

    const SceneScale scale = SceneScale::fitting(area);
    QCOMPARE(scale.factor, factor);
    QCOMPARE(scale.offset, offset);
    QVERIFY(QRect(QPoint(0, 0), area).contains(scale.sceneRect()));

    // The real controls stand where the scale puts them, their fonts scaled
    // with them: the stem's 24 points are 32 scene pixels.
    Window w;
    MainWindow& window = w.open();
    window.setFixedSize(area);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->geometry(), drawButton);
    QCOMPARE(control<QLabel>(window, "透明标签题干")->geometry(), stem);
    QCOMPARE(control<QLabel>(window, "透明标签题干")->font().pixelSize(), scale.length(32));
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->font().pixelSize(), scale.length(21));
    QCOMPARE(control<PictureBox>(window, "图片框1")->geometry(), scale.map(QRect(0, 0, 1024, 110)));
    QCOMPARE(control<QComboBox>(window, "组合框1")->geometry(), scale.map(QRect(480, 702, 140, 20)));

    // The answer box follows the settings in scene units: 100 × 100 centred, 20 lower.
    window.presentQuestion(questionWith(QStringLiteral("题"), QStringLiteral("A")), *control<QLabel>(window, "透明标签题干"));
    QCOMPARE(control<QLabel>(window, "标签答案")->geometry(), scale.map(QRect(462, 354, 100, 100)));
    QCOMPARE(control<QLabel>(window, "标签答案")->font().pixelSize(), scale.length(67));
}

void TestScreen::screenChoice_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("screen"); // empty: none

    QTest::newRow("first by number") << "1"
                                     << "laptop";
    QTest::newRow("a number in Qt's order") << "3"
                                            << "projector";
    QTest::newRow("by name") << "projector"
                             << "projector";
    QTest::newRow("number 0") << "0"
                              << "";
    QTest::newRow("past the last") << "4"
                                   << "";
    QTest::newRow("a number with a sign") << "-1"
                                          << "";
    QTest::newRow("unknown name") << "hdmi"
                                  << "";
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
    TestDirectories dirs;
    QProcess program;
    program.setProgram(QStringLiteral(QUIZDRAW_PROGRAM));
    program.setArguments({QStringLiteral("--screen"), QStringLiteral("hdmi")});
    program.start();
    QVERIFY(program.waitForFinished(30000));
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
    QCOMPARE(window.geometry(), QRect(1366, 0, 1024, 768));
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->geometry(), QRect(656, 696, 160, 56));

    // F11 wherever the focus is: full screen on the window's own screen.
    control<QPushButton>(window, "按钮抽题")->setFocus();
    QTest::keyClick(control<QPushButton>(window, "按钮抽题"), Qt::Key_F11);
    QTRY_VERIFY(window.isFullScreen());
    QTRY_COMPARE(window.geometry(), projector->geometry());
    QCOMPARE(window.screen(), projector);
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->geometry(), QRect(1162, 979, 225, 79));
    QCOMPARE(window.sceneScale().offset, QPoint(240, 0));
    QVERIFY(!w.contest.rollingTimer()->isActive()); // F11 is not the draw button's key

    QTest::keyClick(control<QComboBox>(window, "组合框1"), Qt::Key_F11);
    QTRY_VERIFY(!window.isFullScreen());
    QTRY_COMPARE(window.size(), QSize(1024, 768));
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->geometry(), QRect(656, 696, 160, 56));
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
    QCOMPARE(control<QPushButton>(window, "按钮抽题")->geometry(), QRect(512, 544, 125, 44));
    QTest::keyClick(control<QPushButton>(window, "按钮抽题"), Qt::Key_F11);
    QTRY_COMPARE(window.geometry(), netbook->geometry());
    QTest::keyClick(control<QPushButton>(window, "按钮抽题"), Qt::Key_F11);
    QTRY_COMPARE(window.size(), QSize(800, 600));

    // A screen as large as the scene or larger starts the window as it always has.
    Window laptop;
    MainWindow& usual = laptop.open();
    usual.showOn(screenNamed(QStringLiteral("laptop")), false);
    QVERIFY(QTest::qWaitForWindowExposed(&usual));
    QCOMPARE(usual.geometry(), QRect(0, 0, 1024, 768));
    QCOMPARE(usual.sceneScale(), SceneScale{});
}

void TestScreen::quitKeysAndClose()
{
    Window w;
    MainWindow& window = w.open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy quit(&window.keys(), &ContestKeys::quitRequested);

    QTest::keyClick(control<QPushButton>(window, "按钮抽题"), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.size(), 1);
    QVERIFY(!w.contest.rollingTimer()->isActive());
    // Not a letter typed into the chooser, and not the plain Q either.
    QTest::keyClick(control<QComboBox>(window, "组合框1"), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.size(), 2);
    QCOMPARE(control<QComboBox>(window, "组合框1")->currentIndex(), -1);
    QTest::keyClick(control<QPushButton>(window, "按钮答案"), Qt::Key_Q);
    QCOMPARE(quit.size(), 2);

    // The window manager's close asks nothing either.
    QVERIFY(window.close());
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

    for (QLabel* stem : {control<QLabel>(window, "透明标签题干"), control<QLabel>(window, "透明标签题干滚动")}) {
        window.presentQuestion(question, *stem);
        const int stemPixels = stem->font().pixelSize();
        const int answerPixels = control<QLabel>(window, "标签答案")->font().pixelSize();
        const int frame = scale.length(15);
        const QRect answerBox = control<QLabel>(window, "标签答案")->rect().adjusted(frame, frame, -frame, -frame);
        if (expected == QLatin1String("set size")) {
            QCOMPARE(stemPixels, scale.length(32));
            QCOMPARE(answerPixels, scale.length(48));
        } else if (expected == QLatin1String("shrunk")) {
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

    QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
    QVERIFY(control<QLabel>(window, "透明标签提示")->isVisible());
    QCOMPARE(control<QLabel>(window, "透明标签提示")->text(), said);
    QCOMPARE(control<QLabel>(window, "透明标签2")->text(), said);
    // Large: well above the stem's own size, and nothing else in the stem area.
    QVERIFY(control<QLabel>(window, "透明标签提示")->font().pixelSize() >= 48);
    QCOMPARE(control<QLabel>(window, "透明标签题干")->text(), QString());
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{1, 0}));

    // The next draw starts with a clean stem area.
    QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
    QVERIFY(!control<QLabel>(window, "透明标签提示")->isVisible());
    QTest::mouseClick(control<QPushButton>(window, "按钮抽题"), Qt::LeftButton);
    QVERIFY(control<QLabel>(window, "透明标签提示")->isVisible());
}

QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
