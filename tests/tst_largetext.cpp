// The question's large texts drawn from glyph images: the same letters in
// the same places as Qt draws them, at every size the texts take on a
// projector, and nothing changed at the sizes Qt draws itself.
#include "gui/common/Fonts.h"
#include "gui/stage/LargeTextLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QtTest>

namespace {

struct Ink {
    qsizetype pixels = 0; // darker than half
    QRect box;
};

Ink inkOf(const QImage& image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++ink.pixels;
                ink.box |= QRect(x, y, 1, 1);
            }
    return ink;
}

// The label on white, as the window paints it over its background.
QImage paintedLabel(QLabel& label, int pixels, const QString& text, Qt::Alignment alignment, bool wrap)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    label.setFont(font);
    label.setTextFormat(Qt::PlainText);
    label.setAlignment(alignment);
    label.setWordWrap(wrap);
    label.setText(text);
    label.resize(pixels * 12, pixels * 8);
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class TestLargeText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installChineseFonts(); }
    void sameLettersInTheSamePlaces_data();
    void sameLettersInTheSamePlaces();
    void readByAccessibility_data();
    void readByAccessibility();
};

void TestLargeText::sameLettersInTheSamePlaces_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::Alignment>("alignment");
    QTest::addColumn<bool>("wrap");

    const QString stem = QStringLiteral("下列关于我国宪法的说法，正确的是哪一项？请从下面四个选项中选出一个。\r\n\r\n"
                                        "A.全国人民代表大会\r\nB.国务院\r\nC.最高人民法院 D.𠮷野家");
    const QString latin = QStringLiteral("Which of these is a prime number: 91, 97 or 99?");
    const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment centre = Qt::AlignCenter;
    for (int pixels : {32, 64, 65, 90, 150}) {
        QTest::addRow("stem, %d px", pixels) << pixels << stem << topLeft << true;
        QTest::addRow("latin, centred, %d px", pixels) << pixels << latin << centre << true;
    }
    QTest::newRow("one line, 120 px") << 120 << QStringLiteral("该组题已经抽完了！") << centre << false;
}

void TestLargeText::sameLettersInTheSamePlaces()
{
    QFETCH(int, pixels);
    QFETCH(QString, text);
    QFETCH(Qt::Alignment, alignment);
    QFETCH(bool, wrap);

    QLabel plain;
    LargeTextLabel large;
    const QImage expected = paintedLabel(plain, pixels, text, alignment, wrap);
    const QImage actual = paintedLabel(large, pixels, text, alignment, wrap);

    if (pixels <= LargeTextLabel::kLargestCachedByQt) {
        QCOMPARE(actual, expected);
        return;
    }
    const Ink want = inkOf(expected);
    const Ink got = inkOf(actual);
    QVERIFY(want.pixels > 0);
    // Within a pixel of Qt's own placing, and the same amount of ink within
    // what anti-aliasing a glyph image instead of an outline changes.
    const QMargins slack(1, 1, 1, 1);
    QVERIFY2(want.box.marginsAdded(slack).contains(got.box) && got.box.marginsAdded(slack).contains(want.box),
             qPrintable(QStringLiteral("ink at %1,%2 %3×%4, Qt's at %5,%6 %7×%8")
                            .arg(got.box.x())
                            .arg(got.box.y())
                            .arg(got.box.width())
                            .arg(got.box.height())
                            .arg(want.box.x())
                            .arg(want.box.y())
                            .arg(want.box.width())
                            .arg(want.box.height())));
    QVERIFY2(std::abs(got.pixels - want.pixels) <= want.pixels / 20,
             qPrintable(QStringLiteral("%1 ink pixels, Qt draws %2").arg(got.pixels).arg(want.pixels)));
    qsizetype differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (std::abs(qGray(expected.pixel(x, y)) - qGray(actual.pixel(x, y))) > 128)
                ++differing;
    QVERIFY2(differing <= want.pixels / 20, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
}

void TestLargeText::readByAccessibility_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("drawn by Qt") << 32;
    QTest::newRow("drawn from glyph images") << 90;
}

// The letters are pixels either way: the text reaches screen readers and
// automation only through the accessibility interface.
void TestLargeText::readByAccessibility()
{
    QFETCH(int, pixels);
    LargeTextLabel label;
    paintedLabel(label, pixels, QStringLiteral("下列哪一项正确？\n\nA.甲\nB.乙"), Qt::AlignLeft | Qt::AlignTop, true);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("下列哪一项正确？\n\nA.甲\nB.乙"));
    // The next text replaces it.
    label.setText(QStringLiteral("该组题已经抽完了！"));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("该组题已经抽完了！"));
}

QTEST_MAIN(TestLargeText)
#include "tst_largetext.moc"
