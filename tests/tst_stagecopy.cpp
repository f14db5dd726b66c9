// The stage copies of large pictures: made at the size of the largest
// screen, upright, as JPEG or, with transparency, PNG, none for a picture
// that fits; kept in the bank beside the original, once for a picture
// given twice, gone with it on a removal, a replacement or a replacing
// import; checked with the rest; and a bank's plain media list, read and
// check as before. The import of a sheet's named files makes them.
#include "core/bank/Database.h"
#include "core/media/MediaStore.h"
#include "formats/Export.h"
#include "formats/Import.h"
#include "formats/StageCopy.h"
#include "tests/support/MediaSamples.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Four quadrants of four colours, so that a turn or a mirror shows.
QImage quadrants(int w, int h, bool transparentCorner = false)
{
    QImage image(w, h, transparentCorner ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, w / 2, h / 2, Qt::red);
    // The right and lower quadrants take the remainder, so an odd size leaves no unpainted strip:
    // a height of 2161 is split into 1080 and 1081.
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    painter.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    if (transparentCorner) {
        // Source mode overwrites the red with transparent pixels. The painter's default mode would
        // blend a fully transparent colour over it and change nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, w / 8, h / 8, Qt::transparent);
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, 90))
        qFatal("could not encode a %s", format);
    return bytes;
}

// A JPEG whose camera says how to turn it (EXIF orientation: 6 is a quarter
// turn clockwise), the segment put right after the start of the file.
QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation)
{
    // A TIFF header: II for low byte first, the number 42, and the offset 8 of the first
    // directory, which follows directly. The lengths are given explicitly because a literal with
    // zero bytes would otherwise be cut at the first one.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                   // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8); // orientation, SHORT, 1
    // The value field is four bytes wide and a SHORT fills the first two, low byte first:
    // orientation 6 becomes 06 00 00 00.
    tiff += char(orientation & 0xFF) + QByteArray(1, char(orientation >> 8)) + QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker, and is written high
    // byte first, unlike the TIFF data. Here the payload is 6 + 26 = 32 bytes, so the length is
    // 34, written 00 22.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

QImage decoded(const QByteArray& bytes, QByteArray* format = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // QImageReader leaves an EXIF turn unapplied unless told otherwise. A copy that relied on such
    // a tag instead of turned pixels would therefore fail the colour checks in copyMade().
    QImageReader reader(&buffer);
    if (format)
        *format = reader.format();
    return reader.read();
}

// Near a colour within the tolerance of a JPEG's blocks and a scaling.
bool near(QRgb a, QColor b)
{
    // Each channel may be off by up to 39. Alpha is not compared, so transparency needs its own
    // check.
    return std::abs(qRed(a) - b.red()) < 40 && std::abs(qGreen(a) - b.green()) < 40 && std::abs(qBlue(a) - b.blue()) < 40;
}

qint64 scalar(DatabaseConnection& connection, const char* sql)
{
    QString error;
    StatementHandle s = connection.prepare(sql, &error);
    // A statement that cannot be prepared or gives no row yields -1, which no count can equal, so
    // a failed query is not mistaken for an empty table.
    return s && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : -1;
}

qint64 contentCount(DatabaseConnection& connection)
{
    // Originals and stage copies are rows of the same table: one large picture with its copy
    // counts as 2.
    return scalar(connection, "SELECT count(*) FROM \"媒体内容\"");
}

qint64 copyOf(DatabaseConnection& connection, qint64 content)
{
    // Stays -1 if the lookup fails before setting it, which keeps a failure apart from 0, the
    // answer the tests expect for a content without a copy. Checks for a copy therefore ask for
    // more than 0.
    qint64 copy = -1;
    QString error;
    if (!stageCopyOf(connection, content, &copy, &error))
        qWarning("%s", qPrintable(error));
    return copy;
}

} // namespace

