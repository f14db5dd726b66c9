// The answer timer as the audience sees and hears it: the digits in the
// header band, their size and colour, the keys, and the sound player's
// reports. No sound device is needed.
#include "core/contest/AnswerTimer.h"
#include "core/contest/Contest.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/sound/BuzzSound.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/PictureBox.h"
#include "gui/timer/TimerDisplay.h"
#include "gui/timer/TimerPanel.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QtEndian>
#include <QtTest>

#ifdef QUIZDRAW_SYSTEM_SOUND
#include "gui/sound/SystemSound.h"
// Windows' own player, which reads the file at once.
using Player = SystemSound;
#else
#include "gui/sound/EffectSound.h"

#include <QSoundEffect>
using Player = EffectSound;
#endif

namespace {

// Gives both kinds of question the same time, so a test need not care which kind it shows. With 0
// seconds a question has no timer at all.
TimerSettings timedSettings(int seconds)
{
    TimerSettings settings;
    settings.objectiveSeconds = seconds;
    settings.subjectiveSeconds = seconds;
    return settings;
}

// The started program, its timer on a fake clock.
struct Fixture {
    // The order of the members matters: the program is built from the folders, and the three
    // references below are bound to parts of the program, so each must come after what it uses.
    TestDirectories dirs;
    StartedProgram program;
    FakeClock& clock;
    RecordingSound& sound;
    AnswerTimer& timer;

    // The console is left out unless asked for; tests that want it later call openConsole
    // themselves.
    explicit Fixture(int seconds = 30, bool withConsole = false)
        : program(dirs, withConsole)
        , clock(program.clock)
        , sound(program.sound)
        , timer(program.program->timer())
    {
        // The timer gets its times from this function instead of the settings on disk. The seconds
        // are captured by value, as the constructor's argument is gone when the timer asks.
        timer.setSettingsSource([seconds] { return timedSettings(seconds); });
    }
    // Keys go to the window in front, as the presenter's keyboard sends them.
    static bool activate(QWidget* window)
    {
        // Activation is a request that the window system answers later, so the wait is needed
        // before keys are sent. The result goes back for the test to check, as QVERIFY cannot be
        // used in a function that returns a value.
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
    // Looked up by its object name, since the console has a TimerDisplay too, named 计时数字.
    TimerDisplay* display() const { return program.window->findChild<TimerDisplay*>(QStringLiteral("计时显示")); }
    // The steps of runTimerSteps.
    void run(const QString& script) { runTimerSteps(timer, clock, script); }
};

// The box around the pixels close to colour, in the widget's own pixels.
QRect colouredBox(const QImage& image, const QColor& colour)
{
    // Starts as a null rectangle and grows by one pixel at a time, so it stays empty when no pixel
    // matches.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by up to 39 and the pixel must be nearly opaque: for white,
            // 216 and above counts. That takes in the body of a smoothed glyph and leaves out its
            // faint edge.
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40 && c.alpha() > 200)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

// The timer runs on a fake clock, so a test puts it at an exact moment by running a script and
// then looks at the windows. Each test of the timer builds its own Fixture, which starts the whole
// program anew; the tests of the sound player need just a player and a list of notices. Data rows
// give the script together with what must then be seen, and expected times follow from the
// Fixture's 30 seconds unless a row sets others.
class TestTimerWindow : public QObject {
    Q_OBJECT
private slots:
    void digits_data();
    void digits();
    void sitsInTheHeaderBand();
    void keys_data();
    void keys();
    void inTheConsole();
    void consoleDigitsDarkOnALightGround_data();
    void consoleDigitsDarkOnALightGround();
    void consoleOpenedBeforeOrAfterTheTimer_data();
    void consoleOpenedBeforeOrAfterTheTimer();
    void presenterPanel_data();
    void presenterPanel();
    void missingOrBrokenSoundIsReportedOnce_data();
    void missingOrBrokenSoundIsReportedOnce();
    void builtinSoundIsSixteenBitPcm_data();
    void builtinSoundIsSixteenBitPcm();
};

// In a script, o shows a question, T starts, pauses or resumes, and +n lets n milliseconds pass.
// Each row gives one moment and what the display must then say, paint and speak.
void TestTimerWindow::digits_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("scale"); // of the scene the digits are drawn in
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("spoken"); // the accessible name: steady through the blink

