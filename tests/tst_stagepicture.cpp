// A question's picture on the stage, through the program as main starts it:
// laid out beside or under its text and never over it, at 4:3 and 16:9;
// alone over the window with Z, from either window and the console's button;
// the answer's picture with the answer; gone with an undo or the next draw;
// and a question without media exactly as before.
#include "core/media/MediaStore.h"
#include "formats/StageCopy.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/MediaPicture.h"
#include "gui/stage/StagePicture.h"
#include "tests/support/MediaSamples.h"
#include "tests/support/ProgramFixture.h"

#include <QAction>
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kPictureGroup = QStringLiteral("看图题");
const QString kTextGroup = QStringLiteral("文字题");

QuestionValues pictureQuestion(const QString& stem)
{
    QuestionValues values = question(QStringLiteral("1"), kPictureGroup);
    values[QStringLiteral("题干")] = stem;
    return values;
}

// Rowid 1 has the pictures given; rowid 2, of another group, none.
struct PictureProgram : ProgramFixture {
    PictureProgram(const QString& stem, const QList<std::pair<MediaRole, QByteArray>>& pictures, bool withConsole = false)
        : ProgramFixture({pictureQuestion(stem), question(QStringLiteral("2"), kTextGroup)}, {}, withConsole)
    {
        for (const auto& [role, bytes] : pictures) {
            QString error;
            if (!putQuestionMedia(program->store.connection(), 1, role, {bytes, QStringLiteral("图.png")}, nullptr, &error))
                qFatal("%s", qPrintable(error));
        }
    }
    QWidget* view() const { return window->findChild<QWidget*>(QStringLiteral("图片题目")); }
    PictureView* pictureView() const { return window->findChild<PictureView*>(QStringLiteral("图片题目")); }
    QLabel* stem() const { return control<QLabel>(*window, "透明标签题干"); }
    // The whole question area: the rolling label keeps it.
    QRect area() const { return control<QLabel>(*window, "透明标签题干滚动")->geometry(); }
    bool pictureDecoded() const { return pictureView() && !pictureView()->image().isNull(); }
    QRgb shownColour() const
    {
        const QImage& image = pictureView()->image();
        return image.pixel(image.width() / 2, image.height() / 2);
    }
};

const QString kShortStem = QStringLiteral("图中是哪一座城市的地标建筑？");
const QString kLongStem = QStringLiteral("下图是我国某地区的地形图，请根据图中的等高线、河流的走向和城市的分布，"
                                         "判断该地区的地势特点，并说明这种地势对当地气候、交通和农业生产可能产生的影响。"
                                         "回答时请先说出地势的总体特点，再分条说明影响。");

// Whether label's text, at the font it was fitted to, lies inside it.
bool textFits(const QLabel& label)
{
    const QRect box = label.contentsRect();
    const QRect needed = QFontMetrics(label.font()).boundingRect(box, Qt::TextWordWrap, label.text());
    return needed.width() <= box.width() && needed.height() <= box.height();
}

} // namespace

class TestStagePicture : public QObject {
    Q_OBJECT
private slots:
    void pictureBesideOrUnderText_data();
    void pictureBesideOrUnderText();
    void answerPictureWithTheAnswer();
    void zShowsThePictureAlone_data();
    void zShowsThePictureAlone();
    void goneWithUndoAndNextDraw_data();
    void goneWithUndoAndNextDraw();
    void questionWithoutMediaAsBefore();
    void decodedAgainWhenTheStageGrows();
    void pictureThatDoesNotDecodeIsSaid();
    void largeJpegDecodedAsItIsRead();
    void stageShowsTheStageCopy();
    void stageCopyCrispAndTrue_data();
    void stageCopyCrispAndTrue();
    void decodingWaitsForRelease();
    void decodedWithoutAPaint();
    void splitKeepsTextReadable_data();
    void splitKeepsTextReadable();
};

void TestStagePicture::pictureBesideOrUnderText_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("stem");
    for (const QSize window : {QSize(1024, 768), QSize(1920, 1080), QSize(3840, 2160)})
        for (const QSize picture : {QSize(1600, 900), QSize(600, 900), QSize(800, 800), QSize(3000, 400)})
            for (const auto& [name, stem] : {std::pair{"short", kShortStem}, std::pair{"long", kLongStem}})
                QTest::addRow("%dx%d, picture %dx%d, %s stem", window.width(), window.height(), picture.width(), picture.height(),
                              name)
                    << window << picture << stem;
}

