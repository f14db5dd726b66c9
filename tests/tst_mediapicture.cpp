// A question's picture decoded in memory at the size it is shown: scaled
// down, never up, and refused before decoding when it claims too much or
// is no picture; the same while its bytes are still arriving from the bank.
#include "gui/stage/MediaPicture.h"
#include "tests/support/MediaSamples.h"

#include <QImageReader>
#include <QtTest>

#include <thread>

using namespace MediaSamples;

class TestMediaPicture : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void decodeAsBytesArrive_data();
    void decodeAsBytesArrive();
    void streamEndingBadly_data();
    void streamEndingBadly();
};

namespace {

// Hands bytes to stream from a thread of its own, a few at a time, as the
// bank's reader does, and ends it with error (empty: the file is whole).
class Feeder {
public:
    Feeder(PictureStream& stream, const QByteArray& bytes, qsizetype piece, const QString& error = {})
        : thread_([&stream, bytes, piece, error] {
            stream.reserve(bytes.size());
            for (qsizetype at = 0; at < bytes.size(); at += piece) {
                if (!stream.append(bytes.constData() + at, std::min(piece, bytes.size() - at)))
                    break;
                std::this_thread::yield();
            }
            stream.finish(error);
        })
    {
    }
    ~Feeder() { thread_.join(); }

private:
    std::thread thread_;
};

} // namespace

void TestMediaPicture::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QSize>("expected"); // invalid: refused
    QTest::addColumn<QString>("error");

    const QByteArray png = picture("PNG", 400, 300);
    QTest::newRow("png shown smaller") << png << QSize(100, 100) << QSize(100, 75) << "";
    QTest::newRow("png shown larger is not blown up") << png << QSize(1920, 1080) << QSize(400, 300) << "";
    QTest::newRow("no size asked") << png << QSize() << QSize(400, 300) << "";
    QTest::newRow("jpeg shown smaller") << picture("JPG", 2000, 1000) << QSize(500, 500) << QSize(500, 250) << "";
    QTest::newRow("gif") << gif(30, 20, 2) << QSize(15, 15) << QSize(15, 10) << "";
    QTest::newRow("bmp") << picture("BMP", 64, 64) << QSize(32, 100) << QSize(32, 32) << "";
    QTest::newRow("webp") << picture("WEBP", 200, 100) << QSize(100, 100) << QSize(100, 50) << "";
    const QByteArray drawing = svg("<rect width=\"40\" height=\"30\" fill=\"red\"/>");
#ifdef Q_OS_WIN
    // The Windows build's Qt may come without Qt SVG: there an SVG is told
    // about, not drawn. Here the plugin is a dependency, its absence a failure.
    if (!QImageReader::supportedImageFormats().contains("svg"))
        QTest::newRow("svg, no SVG plugin") << drawing << QSize(20, 20) << QSize() << "SVG 图片插件";
    else
#endif
        QTest::newRow("svg") << drawing << QSize(20, 20) << QSize(20, 15) << "";
    QTest::newRow("claims 100000 × 100000") << pngHeader(100000, 100000) << QSize(1920, 1080) << QSize()
                                            << "100000 × 100000 像素";
    QTest::newRow("not a picture") << QByteArray("这不是图片") << QSize(100, 100) << QSize() << "读不出来";
    QTest::newRow("empty") << QByteArray() << QSize(100, 100) << QSize() << "读不出来";
}

void TestMediaPicture::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);
    QFETCH(QSize, expected);
    QFETCH(QString, error);
    QString found;
    const QImage image = decodeMediaPicture(bytes, shown, QStringLiteral("地图.png"), &found);
    if (!expected.isValid()) {
        QVERIFY(image.isNull());
        QVERIFY2(found.contains(QStringLiteral("“地图.png”")) && found.contains(error), qPrintable(found));
        return;
    }
    QVERIFY2(!image.isNull(), qPrintable(found));
    QCOMPARE(image.size(), expected);
}