// Each test gets a new bank with three questions and an open connection to it. copyMade() tries
// the scaling alone; the storage tests hand the ready copy_ to putQuestionMedia() and look at what
// the bank keeps; the import and export tests start from files, so that the copies have to be made
// on the way in.
class TestStageCopy : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copyMade_data();
    void copyMade();
    void storedBesideTheOriginal();
    void samePictureTwiceStoredOnce();
    void goneWithItsOriginal_data();
    void goneWithItsOriginal();
    void checkedWithTheRest();
    void bankWithoutCopiesAsBefore();
    void importMakesCopies();
    void exportedAsTheOriginal();

private:
    // Holds the folder in which the bank lies, so it has to outlive the open connection_.
    std::unique_ptr<TestDirectories> dirs_;
    DatabaseConnection connection_;
    QByteArray large_; // 4000 × 3000: larger than any screen
    // What makeStageCopy() gives for large_, kept for comparing stored bytes.
    QByteArray copy_;
};

void TestStageCopy::init()
{
    dirs_ = std::make_unique<TestDirectories>();
    QString error;
    QVERIFY2(createBank(dirs_->bankPath(), {question("1", "看图题"), question("2", "看图题"), question("3", "看图题")}, &error),
             qPrintable(error));
    QVERIFY2(connection_.open(dirs_->bankPath(), bankPassword(), &error), qPrintable(error));
    // Qt Test uses one object for the whole run and calls init() before each test and each data
    // row, so the costly encoding and scaling are done once and kept.
    if (large_.isEmpty()) {
        large_ = encoded(quadrants(4000, 3000), "JPG");
        copy_ = makeStageCopy(large_);
    }
    // Checked here because the storage tests prove nothing with an empty copy.
    QVERIFY(!copy_.isEmpty());
}

void TestStageCopy::cleanup()
{
    // The connection is closed before the folder with its bank goes. Tests that import into
    // another bank have closed it already, so this may be a second close.
    connection_.close();
    dirs_.reset();
}

void TestStageCopy::copyMade_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("copied"); // invalid: no copy
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("turned"); // a quarter turn clockwise from the stored quadrants

    // Sizes follow from fitting the upright picture into 3840 × 2160 with its proportions kept.
    // For 4000 × 3000 the factors are 0.96 and 0.72; the smaller one wins and gives 2880 × 2160.
    QTest::newRow("横拍照片") << encoded(quadrants(4000, 3000), "JPG") << QSize(2880, 2160) << QByteArray("jpeg") << false;
    QTest::newRow("竖拍照片") << encoded(quadrants(2000, 4000), "JPG") << QSize(1080, 2160) << QByteArray("jpeg") << false;
    // Here the width decides: 3840 / 8000 = 0.48, so the height of 1000 becomes 480.
    QTest::newRow("全景") << encoded(quadrants(8000, 1000), "JPG") << QSize(3840, 480) << QByteArray("jpeg") << false;
    // One row too many is enough for a copy. The exact width would be 1000 × 2160 / 2161 = 999.5,
    // which is why copyMade() allows a pixel either way.
    QTest::newRow("只高出一点") << encoded(quadrants(1000, 2161), "JPG") << QSize(999, 2160) << QByteArray("jpeg") << false;
    // The turn comes before the fitting: 4000 × 3000 stands upright as 3000 × 4000, and the factor
    // 2160 / 4000 = 0.54 gives 1620 × 2160.
    QTest::newRow("相机转过的") << withOrientation(encoded(quadrants(4000, 3000), "JPG"), 6) << QSize(1620, 2160)
                                << QByteArray("jpeg") << true;
    QTest::newRow("透明的 PNG") << encoded(quadrants(5000, 2500, true), "PNG") << QSize(3840, 1920) << QByteArray("png") << false;
    // The same size as the row above but opaque: the transparency, not the original's format,
    // decides between PNG and JPEG.
    QTest::newRow("不透明的 PNG") << encoded(quadrants(5000, 2500), "PNG") << QSize(3840, 1920) << QByteArray("jpeg") << false;
    QTest::newRow("正好 4K") << encoded(quadrants(3840, 2160), "JPG") << QSize() << QByteArray() << false;
    // The stored height of 3840 is over the limit, but turned upright the picture is 3840 × 2160
    // and fits. A size check that ignored the orientation would make a needless copy. The last
    // column is not looked at where no copy is expected.
    QTest::newRow("转过后正好 4K") << withOrientation(encoded(quadrants(2160, 3840), "JPG"), 6) << QSize() << QByteArray()
                                   << false;
    QTest::newRow("小图") << encoded(quadrants(1920, 1080), "JPG") << QSize() << QByteArray() << false;
    QTest::newRow("大的 BMP") << encoded(quadrants(4000, 3000), "BMP") << QSize(2880, 2160) << QByteArray("jpeg") << false;
    QTest::newRow("大的 WebP") << encoded(quadrants(4000, 3000), "WEBP") << QSize(2880, 2160) << QByteArray("jpeg") << false;
    // Only a signature and a screen size of 4000 × 3000, low byte first, with no image data: large
    // by its header, yet no copy is expected.
    QTest::newRow("大的 GIF") << QByteArray("GIF89a\xA0\x0F\xB8\x0B", 10) << QSize() << QByteArray() << false;
    // Starts like a JPEG but cannot be decoded; the result is an empty copy, the same as for a
    // picture that fits.
    QTest::newRow("坏的 JPEG") << QByteArray("\xFF\xD8\xFF\xE0garbage", 11) << QSize() << QByteArray() << false;
}

