// A contest whose bank holds no media starts without loading the image
// plugins it has no picture for: the stage's own pictures are JPEGs, so
// JPEG's plugin alone is loaded; the rest wait for a picture of theirs.
#include "gui/stage/MainWindow.h"
#include "tests/support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#endif

class TestImagePlugins : public QObject {
    Q_OBJECT
private slots:
    void onlyThePluginsOfItsPictures();
};

namespace {

#ifdef Q_OS_WIN
const QString kJpegPlugin = QStringLiteral("qjpeg.dll");
#else
const QString kJpegPlugin = QStringLiteral("libqjpeg.so");
#endif

// The image plugins mapped into this process, by file name; "?" where the
// system does not tell.
QStringList loadedImagePlugins()
{
    QStringList plugins;
#ifdef Q_OS_WIN
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE)
        return {QStringLiteral("?")};
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module)) {
        const QString path = QDir::fromNativeSeparators(QString::fromWCharArray(module.szExePath));
        if (path.contains(QStringLiteral("/imageformats/"), Qt::CaseInsensitive))
            plugins << path.section(u'/', -1);
    }
    CloseHandle(snapshot);
#else
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("?")};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at < 0)
            continue;
        const QString name = QString::fromUtf8(line.mid(at + 14)).trimmed();
        if (!plugins.contains(name))
            plugins << name;
    }
#endif
    plugins.sort();
    return plugins;
}

} // namespace

void TestImagePlugins::onlyThePluginsOfItsPictures()
{
#ifndef Q_OS_WIN
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("这个系统看不到进程载入的库");
#endif
    ProgramFixture p({question(QStringLiteral("1"), QStringLiteral("必答题"))});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(QStringLiteral("必答题"));
    QTest::qWait(50);
    const QStringList loaded = loadedImagePlugins();
    QVERIFY2(loaded.size() <= 1, qPrintable(loaded.join(QLatin1Char(' '))));
    if (!loaded.isEmpty())
        QCOMPARE(loaded.value(0), kJpegPlugin);
}

QTEST_MAIN(TestImagePlugins)
#include "tst_imageplugins.moc"
