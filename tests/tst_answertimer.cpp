// The answer timer without a window: the countdown on a clock the test
// moves, the [timer] keys of the display settings file, the sound at zero,
// and the contest's draws stopping it.
#include "core/contest/AnswerTimer.h"
#include "core/files/DisplaySettingsFile.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// A whole path, as the system writes one: Windows puts a drive before a
// path from the root.
QString absolutePath(const QString& fromRoot)
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:") + fromRoot;
#else
    return fromRoot;
#endif
}

// The defaults describe a timer that waits for its start and has no sound file of its own but is
// not silenced.
TimerSettings settingsOf(int objective, int subjective, bool autoStart = false, bool silent = false, const QString& file = {})
{
    TimerSettings settings;
    settings.objectiveSeconds = objective;
    settings.subjectiveSeconds = subjective;
    settings.autoStart = autoStart;
    settings.silent = silent;
    settings.soundFile = file;
    return settings;
}

// A timer on a fake clock with fixed settings.
struct Fixture {
    FakeClock clock;
    RecordingSound sound;
    // Declared after the clock and the sound because it is built from them, and so also destroyed
    // before them.
    AnswerTimer timer{clock, sound};

    explicit Fixture(const TimerSettings& settings)
    {
        // Captured by value: callers pass a temporary from settingsOf, which is gone by the time
        // the timer asks for its settings.
        timer.setSettingsSource([settings] { return settings; });
    }
    // Moving the fake clock fires no real timer, so update is called by hand in place of the
    // wake-up. One large step therefore acts like a wake-up that came late.
    void advance(qint64 ms)
    {
        clock.now += ms;
        timer.update();
    }
    // The steps of runTimerSteps.
    void run(const QString& script) { runTimerSteps(timer, clock, script); }
};

// Has no sound key, which the reading test takes as the default sound and the writing test expects
// to see added. Its CRLF line ends matter to the byte comparison.
const QByteArray kShipped = "[myset]\r\nq=24\r\n1a=72\r\n1h=180\r\n1w=320\r\n2a=28\r\n2h=300\r\n2w=760\r\n"
                            "\r\n[timer]\r\n1t=30\r\n2t=60\r\nauto=0\r\n";

} // namespace

class TestAnswerTimer : public QObject {
    Q_OBJECT
private slots:
    void countdown_data();
    void countdown();
    void blinkAfterZero_data();
    void blinkAfterZero();
    void wakesUpWhenTheShownSecondChanges_data();
    void wakesUpWhenTheShownSecondChanges();
    void theSoundAsked();
    void readsSettings_data();
    void readsSettings();
    void writesSettingsKeepingOtherBytes_data();
    void writesSettingsKeepingOtherBytes();
    void settingsAreReadAtEveryQuestion();
    void contestDrawsArmAndStopIt();
};