void TestStageCopy::copyMade()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, copied);
    QFETCH(QByteArray, format);
    QFETCH(bool, turned);
    const QByteArray copy = makeStageCopy(bytes);
    // A default QSize is -1 × -1 and so invalid, which marks the rows without a copy.
    if (!copied.isValid()) {
        QVERIFY(copy.isEmpty());
        return;
    }
    QByteArray read;
    const QImage image = decoded(copy, &read);
    QVERIFY(!image.isNull());
    QCOMPARE(read, format);
    QVERIFY2(std::abs(image.width() - copied.width()) <= 1 && std::abs(image.height() - copied.height()) <= 1,
             qPrintable(QStringLiteral("%1 × %2").arg(image.width()).arg(image.height())));
    // The pixel of tolerance above does not extend to the limits themselves: a copy of 3841 × 1920
    // would pass the comparison and fail here.
    QVERIFY(image.width() <= kStageCopyWidth && image.height() <= kStageCopyHeight);
    // Upright: the copy carries no turn of its own, its pixels are turned.
    const int w = image.width(), h = image.height();
    // Takes positions as fractions of the copy's size, so the same points serve each row.
    auto at = [&](double x, double y) { return image.pixel(int(x * w), int(y * h)); };
    // A quarter turn clockwise moves each quadrant one corner on: red from top left to top right,
    // green to bottom right, white to bottom left and blue to top left.
    if (turned) {
        QVERIFY(near(at(0.75, 0.25), Qt::red));
        QVERIFY(near(at(0.75, 0.75), Qt::green));
        QVERIFY(near(at(0.25, 0.25), Qt::blue));
        QVERIFY(near(at(0.25, 0.75), Qt::white));
    } else {
        QVERIFY(near(at(0.25, 0.4), Qt::red));
        QVERIFY(near(at(0.75, 0.4), Qt::green));
        QVERIFY(near(at(0.25, 0.75), Qt::blue));
        QVERIFY(near(at(0.75, 0.75), Qt::white));
    }
    if (format == "png") {
        // The clear corner is an eighth of each side, about 480 × 240 in the 3840 × 1920 copy, so
        // the pixel at 2, 2 lies well inside it. The second point must have stayed fully opaque.
        QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
        QCOMPARE(qAlpha(at(0.75, 0.75)), 255);
    }
}

