// Files made to hurt the import, each generated here: the tool must stop
// with one clear line and exit status 1 and create no bank, or import what
// a well-formed file holds, and either way stay within a bound on memory.
// The tool runs as a child process so that its peak memory (the Access
// reader's own child included) can be read from wait4.
#include "ToolTestSupport.h"

#include "core/bank/Database.h"
#include "core/media/MediaStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// AddressSanitizer reserves terabytes of address space for its shadow memory
// and holds freed blocks in quarantine: it cannot start under a limit on
// address space, and its peak memory says nothing about the import's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

struct ChildRun {
    bool exited = false;
    int status = -1;
    qint64 peakMb = 0;
    QByteArray out;
    QByteArray err;
};

// seconds: when not 0, the child is killed after that long (the timer
// survives the exec), so that a tool that blocks fails the test instead of
// hanging it.
ChildRun runToolProcess(const QStringList& args, const QString& dir, int addressSpaceMb, unsigned seconds = 0)
{
    QList<QByteArray> owned{QByteArrayLiteral(QUIZDRAW_BANK_TOOL)};
    for (const QString& a : args)
        owned << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray workDir = QFile::encodeName(dir);
    const QByteArray outPath = QFile::encodeName(dir + "/stdout.txt");
    const QByteArray errPath = QFile::encodeName(dir + "/stderr.txt");

    ChildRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        // Also keeps a regression from taking the machine down with it.
        rlimit memory{rlim_t(addressSpaceMb) << 20, rlim_t(addressSpaceMb) << 20};
        if (kMemoryMeasured)
            setrlimit(RLIMIT_AS, &memory);
        if (seconds > 0)
            alarm(seconds);
        const int out = open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (chdir(workDir.constData()) != 0 || out < 0 || err < 0)
            _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    run.peakMb = qint64(usage.ru_maxrss) / 1024;
    run.out = fileBytes(dir + "/stdout.txt");
    run.err = fileBytes(dir + "/stderr.txt");
    return run;
}

QByteArray inlineCell(const QByteArray& ref, const QByteArray& text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

QByteArray headerRow()
{
    return "<row r=\"1\">" + inlineCell("A1", "组别") + inlineCell("B1", "题干") + inlineCell("C1", "答案") + "</row>";
}

// Every row holds one more cell far right, at the last column a sheet has.
QByteArray wideRowWorkbook(int rows)
{
    QByteArray sheet = headerRow();
    for (int r = 2; r <= rows + 1; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\">" + inlineCell("A" + n, "甲") + inlineCell("B" + n, "问") + inlineCell("C" + n, "A")
               + inlineCell("XFD" + n, "x") + "</row>";
    }
    return workbookWith(sheet);
}

// One shared string of about a megabyte, used as the stem of every row.
QByteArray amplifiedWorkbook(int rows)
{
    QByteArray sheet = headerRow();
    for (int r = 2; r <= rows + 1; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\">" + inlineCell("A" + n, "甲") + "<c r=\"B" + n + "\" t=\"s\"><v>0</v></c>"
               + inlineCell("C" + n, "A") + "</row>";
    }
    return workbookWith(sheet, "<si><t>" + QByteArray(1000 * 1000, 'x') + "</t></si>");
}

// count shared strings, all "a" but the three the one question uses: its
// group first, its stem halfway, its answer last.
QByteArray manySharedStringsWorkbook(int count)
{
    const QByteArray filler = "<si><t>a</t></si>   ";
    QByteArray strings;
    strings.reserve(qsizetype(count) * filler.size() + 100);
    auto fill = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            strings += filler;
    };
    const int stem = count / 2;
    strings += "<si><t>甲</t></si>";
    fill(1, stem);
    strings += "<si><t>问</t></si>";
    fill(stem + 1, count - 1);
    strings += "<si><t>A</t></si>";
    const QByteArray row = "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>" + QByteArray::number(stem)
                         + "</v></c><c r=\"C2\" t=\"s\"><v>" + QByteArray::number(count - 1) + "</v></c></row>";
    return workbookWith(headerRow() + row, strings);
}

