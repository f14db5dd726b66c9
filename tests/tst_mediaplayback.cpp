// A question's own sound and video, through the program as main starts it:
// the device that hands the bank's bytes to the player (reads, seeks, size,
// end, a content gone), P from either window and the console's button,
// what stops it (an undo, a new draw, rolling, a reset), the rolling preview
// playing nothing, sound=0 leaving it alone, the video in the question's
// panel and alone with Z, the answer's own media with the answer, and files
// that do not play: one notice naming the question, and the contest goes on.
#include "core/bank/QuestionStore.h"
#include "core/media/MediaDevice.h"
#include "core/media/MediaStore.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/media/MediaModule.h"
#include "gui/media/QuestionPlayer.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/MediaSamples.h"
#include "tests/support/ProgramFixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QtTest>

#include <sqlite3.h>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

const QString kMediaGroup = QStringLiteral("听音题");
const QString kTextGroup = QStringLiteral("文字题");

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(QUIZDRAW_SOURCE_DIR "/tests/data/media/playback/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

struct Placed {
    MediaRole role;
    QString file; // a fixture's name
};

// Rowid 1 (听音题 1) holds the media given; rowids 2 and 3 are text only,
// one in the same group, one in another.
struct PlayProgram : ProgramFixture {
    explicit PlayProgram(const QList<Placed>& media, const ProgramFiles& files = {}, bool withConsole = true)
        : ProgramFixture({question(QStringLiteral("1"), kMediaGroup), question(QStringLiteral("2"), kTextGroup),
                          question(QStringLiteral("3"), kTextGroup)},
                         files, withConsole)
    {
        for (const Placed& placed : media) {
            QString error;
            if (!putQuestionMedia(program->store.connection(), 1, placed.role, {fixture(placed.file), placed.file, {}}, nullptr,
                                  &error))
                qFatal("%s", qPrintable(error));
        }
    }
    QuestionPlayer& player() const { return program->windows->player(); }
    void press(const char* action) const { program->windows->action(QString::fromUtf8(action))->trigger(); }
    QWidget* video() const { return window->findChild<QWidget*>(QStringLiteral("视频题目")); }
    QLabel* stem() const { return control<QLabel>(*window, "透明标签题干"); }
    QRect area() const { return control<QLabel>(*window, "透明标签题干滚动")->geometry(); }
    // Overwrites content's stored bytes with bytes of the same length, as a
    // damaged or hostile file would hold them.
    void spoil(const std::function<void(QByteArray&)>& how) const
    {
        QList<MediaItem> items;
        QString error;
        if (!questionMedia(program->store.connection(), 1, &items, &error) || items.isEmpty())
            qFatal("no media to spoil");
        QByteArray bytes;
        readMediaBytes(program->store.connection(), items.first().content, &bytes, &error);
        how(bytes);
        sqlite3* db = program->store.connection().handle();
        sqlite3_exec(db, "DELETE FROM \"媒体数据\"", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO \"媒体数据\" (\"内容\", \"序号\", \"数据\") VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (qint64 at = 0, index = 0; at < bytes.size(); at += kMediaPieceBytes, ++index) {
            sqlite3_reset(insert);
            sqlite3_bind_int64(insert, 1, items.first().content);
            sqlite3_bind_int64(insert, 2, index);
            sqlite3_bind_blob(insert, 3, bytes.constData() + at, int(std::min<qint64>(kMediaPieceBytes, bytes.size() - at)),
                              SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE)
                qFatal("could not spoil the media");
        }
        sqlite3_finalize(insert);
    }
};

// AddressSanitizer holds freed blocks in quarantine and its shadow besides:
// its peak says nothing of the program's own. Windows keeps no such count.
#if defined(__SANITIZE_ADDRESS__) || defined(Q_OS_WIN)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

// The test process's peak, every test before this one's included: an upper bound.
qint64 peakMegabytes()
{
#ifdef Q_OS_WIN
    return 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) / 1024;
#endif
}

// Wine's Media Foundation opens a file but plays nothing of it (no position,
// no frame, no end), so what needs a playing back end is checked on Linux
// and on a real Windows PC, not under Wine.
bool underWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