// In the scripts o and s show an objective and a subjective question, T starts or pauses, R
// restarts, H hides and +N moves the clock by N ms. The seconds shown are the remaining time
// rounded up, so 0 appears only at zero itself.
void TestAnswerTimer::countdown_data()
{
    QTest::addColumn<TimerSettings>("settings");
    // The check on the expired signal searches this text for +30000 or +45000, so a new row that
    // reaches zero has to do it with one of these steps, and one that does not must avoid them.
    QTest::addColumn<QString>("script");
    QTest::addColumn<AnswerTimer::State>("state");
    QTest::addColumn<qint64>("remainingMs");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("sounds");

    using S = AnswerTimer::State;
    const TimerSettings usual = settingsOf(30, 60);
    QTest::newRow("nothing shown yet") << usual << "T R +1000" << S::Hidden << 0LL << 0 << 0;
    // Hidden with the full time left means ready but not started; time passing before T is not
    // counted.
    QTest::newRow("a question waits for T") << usual << "o +5000" << S::Hidden << 30000LL << 30 << 0;
    // 30000 - 1200 leaves 28800 ms, which rounds up to 29.
    QTest::newRow("T starts") << usual << "o T +1200" << S::Running << 28800LL << 29 << 0;
    QTest::newRow("T pauses") << usual << "o T +1200 T +10000" << S::Paused << 28800LL << 29 << 0;
    // Only the running stretches count: 1200 + 800 = 2000 ms used, and the 10000 in between are
    // left out.
    QTest::newRow("T resumes") << usual << "o T +1200 T +10000 T +800" << S::Running << 28000LL << 28 << 0;
    // The 5000 ms already used are dropped, and only the 1000 after R count against the full 30
    // seconds.
    QTest::newRow("R restarts while running") << usual << "o T +5000 R +1000" << S::Running << 29000LL << 29 << 0;
    QTest::newRow("R restarts a paused one, running") << usual << "o T +5000 T R" << S::Running << 30000LL << 30 << 0;
    QTest::newRow("R starts one not started") << usual << "o R +1000" << S::Running << 29000LL << 29 << 0;
    QTest::newRow("last millisecond still shows 1") << usual << "o T +29999" << S::Running << 1LL << 1 << 0;
    QTest::newRow("zero") << usual << "o T +30000" << S::Expired << 0LL << 0 << 1;
    // The remaining time stops at 0 instead of going to -15000.
    QTest::newRow("a late wake-up still ends at zero") << usual << "o T +45000" << S::Expired << 0LL << 0 << 1;
    QTest::newRow("zero sounds once") << usual << "o T +30000 +100 +5000" << S::Expired << 0LL << 0 << 1;
    // 20000 + 9999 ms have run, one short of zero; the minute spent paused would otherwise have
    // ended it.
    QTest::newRow("paused time does not count") << usual << "o T +20000 T +60000 T +9999" << S::Running << 1LL << 1 << 0;
    QTest::newRow("T at zero does nothing") << usual << "o T +30000 T +1000" << S::Expired << 0LL << 0 << 1;
    // The one sound is from the first countdown; the restarted one has run for a second only.
    QTest::newRow("R after zero runs again") << usual << "o T +30000 R +1000" << S::Running << 29000LL << 29 << 1;
    QTest::newRow("subjective takes 2t") << usual << "s T +1000" << S::Running << 59000LL << 59 << 0;
    // The new question starts from its own full time, and without auto it waits, so the last 1000
    // ms are not taken off.
    QTest::newRow("a new question stops the old") << usual << "o T +5000 s +1000" << S::Hidden << 60000LL << 60 << 0;
    // Once hidden there is no question to time, so neither T nor R can bring the countdown back.
    QTest::newRow("hidden stops and forgets") << usual << "o T +1000 H T R +1000" << S::Hidden << 0LL << 0 << 0;
    QTest::newRow("hidden before zero never sounds") << usual << "o T +29000 H +5000" << S::Hidden << 0LL << 0 << 0;
    QTest::newRow("hidden after zero") << usual << "o T +30000 H" << S::Hidden << 0LL << 0 << 1;
    QTest::newRow("auto starts with the question") << settingsOf(30, 60, true) << "o +1000" << S::Running << 29000LL << 29 << 0;
    QTest::newRow("auto: T then pauses") << settingsOf(30, 60, true) << "o +1000 T +1000" << S::Paused << 29000LL << 29 << 0;
    QTest::newRow("0 seconds: no timer") << settingsOf(0, 60) << "o T R +1000" << S::Hidden << 0LL << 0 << 0;
    QTest::newRow("0 seconds with auto: no timer") << settingsOf(0, 60, true) << "o +1000" << S::Hidden << 0LL << 0 << 0;
    // Each kind has its own time, so a 0 for the objective one leaves the other alone. 60000 - 500
    // gives 59500 ms, still shown as 60.
    QTest::newRow("0 for one kind, the other still timed") << settingsOf(0, 60) << "s T +500" << S::Running << 59500LL << 60 << 0;
    QTest::newRow("no section: nothing for either kind") << TimerSettings{} << "o T s T R +1000" << S::Hidden << 0LL << 0 << 0;
    // Silencing takes away the sound but not the end of the countdown.
    QTest::newRow("silenced") << settingsOf(30, 60, false, true) << "o T +30000" << S::Expired << 0LL << 0 << 0;
}

