// The buzz-in winner's sound: what it asks of the program's player, and
// when sound=0 keeps it quiet. The sound file itself is checked with the
// sound at zero's in tst_timerwindow.
#include "gui/sound/BuzzSound.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

class TestBuzzSound : public QObject {
    Q_OBJECT

private slots:
    void followsTheTimersSoundSetting_data();
    void followsTheTimersSoundSetting();
    void pressReadsNoFile();
};

void TestBuzzSound::followsTheTimersSoundSetting_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("timerFile");
    QTest::addColumn<QStringList>("asked");

    const QStringList buzz{BuzzSound::file()};
    QTest::newRow("built-in sounds") << false << QString() << buzz;
    // The presenter's own time-up sound is no buzz: the buzz stays built in.
    QTest::newRow("own time-up file") << false << QStringLiteral("/比赛/铃声.wav") << buzz;
    QTest::newRow("sound=0") << true << QString() << QStringList();
    QTest::newRow("sound=0 with a file named before") << true << QStringLiteral("/比赛/铃声.wav") << QStringList();
}

void TestBuzzSound::followsTheTimersSoundSetting()
{
    QFETCH(bool, silent);
    QFETCH(QString, timerFile);
    QFETCH(QStringList, asked);

    RecordingSound player;
    BuzzSound buzz(player, [&] {
        TimerSettings settings;
        settings.silent = silent;
        settings.soundFile = timerFile;
        return settings;
    });
    buzz.prepare();
    QCOMPARE(player.prepared, asked);
    QVERIFY(player.played.isEmpty());
    buzz.play();
    QCOMPARE(player.played, asked);
    QCOMPARE(player.prepared, asked);
}

void TestBuzzSound::pressReadsNoFile()
{
    // The settings file is read when a question shows, not at the press:
    // the buzz must start within the frame that paints the winner.
    RecordingSound player;
    int reads = 0;
    bool silent = false;
    BuzzSound buzz(player, [&] {
        ++reads;
        TimerSettings settings;
        settings.silent = silent;
        return settings;
    });

    buzz.play(); // nobody prepared: it prepares first, once
    QCOMPARE(reads, 1);
    QCOMPARE(player.prepared.size(), 1);
    QCOMPARE(player.played.size(), 1);

    silent = true; // edited between questions
    buzz.play();
    buzz.play();
    QCOMPARE(reads, 1);
    QCOMPARE(player.played.size(), 3);

    buzz.prepare(); // the next question: sound=0 counts from here
    buzz.play();
    QCOMPARE(reads, 2);
    QCOMPARE(player.played.size(), 3);
}

QTEST_MAIN(TestBuzzSound)
#include "tst_buzzsound.moc"