    // Taken from the display itself, so another shade of white or red does not break the rows;
    // what they fix is when each colour is used.
    const QColor white = TimerDisplay::normalColor();
    const QColor red = TimerDisplay::warningColor();
    // Time passes but nobody started the timer. The colour is left invalid because the test
    // returns before looking at it.
    QTest::newRow("not started: nothing") << "o +1000" << 1.0 << ""
                                          << "" << QColor() << QString();
    QTest::newRow("started: full time") << "o T" << 1.0 << "30"
                                        << "" << white << QStringLiteral("剩余30秒");
    // 30000 - 1200 leaves 28800 ms, shown as 29: a second stays up until it is fully used.
    QTest::newRow("counting down, rounded up") << "o T +1200" << 1.0 << "29"
                                               << "" << white << QStringLiteral("剩余29秒");
    QTest::newRow("6 s left: still white") << "o T +24000" << 1.0 << "6"
                                           << "" << white << QStringLiteral("剩余6秒");
    // Red begins at exactly 5000 ms left; the row before, at 6000, is still white.
    QTest::newRow("5 s left: red") << "o T +25000" << 1.0 << "5"
                                   << "" << red << QStringLiteral("剩余5秒");
    // 500 ms left still reads 1, so 0 cannot appear while there is time to answer.
    QTest::newRow("last second: red") << "o T +29500" << 1.0 << "1"
                                      << "" << red << QStringLiteral("剩余1秒");
    // Paused after 3000 ms with 27000 left; the 5000 that pass afterwards must not count.
    QTest::newRow("paused keeps its digits") << "o T +3000 T +5000" << 1.0 << "27"
                                             << "" << white << QStringLiteral("剩余27秒");
    // The blink starts with its dark half: the digits are empty at zero, while the caption and the
    // spoken name stay.
    QTest::newRow("zero: caption, digits dark") << "o T +30000" << 1.0 << ""
                                                << "时间到" << red << QStringLiteral("时间到");
    // 300 ms after zero the blink has reached a lit half, and the 0 is there.
    QTest::newRow("zero: digits lit") << "o T +30000 +300" << 1.0 << "0"
                                      << "时间到" << red << QStringLiteral("时间到");
    // 3100 ms after zero the blinking has ended, and it must end with the 0 visible.
    QTest::newRow("blink over: digits stay") << "o T +30000 +3100" << 1.0 << "0"
                                             << "时间到" << red << QStringLiteral("时间到");
    QTest::newRow("half-size scene") << "o T" << 0.5 << "30"
                                     << "" << white << QStringLiteral("剩余30秒");
    QTest::newRow("half-size scene, red") << "o T +26000" << 0.5 << "4"
                                          << "" << red << QStringLiteral("剩余4秒");
    QTest::newRow("larger scene") << "o T +1000" << 1.75 << "29"
                                  << "" << white << QStringLiteral("剩余29秒");
}

// Follows one moment through every way it is told: the texts the display holds, its accessible
// name, its visibility, and last the pixels it paints.
void TestTimerWindow::digits()
{
    QFETCH(QString, script);
    QFETCH(double, scale);
    QFETCH(QString, digits);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    QFETCH(QString, spoken);

    Fixture f;
    TimerDisplay* display = f.display();
    QVERIFY(display);
    const QRect area = MainWindow::timerArea();
    // Stands in for a scene scaled with its window: position and size are multiplied alike, so the
    // display has to fit its text to the height it is given.
    display->setGeometry(QRect(QPoint(area.topLeft() * scale), QSize(area.size() * scale)));
    f.run(script);

    QCOMPARE(display->digitsText(), digits);
    QCOMPARE(display->caption(), caption);
    // What a screen reader or automation reads: the digits are painted, not text.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(display);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), spoken);
    // Either text is enough to keep the display up: in the dark half of the blink the caption
    // alone does it.
    const bool shown = !digits.isEmpty() || !caption.isEmpty();
    QCOMPARE(display->isVisible(), shown);
    // With nothing shown, there is no colour to compare and nothing to measure.
    if (!shown)
        return;
    QCOMPARE(display->textColor(), colour);

    // What is painted: the text in its colour, large for the band's height
    // at any scale, ending at the band's right end.
    // Drawn alone, without the header picture beneath.
    QImage image(display->size(), QImage::Format_ARGB32);
    // On a transparent image whatever is opaque was painted by the display, so the search for
    // colours is not misled by a background.
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, which render() would otherwise
    // add.
    display->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect text = colouredBox(image, colour);
    QVERIFY2(!text.isEmpty(), "nothing painted in the text's colour");
    const double height = display->height();
    // The caption by itself may be smaller than digits, hence 0.3 of the band instead of 0.5. The
    // upper bound of 0.9 catches text that fills the band or is cut off by it.
    QVERIFY2(text.height() > (digits.isEmpty() ? 0.3 : 0.5) * height && text.height() < 0.9 * height,
             qPrintable(QStringLiteral("text %1 px high in a band of %2").arg(text.height()).arg(height)));
    // In a band 90 px high the digits must end less than 27 px from the right edge, which tells
    // right-aligned from centred text.
    if (!digits.isEmpty())
        QVERIFY2(text.right() > display->width() - 0.3 * height, qPrintable(QString::number(text.right())));
    // No trace of the second colour may be left, which would show digits and caption painted in
    // different colours.
    const QColor other = colour == TimerDisplay::normalColor() ? TimerDisplay::warningColor() : TimerDisplay::normalColor();
    QVERIFY2(colouredBox(image, other).isEmpty(), "text painted in the other colour");
}

// Checks the display where the window itself put it, at the unscaled size of 1024 × 768. childAt()
// passes over widgets that let the mouse through, so finding the picture box at the display's
// centre shows that clicks there reach the picture.
void TestTimerWindow::sitsInTheHeaderBand()
{
    Fixture f;
    f.run(QStringLiteral("o T"));
    TimerDisplay* display = f.display();
    QVERIFY(display->isVisible());
    const QRect geometry = display->geometry();
    // QRect's bottom() and right() are the last pixel inside, so below 108 and below 1024 mean
    // wholly within the header and the window.
    QVERIFY(geometry.top() >= 0 && geometry.bottom() < 108);
    QVERIFY(geometry.right() >= 1000 && geometry.right() < 1024);
    QVERIFY(geometry.height() >= 90); // large enough for the back of the hall
    // Over the header picture, and the header's double click still reaches it.
    QCOMPARE(f.program.window->childAt(geometry.center()),
             static_cast<QWidget*>(control<PictureBox>(*f.program.window, "图片框1")));
    QCOMPARE(f.program.window->size(), QSize(1024, 768));
}

// The focus column names the widget that has the keyboard, empty for none. The literals end in LL
// because QTest wants the exact type of the column, here qint64.
void TestTimerWindow::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("keys"); // one letter per key; ^ makes the next one a Ctrl key
    QTest::addColumn<AnswerTimer::State>("state");
    QTest::addColumn<qint64>("remainingMs");