// A workbook whose relationships part nests five million elements deep.
QByteArray deepRelationshipsWorkbook()
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const int depth = 5 * 1000 * 1000;
    QByteArray deep;
    deep.reserve(depth * 7 + 200);
    deep += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 0; i < depth; ++i)
        deep += "<a>";
    for (int i = 0; i < depth; ++i)
        deep += "</a>";
    deep += "</Relationships>";
    return zipParts({
        {"xl/_rels/workbook.xml.rels", deep},
        {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + rels
                                + "\"><sheets><sheet name=\"题库\" sheetId=\"1\" "
                                  "r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + headerRow() + "</sheetData></worksheet>"},
    });
}

// A sheet whose part unpacks to about 300 MB of rows that all say the same.
QByteArray hugeSheetWorkbook()
{
    const QByteArray row = "<row>" + inlineCell("", "甲").replace(" r=\"\"", "") + "</row>";
    QByteArray sheet = headerRow();
    sheet.reserve(300 << 20);
    while (sheet.size() < (300 << 20))
        sheet += row;
    return workbookWith(sheet);
}

// One question, then a row of empty cells that unpacks to about 500 MB: a
// file of a couple of megabytes that holds nothing more to import.
QByteArray emptyCellsWorkbook()
{
    const QByteArray cell = "<c r=\"C3\"/>";
    QByteArray sheet = headerRow() + "<row r=\"2\">" + inlineCell("A2", "甲") + inlineCell("B2", "问") + inlineCell("C2", "A")
                     + "</row><row r=\"3\">";
    sheet.reserve(500 * 1000 * 1000 + 100);
    while (sheet.size() < 500 * 1000 * 1000)
        sheet += cell;
    sheet += "</row>";
    return workbookWith(sheet);
}

// count rows whose stem is a shared string of chars characters, each its own.
QByteArray longSharedStemsWorkbook(int count, int chars)
{
    QByteArray sheet = headerRow();
    QByteArray strings;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i + 2);
        sheet += "<row r=\"" + n + "\">" + inlineCell("A" + n, "甲") + "<c r=\"B" + n + "\" t=\"s\"><v>" + QByteArray::number(i)
               + "</v></c>" + inlineCell("C" + n, "A") + "</row>";
        strings += "<si><t>" + QByteArray(chars, char('a' + i % 26)) + "</t></si>";
    }
    return workbookWith(sheet, strings);
}

// Rows of 10,000 cells, every cell a different shared string index: a sheet
// that uses more strings than could ever be kept, whatever they hold.
QByteArray manyUsedIndicesWorkbook(int rows)
{
    QByteArray sheet = headerRow();
    int index = 0;
    for (int r = 0; r < rows; ++r) {
        sheet += "<row>";
        for (int c = 0; c < 10000; ++c)
            sheet += "<c t=\"s\"><v>" + QByteArray::number(index++) + "</v></c>";
        sheet += "</row>";
    }
    return workbookWith(sheet, "<si><t>甲</t></si>");
}

// The spreadsheet program's .xls with its sheet's dimensions record saying
// rows × columns: FreeXL sets aside a cell for each before reading any.
QByteArray xlsClaiming(quint32 rows, quint16 columns)
{
    QByteArray bytes = fileBytes(fixturePath("spreadsheets/libreoffice.xls"));
    const qsizetype at = bytes.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
    if (at < 0)
        return bytes;
    const char claim[] = {
        0, 0, 0, 0, char(rows), char(rows >> 8), char(rows >> 16), char(rows >> 24), 0, 0, char(columns), char(columns >> 8)};
    bytes.replace(at + 4, sizeof claim, claim, sizeof claim);
    return bytes;
}