void TestStagePicture::pictureBesideOrUnderText()
{
    QFETCH(QSize, window);
    QFETCH(QSize, picture);
    QFETCH(QString, stem);
    PictureProgram p(stem, {{MediaRole::Stem, MediaSamples::picture("PNG", picture.width(), picture.height(), Qt::blue)}});
    p.window->setFixedSize(window);
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kPictureGroup);
    QVERIFY(p.view());
    QVERIFY(p.view()->isVisible());
    const QRect shown = p.view()->geometry();
    QVERIFY2(!shown.intersects(p.stem()->geometry()), qPrintable(QStringLiteral("picture %1,%2 %3x%4 over the text")
                                                                     .arg(shown.x())
                                                                     .arg(shown.y())
                                                                     .arg(shown.width())
                                                                     .arg(shown.height())));
    // Scene rectangles are rounded to the window's pixels one by one.
    const QRect area = p.area().adjusted(-1, -1, 1, 1);
    QVERIFY(area.contains(shown));
    QVERIFY(area.contains(p.stem()->geometry()));
    QVERIFY(textFits(*p.stem()));
    // Readable beside the picture: no smaller than 28 scene pixels where the
    // settings' size fits at all.
    const double scale = p.window->sceneScale().factor;
    QVERIFY(p.stem()->font().pixelSize() >= int(28 * scale) - 1 || stem == kLongStem);
    QTRY_VERIFY(p.pictureDecoded());
    const QRect drawn = p.pictureView()->pictureRect();
    // Beside a short text, not a token: at least a sixth of the question area.
    if (stem == kShortStem)
        QVERIFY(qint64(drawn.width()) * drawn.height() * 6 >= qint64(p.area().width()) * p.area().height());
    // Decoded for the pixels it takes, not at the file's size nor smaller
    // (one side to the pixel, the other as the proportions round it); a
    // picture smaller than its room at its own size, never blown up.
    const QSize decoded = p.pictureView()->image().size();
    const QSize wanted = drawn.width() > picture.width() ? picture : drawn.size();
    QVERIFY2(std::abs(decoded.width() - wanted.width()) <= 1 || std::abs(decoded.height() - wanted.height()) <= 1,
             qPrintable(QStringLiteral("decoded %1 wide for %2").arg(decoded.width()).arg(wanted.width())));
    QCOMPARE(p.shownColour(), QColor(Qt::blue).rgb());
}

void TestStagePicture::answerPictureWithTheAnswer()
{
    PictureProgram p(kShortStem, {{MediaRole::Stem, MediaSamples::picture("PNG", 400, 300, Qt::blue)},
                                  {MediaRole::Answer, MediaSamples::picture("JPG", 300, 400, Qt::green)}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kPictureGroup);
    QTRY_VERIFY(p.pictureDecoded());
    QCOMPARE(p.shownColour(), QColor(Qt::blue).rgb());
    p.contest().toggleAnswer();
    QTRY_COMPARE(qGreen(p.shownColour()) > 200 && qBlue(p.shownColour()) < 60, true);
    QVERIFY(!p.view()->geometry().intersects(p.stem()->geometry()));
    p.contest().toggleAnswer();
    QTRY_COMPARE(p.shownColour(), QColor(Qt::blue).rgb());
}

void TestStagePicture::zShowsThePictureAlone_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Z on the stage") << "stage";
    QTest::newRow("Z on the console") << "console";
    QTest::newRow("the console's button") << "button";
}

void TestStagePicture::zShowsThePictureAlone()
{
    QFETCH(QString, how);
    PictureProgram p(kShortStem, {{MediaRole::Stem, MediaSamples::picture("PNG", 1600, 900, Qt::blue)}}, true);
    QVERIFY(p.console);
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    QAction* z = p.program->windows->action(QStringLiteral("动作单独显示图片"));
    QVERIFY(z);
    // Nothing to show before a picture question is drawn.
    QVERIFY(!z->isEnabled());
    p.draw(kPictureGroup);
    QVERIFY(z->isEnabled());
    auto* button = control<QPushButton>(*p.console, "按钮单独显示图片");
    QVERIFY(button->isVisible());
    QTRY_VERIFY(!control<QLabel>(*p.console, "标签图片缩略图")->pixmap().isNull());
    const QRect onStage = p.view()->geometry();
    const auto press = [&] {
        if (how == "button") {
            button->click();
            return true;
        }
        QWidget* target = how == "console" ? static_cast<QWidget*>(p.console) : p.window;
        if (!p.activate(target))
            return false;
        QTest::keyClick(target, Qt::Key_Z);
        return true;
    };
    QVERIFY(press());
    QVERIFY(p.window->pictureAlone());
    QCOMPARE(p.view()->geometry(), p.window->rect());
    // Over everything: the last of the window's children, drawn last.
    QCOMPARE(p.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).last(), p.view());
    QCOMPARE(button->text(), QStringLiteral("大屏回到题目（Z）"));
    QVERIFY(press());
    QVERIFY(!p.window->pictureAlone());
    QCOMPARE(p.view()->geometry(), onStage);
    QCOMPARE(button->text(), QStringLiteral("大屏单独显示图片（Z）"));
}

