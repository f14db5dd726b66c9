// SVG pictures drawn for the stage: at the size they are shown, never over
// the cap whatever size they claim, from nothing but their own bytes (a
// picture they name outside stays unread, which a red file beside them
// would show), and with Qt SVG loaded only once one is drawn.
#include "core/media/MediaFormat.h"
#include "gui/stage/MediaPicture.h"
#include "gui/stage/SvgPicture.h"
#include "tests/support/MediaSamples.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using namespace MediaSamples;

namespace {

bool svgLibraryMapped()
{
#ifdef Q_OS_LINUX
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Svg");
#else
    return false;
#endif
}

// What Qt's SVG plugin draws from bytes left to itself: the control that
// shows a fixture's outside picture would be read without the checks.
QImage drawUnchecked(const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(QSize(100, 100));
    return reader.read();
}

// The Windows build's Qt is built without Qt SVG: there an SVG is told
// about, not drawn, and only that is tested. Here the plugin is a
// dependency, and its absence a failure.
bool svgPluginMissingOnWindows()
{
#ifdef Q_OS_WIN
    return !QImageReader::supportedImageFormats().contains("svg");
#else
    return false;
#endif
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

} // namespace

class TestSvgPicture : public QObject {
    Q_OBJECT
private slots:
    void missingPluginSaysSo();
    void loadedOnlyWhenDrawn();
    void drawnAtTheShownSize_data();
    void drawnAtTheShownSize();
    void outsidePictureNeverRead_data();
    void outsidePictureNeverRead();
};

void TestSvgPicture::missingPluginSaysSo()
{
    // No plugin folder at all: as on a computer whose Qt has no Qt SVG.
    const QStringList paths = QCoreApplication::libraryPaths();
    QTemporaryDir empty;
    QCoreApplication::setLibraryPaths({empty.path()});
    QString error;
    const QImage image = decodeMediaPicture(svg("<rect width=\"4\" height=\"4\"/>"), QSize(40, 30), QStringLiteral("标志.svg"),
                                            &error);
    QCoreApplication::setLibraryPaths(paths);
    QVERIFY(image.isNull());
    QVERIFY2(error.contains(QStringLiteral("“标志.svg”")) && error.contains(QStringLiteral("SVG 图片插件"))
                 && error.contains(QStringLiteral("PNG")),
             qPrintable(error));
}

void TestSvgPicture::loadedOnlyWhenDrawn()
{
    if (svgPluginMissingOnWindows())
        QSKIP("This Qt has no SVG plugin");
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("The loaded libraries are read from /proc/self/maps");
    // A raster picture is decoded without it.
    QString error;
    // Read from a file: Qt's own writer would load every image plugin.
    QFile png(QStringLiteral(QUIZDRAW_SOURCE_DIR "/tests/data/media/pictures/red.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    QVERIFY2(!decodeMediaPicture(png.readAll(), QSize(40, 30), QStringLiteral("一.png"), &error).isNull(), qPrintable(error));
    QVERIFY(!svgLibraryMapped());
    const QImage drawn = decodeMediaPicture(svg("<rect width=\"40\" height=\"30\" fill=\"red\"/>"), QSize(80, 60),
                                            QStringLiteral("二.svg"), &error);
    QVERIFY2(!drawn.isNull(), qPrintable(error));
    QVERIFY(svgLibraryMapped());
}

void TestSvgPicture::drawnAtTheShownSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QSize>("expected");

    const QByteArray red = "<rect width=\"100%\" height=\"100%\" fill=\"red\"/>";
    // A drawing has no pixels of its own: shown larger, it is drawn larger.
    QTest::newRow("shown larger than its size") << svg(red) << QSize(400, 400) << QSize(400, 300);
    QTest::newRow("shown smaller") << svg(red) << QSize(20, 20) << QSize(20, 15);
    QTest::newRow("by its view box") << svg(red, "viewBox=\"0 0 160 90\"") << QSize(320, 320) << QSize(320, 180);
    QTest::newRow("no size asked") << svg(red) << QSize() << QSize(40, 30);
    // Whatever size it claims, never over the cap.
    const QByteArray huge = "<rect width=\"100000\" height=\"100000\" fill=\"red\"/>";
    QTest::newRow("claims 100000 × 100000, no size asked")
        << svg(huge, "width=\"100000\" height=\"100000\"") << QSize() << QSize(4096, 4096);
    QTest::newRow("claims 100000 × 100000, shown on a 4K screen")
        << svg(huge, "width=\"100000\" height=\"100000\"") << QSize(3840, 2160) << QSize(2160, 2160);
    QTest::newRow("shown on a screen beyond the cap")
        << svg(red, "width=\"2\" height=\"1\"") << QSize(20000, 10000) << QSize(5792, 2896);
}

void TestSvgPicture::drawnAtTheShownSize()
{
    if (svgPluginMissingOnWindows())
        QSKIP("This Qt has no SVG plugin");
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);
    QFETCH(QSize, expected);
    QString error;
    const QImage image = decodeMediaPicture(bytes, shown, QStringLiteral("图.svg"), &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), expected);
    QVERIFY(qint64(image.width()) * image.height() <= MediaLimits::kMaxSvgDrawnPixels);
    QVERIFY(isRed(image.pixel(image.width() / 2, image.height() / 2)));
}