    using S = AnswerTimer::State;
    QTest::newRow("T on the draw button starts") << "按钮抽题"
                                                 << "T" << S::Running << 30000LL;
    QTest::newRow("T on the answer button") << "按钮答案"
                                            << "T" << S::Running << 30000LL;
    QTest::newRow("T on the group chooser") << "组合框1"
                                            << "T" << S::Running << 30000LL;
    QTest::newRow("T with nothing focused") << ""
                                            << "T" << S::Running << 30000LL;
    // In the keys, + is one second passing: started at 30000, paused a second later at 29000.
    QTest::newRow("T twice pauses") << "按钮抽题"
                                    << "T+T" << S::Paused << 29000LL;
    // Resuming goes on from 29000 and does not start the time over.
    QTest::newRow("T three times resumes") << "按钮抽题"
                                           << "T+T+T" << S::Running << 29000LL;
    // After a second, R puts the full 30000 back and leaves the timer running.
    QTest::newRow("R restarts") << "按钮答案"
                                << "T+R" << S::Running << 30000LL;
    // No key T has arrived, so the timer is still hidden with its whole time.
    QTest::newRow("Ctrl+T is not T") << "按钮抽题"
                                     << "^T" << S::Hidden << 30000LL;
}

// Sends each key to the widget that has the focus, as the presenter's keyboard would, and checks
// that the window's timer acts on it whatever that widget does with letters of its own.
void TestTimerWindow::keys()
{
    QFETCH(QString, focus);
    QFETCH(QString, keys);
    QFETCH(AnswerTimer::State, state);
    QFETCH(qint64, remainingMs);

    Fixture f;
    MainWindow& window = *f.program.window;
    // A chooser jumps to the entry that starts with a typed letter. T组 gives it something to jump
    // to, and the second entry is chosen beforehand so that a jump would show.
    control<QComboBox>(window, "组合框1")->addItem(QStringLiteral("T组"));
    control<QComboBox>(window, "组合框1")->addItem(QStringLiteral("必答题"));
    control<QComboBox>(window, "组合框1")->setCurrentIndex(1);
    f.timer.questionShown(false);
    QWidget* target = focus.isEmpty() ? static_cast<QWidget*>(&window) : window.findChild<QWidget*>(focus);
    QVERIFY(target);
    // The window must be active before the focus is set, or the widget would not really have the
    // keyboard.
    QVERIFY(f.activate(&window));
    // For the row without focus, whichever widget got the keyboard when the window opened has to
    // give it up first.
    if (target != &window)
        target->setFocus();
    else if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();

    // Kept outside the loop because ^ affects the key after it: in "^T" the first step sets Ctrl,
    // the second sends T with it and clears it again.
    Qt::KeyboardModifiers modifiers;
    for (const QChar c : keys) {
        if (c == QLatin1Char('^')) {
            modifiers = Qt::ControlModifier;
        } else if (c == QLatin1Char('+')) {
            // The fake clock tells nobody that it moved, so the timer is asked to look at it.
            f.clock.now += 1000;
            f.timer.update();
        } else {
            // Anything but T, + and ^ goes out as R, so a new key in the rows needs its own case
            // here.
            QTest::keyClick(target, c == QLatin1Char('T') ? Qt::Key_T : Qt::Key_R, modifiers);
            modifiers = {};
        }
    }
    QCOMPARE(f.timer.state(), state);
    QCOMPARE(f.timer.remainingMs(), remainingMs);
    // The letter never reaches the chooser: no group starting with T is picked.
    QCOMPARE(control<QComboBox>(window, "组合框1")->currentIndex(), 1);
}