void TestStageCopy::storedBesideTheOriginal()
{
    QString error;
    MediaItem stored;
    QVERIFY2(putQuestionMedia(connection_, 1, MediaRole::Stem, {large_, QStringLiteral("照片.jpg"), {}, copy_}, &stored, &error),
             qPrintable(error));
    const qint64 copy = copyOf(connection_, stored.content);
    QVERIFY(copy > 0);
    // The copy is a content with a number of its own, readable through readMediaBytes() like an
    // original.
    QVERIFY(copy != stored.content);
    QByteArray bytes;
    QVERIFY2(readMediaBytes(connection_, copy, &bytes, &error), qPrintable(error));
    QCOMPARE(bytes, copy_);
    // The question's media are the original alone, as exported and listed.
    QList<MediaItem> items;
    QVERIFY2(questionMedia(connection_, 1, &items, &error), qPrintable(error));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].content, stored.content);
    // The width is the original's; the copy would show 2880.
    QCOMPARE(items[0].width, 4000);
    QVERIFY2(readMediaBytes(connection_, items[0].content, &bytes, &error), qPrintable(error));
    QCOMPARE(bytes, large_);
    QCOMPARE(contentCount(connection_), 2);
    // A sound given a "copy" keeps none: only pictures have them.
    QVERIFY2(putQuestionMedia(connection_, 2, MediaRole::Stem, {MediaSamples::wav(200), QStringLiteral("铃.wav"), {}, copy_},
                              &stored, &error),
             qPrintable(error));
    QCOMPARE(copyOf(connection_, stored.content), 0);
}

void TestStageCopy::samePictureTwiceStoredOnce()
{
    QString error;
    MediaItem first, second;
    QVERIFY2(putQuestionMedia(connection_, 1, MediaRole::Stem, {large_, QStringLiteral("a.jpg"), {}, copy_}, &first, &error),
             qPrintable(error));
    QVERIFY2(putQuestionMedia(connection_, 2, MediaRole::Answer, {large_, QStringLiteral("b.jpg"), {}, copy_}, &second, &error),
             qPrintable(error));
    // Equal bytes share one content, even under another question, role and file name. Two puts of
    // original and copy thus leave two contents and one link between them.
    QCOMPARE(second.content, first.content);
    QCOMPARE(contentCount(connection_), 2);
    QCOMPARE(scalar(connection_, "SELECT count(*) FROM \"媒体舞台副本\""), 1);
    // One use gone, the other keeps original and copy.
    bool removed = false;
    QVERIFY2(removeQuestionMedia(connection_, 1, MediaRole::Stem, MediaKind::Picture, &removed, &error), qPrintable(error));
    QVERIFY(removed);
    QCOMPARE(contentCount(connection_), 2);
    QVERIFY(copyOf(connection_, first.content) > 0);
}

void TestStageCopy::goneWithItsOriginal_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("删除媒体") << QStringLiteral("remove");
    QTest::newRow("删除题目的全部媒体") << QStringLiteral("removeAll");
    QTest::newRow("换成另一张小图") << QStringLiteral("replace");
    // The other rows go through the media functions. This one deletes questions with plain SQL, so
    // the bank itself has to clear the media and copies away.
    QTest::newRow("覆盖导入删除题目") << QStringLiteral("deleteRow");
}

void TestStageCopy::goneWithItsOriginal()
{
    QFETCH(QString, how);
    QString error;
    QVERIFY2(putQuestionMedia(connection_, 1, MediaRole::Stem, {large_, QStringLiteral("a.jpg"), {}, copy_}, nullptr, &error),
             qPrintable(error));
    QCOMPARE(contentCount(connection_), 2);
    qint64 left = 0;
    if (how == QStringLiteral("remove")) {
        QVERIFY2(removeQuestionMedia(connection_, 1, MediaRole::Stem, MediaKind::Picture, nullptr, &error), qPrintable(error));
    } else if (how == QStringLiteral("removeAll")) {
        QVERIFY2(removeAllQuestionMedia(connection_, 1, &error), qPrintable(error));
    } else if (how == QStringLiteral("replace")) {
        // As an older copy of the program would: a file with no copy given.
        QVERIFY2(putQuestionMedia(connection_, 1, MediaRole::Stem, {MediaSamples::picture("PNG", 40, 30), "b.png", {}, {}},
                                  nullptr, &error),
                 qPrintable(error));
        // The small picture's own content remains, and it has no copy.
        left = 1;
    } else {
        // What a replacing import does, this program's or an older one's.
        QVERIFY2(connection_.exec("DELETE FROM \"题库\"", &error), qPrintable(error));
    }
    QCOMPARE(contentCount(connection_), left);
    QCOMPARE(scalar(connection_, "SELECT count(*) FROM \"媒体舞台副本\""), 0);
    // A content's bytes lie in rows numbered by 序号, possibly several, so distinct contents are
    // counted. This catches data rows left behind after their content has gone.
    QCOMPARE(scalar(connection_, "SELECT count(DISTINCT \"内容\") FROM \"媒体数据\""), left);
}