void TestStagePicture::goneWithUndoAndNextDraw_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("decodedFirst"); // false: while the picture is still being decoded
    for (const bool decoded : {true, false}) {
        const char* when = decoded ? "" : ", before the picture is decoded";
        QTest::addRow("undo%s", when) << "undo" << decoded;
        QTest::addRow("a draw without a picture%s", when) << "draw" << decoded;
        QTest::addRow("rolling again%s", when) << "roll" << decoded;
    }
}

void TestStagePicture::goneWithUndoAndNextDraw()
{
    QFETCH(QString, then);
    QFETCH(bool, decodedFirst);
    PictureProgram p(kShortStem, {{MediaRole::Stem, MediaSamples::picture("PNG", 3000, 2000, Qt::blue)}}, true);
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kPictureGroup);
    if (decodedFirst)
        QTRY_VERIFY(p.pictureDecoded());
    p.window->togglePictureAlone();
    QVERIFY(p.window->pictureAlone());
    if (then == "undo") {
        p.program->windows->action(QStringLiteral("动作撤销"))->trigger();
        QVERIFY(!p.contest().current());
    } else if (then == "draw") {
        p.draw(kTextGroup);
    } else {
        p.contest().pressDraw();
        QCOMPARE(p.contest().phase(), Contest::Phase::Rolling);
    }
    QVERIFY(!p.view()->isVisible());
    QVERIFY(!p.window->pictureAlone());
    QVERIFY(!p.window->hasPicture());
    QVERIFY(!p.program->windows->action(QStringLiteral("动作单独显示图片"))->isEnabled());
    QVERIFY(!control<QLabel>(*p.console, "标签图片缩略图")->isVisible());
    QVERIFY(!control<QPushButton>(*p.console, "按钮单独显示图片")->isVisible());
    QCOMPARE(p.stem()->geometry(), p.area());
    // A result still on its way from the decoder shows nothing, nor reaches the console.
    QTest::qWait(300);
    QVERIFY(!p.view()->isVisible());
    QVERIFY(p.pictureView()->image().isNull());
    QVERIFY(control<QLabel>(*p.console, "标签图片缩略图")->pixmap().isNull());
}

void TestStagePicture::questionWithoutMediaAsBefore()
{
    PictureProgram p(kShortStem, {});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kPictureGroup);
    QVERIFY(!p.view());
    QVERIFY(!p.window->hasPicture());
    QCOMPARE(p.stem()->geometry(), p.area());
    // Z does nothing.
    QVERIFY(p.activate(p.window));
    QTest::keyClick(p.window, Qt::Key_Z);
    QVERIFY(!p.window->pictureAlone());
    QVERIFY(!p.view());
}

