// A presenter's file with pictures, sounds and videos through the one import
// session: which question of the bank ends up with which media, which
// warnings the report carries, and that a failed import leaves no media
// behind. The workbooks are in tests/data/media (see make-fixtures.py).
#include "core/bank/Database.h"
#include "core/media/MediaStore.h"
#include "formats/Export.h"
#include "formats/FileFormat.h"
#include "formats/Import.h"
#include "tests/support/MediaSamples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

const QString kMedia = QStringLiteral(QUIZDRAW_SOURCE_DIR "/tests/data/media/");

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A picture of the fixtures by its colour; any other media by its name.
QString shown(const QByteArray& bytes, const QString& name)
{
    for (const char* colour : {"red", "blue", "green", "yellow", "grey"})
        if (fileBytes(kMedia + QStringLiteral("pictures/%1.png").arg(QLatin1String(colour))) == bytes)
            return QLatin1String(colour);
    return name;
}

// Every media of the bank as "题号 位置 种类 red", sorted.
bool bankMedia(const QString& bankPath, QStringList* lines, QString* error)
{
    lines->clear();
    DatabaseConnection connection;
    if (!connection.open(bankPath, defaultBankPassword(), error))
        return false;
    StatementHandle select = connection.prepare("SELECT rowid, \"题号\" FROM \"题库\"", error);
    if (!select)
        return false;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(select.get(), 0);
        const QString number = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1)));
        QList<MediaItem> items;
        if (!questionMedia(connection, id, &items, error))
            return false;
        for (const MediaItem& item : items) {
            QByteArray bytes;
            if (!readMediaBytes(connection, item.content, &bytes, error))
                return false;
            *lines << QStringLiteral("%1 %2 %3 %4")
                          .arg(number, mediaRoleName(item.role), mediaKindName(item.kind), shown(bytes, item.name));
        }
    }
    lines->sort();
    return true;
}

qint64 storedContents(const QString& bankPath)
{
    DatabaseConnection connection;
    QString error;
    qint64 contents = -1;
    qint64 bytes = 0;
    if (!connection.open(bankPath, defaultBankPassword(), &error) || !mediaContentTotals(connection, &contents, &bytes, &error))
        qWarning("%s", qPrintable(error));
    return contents;
}

// The file a case imports: a fixture by name, or a CSV written beside a
// sound and a picture of its own ("$RED" in it is the red picture's
// absolute path).
QString sourceFile(const QTemporaryDir& dir, const QString& fixture, const QByteArray& csv)
{
    if (!fixture.isEmpty())
        return kMedia + fixture;
    writeFile(dir.filePath(QStringLiteral("声音/铃声.wav")), MediaSamples::wav(300));
    writeFile(dir.filePath(QStringLiteral("视频/片段.mp4")), MediaSamples::mp4("vide", "avc1", 64, 48, 1000));
    const QString path = dir.filePath(QStringLiteral("题目.csv"));
    writeFile(path, QByteArray(csv).replace("$RED", QFile::encodeName(kMedia + QStringLiteral("pictures/red.png"))));
    return path;
}

ImportReport importFile(const QString& source, const QString& bank, ImportMode mode)
{
    ImportRequest request;
    request.sourcePath = source;
    request.bankPath = bank;
    request.password = defaultBankPassword();
    request.mode = mode;
    return importIntoBank(request);
}

} // namespace

class TestMediaImport : public QObject {
    Q_OBJECT
private slots:
    void whichQuestionGetsWhich_data();
    void whichQuestionGetsWhich();
    void replacingDropsTheOldMedia();
    void failedImportKeepsNoMedia_data();
    void failedImportKeepsNoMedia();
    void exportedAndImportedAgain_data();
    void exportedAndImportedAgain();
    void templateHasTheMediaColumns();
};

