// Which question of a presenter's file gets which picture, sound or video:
// pictures placed over cells and in cells by LibreOffice, WPS and Excel,
// files named in the media columns, and every picture that cannot be taken
// said in a warning. The workbooks are in tests/data/media (see make-fixtures.py).
#include "formats/CsvReader.h"
#include "formats/FileFormat.h"
#include "formats/ImportMedia.h"
#include "formats/OdsReader.h"
#include "formats/SheetPictures.h"
#include "formats/XlsxReader.h"
#include "formats/ZipPackage.h"
#include "tests/support/MediaSamples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks which row each picture or sound ends up on, and that whatever cannot be taken is said in
// a warning. Every slot ending in _data fills a table of cases, and the slot of the same name
// without that ending runs once per case. One path reads a workbook or CSV into a SourceTable,
// then hands that table to readTableMedia. The others start further in: placeSheetPictures gets
// pictures made by hand, and readXlsxSheetPictures gets a package built in memory. Results are
// turned into short lines by comparing bytes with the fixture pictures, so a case can be read
// without opening a workbook.
class TestImportMedia : public QObject {
    Q_OBJECT
private slots:
    void whichQuestionGetsWhich_data();
    void whichQuestionGetsWhich();
    void namedFiles();
    void unreadablePicturesAreCounted_data();
    void unreadablePicturesAreCounted();
    void placing_data();
    void placing();
    void hostileLinks_data();
    void hostileLinks();
};

namespace {

// File names are appended directly, so the closing slash has to stay.
const QString kMedia = QStringLiteral(QUIZDRAW_SOURCE_DIR "/tests/data/media/");

// A file that cannot be opened gives an empty array, not a failure; a test that depends on the
// contents has to check for that itself.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picture of the fixtures by its colour, so that a case reads "2 题干 red".
QString colourOf(const QByteArray& bytes)
{
    // The whole file is compared, so a colour is recognised only if the import hands the picture's
    // bytes on unchanged. A picture encoded anew would come out as "?".
    for (const char* colour : {"red", "blue", "green", "yellow", "grey"})
        if (fileBytes(kMedia + QStringLiteral("pictures/%1.png").arg(QLatin1String(colour))) == bytes)
            return QLatin1String(colour);
    return QStringLiteral("?");
}

QStringList described(const QList<RowMedia>& media)
{
    QStringList lines;
    for (const RowMedia& m : media)
        lines << QStringLiteral("%1 %2 %3").arg(m.row).arg(mediaRoleName(m.role), colourOf(m.file.bytes));
    // Sorting makes the comparison independent of the order of the import. Lines sort as text, so
    // expected lists must be written that way: "2 答案 blue" comes before "2 题干 red", and a row 10
    // would come before row 2.
    lines.sort();
    return lines;
}

bool readTable(const QString& path, FileFormat format, SourceTable* table, QString* error)
{
    return readSource(path, format, {}, table, error);
}

} // namespace

// Test columns keep their values by metatype, which is how a FileFormat gets from addColumn to
// QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FileFormat)