// Goes through start, pause and restart from the console by key, button and key, and checks that
// the digits of both windows agree while the time runs.
void TestTimerWindow::inTheConsole()
{
    Fixture f;
    f.program.windows->openConsole();
    ConsoleWindow* console = f.program.windows->console();
    QVERIFY(console);
    TimerPanel* panel = console->findChild<TimerPanel*>(QStringLiteral("计时面板"));
    QVERIFY(panel);
    auto* digits = panel->findChild<TimerDisplay*>(QStringLiteral("计时数字"));
    auto* draw = console->findChild<QPushButton*>(QStringLiteral("按钮抽题"));
    f.timer.questionShown(false);

    // The console's keys and buttons drive the one timer both windows show.
    QVERIFY(f.activate(console));
    draw->setFocus();
    QTest::keyClick(draw, Qt::Key_T);
    QCOMPARE(f.timer.state(), AnswerTimer::State::Running);
    f.run("+1200");
    QCOMPARE(digits->digitsText(), QStringLiteral("29"));
    QCOMPARE(f.display()->digitsText(), QStringLiteral("29"));
    control<QPushButton>(*panel, "按钮暂停计时")->click();
    QCOMPARE(f.timer.state(), AnswerTimer::State::Paused);
    // R works from a pause too: it sets the time back to the full 30000 and runs at once.
    QTest::keyClick(console, Qt::Key_R);
    QCOMPARE(f.timer.state(), AnswerTimer::State::Running);
    QCOMPARE(f.timer.remainingMs(), 30000LL);
    // Still not a preset or a letter for the chooser.
    QCOMPARE(f.program.contest.pendingPreset(), Preset::None);
}