// A Word document of body (inside w:body), with numbering.xml, styles.xml
// and relationships when given.
QByteArray paperWith(const QByteArray& body, const QByteArray& numbering = {}, const QByteArray& styles = {},
                     const QByteArray& rels = {})
{
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QList<std::pair<QString, QByteArray>> parts{
        {"word/document.xml", "<w:document " + ns + "><w:body>" + body + "</w:body></w:document>"}};
    if (!numbering.isEmpty())
        parts.append({"word/numbering.xml", "<w:numbering " + ns + ">" + numbering + "</w:numbering>"});
    if (!styles.isEmpty())
        parts.append({"word/styles.xml", "<w:styles " + ns + ">" + styles + "</w:styles>"});
    if (!rels.isEmpty())
        parts.append({"word/_rels/document.xml.rels",
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels
                          + "</Relationships>"});
    return zipParts(parts);
}

QByteArray repeated(const QByteArray& piece, qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

// Tables inside tables, depth deep, a question in the innermost cell.
QByteArray nestedTablesPaper(int depth)
{
    return paperWith(repeated("<w:tbl><w:tr><w:tc>", qsizetype(depth) * 19) + "<w:p><w:r><w:t>1. 问 答案：对</w:t></w:r></w:p>"
                     + repeated("</w:tc></w:tr></w:tbl>", qsizetype(depth) * 22));
}

// A list whose definition takes its levels from a numbering style that
// names the same list again.
QByteArray selfNumberingPaper()
{
    return paperWith(
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"5\"/></w:numPr></w:pPr><w:r><w:t>问 答案：对</w:t></w:r></w:p>",
        "<w:abstractNum w:abstractNumId=\"1\"><w:numStyleLink w:val=\"Loop\"/></w:abstractNum>"
        "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"1\"/></w:num>",
        "<w:style w:type=\"numbering\" w:styleId=\"Loop\"><w:pPr><w:numPr><w:numId w:val=\"5\"/></w:numPr></w:pPr></w:style>");
}

QByteArray picturePaper(const QByteArray& relationship)
{
    return paperWith(
        "<w:p><w:r><w:t>1. 看图 答案：对</w:t></w:r><w:r><w:drawing><a:blip xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "r:embed=\"rId9\"/></w:drawing></w:r></w:p>",
        {}, {}, relationship);
}

QByteArray odtPictureOutside()
{
    return zipParts(
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"content.xml", "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                         "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><office:body><office:text>"
                         "<text:p>1. 看图 答案：对<draw:frame><draw:image xlink:href=\"../../秘密.png\"/></draw:frame></text:p>"
                         "</office:text></office:body></office:document-content>"}});
}

// One question, with a picture over its stem: part's bytes, or none when the
// drawing points at a part the package lacks.
QByteArray questionWithPicture(const QByteArray& picture, const QString& part = QStringLiteral("xl/media/image1.png"))
{
    return workbookWithPicture(headerRow() + "<row r=\"2\">" + inlineCell("A2", "甲") + inlineCell("B2", "问")
                                   + inlineCell("C2", "A") + "</row>",
                               picture, part);
}

// count questions, each with the same picture over its stem.
QByteArray questionsSharingPicture(int count, const QByteArray& picture)
{
    QByteArray rows = headerRow();
    for (int r = 2; r <= count + 1; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\">" + inlineCell("A" + n, "甲") + inlineCell("B" + n, "问") + inlineCell("C" + n, "A")
              + "</row>";
    }
    return workbookWithPicture(rows, picture, QStringLiteral("xl/media/image1.png"), count);
}

// One question whose sheet's drawing nests five million elements deep.
QByteArray deepDrawingWorkbook()
{
    const int depth = 5 * 1000 * 1000;
    QByteArray deep;
    deep.reserve(depth * 7 + 200);
    deep += "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">";
    for (int i = 0; i < depth; ++i)
        deep += "<a>";
    for (int i = 0; i < depth; ++i)
        deep += "</a>";
    deep += "</xdr:wsDr>";
    return workbookWithPicture(headerRow() + "<row r=\"2\">" + inlineCell("A2", "甲") + inlineCell("B2", "问")
                                   + inlineCell("C2", "A") + "</row>",
                               {}, QStringLiteral("xl/media/image1.png"), 0, deep);
}

// A PNG's signature and header claiming w × h pixels, and no pixels.
QByteArray pngClaiming(quint32 w, quint32 h)
{
    auto be32 = [](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5)
         + be32(0);
}