void TestStagePicture::decodedAgainWhenTheStageGrows()
{
    PictureProgram p(kShortStem, {{MediaRole::Stem, MediaSamples::picture("PNG", 4000, 3000, Qt::blue)}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kPictureGroup);
    QTRY_VERIFY(p.pictureDecoded());
    const int small = p.pictureView()->image().width();
    // F11 on a 4K projector: the same question, decoded for the larger room.
    p.window->setFixedSize(3840, 2160);
    QTRY_VERIFY(p.pictureView()->image().width() > small * 2);
    QVERIFY(std::abs(p.pictureView()->image().width() - p.pictureView()->pictureRect().width()) <= 1);
    // Z: for the whole screen.
    p.window->togglePictureAlone();
    QTRY_VERIFY(p.pictureView()->image().height() >= 2159);
}

void TestStagePicture::pictureThatDoesNotDecodeIsSaid()
{
    // Whole from its header to its end, so the bank takes it; its picture
    // data is damaged.
    QByteArray damaged = MediaSamples::picture("PNG", 800, 600, Qt::blue);
    const qsizetype data = damaged.indexOf("IDAT") + 4;
    QVERIFY(data > 4);
    for (qsizetype i = data; i < data + 16 && i < damaged.size(); ++i)
        damaged[i] = char(~damaged[i]);
    PictureProgram p(kShortStem, {{MediaRole::Stem, damaged}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kPictureGroup);
    QTRY_VERIFY(!p.program->notices.texts.isEmpty());
    QVERIFY2(p.program->notices.texts.last().contains(QStringLiteral("图.png")), qPrintable(p.program->notices.texts.last()));
    // The question itself is on the stage, its text in the whole area.
    QCOMPARE(p.contest().current()->number, QStringLiteral("1"));
    QVERIFY(!p.stem()->text().isEmpty());
    QCOMPARE(p.stem()->geometry(), p.area());
    QVERIFY(!p.view()->isVisible());
    QVERIFY(!p.program->windows->action(QStringLiteral("动作单独显示图片"))->isEnabled());
}

void TestStagePicture::largeJpegDecodedAsItIsRead()
{
    // A photograph's detail, so that its file spans several of the bank's
    // pieces and is decoded while the later ones are read.
    QImage photo(3000, 2000, QImage::Format_RGB32);
    quint32 random = 7;
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            random = random * 1664525u + 1013904223u;
            line[x] = qRgb(x * 255 / 3000, y * 255 / 2000, int(random >> 24));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(photo.save(&buffer, "JPG", 90));
    QVERIFY2(jpeg.size() > 3 * 256 * 1024, qPrintable(QString::number(jpeg.size())));

    PictureProgram p(kShortStem, {{MediaRole::Stem, jpeg}});
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kPictureGroup);
    QTRY_VERIFY(p.pictureDecoded());
    const QImage shown = p.pictureView()->image();
    QVERIFY(shown.width() < 3000);
    QVERIFY(std::abs(shown.width() - p.pictureView()->pictureRect().width()) <= 1);
    // The same pixels as the whole file decoded at once at that size.
    QString error;
    const QImage atOnce = decodeMediaPicture(jpeg, shown.size(), QStringLiteral("图.png"), &error);
    QVERIFY2(!atOnce.isNull(), qPrintable(error));
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), atOnce.convertToFormat(QImage::Format_RGB32));
    QVERIFY(p.program->notices.texts.isEmpty());
}

void TestStagePicture::stageShowsTheStageCopy()
{
    // A copy told apart from its original by its colour: what the stage
    // shows is the copy's.
    const QByteArray original = MediaSamples::picture("JPG", 4000, 3000, Qt::blue);
    const QByteArray copy = MediaSamples::picture("JPG", 2880, 2160, Qt::green);
    PictureProgram p(kShortStem, {});
    QString error;
    QVERIFY2(putQuestionMedia(p.program->store.connection(), 1, MediaRole::Stem, {original, QStringLiteral("照片.jpg"), {}, copy},
                              nullptr, &error),
             qPrintable(error));
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kPictureGroup);
    QTRY_VERIFY(p.pictureDecoded());
    const QColor shown = QColor(p.shownColour());
    QVERIFY2(shown.green() > 200 && shown.blue() < 60, qPrintable(shown.name()));
}

void TestStagePicture::stageCopyCrispAndTrue_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("alone");
    QTest::newRow("1080p 题目旁") << QSize(1920, 1080) << false;
    QTest::newRow("4K 单独显示") << QSize(3840, 2160) << true;
}

void TestStagePicture::stageCopyCrispAndTrue()
{
    QFETCH(QSize, window);
    QFETCH(bool, alone);
    // A photograph's gradients at 6000 × 4000, larger than any screen.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x * 255 / 6000, y * 255 / 4000, ((x / 300) % 2) * 200);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(photo.save(&buffer, "JPG", 90));
    const QByteArray copy = makeStageCopy(jpeg);
    QVERIFY(!copy.isEmpty());
    PictureProgram p(kShortStem, {}, alone);
    QString error;
    QVERIFY2(putQuestionMedia(p.program->store.connection(), 1, MediaRole::Stem, {jpeg, QStringLiteral("照片.jpg"), {}, copy},
                              nullptr, &error),
             qPrintable(error));
    p.window->setFixedSize(window);
    QVERIFY(QTest::qWaitForWindowExposed(p.window));
    p.draw(kPictureGroup);
    if (alone) {
        QAction* z = p.program->windows->action(QStringLiteral("动作单独显示图片"));
        QVERIFY(z);
        z->trigger();
        QVERIFY(p.window->pictureAlone());
    }
    const QRect drawn = p.pictureView()->pictureRect();
    // Decoded at least at the size shown, never above the copy's own.
    QTRY_VERIFY(p.pictureDecoded() && p.pictureView()->image().width() >= drawn.width() - 1);
    const QImage shown = p.pictureView()->image().convertToFormat(QImage::Format_RGB32);
    QVERIFY2(shown.height() >= drawn.height() - 1, qPrintable(QString::number(shown.height())));
    QVERIFY(shown.width() <= 3240 && shown.height() <= 2160);
    // The original's pixels at that size, within a JPEG's tolerance.
    const QImage expected = decodeMediaPicture(jpeg, shown.size(), QStringLiteral("照片.jpg"), &error)
                                .convertToFormat(QImage::Format_RGB32)
                                .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(!expected.isNull(), qPrintable(error));
    qint64 difference = 0, samples = 0;
    for (int y = 4; y < shown.height() - 4; y += 7)
        for (int x = 4; x < shown.width() - 4; x += 7, ++samples) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    const double mean = double(difference) / double(3 * samples);
    QVERIFY2(mean < 4.0, qPrintable(QString::number(mean)));
}

