// A question's picture decoded in memory at the size it is shown: scaled
// down, never up, and refused before decoding when it claims too much or
// is no picture.
#include "gui/stage/MediaPicture.h"
#include "tests/support/MediaSamples.h"

#include <QtTest>

using namespace MediaSamples;

class TestMediaPicture : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
};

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

QTEST_MAIN(TestMediaPicture)
#include "tst_mediapicture.moc"
