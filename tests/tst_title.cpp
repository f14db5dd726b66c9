// The contest's title over the header band: its place in the display
// settings file, how it is drawn beside the answer timer, and the settings
// window's field that changes it.
#include "core/contest/AnswerTimer.h"
#include "core/files/DisplaySettingsFile.h"
#include "gui/console/ContestWindows.h"
#include "gui/settings/SettingsWindow.h"
#include "gui/stage/HeaderTitle.h"
#include "gui/stage/MainWindow.h"
#include "gui/timer/TimerDisplay.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// The path is relative to the program directory; the fixtures write it there and the tests read
// the same file back to check its bytes.
const QString kSettings = QStringLiteral("data/字号大小.ini");
// Has no title section, so a test that starts from it starts without a title. Its CRLF line ends
// matter because tests compare these bytes exactly.
const QByteArray kSizes = "[myset]\r\nq=24\r\n[timer]\r\n1t=30\r\n2t=60\r\n";

// A program directory whose settings file holds settings, and a contest on it.
struct TitleProgram {
    // The body runs once the members exist, so both files are written after bank and contest are
    // constructed but before a derived class or a test builds a window on them.
    explicit TitleProgram(const QByteArray& settings = kSizes)
    {
        dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QStringLiteral("必答题").toUtf8());
        dirs.writeProgramFile(kSettings, settings);
    }
    TestDirectories dirs;
    QuestionStore store;
    // bank refers to store and contest to bank, so the three must stay declared in this order.
    ContestBank bank{store};
    Contest contest{bank};
    RecordingNotices notices;
};

// The audience window of such a program, with the answer timer's digits in the band.
struct Band : TitleProgram {
    explicit Band(const QByteArray& settings = kSizes)
        : TitleProgram(settings)
    {
        // Made in the body rather than as an initialiser: the base class has written the settings
        // file by now, and the window takes its title from there.
        window = std::make_unique<MainWindow>(contest, dirs.paths(), notices);
        timer.setSettingsSource([] {
            TimerSettings s;
            s.objectiveSeconds = 120;
            return s;
        });
        window->showTimer(timer);
    }
    HeaderTitle& title() const { return *control<HeaderTitle>(*window, "比赛标题"); }
    // The header band as it shows now.
    QImage grabBand() const
    {
        // The header area is given in scene units, so it is mapped to window pixels first. A fixed
        // format without alpha lets two grabs be compared by colour alone.
        return window->grab(window->sceneScale().map(MainWindow::headerArea())).toImage().convertToFormat(QImage::Format_RGB32);
    }
    void showAt(const QSize& size)
    {
        // resize() keeps within the widget's size limits, so both are lifted first; otherwise a
        // requested size could be clamped.
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(size);
        window->show();
        // A failed check returns from this helper only, not from the test that called it.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    FakeClock clock;
    RecordingSound sound;
    AnswerTimer timer{clock, sound};
    // Declared last so that it is destroyed first, while the timer it shows and the contest it was
    // built on still exist.
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Each slot builds its own directories or program, so no state passes from one test to the next. A
// slot ending in _data supplies the rows for the slot of the same name without that ending.
class TestTitle : public QObject {
    Q_OBJECT
private slots:
    void fileRoundTrip_data();
    void fileRoundTrip();
    void writeKeepsOtherLines();
    void fittedBesideTheTimer_data();
    void fittedBesideTheTimer();
    void emptyLeavesTheBandAsItWas();
    void settingsWindowShowsAtOnce();
    void settingsWindowRefusesABadSize();
};

void TestTitle::fileRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<ContestTitle>("read");

    QTest::newRow("chinese") << QStringLiteral("第十届安全知识竞赛") << 60
                             << ContestTitle{QStringLiteral("第十届安全知识竞赛"), 60};
    // Characters an ini line gives meaning to stay part of the value.
    QTest::newRow("= and ;") << QStringLiteral("A=B; C#1 [决赛]") << 48 << ContestTitle{QStringLiteral("A=B; C#1 [决赛]"), 48};
    // Blanks at both ends are dropped when the title goes through the file.
    QTest::newRow("blanks around") << QStringLiteral("  决赛  ") << 48 << ContestTitle{QStringLiteral("决赛"), 48};
    // An ini value occupies one line, so the break must come back as a single space instead of
    // cutting the title short.
    QTest::newRow("line break") << QStringLiteral("第一行\n第二行") << 30 << ContestTitle{QStringLiteral("第一行 第二行"), 30};
    QTest::newRow("empty") << QString() << 48 << ContestTitle{};
}

void TestTitle::fileRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(ContestTitle, read);
    TestDirectories dirs;
    dirs.writeProgramFile(kSettings, kSizes);
    const QString path = dirs.paths().displaySettingsFile();
    QString error;
    QVERIFY2(SettingsStore(path, QString()).setTitle({text, size}, &error), qPrintable(error));
    // The value is read by a separate function from the file itself, so this covers what was
    // written and not just what the store remembers.
    QCOMPARE(readDisplaySettings(path).title, read);
}