void TestStagePicture::decodingWaitsForRelease()
{
    // The decoder as the stage uses it, on the picture's bank: the read and
    // the decoding start only when the text has been painted.
    const QByteArray jpeg = MediaSamples::picture("JPG", 1200, 800, Qt::green);
    PictureProgram p(kShortStem, {{MediaRole::Stem, jpeg}});
    QList<MediaItem> items;
    QString error;
    QVERIFY2(questionMedia(p.program->store.connection(), 1, &items, &error), qPrintable(error));
    QCOMPARE(items.size(), 1);
    const PictureSource source{p.program->store.path(), p.program->store.password(), p.program->store.generation(),
                               items[0].content};
    PictureDecoder decoder;
    QSignalSpy decoded(&decoder, &PictureDecoder::decoded);
    decoder.load(7, source, QSize(300, 300), QStringLiteral("图.jpg"));
    QVERIFY(decoder.holding());
    QTest::qWait(100);
    QCOMPARE(decoded.count(), 0);
    decoder.release();
    QVERIFY(!decoder.holding());
    QTRY_COMPARE(decoded.count(), 1);
    QCOMPARE(decoded[0][0].toInt(), 7);
    QCOMPARE(decoded[0][1].toByteArray(), jpeg);
    QCOMPARE(decoded[0][2].value<QImage>().size(), QSize(300, 200));
    QVERIFY2(decoded[0][3].toString().isEmpty(), qPrintable(decoded[0][3].toString()));
    // A decoder gone with a decoding still held ends without waiting for it.
    auto* left = new PictureDecoder;
    left->load(8, source, QSize(300, 300), QStringLiteral("图.jpg"));
    delete left;
}

void TestStagePicture::decodedWithoutAPaint()
{
    // A stage that paints nothing (hidden) still gets its picture: the hold
    // for the text's paint ends a frame later all the same.
    PictureProgram p(kShortStem, {{MediaRole::Stem, MediaSamples::picture("JPG", 1200, 800, Qt::green)}});
    p.window->hide();
    p.draw(kPictureGroup);
    QVERIFY(p.window->hasPicture());
    QTRY_VERIFY(p.pictureDecoded());
}

void TestStagePicture::splitKeepsTextReadable_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("textNeeds"); // the least height the text fits at its largest size in
    QTest::addColumn<bool>("beside");
    QTest::newRow("wide picture, short text: under it") << QSize(1600, 900) << 60 << false;
    QTest::newRow("tall picture, short text: beside it") << QSize(600, 900) << 60 << true;
    QTest::newRow("wide picture, text of half the height: beside") << QSize(1600, 900) << 200 << true;
}

void TestStagePicture::splitKeepsTextReadable()
{
    QFETCH(QSize, picture);
    QFETCH(int, textNeeds);
    QFETCH(bool, beside);
    const QRect area(72, 232, 880, 400);
    // A text that fits at 32 pixels in any box at least textNeeds high (and
    // as wide as the area), and shrinks in proportion otherwise.
    const auto pixels = [&](const QRect& box) {
        const double room = double(box.height()) * box.width() / (double(textNeeds) * area.width());
        return std::clamp(int(32 * std::min(1.0, room)), 12, 32);
    };
    const PictureSplit split = splitForPicture(area, picture, 32, 28, pixels);
    QVERIFY(!split.text.intersects(split.picture));
    QVERIFY(area.contains(split.text) && area.contains(split.picture));
    QVERIFY(pixels(split.text) >= 28);
    QCOMPARE(split.picture.top() == area.top(), beside);
}

QTEST_MAIN(TestStagePicture)
#include "tst_stagepicture.moc"