// The dark colour takes the place of the white one used over the header picture; the change to red
// comes at the same 5 seconds in both.
void TestTimerWindow::consoleDigitsDarkOnALightGround_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("counting") << "o T +1200" << TimerDisplay::darkColor();
    QTest::newRow("6 s left: still dark") << "o T +24000" << TimerDisplay::darkColor();
    QTest::newRow("5 s left: red, as on the big screen") << "o T +25000" << TimerDisplay::warningColor();
    // The extra 300 ms reach a lit half of the blink; at zero itself there would be no digits to
    // measure.
    QTest::newRow("zero") << "o T +30000 +300" << TimerDisplay::warningColor();
}

void TestTimerWindow::consoleDigitsDarkOnALightGround()
{
    QFETCH(QString, script);
    QFETCH(QColor, colour);
    Fixture f;
    f.program.windows->openConsole();
    ConsoleWindow* console = f.program.windows->console();
    // Once the window is exposed its layout has given the digits their real size, which is
    // measured below.
    QVERIFY(QTest::qWaitForWindowExposed(console));
    auto* digits = control<TimerDisplay>(*console, "计时数字");
    f.run(script);
    QCOMPARE(digits->textColor(), colour);

    // grab() includes the background, unlike the render() call in digits(), as here the ground is
    // tested as well.
    const QImage image = digits->grab().toImage();
    // Three pixels below the top edge, in the middle: above the digits, so it shows the bare
    // ground.
    const QColor ground = image.pixelColor(image.width() / 2, 3);
    QVERIFY2(qGray(ground.rgb()) > 220, qPrintable(ground.name()));
    // 48 × 0.7 is 33.6, rounded up to the 34 px asked for below.
    const QRect text = colouredBox(image, colour);
    // A digit's ink is about 0.7 of its font's pixel size: these are 48 px or more.
    QVERIFY2(text.height() >= 34, qPrintable(QStringLiteral("digits %1 px high").arg(text.height())));
}

// The console may be made before or after the rest is up, and the timer has to reach it in both
// cases.
void TestTimerWindow::consoleOpenedBeforeOrAfterTheTimer_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("console opened later (Ctrl+P)") << false;
    QTest::newRow("console opened at start (--console)") << true;
}

// Opens the console, closes it and opens it again, then drives the timer from it; both displays
// must follow.
void TestTimerWindow::consoleOpenedBeforeOrAfterTheTimer()
{
    QFETCH(bool, atStart);
    Fixture f(30, atStart);
    ContestWindows& windows = *f.program.windows;
    // With the console already there from the start, this second request must not build another.
    windows.openConsole();
    // Closed and opened again, it is the same console with one panel.
    windows.console()->close();
    windows.openConsole();
    ConsoleWindow* console = windows.console();
    QCOMPARE(console->findChildren<TimerPanel*>().size(), 1);
    QVERIFY(f.display());

    f.timer.questionShown(false);
    auto* draw = control<QPushButton>(*console, "按钮抽题");
    QVERIFY(f.activate(console));
    draw->setFocus();
    QTest::keyClick(draw, Qt::Key_T);
    QCOMPARE(f.timer.state(), AnswerTimer::State::Running);
    f.run("+1200");
    QCOMPARE(control<TimerDisplay>(*console, "计时数字")->digitsText(), QStringLiteral("29"));
    QCOMPARE(f.display()->digitsText(), QStringLiteral("29"));
}