void TestMediaPicture::decodeAsBytesArrive_data()
{
    decode_data();
    // A JPEG's header in more than the first look's worth of bytes: a
    // camera's thumbnail and profiles before the picture.
    QImage photo(900, 600, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    photo.setText(QStringLiteral("Description"), QString(40000, QLatin1Char('x')));
    photo.setText(QStringLiteral("Comment"), QString(40000, QLatin1Char('y')));
    QByteArray longHeader;
    QBuffer buffer(&longHeader);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(photo.save(&buffer, "JPG"));
    QVERIFY(longHeader.indexOf("\xFF\xDA") > 64 * 1024);
    QTest::newRow("jpeg header of more than 64 KB") << longHeader << QSize(300, 300) << QSize(300, 200) << "";
}

void TestMediaPicture::decodeAsBytesArrive()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);
    QFETCH(QSize, expected);
    QFETCH(QString, error);
    for (const qsizetype piece : {qsizetype(1000), qsizetype(256 * 1024)}) {
        PictureStream stream;
        QString found;
        QImage image;
        {
            Feeder feeder(stream, bytes, piece);
            image = decodeMediaPicture(stream, shown, QStringLiteral("地图.png"), &found);
        }
        if (!expected.isValid()) {
            QVERIFY(image.isNull());
            QVERIFY2(found.contains(QStringLiteral("“地图.png”")) && found.contains(error), qPrintable(found));
            continue;
        }
        QVERIFY2(!image.isNull(), qPrintable(found));
        QCOMPARE(image.size(), expected);
        // The same picture as from the bytes at once, pixel for pixel.
        QString ignored;
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32),
                 decodeMediaPicture(bytes, shown, QStringLiteral("地图.png"), &ignored).convertToFormat(QImage::Format_RGB32));
        QCOMPARE(stream.bytes(), bytes);
    }
}

void TestMediaPicture::streamEndingBadly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readError"); // empty: the read ended well
    QTest::addColumn<QString>("error");

    const QByteArray jpeg = picture("JPG", 2000, 1000);
    const QString lost = QStringLiteral("题库文件 题库.db 的媒体内容 3 缺了一部分");
    QTest::newRow("jpeg cut short in its data") << jpeg.left(jpeg.size() * 2 / 3) << ""
                                                << "文件不完整";
    QTest::newRow("jpeg cut short in its header") << jpeg.left(100) << ""
                                                  << "文件不完整";
    QTest::newRow("read failed in the jpeg's data") << jpeg.left(jpeg.size() / 2) << lost << lost;
    QTest::newRow("read failed in the jpeg's header") << jpeg.left(100) << lost << lost;
    QTest::newRow("read failed in a png") << picture("PNG", 40, 30).left(50) << lost << lost;
    QTest::newRow("read failed at once") << QByteArray() << lost << lost;
    QByteArray huge = jpeg;
    // The frame's height and width, claimed 60000 × 60000.
    const qsizetype frame = huge.indexOf("\xFF\xC0");
    QVERIFY(frame > 0);
    huge[frame + 5] = huge[frame + 7] = char(0xEA);
    huge[frame + 6] = huge[frame + 8] = char(0x60);
    QTest::newRow("jpeg header claims 60000 × 60000") << huge << ""
                                                      << "60000 × 60000 像素";
}

void TestMediaPicture::streamEndingBadly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readError);
    QFETCH(QString, error);
    PictureStream stream;
    QString found;
    QImage image;
    {
        Feeder feeder(stream, bytes, 4096, readError);
        image = decodeMediaPicture(stream, QSize(500, 500), QStringLiteral("地图.jpg"), &found);
    }
    QVERIFY(image.isNull());
    QVERIFY2(found.contains(error), qPrintable(found));
    if (readError.isEmpty())
        QVERIFY2(found.contains(QStringLiteral("“地图.jpg”")), qPrintable(found));
}

QTEST_MAIN(TestMediaPicture)
#include "tst_mediapicture.moc"