const QStringList kNeedsPlayback = {
    QStringLiteral("pPlaysAndPauses"),
    QStringLiteral("stoppedBy"),
    QStringLiteral("silentEffectsDoNotMuteIt"),
    QStringLiteral("videoInThePanelAndAloneWithZ"),
    QStringLiteral("answerMediaWithTheAnswer"),
    QStringLiteral("answerOnlyMediaGoesWithTheAnswer"),
    QStringLiteral("consoleShowsLengthPositionVolume"),
    QStringLiteral("filesThatDoNotPlay"),
};

} // namespace

class TestMediaPlayback : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (underWine() && kNeedsPlayback.contains(QString::fromLatin1(QTest::currentTestFunction())))
            QSKIP("Wine's Media Foundation plays nothing; this runs on Linux and on a real Windows PC");
    }
    void deviceReadsWhatThePlayerAsks_data();
    void deviceReadsWhatThePlayerAsks();
    void deviceReadsEachPieceOnce();
    void deviceSaysWhenTheContentIsGone();
    void pPlaysAndPauses_data();
    void pPlaysAndPauses();
    void stoppedBy_data();
    void stoppedBy();
    void rollingPlaysNothing();
    void silentEffectsDoNotMuteIt();
    void videoInThePanelAndAloneWithZ_data();
    void videoInThePanelAndAloneWithZ();
    void answerMediaWithTheAnswer();
    void answerOnlyMediaGoesWithTheAnswer();
    void consoleShowsLengthPositionVolume();
    void questionWithoutMediaLoadsNoPlayer();
    void filesThatDoNotPlay_data();
    void filesThatDoNotPlay();
    void withoutItsModuleSaidOnce_data();
    void withoutItsModuleSaidOnce();
};

void TestMediaPlayback::deviceReadsWhatThePlayerAsks_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("length");
    const qint64 piece = kMediaPieceBytes;
    QTest::newRow("the start") << qint64(0) << qint64(4096);
    QTest::newRow("across a piece's end") << piece - 10 << qint64(20);
    QTest::newRow("a whole piece, unaligned") << piece / 2 << piece;
    QTest::newRow("from a piece's start") << piece << qint64(100);
    QTest::newRow("the last byte") << qint64(-1) << qint64(1);
    QTest::newRow("beyond the end") << qint64(-10) << qint64(4096);
    QTest::newRow("everything") << qint64(0) << qint64(-1);
}

void TestMediaPlayback::deviceReadsWhatThePlayerAsks()
{
    QFETCH(qint64, from);
    QFETCH(qint64, length);
    // Three pieces and some: 45 s of 8 kHz 16-bit mono.
    const QByteArray wav = MediaSamples::wav(45000);
    QVERIFY(wav.size() > 2 * kMediaPieceBytes);
    ContestOverBank bank({question(QStringLiteral("1"), kMediaGroup)});
    MediaItem stored;
    QString error;
    QVERIFY2(putQuestionMedia(bank.store.connection(), 1, MediaRole::Stem, {wav, QStringLiteral("长.wav"), {}}, &stored, &error),
             qPrintable(error));
    auto reader = std::make_shared<MediaReader>();
    QVERIFY2(reader->open(bank.path(), bank.store.password(), &error), qPrintable(error));
    MediaDevice device(reader, stored.content, stored.size);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QVERIFY(!device.isSequential());
    QCOMPARE(device.size(), qint64(wav.size()));
    if (from < 0)
        from += wav.size();
    if (length < 0)
        length = wav.size();
    QVERIFY(device.seek(from));
    QByteArray got;
    // A player reads until it has what it asked for or the device ends.
    while (got.size() < length) {
        const QByteArray part = device.read(length - got.size());
        if (part.isEmpty())
            break;
        got += part;
    }
    QCOMPARE(got, wav.mid(from, length));
    QCOMPARE(device.atEnd(), from + length >= wav.size());
    // Back to the start after the end, as a player seeks to replay.
    QVERIFY(device.seek(0));
    QCOMPARE(device.read(12), wav.left(12));
}