// A JPEG's frame and scan headers and the start of its data, cut off before the end.
QByteArray truncatedJpeg()
{
    return QByteArray("\xFF\xD8"
                      "\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00"
                      "\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00",
                      35)
         + QByteArray(2000, '\x55');
}

// A GIF of 2 × 2 pixels with frames one-pixel frames; the frames are never decoded.
QByteArray gifOfFrames(int frames)
{
    QByteArray bytes("GIF89a\x02\x00\x02\x00\x00\x00\x00", 13);
    const QByteArray frame("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    for (int i = 0; i < frames; ++i)
        bytes += frame;
    return bytes + "\x3B";
}

// An SVG that would draw from outside itself every way it can: a picture
// beside it and one at an absolute path, a style sheet and a document type
// on the web. secret names the file that would show if it were read.
QByteArray svgReferringOutside(const QByteArray& secret)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE svg SYSTEM \"http://example.invalid/svg.dtd\">\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"30\">"
           "<style>@import url(http://example.invalid/a.css);</style>"
           "<image xlink:href=\""
         + secret + "\" width=\"40\" height=\"30\"/><image xlink:href=\"秘密.png\" width=\"40\" height=\"30\"/></svg>\n";
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT

private slots:
    void endsCleanly_data();
    void endsCleanly();
    void checkSettingsFiles_data();
    void checkSettingsFiles();
};