// The string has one place per button, in the order start, pause, restart: "S-R" means that pause
// alone is disabled. An empty click leaves the state as the script made it.
void TestTimerWindow::presenterPanel_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("enabled"); // S start, P pause, R restart; - for a disabled one
    QTest::addColumn<QString>("click");
    QTest::addColumn<AnswerTimer::State>("after");

    using S = AnswerTimer::State;
    QTest::newRow("no question") << 30 << ""
                                 << "---"
                                 << "" << S::Hidden;
    // A question is shown, but with 0 seconds it has no time to count: the timer stays hidden and
    // no button is offered.
    QTest::newRow("question without time") << 0 << "o"
                                           << "---"
                                           << "" << S::Hidden;
    // Restart is offered before the first start as well.
    QTest::newRow("ready: start") << 30 << "o"
                                  << "S-R"
                                  << "按钮开始计时" << S::Running;
    QTest::newRow("running: pause") << 30 << "o T +1000"
                                    << "-PR"
                                    << "按钮暂停计时" << S::Paused;
    // The start button also resumes, so it comes back while the timer is paused.
    QTest::newRow("paused: resume") << 30 << "o T +1000 T"
                                    << "S-R"
                                    << "按钮开始计时" << S::Running;
    // At zero there is nothing left to start or pause; restart gives the full time and runs.
    QTest::newRow("at zero: restart") << 30 << "o T +30000"
                                      << "--R"
                                      << "按钮重新计时" << S::Running;
}

void TestTimerWindow::presenterPanel()
{
    QFETCH(int, seconds);
    QFETCH(QString, script);
    QFETCH(QString, enabled);
    QFETCH(QString, click);
    QFETCH(AnswerTimer::State, after);

    Fixture f(seconds);
    // A panel on its own, outside the console, and made before the script runs, so it has to
    // follow the timer's changes and not just read its first state.
    TimerPanel panel(f.timer);
    panel.show();
    f.run(script);
    // The order must match the letters of "SPR", since the loop takes both by the same index.
    const QStringList names{QStringLiteral("按钮开始计时"), QStringLiteral("按钮暂停计时"), QStringLiteral("按钮重新计时")};
    QString actual;
    for (int i = 0; i < names.size(); ++i) {
        auto* button = panel.findChild<QPushButton*>(names[i]);
        QVERIFY(button);
        actual += button->isEnabled() ? QStringLiteral("SPR")[i] : QLatin1Char('-');
    }
    QCOMPARE(actual, enabled);
    // The panel shows what the audience sees.
    QCOMPARE(panel.findChild<TimerDisplay*>()->digitsText(), f.display()->digitsText());
    if (!click.isEmpty())
        panel.findChild<QPushButton*>(click)->click();
    QCOMPARE(f.timer.state(), after);
}

// A null byte array means that no file is written. The second column is the piece of the message
// that tells a missing file from one that cannot be played.
void TestTimerWindow::missingOrBrokenSoundIsReportedOnce_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no file
    QTest::addColumn<QString>("told");
    QTest::newRow("missing") << QByteArray() << "找不到";
    QTest::newRow("not a WAV") << QByteArray("this is not a sound file at all") << "无法播放";
    // Carries the marks of a WAV file, unlike the row above, so it is the sample format that gets
    // refused and not the kind of file.
    QByteArray floatWav = "RIFF" + QByteArray(4, '\x40') + "WAVEfmt "
                        + QByteArray::fromHex("10000000"
                                              "0300"
                                              "0100"
                                              "44ac0000"
                                              "10b10200"
                                              "0400"
                                              "2000")
                        + "data" + QByteArray::fromHex("00100000") + QByteArray(4096, '\0');