void TestImportMedia::whichQuestionGetsWhich_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<FileFormat>("format");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("warnings"); // a part of each warning, in the order of their rows
    QTest::addColumn<int>("inCells");          // pictures inside cells, whose text is no question text

    // The same sheet from LibreOffice both ways: red over the stem cell of
    // question 1, blue over the answer cell of question 2, green named in
    // the 图片 column of question 3 (its 答案图片 names a missing file),
    // yellow and red both over question 4, grey far below every question.
    const QStringList laidOut = {"2 题干 red", "3 答案 blue", "4 题干 green", "5 题干 yellow"};
    // Rows are counted as in the sheet with the header as row 1, so question 1 is "2". On question
    // 4 yellow is taken first and stays; red is then the second stem picture and gives the 已经有题干图片
    // warning. Grey is on row 14, which has no question.
    QTest::newRow("anchored over cells, xlsx")
        << "pictures.xlsx" << FileFormat::Xlsx << laidOut
        << QStringList{"“答案图片”列写的文件“pictures/none.png”找不到", "已经有题干图片（放在 C5 单元格上的图片",
                       "A14 单元格上的图片 image1.png 不在任何一道题的行上（第 14 行没有题目）"}
        << 0;
    // The media are the same as for the xlsx, but the warnings differ: here the picture outside
    // the questions belongs to no cell at all, and its warning comes first.
    QTest::newRow("anchored in cells, ods") << "pictures.ods" << FileFormat::Ods << laidOut
                                            << QStringList{"不在任何单元格上，不属于哪道题",
                                                           "“答案图片”列写的文件“pictures/none.png”找不到",
                                                           "已经有题干图片（放在 C5 单元格上的图片"}
                                            << 0;
    // Both put red into E2 (the 图片 column) and blue into D3 (the answer).
    QTest::newRow("WPS cell images") << "wps-cell-images.xlsx" << FileFormat::Xlsx << QStringList{"2 题干 red", "3 答案 blue"}
                                     << QStringList{} << 2;
    QTest::newRow("Excel pictures in cells")
        << "excel-cell-images.xlsx" << FileFormat::Xlsx << QStringList{"2 题干 red", "3 答案 blue"} << QStringList{} << 2;
    // A broken link inside the workbook costs only that picture: the reading still succeeds, and
    // the warning names both the cell and the part.
    QTest::newRow("drawing points at a missing part") << "missing-part.xlsx" << FileFormat::Xlsx << QStringList{}
                                                      << QStringList{"单元格 C2 处的图片 xl/media/image9.png 不在工作簿里"} << 0;
}

void TestImportMedia::whichQuestionGetsWhich()
{
    QFETCH(QString, file);
    QFETCH(FileFormat, format);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, warnings);
    QFETCH(int, inCells);

    const QString path = kMedia + file;
    SourceTable table;
    QString error;
    // The table has to be read first, because readTableMedia is given it along with the path.
    QVERIFY2(readTable(path, format, &table, &error), qPrintable(error));
    QList<RowMedia> media;
    QStringList found;
    QSet<std::pair<int, int>> cells;
    QVERIFY2(readTableMedia(path, format, QString(), table, &media, &found, &error, &cells), qPrintable(error));
    QCOMPARE(described(media), expected);
    QCOMPARE(cells.size(), inCells);
    // The pairs are a row counted from 1 and a column counted from 0: E2 is {2, 4} and D3 is {3,
    // 3}.
    if (inCells)
        QVERIFY(cells.contains({2, 4}) && cells.contains({3, 3}));
    // The counts must agree before the loop below uses one index for both lists; on a mismatch all
    // the warnings found are printed.
    QVERIFY2(found.size() == warnings.size(), qPrintable(found.join(u'\n')));
    for (int i = 0; i < warnings.size(); ++i) {
        // Warnings are matched by position, so their order is checked too, while the wording
        // around the expected part may change.
        QVERIFY2(found[i].contains(warnings[i]), qPrintable(found[i]));
        QVERIFY2(found[i].contains(QFileInfo(path).absoluteFilePath()), qPrintable(found[i]));
    }
    for (const RowMedia& m : media) {
        QCOMPARE(m.info.kind, MediaKind::Picture);
        QVERIFY(m.info.width > 0);
    }
}