void TestHostileFiles::endsCleanly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<int>("peakMb");
    QTest::addColumn<int>("addressSpaceMb");
    QTest::addColumn<bool>("imports");

    QTest::newRow("workbook: a cell at XFD in every row")
        << "宽.xlsx" << wideRowWorkbook(20000) << QStringList{"XFD 列", "没有列名"} << 200 << 4096 << false;
    QTest::newRow("workbook: a 1 MB shared string in 800 rows")
        << "放大.xlsx" << amplifiedWorkbook(800) << QStringList{"512 MB", "分成几个文件"} << 300 << 4096 << false;
    QTest::newRow("workbook: a shared string over a megabyte")
        << "长.xlsx"
        << workbookWith(headerRow() + "<row r=\"2\">" + inlineCell("A2", "甲") + "<c r=\"B2\" t=\"s\"><v>0</v></c>"
                            + inlineCell("C2", "A") + "</row>",
                        "<si><t>" + QByteArray(1100 * 1000, 'x') + "</t></si>")
        << QStringList{"第 2 行 B 列", "个字符"} << 200 << 4096 << false;
    QTest::newRow("workbook: a cell past XFD")
        << "更宽.xlsx" << workbookWith(headerRow() + "<row r=\"2\">" + inlineCell("XFE2", "x") + "</row>")
        << QStringList{"第 2 行的单元格超出了 XFD 列"} << 200 << 4096 << false;
    QTest::newRow("workbook: relationships nested five million deep")
        << "深.xlsx" << deepRelationshipsWorkbook() << QStringList{"workbook.xml.rels", "嵌套超过 256 层"} << 200 << 4096
        << false;
    // Six million rows, read as the part unpacks: the reader's own limit on
    // rows stops it, well within 384 MB of address space.
    QTest::newRow("workbook: 300 MB unpacked, 384 MB of address space")
        << "大.xlsx" << hugeSheetWorkbook() << QStringList{"超过了 1048576 行", "大.xlsx"} << 400 << 384 << false;
    QTest::newRow(".xls: a sheet claiming 65,535 × 255 cells, 256 MB of address space")
        << "大.xls" << xlsClaiming(65535, 255) << QStringList{"大.xls", "已损坏", ".xlsx"} << 300 << 256 << false;
    QTest::newRow("CSV: 20,000 cells in a row")
        << "宽.csv" << QByteArray("组别,题干,答案\n甲,问,A" + QByteArray(20000, ',') + "\n")
        << QStringList{"第 2 行", "超出了 XFD 列"} << 200 << 4096 << false;
    QTest::newRow("CSV: a cell over a megabyte")
        << "长.csv" << QByteArray("组别,题干,答案\n甲,\"" + QByteArray(1100 * 1000, 'x') + "\",A\n")
        << QStringList{"第 2 行 B 列", "个字符"} << 200 << 4096 << false;
    // 26 million one-letter shared strings, three of them used: a small
    // file that unpacks to 520 MB imports as any other does.
    QTest::newRow("workbook: 26 million shared strings, 3 used")
        << "共享.xlsx" << manySharedStringsWorkbook(26 * 1000 * 1000) << QStringList{"已导入 1 道题"} << 512 << 1024 << true;
    // The sheet's part is read as it unpacks: its size costs no memory.
    QTest::newRow("workbook: a row of empty cells unpacking to 500 MB")
        << "空格.xlsx" << emptyCellsWorkbook() << QStringList{"已导入 1 道题"} << 100 << 1024 << true;
    // The used strings are kept whole, so what they hold in all is capped.
    QTest::newRow("workbook: 120 used shared strings of 600,000 characters")
        << "长题干.xlsx" << longSharedStemsWorkbook(120, 600 * 1000)
        << QStringList{"长题干.xlsx", "用到的共享文字合计超过了 128 MB", "分成几个工作表"} << 512 << 1024 << false;
    QTest::newRow("workbook: 3 million used shared strings")
        << "多.xlsx" << manyUsedIndicesWorkbook(300)
        << QStringList{"多.xlsx", "用到的共享文字合计超过了 128 MB", "分成几个工作表"} << 512 << 1024 << false;
    // Pictures that cannot be taken: the question comes in without them,
    // with one line that says which picture and why.
    QTest::newRow("workbook: a drawing pointing at a missing part")
        << "缺图.xlsx" << questionWithPicture({}) << QStringList{"已导入 1 道题", "xl/media/image1.png 不在工作簿里"} << 200
        << 4096 << true;
    QTest::newRow("workbook: a picture claiming 100,000 × 100,000 pixels")
        << "巨图.xlsx" << questionWithPicture(pngClaiming(100000, 100000))
        << QStringList{"已导入 1 道题", "B2 单元格上的图片 image1.png", "5000 万像素"} << 200 << 4096 << true;
    QTest::newRow("workbook: a truncated JPEG")
        << "半图.xlsx" << questionWithPicture(truncatedJpeg(), QStringLiteral("xl/media/image1.jpeg"))
        << QStringList{"已导入 1 道题", "image1.jpeg", "不完整"} << 200 << 4096 << true;
    QTest::newRow("workbook: a GIF of 10,000 frames")
        << "动图.xlsx" << questionWithPicture(gifOfFrames(10000), QStringLiteral("xl/media/image1.gif"))
        << QStringList{"已导入 1 道题", "image1.gif", "超过 1000 帧"} << 200 << 4096 << true;
    // Nothing of the outside file is read: the picture is refused by what
    // it names, and the bank keeps no picture at all.
    QTest::newRow("workbook: an SVG that refers to outside files")
        << "外链.xlsx" << questionWithPicture(svgReferringOutside("/etc/passwd"), QStringLiteral("xl/media/image1.svg"))
        << QStringList{"已导入 1 道题", "image1.svg", "外面", "另存为"} << 512 << 4096 << true;
    QTest::newRow("workbook: a drawing nested five million deep")
        << "深图.xlsx" << deepDrawingWorkbook() << QStringList{"已导入 1 道题", "drawing1.xml"} << 200 << 4096 << true;
    // One part of 5 MB shown over 200 questions is read and held once.
    QTest::newRow("workbook: one 5 MB picture over 200 questions")
        << "同图.xlsx" << questionsSharingPicture(200, pngClaiming(100, 100) + QByteArray(5 << 20, '\0'))
        << QStringList{"已导入 200 道题"} << 200 << 4096 << true;
    // A damaged copy: 2% of the bytes after the first page overwritten.
    // This seed sends the library into an endless read of the catalog.
    // Question papers: each refused with one line, whatever its size unpacked.
    QTest::newRow("paper: a zip bomb under word/document.xml")
        << "炸.docx" << paperWith(repeated("<w:p/>", 300 << 20)) << QStringList{"炸.docx", "word/document.xml", "128 MB"} << 200
        << 4096 << false;
    QTest::newRow("paper: 10,000 nested tables")
        << "套.docx" << nestedTablesPaper(10000) << QStringList{"套.docx", "超过了 32 层"} << 200 << 4096 << false;
    QTest::newRow("paper: a 50 MB paragraph")
        << "长.docx" << paperWith("<w:p><w:r><w:t>" + repeated("题", 50 << 20) + "</w:t></w:r></w:p>")
        << QStringList{"长.docx", "第 1 段", "100 万个字符"} << 200 << 4096 << false;
    QTest::newRow("paper: a numbering definition that refers to itself")
        << "编号.docx" << selfNumberingPaper() << QStringList{"编号.docx", "引用了它自己"} << 200 << 4096 << false;
    QTest::newRow("paper: a picture relationship out of the package")
        << "图.docx" << picturePaper("<Relationship Id=\"rId9\" Target=\"../../../etc/passwd\"/>")
        << QStringList{"图.docx", "第 1 段", "文件以外", "../../../etc/passwd"} << 200 << 4096 << false;
    QTest::newRow("paper: a picture linked to a file")
        << "链.docx" << picturePaper("<Relationship Id=\"rId9\" Target=\"file:///etc/passwd\" TargetMode=\"External\"/>")
        << QStringList{"链.docx", "文件以外", "file:///etc/passwd"} << 200 << 4096 << false;
    QTest::newRow("paper: an .odt picture out of the package")
        << "图.odt" << odtPictureOutside() << QStringList{"图.odt", "文件以外", "../../秘密.png", "在 WPS 或 LibreOffice 里"}
        << 200 << 4096 << false;
    QTest::newRow("Access: damaged") << "坏.mdb" << damagedCopy(fileBytes(fixturePath("access/V1997_no-password.mdb")), 54)
                                     << QStringList{"已损坏", ".xlsx"} << 300 << 4096 << false;
}