void TestMediaPlayback::deviceReadsEachPieceOnce()
{
    const QByteArray wav = MediaSamples::wav(45000);
    ContestOverBank bank({question(QStringLiteral("1"), kMediaGroup)});
    MediaItem stored;
    QString error;
    QVERIFY(putQuestionMedia(bank.store.connection(), 1, MediaRole::Stem, {wav, QStringLiteral("长.wav"), {}}, &stored, &error));
    auto reader = std::make_shared<MediaReader>();
    QVERIFY(reader->open(bank.path(), bank.store.password(), &error));
    MediaDevice device(reader, stored.content, stored.size);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // A player asks for a few KB at a time: the first piece is read from the
    // bank once, not once for every read.
    QByteArray got;
    while (got.size() < kMediaPieceBytes)
        got += device.read(4096);
    QCOMPARE(device.piecesRead(), 1);
    got += device.read(4096);
    QCOMPARE(device.piecesRead(), 2);
    QCOMPARE(got, wav.left(got.size()));
    // Nothing is written: the device is read only.
    MediaDevice writable(reader, stored.content, stored.size);
    QVERIFY(!writable.open(QIODevice::ReadWrite));
    QVERIFY(!writable.errorString().isEmpty());
}

void TestMediaPlayback::deviceSaysWhenTheContentIsGone()
{
    ContestOverBank bank({question(QStringLiteral("1"), kMediaGroup)});
    MediaItem stored;
    QString error;
    QVERIFY(putQuestionMedia(bank.store.connection(), 1, MediaRole::Stem, {fixture(QStringLiteral("tone.wav")), "a.wav", {}},
                             &stored, &error));
    auto reader = std::make_shared<MediaReader>();
    QVERIFY(reader->open(bank.path(), bank.store.password(), &error));
    MediaDevice device(reader, stored.content, stored.size);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // Removed in the 题库 window while the question is on the stage.
    bool removed = false;
    QVERIFY(removeQuestionMedia(bank.store.connection(), 1, MediaRole::Stem, MediaKind::Sound, &removed, &error));
    QVERIFY(removed);
    char buffer[64];
    QCOMPARE(device.read(buffer, sizeof buffer), qint64(-1));
    QVERIFY2(device.errorString().contains(QStringLiteral("找不到媒体内容")), qPrintable(device.errorString()));
    // Never opened for a reader that is not open: said, not crashed.
    MediaDevice unopened(std::make_shared<MediaReader>(), stored.content, stored.size);
    QVERIFY(unopened.open(QIODevice::ReadOnly));
    QCOMPARE(unopened.read(buffer, sizeof buffer), qint64(-1));
}

void TestMediaPlayback::pPlaysAndPauses_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how"); // the stage's key, the console's key, the console's button
    for (const char* file : {"tone.wav", "tone.ogg", "tone.mp3", "clip.mp4", "clip-index-last.mp4", "clip.webm"})
        for (const char* how : {"stage key", "console key", "console button"})
            QTest::addRow("%s, %s", file, how) << QString::fromLatin1(file) << QString::fromLatin1(how);
}