void TestImportMedia::namedFiles()
{
    // A CSV in a folder of its own: a relative name, an absolute one, a sound
    // in the picture column, a device and a missing file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Opening a file for writing does not create its folder, so the folder has to be there first.
    QDir().mkpath(dir.filePath(QStringLiteral("声音")));
    QFile sound(dir.filePath(QStringLiteral("声音/铃声.wav")));
    QVERIFY(sound.open(QIODevice::WriteOnly));
    sound.write(MediaSamples::wav(300));
    // Closing writes out what is still buffered; the import opens the file again by its name.
    sound.close();
    const QString red = kMedia + QStringLiteral("pictures/red.png");
    QFile csv(dir.filePath(QStringLiteral("题目.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // The header is row 1, so the questions are on rows 2 to 5. Row 2 names two good files; each
    // of the other three rows names one file that has to be refused.
    csv.write(QStringLiteral("题号,组别,题干,答案,图片,声音,视频\n"
                             "1,听音题,听一听,A,%1,声音/铃声.wav,\n"
                             "2,听音题,声音写在图片列,B,声音/铃声.wav,,\n"
                             "3,听音题,视频列写了设备,C,,,/dev/zero\n"
                             "4,听音题,声音文件不在,D,,声音/没有.wav,\n")
                  .arg(red)
                  .toUtf8());
    csv.close();

    SourceTable table;
    QString error;
    QVERIFY2(readCsvFile(csv.fileName(), &table, &error), qPrintable(error));
    QList<RowMedia> media;
    QStringList warnings;
    QVERIFY2(readTableMedia(csv.fileName(), FileFormat::Csv, QString(), table, &media, &warnings, &error), qPrintable(error));
    // Both belong to row 2: the picture by its absolute path, the sound by a path relative to the
    // CSV's folder. They are checked by position, picture before sound.
    QCOMPARE(media.size(), 2);
    QCOMPARE(media[0].row, 2);
    QCOMPARE(colourOf(media[0].file.bytes), QStringLiteral("red"));
    QCOMPARE(media[0].file.name, QStringLiteral("red.png"));
    QCOMPARE(media[1].row, 2);
    QCOMPARE(media[1].info.kind, MediaKind::Sound);
    QCOMPARE(media[1].info.durationMs, qint64(300));
    QCOMPARE(media[1].file.name, QStringLiteral("铃声.wav"));
    QCOMPARE(warnings.size(), 3);
    // A sound named in the picture column is refused with a warning; it is not moved over to be
    // the question's sound.
    QVERIFY2(warnings[0].contains(QStringLiteral("第 3 行的题目“图片”列写的文件“声音/铃声.wav”是声音，不是图片")),
             qPrintable(warnings[0]));
    // Reading /dev/zero would never reach an end, so the device has to be turned down as not found
    // instead of being read.
    QVERIFY2(warnings[1].contains(QStringLiteral("“视频”列写的文件“/dev/zero”找不到")), qPrintable(warnings[1]));
    // The relative name is reported as the full path that was tried, which shows where the file
    // was expected.
    QVERIFY2(warnings[2].contains(dir.filePath(QStringLiteral("声音/没有.wav"))), qPrintable(warnings[2]));
}

void TestImportMedia::unreadablePicturesAreCounted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FileFormat>("format");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected"); // empty: no warning
    // LibreOffice keeps red once though two cells show it.
    QTest::newRow("xls from LibreOffice") << fileBytes(kMedia + "pictures.xls") << FileFormat::Xls << 4
                                          << "另存为 Excel 工作簿（.xlsx）";
    QTest::newRow("xls without pictures") << fileBytes(
        QStringLiteral(QUIZDRAW_SOURCE_DIR "/tests/data/spreadsheets/libreoffice.xls"))
                                          << FileFormat::Xls << 0 << "";
    // No real database is needed: the bytes hold the opening bytes of a JPEG (FF D8 FF) and of a
    // GIF (GIF89a) among other text, which makes two. The y after \xE0 is no hex digit, so it ends
    // the escape.
    QTest::newRow("access with a jpeg and a gif")
        << QByteArray("x\xFF\xD8\xFF\xE0yy GIF89a z") << FileFormat::Access << 2 << "Access 数据库里的图片";
}

void TestImportMedia::unreadablePicturesAreCounted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(FileFormat, format);
    QFETCH(int, count);
    QFETCH(QString, expected);
    // Without this, a missing fixture would read as empty bytes, and the case that expects 0
    // pictures could pass for the wrong reason.
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(countEmbeddedPictures(bytes), count);
    // The same file name serves every case; the advice expected in the warning varies with the
    // format. A count of 0 has to give an empty text.
    const QString warning = unreadablePicturesWarning(QStringLiteral("题库.xls"), format, count);
    if (expected.isEmpty())
        QVERIFY(warning.isEmpty());
    else
        QVERIFY2(warning.contains(expected) && warning.contains(QStringLiteral("约有 %1 张图片").arg(count)),
                 qPrintable(warning));
}

void TestImportMedia::placing_data()
{
    QTest::addColumn<QList<SheetPicture>>("pictures");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("warning"); // empty: none

    // Makes a picture as a sheet reader would report it, with the row counted from 1 and the
    // column from 0. The name is the same for all, since no case looks at it.
    auto at = [](int row, int column, bool inCell, const QByteArray& bytes) {
        SheetPicture p;
        p.row = row;
        p.column = column;
        p.inCell = inCell;
        p.name = QStringLiteral("p");
        p.bytes = bytes;
        return p;
    };
    const QByteArray red = fileBytes(kMedia + "pictures/red.png");
    const QByteArray blue = fileBytes(kMedia + "pictures/blue.png");
    // Questions on rows 2 and 3; the answer is column D (3).
    QTest::newRow("stem and answer of one row")
        << QList<SheetPicture>{at(2, 0, true, red), at(2, 3, true, blue)} << QStringList{"2 答案 blue", "2 题干 red"} << "";
    QTest::newRow("the header row") << QList<SheetPicture>{at(1, 2, false, red)} << QStringList{} << "第 1 行没有题目";
    QTest::newRow("a blank row between questions")
        << QList<SheetPicture>{at(4, 2, false, red)} << QStringList{} << "第 4 行没有题目";
    QTest::newRow("a picture of no known format")
        << QList<SheetPicture>{at(2, 2, false, "EMF-bytes")} << QStringList{} << "不是本程序认识的";
    // 100000 by 100000 is 10,000 million pixels, far above the 50 million (5000 万) named in the
    // warning.
    QTest::newRow("too many pixels") << QList<SheetPicture>{at(3, 2, true, MediaSamples::pngHeader(100000, 100000))}
                                     << QStringList{} << "5000 万像素";
    // The bytes are of a kind the program knows, yet they are still refused, because a place on
    // the sheet takes only pictures.
    QTest::newRow("a sound placed as a picture")
        << QList<SheetPicture>{at(3, 2, false, MediaSamples::wav(10))} << QStringList{} << "不是图片";
    // Both are on D3, the answer cell of row 3. The first in the list stays and the second is
    // reported, so the order of the list decides.
    QTest::newRow("two answers of one row") << QList<SheetPicture>{at(3, 3, true, red), at(3, 3, false, blue)}
                                            << QStringList{"3 答案 red"} << "已经有答案图片";
}

void TestImportMedia::placing()
{
    QFETCH(QList<SheetPicture>, pictures);
    QFETCH(QStringList, expected);
    QFETCH(QString, warning);
    QStringList warnings;
    // The questions are on rows 2 and 3, and column 3, counted from 0, is D, the answer. A picture
    // in another column of a question's row goes to the stem, as the one in column 0 does.
    const QList<RowMedia> placed = placeSheetPictures(pictures, {2, 3}, 3, QStringLiteral("题.xlsx"), &warnings);
    QCOMPARE(described(placed), expected);
    if (warning.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    } else {
        // Each case that expects a warning has one picture to refuse, so a second warning would
        // mean it was reported twice or a good one was refused.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(warning), qPrintable(warnings[0]));
    }
}

void TestImportMedia::hostileLinks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("external");
    QTest::addColumn<QString>("expected"); // empty: the picture is read
    QTest::newRow("inside the package") << "../media/image1.png" << false << "";
    QTest::newRow("from the package's root") << "/xl/media/image1.png" << false << "";
    // The link is resolved from xl/drawings, which is two folders deep, so four steps up lead out
    // of the package.
    QTest::newRow("above the package's root") << "../../../../etc/passwd" << false << "指向不存在的部件";
    // A leading slash means the root of the package, as in the case from the package's root above,
    // so this asks for a part etc/passwd that the workbook does not have.
    QTest::newRow("a file of the computer by its path") << "/etc/passwd" << false << "不在工作簿里";
    QTest::newRow("linked, not kept") << "file:///etc/passwd" << true << "只是链接到 file:///etc/passwd";
    QTest::newRow("on the network") << "http://example.invalid/a.png" << true << "只是链接到";
}