void TestHostileFiles::endsCleanly()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, mentions);
    QFETCH(int, peakMb);
    QFETCH(int, addressSpaceMb);
    QFETCH(bool, imports);

    if (!kMemoryMeasured && addressSpaceMb < 4096)
        QSKIP("This file hurts only under a limit on address space, which AddressSanitizer cannot run under");
    QTemporaryDir dir;
    writeFile(dir.filePath(name), bytes);
    // A file beside it that an SVG names: were it read, its picture would be in the bank.
    writeFile(dir.filePath(QStringLiteral("秘密.png")), QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x'));
    // Each ends within a minute, or the alarm ends it and the test fails.
    const ChildRun run = runToolProcess({"import", name, "--bank", "新题库.db"}, dir.path(), addressSpaceMb, 60);
    const QString out = QString::fromLocal8Bit(run.out);
    const QString err = QString::fromLocal8Bit(run.err);
    QVERIFY2(run.exited, "the tool died instead of failing");
    if (kMemoryMeasured)
        QVERIFY2(run.peakMb < peakMb, qPrintable(QStringLiteral("peak %1 MB").arg(run.peakMb)));
    if (imports) {
        QVERIFY2(run.status == 0, qPrintable(err));
        for (const QString& m : mentions)
            QVERIFY2(out.contains(m), qPrintable(out));
        bool ok = false;
        const QList<Question> rows = bankRows(dir.filePath("新题库.db"), bankPassword(), &ok);
        QVERIFY(ok);
        // As many as the tool said, which the mentions name.
        QVERIFY2(!rows.isEmpty() && out.contains(QStringLiteral("已导入 %1 道题").arg(rows.size())), qPrintable(out));
        QCOMPARE(rows.first().group, QString("甲"));
        QCOMPARE(rows.first().stem, QString("问"));
        QCOMPARE(rows.first().answer, QString("A"));
        // Nothing of a file made to hurt is kept but its question.
        DatabaseConnection connection;
        QString error;
        qint64 contents = -1;
        qint64 bytes = 0;
        QVERIFY2(connection.open(dir.filePath("新题库.db"), bankPassword(), &error)
                     && mediaContentTotals(connection, &contents, &bytes, &error),
                 qPrintable(error));
        // The one picture all of them show is the only one kept.
        QCOMPARE(contents, qint64(rows.size() > 1 ? 1 : 0));
        return;
    }
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.isEmpty(), run.out.constData());
    // One line: nothing the libraries print gets in.
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY2(err.startsWith(QStringLiteral("导入失败：")), qPrintable(err));
    for (const QString& m : mentions)
        QVERIFY2(err.contains(m), qPrintable(err));
    QVERIFY(!QFileInfo::exists(dir.filePath("新题库.db")));
}