void TestAnswerTimer::countdown()
{
    QFETCH(TimerSettings, settings);
    QFETCH(QString, script);
    QFETCH(AnswerTimer::State, state);
    QFETCH(qint64, remainingMs);
    QFETCH(int, seconds);
    QFETCH(int, sounds);

    Fixture f(settings);
    // Connected before the script runs, because the signal is emitted during the steps and would
    // otherwise be missed.
    QSignalSpy expired(&f.timer, &AnswerTimer::expired);
    f.run(script);
    QCOMPARE(f.timer.state(), state);
    QCOMPARE(f.timer.remainingMs(), remainingMs);
    QCOMPARE(f.timer.remainingSeconds(), seconds);
    QCOMPARE(f.sound.played.size(), sounds);
    // Zero is reached once per countdown, silenced or not.
    QCOMPARE(expired.size(), script.contains(QLatin1String("+30000")) || script.contains(QLatin1String("+45000")) ? 1 : 0);
}

// After zero the digits change every 250 ms, beginning dark: 249 is still in the first half, 250
// in the second, 500 in the third.
void TestAnswerTimer::blinkAfterZero_data()
{
    QTest::addColumn<qint64>("sinceZeroMs");
    QTest::addColumn<bool>("lit");
    // False in all rows: the warning belongs to the last seconds before zero and is over once zero
    // is reached.
    QTest::addColumn<bool>("warning");
    QTest::newRow("at zero: dark") << 0LL << false << false;
    QTest::newRow("first half") << 249LL << false << false;
    QTest::newRow("second half: lit") << 250LL << true << false;
    QTest::newRow("dark again") << 500LL << false << false;
    QTest::newRow("last dark half") << 2999LL << true << false;
    // Counting on in steps of 250 ms would make this a dark half, so lit here shows that the
    // blinking has ended.
    QTest::newRow("lit for good after 3 s") << 3000LL << true << false;
    QTest::newRow("long after") << 60000LL << true << false;
}

void TestAnswerTimer::blinkAfterZero()
{
    QFETCH(qint64, sinceZeroMs);
    QFETCH(bool, lit);
    QFETCH(bool, warning);
    Fixture f(settingsOf(10, 10));
    f.run(QStringLiteral("o T +10000"));
    // The script stops exactly at zero, so this step is the whole time since then, and
    // expiredForMs must return it unchanged.
    f.advance(sinceZeroMs);
    QCOMPARE(f.timer.expiredForMs(), sinceZeroMs);
    QCOMPARE(f.timer.digitsLit(), lit);
    QCOMPARE(f.timer.isWarning(), warning);
}

// The timer sleeps until the display next has to change, not for a fixed tick. The rows use a 10
// second countdown.
void TestAnswerTimer::wakesUpWhenTheShownSecondChanges_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("interval"); // -1: not woken again
    QTest::addColumn<bool>("warning");
    QTest::newRow("full second") << "o T" << 1000 << false;
    // 9999 ms are left and show as 10; the digit changes at 9000, which is 999 ms away.
    QTest::newRow("just after a second") << "o T +1" << 999 << false;
    QTest::newRow("mid second") << "o T +300" << 700 << false;
    // 800 ms are left and show as 1, so the next change is zero itself and the sleep must not run
    // past it.
    QTest::newRow("last second: at zero itself") << "o T +9200" << 800 << true;
    // The warning begins at exactly 5000 ms left, the moment the display turns to 5.
    QTest::newRow("5 s left is red") << "o T +5000" << 1000 << true;
    // 5001 ms are left and show as 6. A single millisecond later both the digit and the warning
    // change, hence the short sleep.
    QTest::newRow("just over 5 s is not") << "o T +4999" << 1 << false;
    QTest::newRow("paused sleeps") << "o T +300 T" << -1 << false;
    QTest::newRow("hidden sleeps") << "o T +300 H" << -1 << false;
    // 100 ms into a dark half of 250 leaves 150 until the digits light up.
    QTest::newRow("blinking: next half") << "o T +10000 +100" << 150 << false;
    // The digits stay lit from here on, so nothing is left to wake up for.
    QTest::newRow("blink over: sleeps") << "o T +10000 +3000" << -1 << false;
}