void TestMediaImport::whichQuestionGetsWhich_data()
{
    QTest::addColumn<QString>("fixture"); // empty: the CSV below
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("media");    // "题号 位置 种类 what", sorted
    QTest::addColumn<QStringList>("warnings"); // a part of each warning, in order

    // LibreOffice's sheet: red over question 1's stem cell, blue over 2's
    // answer, green named in 3's 图片 column (its 答案图片 names a missing
    // file), yellow and then red over 4, grey below every question.
    const QStringList laidOut = {"1 题干 图片 red", "2 答案 图片 blue", "3 题干 图片 green", "4 题干 图片 yellow"};
    QTest::newRow("anchored over cells, xlsx")
        << "pictures.xlsx" << QByteArray() << 4 << laidOut
        << QStringList{"“答案图片”列写的文件“pictures/none.png”找不到", "已经有题干图片", "第 14 行没有题目"};
    QTest::newRow("anchored in cells, ods") << "pictures.ods" << QByteArray() << 4 << laidOut
                                            << QStringList{"不在任何单元格上", "“答案图片”列写的文件“pictures/none.png”找不到",
                                                           "已经有题干图片"};
    // Red in E2 (the 图片 column), blue in D3 (the answer, which holds no
    // text beside the picture): the cells' =DISPIMG(…) and #VALUE! are no
    // text of the question, and no file name.
    const QStringList inCells = {"1 题干 图片 red", "2 答案 图片 blue"};
    QTest::newRow("WPS cell images") << "wps-cell-images.xlsx" << QByteArray() << 2 << inCells
                                     << QStringList{"有 1 道题的答案是空的（题号 2）"};
    QTest::newRow("Excel pictures in cells")
        << "excel-cell-images.xlsx" << QByteArray() << 2 << inCells << QStringList{"有 1 道题的答案是空的（题号 2）"};
    QTest::newRow("drawing points at a missing part")
        << "missing-part.xlsx" << QByteArray() << 2 << QStringList{} << QStringList{"xl/media/image9.png 不在工作簿里"};
    QTest::newRow("named files, relative and absolute")
        << QString()
        << QByteArray("题号,组别,题干,答案,图片,答案图片,声音,视频\n"
                      "1,听音题,听一听,A,,$RED,声音/铃声.wav,\n"
                      "2,看图题,看一看,B,$RED,,,视频/片段.mp4\n")
        << 2 << QStringList{"1 答案 图片 red", "1 题干 声音 铃声.wav", "2 题干 图片 red", "2 题干 视频 片段.mp4"}
        << QStringList{};
    QTest::newRow("named files missing or of another kind") << QString()
                                                            << QByteArray("题号,组别,题干,答案,图片,声音\n"
                                                                          "1,听音题,文件不在,A,,声音/没有.wav\n"
                                                                          "2,听音题,声音写在图片列,B,声音/铃声.wav,\n"
                                                                          "3,听音题,好的,C,,声音/铃声.wav\n")
                                                            << 3 << QStringList{"3 题干 声音 铃声.wav"}
                                                            << QStringList{"第 2 行的题目“声音”列写的文件“声音/没有.wav”找不到",
                                                                           "第 3 行的题目“图片”列写的文件“声音/铃声.wav”是声音"};
#if QUIZDRAW_HAS_XLS
    // Its pictures are counted and told; the files its columns name are read as from any sheet.
    QTest::newRow(".xls: pictures told, not taken")
        << "pictures.xls" << QByteArray() << 4 << QStringList{"3 题干 图片 green"}
        << QStringList{"“答案图片”列写的文件“pictures/none.png”找不到", "约有 4 张图片，本程序读不了 .xls 文件里的图片"};
#endif
}

void TestMediaImport::whichQuestionGetsWhich()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, csv);
    QFETCH(int, questions);
    QFETCH(QStringList, media);
    QFETCH(QStringList, warnings);

    QTemporaryDir dir;
    const QString bank = dir.filePath(QStringLiteral("数据库.db"));
    const QString source = sourceFile(dir, fixture, csv);
    const ImportReport report = importFile(source, bank, ImportMode::Replace);
    QVERIFY2(report.ok, qPrintable(report.error));
    QCOMPARE(report.imported, questions);

    QStringList stored;
    QString error;
    QVERIFY2(bankMedia(bank, &stored, &error), qPrintable(error));
    QCOMPARE(stored, media);

    const QStringList lines = report.warningLines();
    QVERIFY2(lines.size() == warnings.size(), qPrintable(lines.join(u'\n')));
    for (int i = 0; i < warnings.size(); ++i) {
        QVERIFY2(lines[i].contains(warnings[i]), qPrintable(lines[i]));
        QVERIFY2(lines[i].contains(QFileInfo(source).absoluteFilePath()), qPrintable(lines[i]));
    }
}