void TestHostileFiles::checkSettingsFiles_data()
{
    QTest::addColumn<QString>("file");
    // "dir", "zero" (a link to /dev/zero), "fifo", or the bytes themselves.
    QTest::addColumn<QString>("make");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<int>("status");

    QByteArray manyTeams;
    for (int i = 0; i < 100000; ++i)
        manyTeams += QByteArray::number(i) + "=队" + QByteArray::number(i) + "\r\n";
    const QString groups = QStringLiteral("组别列表.txt"), display = QStringLiteral("字号大小.ini"),
                  contest = QStringLiteral("比赛.ini");
    for (const QString& file : {groups, display, contest}) {
        QTest::addRow("%s linked to /dev/zero", qPrintable(file))
            << file << "zero" << QByteArray() << QStringList{file, "设备"} << 3;
        QTest::addRow("%s a pipe", qPrintable(file)) << file << "fifo" << QByteArray() << QStringList{file, "管道"} << 3;
        QTest::addRow("%s a folder", qPrintable(file)) << file << "dir" << QByteArray() << QStringList{file, "文件夹"} << 3;
    }
    QTest::newRow("100000 teams") << contest << "bytes"
                                  << "[teams]\r\n" + manyTeams << QStringList{"超过了 12 支"} << 3;
    QTest::newRow("a 1000000-character team") << contest << "bytes"
                                              << "[teams]\r\n1=" + QByteArray(1000000, 'x') + ",1\r\n2=蓝队,2\r\n"
                                              << QStringList{"超过了 50 个字"} << 3;
    // Mixed line endings read fine: a reminder, not a problem.
    QTest::newRow("group list with mixed endings")
        << groups << "bytes" << QByteArray("甲\r\n乙\n") << QStringList{"提醒：", "换行方式不统一", "没有发现问题"} << 0;
    QTest::newRow("group list with LF") << groups << "bytes" << QByteArray("甲\n乙\n") << QStringList{"没有发现问题"} << 0;
}

// quizdraw-bank check on a data folder whose settings files are not what
// they should be: one problem line for the file, in bounded time and memory.
void TestHostileFiles::checkSettingsFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, make);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, mentions);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    QVERIFY(QDir().mkpath(data));
    QVERIFY(createBank(data + "/数据库.db", {sampleRow("1", "甲"), sampleRow("2", "乙")}, bankPassword()));
    writeFile(data + "/组别列表.txt", "甲\r\n乙\r\n");
    const QString path = data + u'/' + file;
    QFile::remove(path);
    if (make == QLatin1String("zero"))
        QVERIFY(QFile::link("/dev/zero", path));
    else if (make == QLatin1String("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (make == QLatin1String("dir"))
        QVERIFY(QDir().mkdir(path));
    else
        writeFile(path, bytes);

    const ChildRun run = runToolProcess({"check", "--data", data}, dir.path(), 1024, 60);
    const QString out = QString::fromLocal8Bit(run.out);
    QVERIFY2(run.exited, "the tool did not end by itself within 60 s and 1 GB");
    QVERIFY2(run.status == status, qPrintable(out + QString::fromLocal8Bit(run.err)));
    for (const QString& m : mentions)
        QVERIFY2(out.contains(m), qPrintable(out.left(3000)));
    // The problems of one file are a few lines, not one per line of the file.
    QVERIFY2(out.count(u'\n') < 15, qPrintable(out.left(3000)));
    QVERIFY2(!out.contains(QString(21, u'x')), qPrintable(out.left(3000)));
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