#ifndef QUIZDRAW_SYSTEM_SOUND
    // Qt's player decodes 16-bit PCM only; Windows' own is handed any WAV file.
    QTest::newRow("32-bit float WAV") << floatWav << "无法播放";
#endif
}

// Prepares a sound that cannot be played, expects one notice with the reason and the path, then
// uses it three more times without hearing of it again, so a contest is not interrupted at every
// question.
void TestTimerWindow::missingOrBrokenSoundIsReportedOnce()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, told);
    TestDirectories dirs;
    const QString file = dirs.programDir() + QStringLiteral("/铃声.wav");
    if (!bytes.isNull())
        dirs.writeProgramFile(QStringLiteral("铃声.wav"), bytes);
    RecordingNotices notices;
    Player sound(notices, nullptr);
    sound.prepare(file);
#ifndef QUIZDRAW_SYSTEM_SOUND
    // Qt's player loads in the background, so the test waits until it has given up on the file. A
    // missing file is told about in prepare() itself and needs no wait.
    if (!bytes.isNull())
        QTRY_COMPARE(sound.effect(file)->status(), QSoundEffect::Error);
#endif
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts.first().contains(told) && notices.texts.first().contains(file), qPrintable(notices.texts.first()));
    sound.play(file);
    sound.prepare(file);
    sound.play(file);
    QCOMPARE(notices.texts.size(), 1);
}

// An empty name asks for the built-in time-up sound; the winner's sound is asked for by the name
// that BuzzSound gives.
void TestTimerWindow::builtinSoundIsSixteenBitPcm_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("resource");
    QTest::newRow("time up") << QString() << ":/sound/时间到.wav";
    QTest::newRow("buzz-in winner") << BuzzSound::file() << ":/sound/抢答.wav";
}

// Looks at each built-in sound twice: first at the header of the resource, then at whether the
// player accepts it under the name the program asks for.
void TestTimerWindow::builtinSoundIsSixteenBitPcm()
{
    QFETCH(QString, asked);
    QFETCH(QString, resource);
    // The player decodes 16-bit PCM only; a regenerated sound in another
    // sample format would be silent at every contest.
    QFile file(resource);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // 44 bytes are the header of a plain PCM WAV file. The check that "fmt " comes right after
    // "WAVE" is what makes the fixed offsets 20 and 34 below hold.
    const QByteArray head = file.read(44);
    QCOMPARE(head.left(4), QByteArray("RIFF"));
    QCOMPARE(head.mid(8, 8), QByteArray("WAVEfmt "));
    // WAV numbers are little-endian on every machine, hence the conversion; offset 20 holds the
    // sample format and offset 34 the bits per sample.
    QCOMPARE(qFromLittleEndian<quint16>(head.constData() + 20), quint16(1)); // PCM
    QCOMPARE(qFromLittleEndian<quint16>(head.constData() + 34), quint16(16));

    RecordingNotices notices;
    Player sound(notices, nullptr);
    sound.prepare(asked);
#ifndef QUIZDRAW_SYSTEM_SOUND
    // Waits for the loading to end either way and compares afterwards, so a sound that fails is
    // reported at once with its status instead of after a timeout.
    QTRY_VERIFY(sound.effect(asked)->status() != QSoundEffect::Loading);
    QCOMPARE(sound.effect(asked)->status(), QSoundEffect::Ready);
#endif
    sound.play(asked); // no sound device here: nothing happens, nothing is said
    QVERIFY(notices.texts.isEmpty());
}

QTEST_MAIN(TestTimerWindow)
#include "tst_timerwindow.moc"