void TestMediaImport::replacingDropsTheOldMedia()
{
    // The triggers the bank holds take a question's media with it, and a
    // content with the last question that used it.
    QTemporaryDir dir;
    const QString bank = dir.filePath(QStringLiteral("数据库.db"));
    ImportReport report = importFile(kMedia + QStringLiteral("pictures.xlsx"), bank, ImportMode::Replace);
    QVERIFY2(report.ok, qPrintable(report.error));
    QCOMPARE(storedContents(bank), qint64(4));

    // Appending keeps them, and the same picture again is stored once.
    report = importFile(kMedia + QStringLiteral("wps-cell-images.xlsx"), bank, ImportMode::Append);
    QVERIFY2(report.ok, qPrintable(report.error));
    QCOMPARE(storedContents(bank), qint64(4));
    QStringList stored;
    QString error;
    QVERIFY2(bankMedia(bank, &stored, &error), qPrintable(error));
    QCOMPARE(stored.size(), 6);

    const QString csv = sourceFile(dir, QString(), "组别,题干,答案,声音\n听音题,听一听,A,声音/铃声.wav\n");
    report = importFile(csv, bank, ImportMode::Replace);
    QVERIFY2(report.ok, qPrintable(report.error));
    QVERIFY2(bankMedia(bank, &stored, &error), qPrintable(error));
    QCOMPARE(stored, QStringList{"1 题干 声音 铃声.wav"});
    QCOMPARE(storedContents(bank), qint64(1));
}

void TestMediaImport::failedImportKeepsNoMedia_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("mentions");
    // Question 1's picture is written before row 3 turns out wrong.
    QTest::newRow("a bad row after a picture") << QByteArray("组别,题干,答案,图片,是否抽过\n看图题,看,A,$RED,否\n"
                                                             "看图题,看,B,,也许\n")
                                               << "第 3 行“是否抽过”列";
    QTest::newRow("two 图片 columns") << QByteArray("组别,题干,答案,图片,图片\n看图题,看,A,$RED,$RED\n") << "重复的列：“图片”";
}

void TestMediaImport::failedImportKeepsNoMedia()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, mentions);
    QTemporaryDir dir;
    const QString bank = dir.filePath(QStringLiteral("数据库.db"));
    ImportReport report = importFile(kMedia + QStringLiteral("pictures.xlsx"), bank, ImportMode::Replace);
    QVERIFY2(report.ok, qPrintable(report.error));
    const QByteArray before = fileBytes(bank);

    report = importFile(sourceFile(dir, QString(), csv), bank, ImportMode::Replace);
    QVERIFY(!report.ok);
    QVERIFY2(report.error.contains(mentions), qPrintable(report.error));
    QCOMPARE(fileBytes(bank), before);

    // Into a new bank: nothing is left at all.
    const QString fresh = dir.filePath(QStringLiteral("新题库.db"));
    report = importFile(dir.filePath(QStringLiteral("题目.csv")), fresh, ImportMode::Replace);
    QVERIFY(!report.ok);
    QVERIFY(!QFileInfo::exists(fresh));
}

void TestMediaImport::exportedAndImportedAgain_data()
{
    QTest::addColumn<QString>("fixture"); // empty: the CSV below
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("exported");
    QTest::addColumn<QStringList>("folder"); // the files beside the export, sorted

    const QByteArray named = "题号,组别,题干,答案,图片,答案图片,声音,视频\n"
                             "1,听音题,听一听,A,,$RED,声音/铃声.wav,\n"
                             "2,看图题,看一看,B,$RED,,,视频/片段.mp4\n"
                             "3,看图题,一张 WebP,C,图/小.webp,,,\n";
    // A workbook keeps the pictures it shows itself; the rest go beside it.
    QTest::newRow("pictures over cells, to .xlsx") << "pictures.xlsx" << QByteArray() << "导出.xlsx" << QStringList{};
    QTest::newRow("pictures in cells, to .xlsx") << "wps-cell-images.xlsx" << QByteArray() << "导出.xlsx" << QStringList{};
    QTest::newRow("pictures over cells, to .csv")
        << "pictures.xlsx" << QByteArray() << "导出.csv" << QStringList{"green.png", "image2.png", "image3.png", "image4.png"};
    QTest::newRow("named files, to .xlsx") << QString() << named << "导出.xlsx" << QStringList{"小.webp", "片段.mp4", "铃声.wav"};
    QTest::newRow("named files, to .csv") << QString() << named << "导出.csv"
                                          << QStringList{"red.png", "小.webp", "片段.mp4", "铃声.wav"};
    // Every kind for the stem and for the answer: an answer's sound or video
    // must come back as the answer's, not the stem's.
    const QByteArray everyRole = "题号,组别,题干,答案,图片,答案图片,声音,视频,答案声音,答案视频\n"
                                 "1,听音题,听一听,A,图/标志.svg,$RED,声音/铃声.wav,,图/答案.wav,\n"
                                 "2,看图题,看一看,B,$RED,图/答案.svg,,视频/片段.mp4,,图/答案.mp4\n"
                                 "3,看图题,只有答案有,C,,,,,声音/铃声.wav,视频/片段.mp4\n";
    QTest::newRow("every role and kind, to .xlsx")
        << QString() << everyRole << "导出.xlsx"
        << QStringList{"标志.svg", "答案.svg", "答案.wav", "答案.mp4", "铃声.wav", "片段.mp4"};
    QTest::newRow("every role and kind, to .csv")
        << QString() << everyRole << "导出.csv"
        << QStringList{"red.png", "标志.svg", "答案.svg", "答案.wav", "答案.mp4", "铃声.wav", "片段.mp4"};
}