void TestAnswerTimer::wakesUpWhenTheShownSecondChanges()
{
    QFETCH(QString, script);
    QFETCH(int, interval);
    QFETCH(bool, warning);
    Fixture f(settingsOf(10, 10));
    f.run(script);
    // The QTimer is found by its object name, so renaming it in the timer breaks this test.
    auto* wakeUp = f.timer.findChild<QTimer*>(QStringLiteral("答题计时"));
    QVERIFY(wakeUp);
    // A stopped QTimer still reports its last interval, so isActive is asked first. The interval
    // is compared rather than the time left on it, which would shrink with the real clock.
    QCOMPARE(wakeUp->isActive() ? wakeUp->interval() : -1, interval);
    QCOMPARE(f.timer.isWarning(), warning);
}

void TestAnswerTimer::theSoundAsked()
{
    // The presenter's file is readied with the question and played at zero.
    Fixture own(settingsOf(3, 3, false, false, QStringLiteral("/sounds/锣.wav")));
    // The full 3 seconds pass in one step, so the list of prepared sounds shows one request for
    // the question and the list of played ones a single request at zero.
    own.run(QStringLiteral("o T +3000"));
    QCOMPARE(own.sound.prepared, QStringList{QStringLiteral("/sounds/锣.wav")});
    QCOMPARE(own.sound.played, QStringList{QStringLiteral("/sounds/锣.wav")});

    Fixture builtin(settingsOf(3, 3));
    builtin.run(QStringLiteral("o T +3000"));
    // Without a file the sound is still both prepared and played, just with no file name.
    QCOMPARE(builtin.sound.prepared, QStringList{QString()});
    QCOMPARE(builtin.sound.played, QStringList{QString()});

    // A file is set here as well, so the row shows that silence wins over it: the file is not even
    // prepared.
    Fixture silent(settingsOf(3, 3, false, true, QStringLiteral("/sounds/锣.wav")));
    silent.run(QStringLiteral("o T +3000"));
    QVERIFY(silent.sound.prepared.isEmpty());
    QVERIFY(silent.sound.played.isEmpty());
    QCOMPARE(silent.timer.state(), AnswerTimer::State::Expired);
}

void TestAnswerTimer::readsSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TimerSettings>("settings");
    // The program folder, against which a relative sound path is resolved.
    const QString dir = QStringLiteral("/程序");
    QTest::newRow("shipped") << kShipped << settingsOf(30, 60);
    // A null array means that no file is written at all, as opposed to an empty file.
    QTest::newRow("no file") << QByteArray() << TimerSettings{};
    // A 1t outside [timer] is not taken for a time.
    QTest::newRow("no section") << QByteArray("[myset]\r\nq=24\r\n1t=30\r\n") << TimerSettings{};
    // Section and key names match in any case and blanks around the value are dropped. The missing
    // 2t counts as 0.
    QTest::newRow("auto on, blanks, other case") << QByteArray("[Timer]\r\n1T = 10 \r\nAUTO=1\r\n") << settingsOf(10, 0, true);
    QTest::newRow("negative and text count as 0") << QByteArray("[timer]\n1t=-5\n2t=abc\nauto=x\n") << settingsOf(0, 0);
    // The cap is 3600, one hour: 3601 is just over it, and the first value does not even fit a
    // 32-bit int, yet it is capped as well and not read as 0.
    QTest::newRow("absurd times are capped") << QByteArray("[timer]\n1t=99999999999\n2t=3601\n") << settingsOf(3600, 3600);
    // The value 0 is a switch here and is not taken as a file name.
    QTest::newRow("sound=0 silences") << QByteArray("[timer]\n1t=30\nsound=0\n") << settingsOf(30, 0, false, true);
    QTest::newRow("empty sound: the program's own") << QByteArray("[timer]\n1t=30\nsound=\n") << settingsOf(30, 0);
    // The path is joined to the program folder and tidied, so "data/.." cancels out.
    QTest::newRow("relative sound beside the program") << QByteArray("[timer]\nsound=data/../铃声/锣.wav\n")
                                                       << settingsOf(0, 0, false, false, QStringLiteral("/程序/铃声/锣.wav"));
    const QString absoluteSound = absolutePath(QStringLiteral("/home/主持人/ding.wav"));
    QTest::newRow("absolute sound") << QByteArray("[timer]\nsound=" + absoluteSound.toUtf8() + "\n")
                                    << settingsOf(0, 0, false, false, absoluteSound);
    // The two bytes are not valid UTF-8, so the name can only come out right if the file is read
    // as GBK; the row above has its name in UTF-8.
    QTest::newRow("GBK file") << (QByteArray("[timer]\r\n1t=20\r\nsound=") + QByteArray("\xC1\xE5.wav") /* 铃 */ + "\r\n")
                              << settingsOf(20, 0, false, false, QStringLiteral("/程序/铃.wav"));
}