void TestStageCopy::checkedWithTheRest()
{
    QString error;
    MediaItem stored;
    QVERIFY2(putQuestionMedia(connection_, 1, MediaRole::Stem, {large_, QStringLiteral("照片.jpg"), {}, copy_}, &stored, &error),
             qPrintable(error));
    QStringList problems;
    QVERIFY2(findMediaProblems(connection_, &problems, &error), qPrintable(error));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    const qint64 copy = copyOf(connection_, stored.content);
    // Overwrites the copy's first data row with zeros of the same length, so comparing sizes would
    // not reveal the damage.
    const QByteArray damage = "UPDATE \"媒体数据\" SET \"数据\" = zeroblob(length(\"数据\")) WHERE \"内容\" = "
                            + QByteArray::number(copy) + " AND \"序号\" = 0";
    QVERIFY2(connection_.exec(damage.constData(), &error), qPrintable(error));
    QVERIFY2(findMediaProblems(connection_, &problems, &error), qPrintable(error));
    // Exactly one problem: the untouched original must not be reported too. The text names the
    // copy by its original's file name with a suffix.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].contains(QStringLiteral("照片.jpg（舞台副本）")), qPrintable(problems[0]));
    // A link to a content that is gone, as only a tool of its own could leave.
    const QByteArray lose = "PRAGMA foreign_keys = OFF; DROP TRIGGER \"媒体内容_删除副本\"; "
                            "DELETE FROM \"媒体内容\" WHERE \"编号\" = "
                          + QByteArray::number(copy);
    QVERIFY2(connection_.exec(lose.constData(), &error), qPrintable(error));
    QVERIFY2(findMediaProblems(connection_, &problems, &error), qPrintable(error));
    QVERIFY2(problems.join('\n').contains(QStringLiteral("的舞台副本（内容 %1）有一方不在题库里").arg(copy)),
             qPrintable(problems.join('\n')));
}

void TestStageCopy::bankWithoutCopiesAsBefore()
{
    // A bank whose media an older copy of the program put in: no table of
    // stage copies, nor its triggers.
    QString error;
    MediaItem stored;
    QVERIFY2(putQuestionMedia(connection_, 1, MediaRole::Stem, {large_, QStringLiteral("照片.jpg"), {}, {}}, &stored, &error),
             qPrintable(error));
    QVERIFY2(connection_.exec("DROP TRIGGER \"媒体内容_删除副本\"; DROP TRIGGER \"媒体舞台副本_删除内容\"; "
                              "DROP TABLE \"媒体舞台副本\"",
                              &error),
             qPrintable(error));
    // A missing table has to read as "no copy", 0, and not as the failure that would leave -1.
    QCOMPARE(copyOf(connection_, stored.content), 0);
    QStringList problems;
    QVERIFY2(findMediaProblems(connection_, &problems, &error), qPrintable(error));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    // The next change of media brings the table in.
    QVERIFY2(putQuestionMedia(connection_, 2, MediaRole::Stem, {large_, QStringLiteral("照片.jpg"), {}, copy_}, nullptr, &error),
             qPrintable(error));
    // Question 2 was given the same bytes as question 1 and shares its content, so the picture
    // stored earlier without a copy has one now.
    QVERIFY(copyOf(connection_, stored.content) > 0);
}