void TestMediaPlayback::pPlaysAndPauses()
{
    QFETCH(QString, file);
    QFETCH(QString, how);
    PlayProgram p({{MediaRole::Stem, file}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kMediaGroup);
    QVERIFY(p.player().current());
    QCOMPARE(p.player().current()->name, file);
    QTRY_VERIFY(p.player().isReady());
    const auto pressP = [&] {
        if (how == "stage key") {
            QVERIFY(p.activate(p.window));
            QTest::keyClick(p.window, Qt::Key_P);
        } else if (how == "console key") {
            QVERIFY(p.activate(p.console));
            QTest::keyClick(p.console, Qt::Key_P);
        } else {
            control<QPushButton>(*p.console, "mediaPlayButton")->click();
        }
    };
    // Whether the stream itself moved since the last call.
    qint64 furthest = 0;
    connect(&p.player(), &QuestionPlayer::progressChanged, &p.player(),
            [&furthest](qint64 position, qint64) { furthest = std::max(furthest, position); });
    pressP();
    QVERIFY(p.player().isPlaying());
    QCOMPARE(control<QPushButton>(*p.console, "mediaPlayButton")->text(), QStringLiteral("暂停（P）"));
    QTRY_VERIFY_WITH_TIMEOUT(furthest > 0, 10000);
    pressP();
    QVERIFY(!p.player().isPlaying());
    QTRY_VERIFY(!p.player().playback()->isPlaying());
    QCOMPARE(control<QPushButton>(*p.console, "mediaPlayButton")->text(), QStringLiteral("播放（P）"));
    // On from where it paused, through to its end: then ready to play again.
    pressP();
    QVERIFY(p.player().isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!p.player().isPlaying(), 10000);
    QCOMPARE(control<QPushButton>(*p.console, "mediaPlayButton")->text(), QStringLiteral("播放（P）"));
    QCOMPARE(p.player().position(), qint64(0));
    // P after the end plays it again from the start, and it moves.
    furthest = 0;
    pressP();
    QVERIFY2(p.player().isPlaying(), qPrintable(p.program->notices.texts.join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(furthest > 0, 10000);
    QVERIFY2(p.program->notices.texts.isEmpty(), qPrintable(p.program->notices.texts.join('\n')));
}

void TestMediaPlayback::stoppedBy_data()
{
    QTest::addColumn<QString>("then");
    for (const char* then : {"undo", "draw", "roll", "reset"})
        QTest::newRow(then) << QString::fromLatin1(then);
}

void TestMediaPlayback::stoppedBy()
{
    QFETCH(QString, then);
    PlayProgram p({{MediaRole::Stem, QStringLiteral("clip.mp4")}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kMediaGroup);
    QTRY_VERIFY(p.player().isReady());
    p.press("动作播放");
    QVERIFY(p.player().isPlaying());
    QTRY_VERIFY(p.player().playback()->isPlaying());
    if (then == "undo") {
        p.press("动作撤销");
        QVERIFY(!p.contest().current());
    } else if (then == "draw") {
        p.draw(kTextGroup);
    } else if (then == "roll") {
        p.contest().pressDraw();
        QCOMPARE(p.contest().phase(), Contest::Phase::Rolling);
    } else {
        QString error;
        QVERIFY2(p.contest().resetMarks(&error), qPrintable(error));
    }
    QVERIFY(!p.player().isPlaying());
    QVERIFY(!p.player().current());
    QVERIFY(!p.player().playback()->isPlaying());
    QVERIFY(!p.window->hasVideo());
    QVERIFY(!p.video()->isVisible());
    QVERIFY(!control<QPushButton>(*p.console, "mediaPlayButton")->isVisible());
    QVERIFY(!control<QPushButton>(*p.console, "按钮单独显示图片")->isVisible());
    // P now has nothing to play.
    p.press("动作播放");
    QVERIFY(!p.player().isPlaying());
}

void TestMediaPlayback::rollingPlaysNothing()
{
    PlayProgram p({{MediaRole::Stem, QStringLiteral("tone.wav")}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.contest().chooseGroup(kMediaGroup);
    p.contest().pressDraw();
    // The preview rolls over every group: ticks until it shows the media question's text.
    for (int i = 0; i < 500 && p.contest().current()->id != 1; ++i)
        p.contest().tick();
    QCOMPARE(p.contest().current()->id, qint64(1));
    QVERIFY(!p.player().current());
    p.press("动作播放");
    QVERIFY(!p.player().isPlaying());
    QVERIFY(!p.player().playback());
    QVERIFY(!p.window->hasVideo());
    QVERIFY(!control<QPushButton>(*p.console, "mediaPlayButton")->isVisible());
    // Stopped on it, the question plays.
    p.contest().pressDraw();
    QVERIFY(p.player().current());
}

void TestMediaPlayback::silentEffectsDoNotMuteIt()
{
    PlayProgram p({{MediaRole::Stem, QStringLiteral("tone.wav")}},
                  {{QStringLiteral("data/字号大小.ini"), QByteArray("[timer]\n1t=30\n2t=60\nsound=0\n")}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kMediaGroup);
    QTRY_VERIFY(p.player().isReady());
    p.press("动作播放");
    QVERIFY(p.player().isPlaying());
    QCOMPARE(p.player().volume(), 100);
    QCOMPARE(p.player().playback()->volume(), 100);
    // The console's volume is the one that turns it down.
    control<QSlider>(*p.console, "mediaVolume")->setValue(30);
    QCOMPARE(p.player().playback()->volume(), 30);
}

void TestMediaPlayback::videoInThePanelAndAloneWithZ_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TestMediaPlayback::videoInThePanelAndAloneWithZ()
{
    QFETCH(QSize, window);
    PlayProgram p({{MediaRole::Stem, QStringLiteral("clip.webm")}});
    p.window->setFixedSize(window);
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kMediaGroup);
    QVERIFY(p.window->hasVideo());
    QWidget* video = p.video();
    QVERIFY(video);
    QVERIFY(video->isVisible());
    // In the room the text leaves, like a picture: never over the text.
    const QRect shown = video->geometry();
    QVERIFY(!shown.intersects(p.stem()->geometry()));
    QVERIFY(p.area().adjusted(-1, -1, 1, 1).contains(shown));
    QVERIFY(p.program->windows->action(QStringLiteral("动作单独显示图片"))->isEnabled());
    // The console offers Z for it, with no thumbnail of a picture it has not.
    QVERIFY(control<QPushButton>(*p.console, "按钮单独显示图片")->isVisible());
    QCOMPARE(control<QPushButton>(*p.console, "按钮单独显示图片")->text(), QStringLiteral("大屏单独显示视频（Z）"));
    QVERIFY(!control<QLabel>(*p.console, "标签图片缩略图")->isVisible());
    p.press("动作单独显示图片");
    QVERIFY(p.window->pictureAlone());
    QCOMPARE(video->geometry(), p.window->rect());
    QCOMPARE(control<QPushButton>(*p.console, "按钮单独显示图片")->text(), QStringLiteral("大屏回到题目（Z）"));
    p.press("动作单独显示图片");
    QVERIFY(!p.window->pictureAlone());
    QCOMPARE(video->geometry(), shown);
    // Frames reach the widget once it plays.
    QSignalSpy frames(&p.player(), &QuestionPlayer::frameShown);
    QTRY_VERIFY(p.player().isReady());
    p.press("动作播放");
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 0, 10000);
}

void TestMediaPlayback::answerMediaWithTheAnswer()
{
    PlayProgram p({{MediaRole::Stem, QStringLiteral("tone.ogg")}, {MediaRole::Answer, QStringLiteral("clip.mp4")}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kMediaGroup);
    QCOMPARE(p.player().current()->role, MediaRole::Stem);
    QVERIFY(!p.window->hasVideo());
    QTRY_VERIFY(p.player().isReady());
    p.press("动作播放");
    QVERIFY(p.player().isPlaying());
    // The answer shows: the stem's sound stops, and P plays the answer's video.
    p.press("动作答案");
    QCOMPARE(p.player().current()->role, MediaRole::Answer);
    QCOMPARE(p.player().current()->kind, MediaKind::Video);
    QVERIFY(!p.player().isPlaying());
    QVERIFY(p.window->hasVideo());
    QTRY_VERIFY(p.player().isReady());
    p.press("动作播放");
    QVERIFY(p.player().isPlaying());
    // Hidden again: back to the stem's sound, stopped.
    p.press("动作答案");
    QCOMPARE(p.player().current()->role, MediaRole::Stem);
    QVERIFY(!p.player().isPlaying());
    QVERIFY(!p.window->hasVideo());
}

void TestMediaPlayback::answerOnlyMediaGoesWithTheAnswer()
{
    PlayProgram p({{MediaRole::Answer, QStringLiteral("clip.webm")}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kMediaGroup);
    // Nothing before the answer: P does nothing, no video takes the text's room.
    QVERIFY(!p.player().current());
    QVERIFY(!p.window->hasVideo());
    p.press("动作答案");
    QVERIFY(p.player().current());
    QVERIFY(p.window->hasVideo());
    QTRY_VERIFY(p.player().isReady());
    p.press("动作播放");
    QVERIFY(p.player().isPlaying());
    p.press("动作答案");
    QVERIFY(!p.player().current());
    QVERIFY(!p.player().isPlaying());
    QVERIFY(!p.player().playback()->isPlaying());
    QVERIFY(!p.window->hasVideo());
    QVERIFY(!control<QPushButton>(*p.console, "mediaPlayButton")->isVisible());
    QVERIFY(p.program->notices.texts.isEmpty());
}

void TestMediaPlayback::consoleShowsLengthPositionVolume()
{
    PlayProgram p({{MediaRole::Stem, QStringLiteral("clip.mp4")}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    auto* length = control<QLabel>(*p.console, "mediaLength");
    auto* position = control<QLabel>(*p.console, "mediaPosition");
    auto* volume = control<QSlider>(*p.console, "mediaVolume");
    QVERIFY(!length->isVisible());
    p.draw(kMediaGroup);
    QVERIFY(length->isVisible());
    QVERIFY(position->isVisible());
    QVERIFY(volume->isVisible());
    // The bank's header says one second before the player does.
    QCOMPARE(length->text(), QStringLiteral("视频 0:01"));
    QCOMPARE(position->text(), QStringLiteral("0:00 / 0:01"));
    volume->setValue(40);
    QCOMPARE(p.player().volume(), 40);
    // Kept for the next question's player.
    p.draw(kTextGroup);
    QVERIFY(!length->isVisible());
    QCOMPARE(volume->value(), 40);
}

void TestMediaPlayback::questionWithoutMediaLoadsNoPlayer()
{
    PlayProgram p({});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kMediaGroup);
    p.press("动作播放");
    QVERIFY(!p.player().current());
    QVERIFY(!p.player().playback());
    QVERIFY(!p.window->hasVideo());
    QVERIFY(!p.video());
}

void TestMediaPlayback::filesThatDoNotPlay_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("damage"); // 0: noise for all of it; n: n bytes of noise after the first 64
    QTest::newRow("a sound that is not one") << "tone.wav"
                                             << "声音" << 0;
    QTest::newRow("an MP3 that is noise") << "tone.mp3"
                                          << "声音" << 0;
    QTest::newRow("a video with a broken header") << "clip.mp4"
                                                  << "视频" << 2000;
    QTest::newRow("a WebM with a broken header") << "clip.webm"
                                                 << "视频" << 400;
}

void TestMediaPlayback::filesThatDoNotPlay()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(int, damage);
    PlayProgram p({{MediaRole::Stem, file}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    QRandomGenerator noise(42);
    p.spoil([&](QByteArray& bytes) {
        const qsizetype from = damage ? 64 : 0;
        const qsizetype to = damage ? std::min<qsizetype>(bytes.size(), 64 + damage) : bytes.size();
        for (qsizetype i = from; i < to; ++i)
            bytes[i] = char(noise.generate());
    });
    QElapsedTimer clock;
    clock.start();
    p.draw(kMediaGroup);
    QTRY_VERIFY(p.player().isReady() || !p.player().current());
    p.press("动作播放");
    QTRY_VERIFY_WITH_TIMEOUT(!p.program->notices.texts.isEmpty(), 60000);
    QVERIFY(clock.elapsed() < 60000);
    // Settle: a back end that reports twice is still told once.
    QTest::qWait(500);
    QCOMPARE(p.program->notices.texts.size(), 1);
    const QString text = p.program->notices.texts.first();
    QVERIFY2(text.contains(QStringLiteral("第 1 题（听音题）")) && text.contains(file) && text.contains(kind)
                 && text.contains(QStringLiteral("题库窗口")),
             qPrintable(text));
    QVERIFY(!p.player().current());
    QVERIFY(!p.player().isPlaying());
    QVERIFY(!p.window->hasVideo());
    if (kMemoryMeasured)
        QVERIFY2(peakMegabytes() < 512, qPrintable(QStringLiteral("%1 MB").arg(peakMegabytes())));
    // The contest goes on: the next draw plays its own.
    p.draw(kTextGroup);
    QCOMPARE(p.contest().current()->group, kTextGroup);
}

void TestMediaPlayback::withoutItsModuleSaidOnce_data()
{
    QTest::addColumn<QString>("moduleFile");
    QTest::addColumn<QString>("told");
    QTest::newRow("missing") << "libquizdraw_nothing.so"
                             << "找不到程序模块";
    // Another module's file: its interface is not the player's.
    QTest::newRow("another module") << QStringLiteral(QUIZDRAW_SOUND_MODULE) << "版本不符";
}

void TestMediaPlayback::withoutItsModuleSaidOnce()
{
    QFETCH(QString, moduleFile);
    QFETCH(QString, told);
    // Under Wine the process then crashes in the sound module's library after
    // the checks; not found on Linux, not yet explained.
    if (underWine() && moduleFile == QStringLiteral(QUIZDRAW_SOUND_MODULE))
        QSKIP("under Wine, the sound module loaded in the media module's place crashes the process afterwards");
    PlayProgram p({{MediaRole::Stem, QStringLiteral("clip.mp4")}}, {}, false);
    RecordingNotices notices;
    QuestionPlayer player(p.contest(), *p.window, notices, moduleFile);
    for (int round = 0; round < 2; ++round) {
        p.draw(kMediaGroup);
        player.togglePlay();
        QVERIFY(!player.current());
        QVERIFY(!player.isPlaying());
        QVERIFY(p.contest().undoLastDraw());
    }
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts.first().contains(told) && notices.texts.first().contains(moduleFile)
                 && notices.texts.first().contains(QStringLiteral("比赛照常进行")),
             qPrintable(notices.texts.first()));
}

QTEST_MAIN(TestMediaPlayback)
#include "tst_mediaplayback.moc"
