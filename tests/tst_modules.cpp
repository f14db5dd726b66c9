// The parts the program loads when first needed: finding a module file,
// refusing a missing, broken or wrong one with a message that names it, and
// the sound at zero with and without its module.
#include "formats/ReaderModule.h"
#include "gui/modules/ModuleLoader.h"
#include "gui/sound/DeferredSound.h"
#include "gui/sound/SoundModule.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kSoundModule = QStringLiteral(QUIZDRAW_SOUND_MODULE);
const QString kReaderModule = QStringLiteral(QUIZDRAW_READER_MODULE);

// A module folder holding fileName with bytes in it.
void writeFile(const QTemporaryDir& dir, const QString& fileName, const QByteArray& bytes)
{
    QFile file(dir.filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestModules : public QObject {
    Q_OBJECT
private slots:
    void modulesAreFoundInOrder_data();
    void modulesAreFoundInOrder();
    void wrongModuleIsRefused();
    void soundWithoutItsModuleIsSaidOnce();
    void soundThroughItsModuleReportsAsBefore();
};

void TestModules::modulesAreFoundInOrder_data()
{
    // Folders searched: an empty one, one holding a file that is no module,
    // and the program's own, where the build puts the modules.
    QTest::addColumn<QStringList>("order"); // "empty", "broken", "program"
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QStringList>("named"); // the folders the message names
    QTest::newRow("beside the program") << QStringList{"program"} << true << QString() << QStringList();
    QTest::newRow("empty folder first, then the program's")
        << QStringList{"empty", "program"} << true << QString() << QStringList();
    QTest::newRow("nowhere") << QStringList{"empty"} << false << "找不到" << QStringList{"empty"};
    QTest::newRow("no folder at all") << QStringList{} << false << "找不到" << QStringList();
    // The first folder holding the file decides; a broken copy there is not
    // passed over for a good one further on.
    QTest::newRow("broken copy first") << QStringList{"broken", "program"} << false << "无法载入" << QStringList{"broken"};
}

void TestModules::modulesAreFoundInOrder()
{
    QFETCH(QStringList, order);
    QFETCH(bool, loaded);
    QFETCH(QString, told);
    QFETCH(QStringList, named);
    QTemporaryDir empty;
    QTemporaryDir broken;
    writeFile(broken, kSoundModule, "not a shared library");
    const auto folder = [&](const QString& which) {
        return which == "empty" ? empty.path() : which == "broken" ? broken.path() : QCoreApplication::applicationDirPath();
    };
    QStringList dirs;
    for (const QString& which : order)
        dirs << folder(which);

    QString error;
    QObject* module = loadModule(kSoundModule, &error, dirs);
    QCOMPARE(module != nullptr, loaded);
    if (loaded) {
        QVERIFY(qobject_cast<SoundModule*>(module));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        return;
    }
    QVERIFY2(error.contains(told) && error.contains(kSoundModule) && error.contains("重新安装"), qPrintable(error));
    for (const QString& which : named)
        QVERIFY2(error.contains(QDir::toNativeSeparators(folder(which))), qPrintable(error));
}

void TestModules::wrongModuleIsRefused()
{
    // Each module answers for its own interface only.
    QString error;
    QVERIFY(!loadModuleAs<SoundModule>(kReaderModule, &error));
    QVERIFY2(error.contains(kReaderModule) && error.contains("版本不符"), qPrintable(error));
    error.clear();
    QVERIFY(!loadModuleAs<ReaderModule>(kSoundModule, &error));
    QVERIFY2(error.contains(kSoundModule), qPrintable(error));
    error.clear();
    QVERIFY2(loadModuleAs<ReaderModule>(kReaderModule, &error), qPrintable(error));
}

void TestModules::soundWithoutItsModuleIsSaidOnce()
{
    RecordingNotices notices;
    DeferredSound sound(notices, nullptr, QStringLiteral("libquizdraw_nosuchsound.so"));
    QVERIFY(notices.texts.isEmpty()); // nothing is loaded before a countdown needs it
    sound.prepare(QString());
    sound.play(QString());
    sound.prepare(QStringLiteral("/no/such/铃声.wav"));
    sound.play(QString());
    QVERIFY(!sound.isLoaded());
    QCOMPARE(notices.texts.size(), 1);
    const QString& text = notices.texts.first();
    QVERIFY2(text.contains("libquizdraw_nosuchsound.so") && text.contains("倒计时照常") && text.contains("sound=0"),
             qPrintable(text));
}

void TestModules::soundThroughItsModuleReportsAsBefore()
{
    TestDirectories dirs;
    const QString missing = dirs.programDir() + QStringLiteral("/铃声.wav");
    RecordingNotices notices;
    DeferredSound sound(notices, nullptr);
    QVERIFY(!sound.isLoaded());
    sound.prepare(missing);
    QVERIFY(sound.isLoaded());
    sound.play(missing);
    // The module's player says what is wrong with the file, once; the module
    // itself was found without a word.
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts.first().contains("找不到") && notices.texts.first().contains(missing),
             qPrintable(notices.texts.first()));
}

QTEST_MAIN(TestModules)
#include "tst_modules.moc"