void TestStageCopy::importMakesCopies()
{
    // Named files of a CSV: a camera's large photograph and a small picture.
    const QString folder = dirs_->programDir();
    QFile large(folder + QStringLiteral("/大.jpg"));
    QVERIFY(large.open(QIODevice::WriteOnly));
    large.write(large_);
    large.close();
    QFile small(folder + QStringLiteral("/小.png"));
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(MediaSamples::picture("PNG", 800, 600));
    small.close();
    const QString csv = folder + QStringLiteral("/题目.csv");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The last column names the files, which lie in the same folder as the sheet.
    file.write(QStringLiteral("题号,组别,题干,答案,图片\n1,看图题,大图,A,大.jpg\n2,看图题,小图,B,小.png\n").toUtf8());
    file.close();
    connection_.close();
    const QString bank = folder + QStringLiteral("/导入.db");
    int imported = 0;
    QString error;
    QVERIFY2(importFileIntoBank(csv, {}, bank, bankPassword(), ImportMode::Refuse, &imported, &error), qPrintable(error));
    QCOMPARE(imported, 2);
    DatabaseConnection connection;
    QVERIFY2(connection.open(bank, bankPassword(), &error), qPrintable(error));
    // Three contents: the large picture, its copy and the small picture.
    QCOMPARE(contentCount(connection), 3);
    QCOMPARE(scalar(connection, "SELECT count(*) FROM \"媒体舞台副本\""), 1);
    QList<qint64> questions;
    QVERIFY2(questionsWithMedia(connection, &questions, &error), qPrintable(error));
    QCOMPARE(questions.size(), 2);
    QList<MediaItem> items;
    // Relies on questionsWithMedia() listing the questions in the sheet's order, the one with the
    // large picture first.
    QVERIFY2(questionMedia(connection, questions[0], &items, &error), qPrintable(error));
    QCOMPARE(items.size(), 1);
    const qint64 copy = copyOf(connection, items[0].content);
    QVERIFY(copy > 0);
    QByteArray bytes;
    QVERIFY2(readMediaBytes(connection, copy, &bytes, &error), qPrintable(error));
    QCOMPARE(decoded(bytes).size(), QSize(2880, 2160));
    QVERIFY2(questionMedia(connection, questions[1], &items, &error), qPrintable(error));
    // value(0) gives a default item if the list is empty, where an index would be out of range.
    QCOMPARE(copyOf(connection, items.value(0).content), 0);
}

void TestStageCopy::exportedAsTheOriginal()
{
    // Exported to a workbook, the original goes out, not its copy; imported
    // again, the workbook's picture gets its copy anew.
    QString error;
    QVERIFY2(putQuestionMedia(connection_, 1, MediaRole::Stem, {large_, QStringLiteral("照片.jpg"), {}, copy_}, nullptr, &error),
             qPrintable(error));
    const QString workbook = dirs_->programDir() + QStringLiteral("/导出.xlsx");
    qint64 exported = 0;
    QVERIFY2(exportBank(connection_, workbook, &exported, &error), qPrintable(error));
    // All three questions from init() go out, including the two without media.
    QCOMPARE(exported, qint64(3));
    connection_.close();
    const QString bank = dirs_->programDir() + QStringLiteral("/再导入.db");
    int imported = 0;
    QVERIFY2(importFileIntoBank(workbook, {}, bank, bankPassword(), ImportMode::Refuse, &imported, &error), qPrintable(error));
    QCOMPARE(imported, 3);
    DatabaseConnection again;
    QVERIFY2(again.open(bank, bankPassword(), &error), qPrintable(error));
    // The original and its newly made copy. Had the old copy been exported as a picture too, the
    // question would have more than one item below.
    QCOMPARE(contentCount(again), 2);
    QList<qint64> questions;
    QVERIFY2(questionsWithMedia(again, &questions, &error), qPrintable(error));
    QCOMPARE(questions.size(), 1);
    QList<MediaItem> items;
    QVERIFY2(questionMedia(again, questions[0], &items, &error), qPrintable(error));
    QCOMPARE(items.size(), 1);
    QByteArray bytes;
    QVERIFY2(readMediaBytes(again, items[0].content, &bytes, &error), qPrintable(error));
    // The picture has to survive the workbook byte for byte; encoding it again on the way would
    // change it.
    QCOMPARE(bytes, large_);
    const qint64 copy = copyOf(again, items[0].content);
    QVERIFY(copy > 0);
    QVERIFY2(readMediaBytes(again, copy, &bytes, &error), qPrintable(error));
    // Also requires makeStageCopy() to give the same bytes for the same input, since copy_ was
    // made in init() and this one during the import.
    QCOMPARE(bytes, copy_);
}

QTEST_MAIN(TestStageCopy)
#include "tst_stagecopy.moc"