void TestTitle::writeKeepsOtherLines()
{
    TestDirectories dirs;
    const QString path = dirs.paths().displaySettingsFile();
    // Without the section: no title, the default size; a size the program
    // cannot use also gives the default.
    dirs.writeProgramFile(kSettings, kSizes);
    QCOMPARE(readDisplaySettings(path).title, ContestTitle{});
    dirs.writeProgramFile(kSettings, kSizes + "[title]\r\ntext=决赛\r\nsize=0\r\n");
    QCOMPARE(readDisplaySettings(path).title, (ContestTitle{QStringLiteral("决赛"), 48}));

    // Puts the file back to one without a title section, so the first write below has to add the
    // section and the second has to replace it.
    dirs.writeProgramFile(kSettings, kSizes);
    QVERIFY(SettingsStore(path, QString()).setTitle({QStringLiteral("决赛"), 40}));
    // The new section must come after the existing bytes, which stay unchanged down to their line
    // ends.
    QVERIFY(dirs.readProgramFile(kSettings).startsWith(kSizes));
    QVERIFY(SettingsStore(path, QString()).setTitle({QStringLiteral("半决赛"), 40}));
    const QByteArray after = dirs.readProgramFile(kSettings);
    QVERIFY(after.startsWith(kSizes));
    // A second write that appended another section would leave two here.
    QCOMPARE(after.count("[title]"), 1);
    QCOMPARE(readDisplaySettings(path).title, (ContestTitle{QStringLiteral("半决赛"), 40}));
    QCOMPARE(readIniValue(path, kDisplaySection, QStringLiteral("q")), QStringLiteral("24"));
}

void TestTitle::fittedBesideTheTimer_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shrunk");

    const QString shortTitle = QStringLiteral("决赛");
    // Full-width characters are about as wide as the font is high: these 26 need some 1248 scene
    // pixels at size 48, while the two of the short title need about 96.
    const QString longTitle = QStringLiteral("二〇二六年度全市职工安全生产与消防知识竞赛总决赛现场");
    QTest::newRow("short") << QSize(1024, 768) << shortTitle << false;
    QTest::newRow("long") << QSize(1024, 768) << longTitle << true;
    QTest::newRow("short, 4K") << QSize(3840, 2160) << shortTitle << false;
    QTest::newRow("long, 4K") << QSize(3840, 2160) << longTitle << true;
}

void TestTitle::fittedBesideTheTimer()
{
    QFETCH(QSize, windowSize);
    QFETCH(QString, text);
    QFETCH(bool, shrunk);
    // The title reaches the window only through the settings file here; setTitle() is never
    // called.
    Band band(kSizes + "[title]\r\ntext=" + text.toUtf8() + "\r\nsize=48\r\n");
    band.showAt(windowSize);
    QCOMPARE(band.window->size(), windowSize);
    const SceneScale scale = band.window->sceneScale();
    HeaderTitle& title = band.title();
    QVERIFY(title.isVisible());
    QCOMPARE(title.title().text, text);

    // Drawn at the window's own resolution: the scene's 48 pixels scaled, not a picture enlarged.
    const int full = scale.length(48);
    // A long title may shrink, but not below 12 scene pixels, scaled like the full size.
    if (shrunk)
        QVERIFY2(title.pixelSize() < full && title.pixelSize() >= scale.length(12),
                 qPrintable(QString::number(title.pixelSize())));
    else
        QCOMPARE(title.pixelSize(), full);

    // Left of the widest text the timer can show, inside the band.
    auto* timer = control<TimerDisplay>(*band.window, "计时显示");
    // textRect() is relative to the title widget; moving it by pos() puts it in the coordinates
    // that x() and geometry() use below.
    const QRectF shownText = title.textRect().translated(title.pos());
    // Measured from the widest text the timer can show, not the current one, so the title stays
    // clear as the digits change.
    const qreal timerLeft = timer->x() + timer->widestTextLeft();
    QVERIFY2(shownText.right() < timerLeft, qPrintable(QStringLiteral("%1 reaches %2").arg(shownText.right()).arg(timerLeft)));
    QVERIFY(shownText.left() >= title.x());
    // QRect::bottom() is the last row inside, so one is added to get the edge: top 0 and height 60
    // give 59, the edge being 60. The same whole-pixel rounding is why the centres below may
    // differ by one.
    QVERIFY(shownText.top() >= title.y() && shownText.bottom() <= title.geometry().bottom() + 1);
    // A short title sits in the middle of the band.
    if (!shrunk)
        QVERIFY(qAbs(shownText.center().x() - title.geometry().center().x()) <= 1.0);

    // Its white letters are on screen where it says.
    const QImage pixels = band.window->grab(shownText.toAlignedRect()).toImage();
    // Smoothed letter edges blend with the background, so a single pure white pixel is enough, and
    // both loops stop at the first.
    bool white = false;
    for (int y = 0; y < pixels.height() && !white; ++y) {
        for (int x = 0; x < pixels.width() && !white; ++x)
            white = pixels.pixelColor(x, y) == QColor(Qt::white);
    }
    QVERIFY(white);
}

