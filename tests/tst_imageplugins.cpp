// A contest whose bank holds no media starts without loading the image
// plugins it has no picture for: the stage's own pictures are JPEGs, so
// JPEG's plugin alone is loaded; the rest wait for a picture of theirs.
#include "gui/stage/MainWindow.h"
#include "tests/support/ProgramFixture.h"

#include <QFile>
#include <QtTest>

class TestImagePlugins : public QObject {
    Q_OBJECT
private slots:
    void onlyThePluginsOfItsPictures();
};

namespace {

// The image plugins mapped into this process, by file name.
QStringList loadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("?")};
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at < 0)
            continue;
        const QString name = QString::fromUtf8(line.mid(at + 14)).trimmed();
        if (!plugins.contains(name))
            plugins << name;
    }
    plugins.sort();
    return plugins;
}

} // namespace

void TestImagePlugins::onlyThePluginsOfItsPictures()
{
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("这个系统看不到进程载入的库");
    ProgramFixture p({question(QStringLiteral("1"), QStringLiteral("必答题"))});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(QStringLiteral("必答题"));
    QTest::qWait(50);
    const QStringList loaded = loadedImagePlugins();
    QVERIFY2(loaded.size() <= 1, qPrintable(loaded.join(QLatin1Char(' '))));
    if (!loaded.isEmpty())
        QCOMPARE(loaded.value(0), QStringLiteral("libqjpeg.so"));
}

QTEST_MAIN(TestImagePlugins)
#include "tst_imageplugins.moc"