void TestAnswerTimer::readsSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(TimerSettings, settings);
    TestDirectories dirs;
    // Tests for null and not for empty, since only the "no file" row is meant to leave the file
    // out.
    if (!file.isNull())
        dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), file);
    const TimerSettings read = readTimerSettings(dirs.paths().displaySettingsFile(), QStringLiteral("/程序"));
    QCOMPARE(read.objectiveSeconds, settings.objectiveSeconds);
    QCOMPARE(read.subjectiveSeconds, settings.subjectiveSeconds);
    QCOMPARE(read.autoStart, settings.autoStart);
    QCOMPARE(read.silent, settings.silent);
    QCOMPARE(read.soundFile, settings.soundFile);
}

void TestAnswerTimer::writesSettingsKeepingOtherBytes_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<TimerSettings>("settings");
    QTest::addColumn<QByteArray>("after");
    // The times are unchanged, so the earlier bytes must come through as they were, with the new
    // line ending in CRLF like the rest.
    QTest::newRow("same values: only the missing key added")
        << kShipped << settingsOf(30, 60) << QByteArray(kShipped + "sound=\r\n");
    const QString sound = absolutePath(QStringLiteral("/a/b.wav"));
    // The comment line, the order of the keys and the sections on both sides stay put; only the
    // values change, with sound=0 replaced by the path.
    QTest::newRow("changed values in place")
        << QByteArray("[myset]\r\nq=24\r\n[timer]\r\n; seconds\r\n1t=30\r\n2t=60\r\nauto=0\r\nsound=0\r\n[other]\r\nx=1\r\n")
        << settingsOf(10, 90, true, false, sound)
        << QByteArray("[myset]\r\nq=24\r\n[timer]\r\n; seconds\r\n1t=10\r\n2t=90\r\nauto=1\r\nsound=" + sound.toUtf8()
                      + "\r\n[other]\r\nx=1\r\n");
    // The old last line has no line break, so one has to be added first or [timer] would run into
    // q=24. Silence is stored as sound=0.
    QTest::newRow("section added at the end, LF kept") << QByteArray("[myset]\nq=24") << settingsOf(30, 60, false, true)
                                                       << QByteArray("[myset]\nq=24\n[timer]\n1t=30\n2t=60\nauto=0\nsound=0\n");
}

void TestAnswerTimer::writesSettingsKeepingOtherBytes()
{
    QFETCH(QByteArray, before);
    QFETCH(TimerSettings, settings);
    QFETCH(QByteArray, after);
    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), before);
    QString error;
    QVERIFY2(SettingsStore(dirs.paths().displaySettingsFile(), QString()).setTimer(settings, &error), qPrintable(error));
    // Compares the whole file byte for byte, so a changed line end or a moved key fails too.
    QCOMPARE(dirs.readProgramFile(QStringLiteral("data/字号大小.ini")), after);
    // Reading the file back must give the same settings. The folder passed here has no influence,
    // since the sounds in the rows are absolute paths or not set.
    QCOMPARE(readTimerSettings(dirs.paths().displaySettingsFile(), QStringLiteral("/")), settings);
}