void TestSvgPicture::outsidePictureNeverRead_data()
{
    QTest::addColumn<QByteArray>("image"); // the element; $FILE is the red picture's path
    QTest::addColumn<bool>("qtWouldRead"); // the control: the plugin alone draws the red picture
    QTest::addColumn<QString>("named");    // what the message names
    // Each spelling the renderer, or a later one, could take as a file.
    QTest::newRow("absolute path") << QByteArray("<image xlink:href=\"$FILE\" width=\"100\" height=\"100\"/>") << true
                                   << "秘密.png";
    QTest::newRow("relative to the working folder")
        << QByteArray("<image xlink:href=\"秘密.png\" width=\"100\" height=\"100\"/>") << true << "秘密.png";
    QTest::newRow("spelled with character references")
        << QByteArray("<image xlink:href=\"&#x79D8;&#23494;.png\" width=\"100\" height=\"100\"/>") << true << "秘密.png";
    QTest::newRow("spaces before the path") << QByteArray("<image xlink:href=\"  $FILE\" width=\"100\" height=\"100\"/>") << false
                                            << "秘密.png";
    QTest::newRow("file URL") << QByteArray("<image xlink:href=\"file://$FILE\" width=\"100\" height=\"100\"/>") << false
                              << "file://";
    QTest::newRow("another prefix for xlink")
        << QByteArray("<image xmlns:l=\"http://www.w3.org/1999/xlink\" l:href=\"$FILE\" width=\"100\" height=\"100\"/>") << false
        << "秘密.png";
    QTest::newRow("href of SVG 2") << QByteArray("<image href=\"$FILE\" width=\"100\" height=\"100\"/>") << false << "秘密.png";
    QTest::newRow("an SVG inside, naming the file")
        << QByteArray("<image xlink:href=\"data:image/svg+xml,&lt;svg/&gt;\" width=\"100\" height=\"100\"/>") << false
        << "data:image/svg+xml";
}

void TestSvgPicture::outsidePictureNeverRead()
{
    if (svgPluginMissingOnWindows())
        QSKIP("This Qt has no SVG plugin");
    QFETCH(QByteArray, image);
    QFETCH(bool, qtWouldRead);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("秘密.png"));
    QFile file(secret);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(picture("PNG", 100, 100, Qt::red));
    file.close();
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QByteArray bytes = svg("<rect width=\"100\" height=\"100\" fill=\"white\"/>"
                                     + QByteArray(image).replace("$FILE", secret.toUtf8()),
                                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" height=\"100\"");

    // The control: where the plugin alone would read the file, the red shows.
    if (qtWouldRead) {
        const QImage unchecked = drawUnchecked(bytes);
        QVERIFY(!unchecked.isNull());
        QVERIFY2(isRed(unchecked.pixel(50, 50)), "the fixture would not show if read: the test proves nothing");
    }
    // Refused when it goes into the bank, and again when it is drawn.
    MediaInfo info;
    QString error;
    QVERIFY(!checkMedia(bytes, QStringLiteral("第 3 题"), QStringLiteral("地图.svg"), &info, &error));
    QVERIFY2(error.contains(QStringLiteral("第 3 题的文件“地图.svg”")) && error.contains(named), qPrintable(error));
    error.clear();
    const QImage drawn = decodeMediaPicture(bytes, QSize(100, 100), QStringLiteral("地图.svg"), &error);
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(drawn.isNull());
    QVERIFY2(error.contains(QStringLiteral("“地图.svg”")) && error.contains(named), qPrintable(error));
}

QTEST_MAIN(TestSvgPicture)
#include "tst_svgpicture.moc"