void TestImportMedia::hostileLinks()
{
    // Whatever a drawing's link says, only the package is read: never a
    // file of the computer, never the network.
    QFETCH(QString, target);
    QFETCH(bool, external);
    QFETCH(QString, expected);
    const QByteArray r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Builds a relationships part holding a single link. TargetMode="External" marks a target
    // outside the package; without it the target is a part inside.
    auto rels = [&](const QByteArray& id, const QByteArray& type, const QByteArray& to, bool outside) {
        return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\"><Relationship Id=\""
             + id + "\" Type=\"" + r + "/" + type + "\" Target=\"" + to + "\"" + (outside ? " TargetMode=\"External\"" : "")
             + "/></Relationships>";
    };
    // The links are followed in steps: the sheet's rId1 leads to drawing1.xml, and the drawing's
    // rId7 leads to the target under test. Each id has to match the one in the .rels part beside
    // its file.
    const QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + r
                           + "\"><sheetData/><drawing r:id=\"rId1\"/></worksheet>";
    // The anchor counts both from 0, so col 2 and row 1 are cell C2, which has to come back as row
    // 2, column 2.
    const QByteArray drawing = "<xdr:wsDr xmlns:xdr=\"d\" xmlns:a=\"a\" xmlns:r=\"" + r
                             + "\"><xdr:oneCellAnchor><xdr:from><xdr:col>2</xdr:col><xdr:row>1</xdr:row></xdr:from>"
                               "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rId7\"/></xdr:blipFill></xdr:pic>"
                               "</xdr:oneCellAnchor></xdr:wsDr>";
    // The picture is in the package in every case, so when nothing is found the reason is the link
    // and not a missing picture.
    const QByteArray bytes = ZipPackage::build({
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
        {QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"), rels("rId1", "drawing", "../drawings/drawing1.xml", false)},
        {QStringLiteral("xl/drawings/drawing1.xml"), drawing},
        {QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"), rels("rId7", "image", target.toUtf8(), external)},
        {QStringLiteral("xl/media/image1.png"), fileBytes(kMedia + "pictures/red.png")},
    });
    ZipPackage package(bytes);
    QVERIFY(package.open());
    SheetPictures found;
    QString error;
    // A link that is refused is no error: the call still succeeds, and the refusal is found among
    // the warnings.
    QVERIFY2(
        readXlsxSheetPictures(package, QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("链接.xlsx"), &found, &error),
        qPrintable(error));
    if (expected.isEmpty()) {
        QCOMPARE(found.pictures.size(), 1);
        QCOMPARE(found.pictures[0].row, 2);
        QCOMPARE(found.pictures[0].column, 2);
        QCOMPARE(colourOf(found.pictures[0].bytes), QStringLiteral("red"));
        QVERIFY(found.warnings.isEmpty());
    } else {
        QVERIFY(found.pictures.isEmpty());
        QCOMPARE(found.warnings.size(), 1);
        QVERIFY2(found.warnings[0].contains(expected), qPrintable(found.warnings[0]));
    }
}

// Runs with a QCoreApplication only, so the import has to manage without a GUI application, and
// the test needs no display.
QTEST_GUILESS_MAIN(TestImportMedia)
#include "tst_importmedia.moc"