void TestTitle::emptyLeavesTheBandAsItWas()
{
    Band band;
    band.showAt(QSize(1024, 768));
    const QImage before = band.grabBand();
    band.title().setTitle({QStringLiteral("决赛"), 48});
    // Shows that a title does change the band; without this, the last comparison would also pass
    // if titles were never drawn.
    QVERIFY(band.grabBand() != before);
    // A title of blanks alone must count as empty.
    band.title().setTitle({QStringLiteral("   "), 48});
    QCOMPARE(band.grabBand(), before);
}

void TestTitle::settingsWindowShowsAtOnce()
{
    TitleProgram program;
    ContestWindows windows(program.bank, program.contest, program.dirs.paths(), program.notices);
    windows.audience().show();
    // Queued before openSettings(), which blocks while the dialog is open; the dialog's own event
    // loop then runs this function, which plays the user.
    QTimer::singleShot(0, [] {
        auto* settings = qobject_cast<SettingsWindow*>(QApplication::activeModalWidget());
        QVERIFY(settings);
        // The field lies below every control the window had, none of which moves.
        auto* field = control<QLineEdit>(*settings, "编辑框比赛标题");
        // The button ends at 280 + 32 = 312 and the label at 322 + 24 = 346, so a field at 390
        // lies under both.
        QCOMPARE(field->geometry().top(), 390);
        QCOMPARE(settings->size(), QSize(541, 452));
        QCOMPARE(control<QPushButton>(*settings, "按钮1")->geometry(), QRect(289, 280, 80, 32));
        QCOMPARE(control<QLabel>(*settings, "标签数据文件夹")->geometry(), QRect(16, 322, 420, 24));
        // The settings file has no title yet, so the field offers the default size.
        QCOMPARE(control<QLineEdit>(*settings, "编辑框标题字号")->text(), QStringLiteral("48"));
        field->setText(QStringLiteral("总决赛"));
        control<QLineEdit>(*settings, "编辑框标题字号")->setText(QStringLiteral("56"));
        control<QPushButton>(*settings, "按钮1")->click();
        // If saving left the dialog open it is closed here, since openSettings() would otherwise
        // not return.
        if (settings->isVisible())
            settings->reject();
    });
    windows.openSettings();
    // The dialog has closed by now. The file and the audience window are checked separately,
    // because the new title must be stored and also shown without a restart.
    QCOMPARE(readDisplaySettings(program.dirs.paths().displaySettingsFile()).title, (ContestTitle{QStringLiteral("总决赛"), 56}));
    QCOMPARE(control<HeaderTitle>(windows.audience(), "比赛标题")->title(), (ContestTitle{QStringLiteral("总决赛"), 56}));
    QVERIFY(program.notices.texts.isEmpty());
}

void TestTitle::settingsWindowRefusesABadSize()
{
    TitleProgram program;
    SettingsWindow settings(program.dirs.paths(), program.contest, program.notices);
    control<QLineEdit>(settings, "编辑框比赛标题")->setText(QStringLiteral("总决赛"));
    control<QLineEdit>(settings, "编辑框标题字号")->setText(QStringLiteral("大"));
    // Called directly, without showing the dialog, so no event loop is needed.
    settings.save();
    const QStringList& said = program.notices.texts;
    // Checked before first() is used below, which needs a non-empty list.
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(QStringLiteral("比赛标题的字号")), qPrintable(said.first()));
    // One bad field stops the whole save: the valid title text is not written either.
    QCOMPARE(program.dirs.readProgramFile(kSettings), kSizes);
}

// The class is defined in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestTitle)
#include "tst_title.moc"