void TestMediaImport::exportedAndImportedAgain()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, csv);
    QFETCH(QString, exported);
    QFETCH(QStringList, folder);

    QTemporaryDir dir;
    if (fixture.isEmpty()) {
        writeFile(dir.filePath(QStringLiteral("图/小.webp")), MediaSamples::picture("WEBP", 6, 4));
        writeFile(dir.filePath(QStringLiteral("图/标志.svg")), MediaSamples::svg("<rect width=\"4\" height=\"4\"/>"));
        writeFile(dir.filePath(QStringLiteral("图/答案.svg")), MediaSamples::svg("<circle r=\"4\"/>"));
        writeFile(dir.filePath(QStringLiteral("图/答案.wav")), MediaSamples::wav(500));
        writeFile(dir.filePath(QStringLiteral("图/答案.mp4")), MediaSamples::mp4("vide", "avc1", 32, 24, 2000));
    }
    const QString first = dir.filePath(QStringLiteral("一.db"));
    ImportReport report = importFile(sourceFile(dir, fixture, csv), first, ImportMode::Replace);
    QVERIFY2(report.ok, qPrintable(report.error));
    QStringList before;
    QString error;
    QVERIFY2(bankMedia(first, &before, &error), qPrintable(error));
    QVERIFY(!before.isEmpty());

    // Exported into a folder of its own, then imported from there.
    const QString out = dir.filePath(QStringLiteral("出/") + exported);
    QVERIFY(QDir().mkpath(QFileInfo(out).absolutePath()));
    {
        DatabaseConnection connection;
        QVERIFY2(connection.open(first, defaultBankPassword(), &error), qPrintable(error));
        qint64 count = 0;
        QVERIFY2(exportBank(connection, out, &count, &error), qPrintable(error));
        QCOMPARE(count, qint64(report.imported));
    }
    QStringList beside = QDir(dir.filePath(QStringLiteral("出/导出的媒体"))).entryList(QDir::Files);
    beside.sort();
    folder.sort();
    // One file for a picture two questions use.
    QCOMPARE(beside, folder);

    const QString second = dir.filePath(QStringLiteral("二.db"));
    report = importFile(out, second, ImportMode::Replace);
    QVERIFY2(report.ok, qPrintable(report.error));
    QStringList after;
    QVERIFY2(bankMedia(second, &after, &error), qPrintable(error));
    // Pictures the workbook holds come back under the names it gives them; the bytes are the same.
    QCOMPARE(after, before);
}

void TestMediaImport::templateHasTheMediaColumns()
{
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("模板.xlsx"), QStringLiteral("模板.csv")}) {
        const QString path = dir.filePath(name);
        QString error;
        QVERIFY2(writeTemplate(path, &error), qPrintable(error));
        SourceTable table;
        FileFormat format = FileFormat::Unknown;
        QVERIFY2(checkSourceFormat(path, &format, &error) && readSource(path, format, {}, &table, &error), qPrintable(error));
        QStringList header;
        for (const SourceCell& cell : table.header)
            header << cell.text;
        QCOMPARE(header.mid(header.size() - 6), (QStringList{"图片", "答案图片", "声音", "视频", "答案声音", "答案视频"}));
        // And it imports as it is.
        const ImportReport report = importFile(path, dir.filePath(QStringLiteral("题库.db")), ImportMode::Replace);
        QVERIFY2(report.ok && report.imported == 1, qPrintable(report.error));
    }
}

QTEST_GUILESS_MAIN(TestMediaImport)
#include "tst_mediaimport.moc"