void TestAnswerTimer::settingsAreReadAtEveryQuestion()
{
    TestDirectories dirs;
    const QString file = dirs.paths().displaySettingsFile();
    dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), kShipped);
    FakeClock clock;
    RecordingSound sound;
    AnswerTimer timer(clock, sound);
    // The lambda reads the file each time it is called, so the test can see when the timer asks.
    // It captures by reference, which holds because the file name and the folders were declared
    // before the timer and outlive it.
    timer.setSettingsSource([&] { return readTimerSettings(file, dirs.programDir()); });
    // False stands for an objective question, so the time comes from 1t.
    timer.questionShown(false);
    QCOMPARE(timer.fullSeconds(), 30);
    QVERIFY(SettingsStore(file, QString()).setTimer(settingsOf(15, 60)));
    QCOMPARE(timer.fullSeconds(), 30); // the question on screen keeps its time
    timer.questionShown(false);
    QCOMPARE(timer.fullSeconds(), 15);
}

void TestAnswerTimer::contestDrawsArmAndStopIt()
{
    TestDirectories dirs;
    QuestionValues subjective = question("2", "必答题");
    // One question of each kind, so that the two possible times, 30 and 60, tell which setting was
    // used.
    subjective.insert(QStringLiteral("是否主观题"), 1);
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {question("1", "必答题"), subjective}, &error), qPrintable(error));
    QuestionStore store;
    QVERIFY2(store.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    ContestBank bank(store);
    Contest contest(bank);
    // Declared after the contest that the timer will follow, so the timer is destroyed first.
    Fixture f(settingsOf(30, 60));
    f.timer.follow(contest);
    contest.chooseGroup(QStringLiteral("必答题"));

    // A draw takes two presses: the first sets the preview rolling, the second stops it on a
    // question.
    contest.pressDraw();
    contest.pressDraw();
    QVERIFY(contest.current());
    // Either question may come up first, so the expected time is taken from the one drawn.
    QCOMPARE(f.timer.fullSeconds(), contest.current()->subjective ? 60 : 30);
    f.timer.startOrPause();
    f.advance(2000);
    QCOMPARE(f.timer.state(), AnswerTimer::State::Running);

    contest.pressDraw(); // the rolling preview
    QCOMPARE(f.timer.state(), AnswerTimer::State::Hidden);
    // With the preview rolling there is no question to time, so starting must have no effect.
    f.timer.startOrPause();
    QCOMPARE(f.timer.state(), AnswerTimer::State::Hidden);
    contest.pressDraw();
    QCOMPARE(f.timer.fullSeconds(), contest.current()->subjective ? 60 : 30);
    // Without auto the second question is only made ready: still hidden, with its full time left,
    // although the first one had been running.
    QCOMPARE(f.timer.state(), AnswerTimer::State::Hidden);
    QCOMPARE(f.timer.remainingMs(), qint64(f.timer.fullSeconds()) * 1000);

    // An undo takes the question off the screen, and its time with it.
    f.timer.startOrPause();
    QCOMPARE(f.timer.state(), AnswerTimer::State::Running);
    contest.undoLastDraw();
    QCOMPARE(f.timer.state(), AnswerTimer::State::Hidden);
    f.timer.startOrPause();
    QCOMPARE(f.timer.state(), AnswerTimer::State::Hidden);
    contest.pressDraw();
    contest.pressDraw();

    // Started on purpose, so that the draw which finds the group empty has a running countdown to
    // stop.
    f.timer.startOrPause();
    contest.pressDraw();
    contest.pressDraw(); // nothing left in the group
    QVERIFY(!contest.current());
    QCOMPARE(f.timer.state(), AnswerTimer::State::Hidden);
    // No question means no time at all, not the time of the last one shown.
    QCOMPARE(f.timer.fullSeconds(), 0);
    // The clock has moved by 2 seconds in the whole test, so no countdown could have reached zero.
    QVERIFY(f.sound.played.isEmpty());
}

// The wake-up QTimer depends on the application object this macro creates: without an event
// dispatcher it could not become active.
QTEST_MAIN(TestAnswerTimer)
#include "tst_answertimer.moc"
