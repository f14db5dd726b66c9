/*
 * Works out which kind of paper a file is and turns it into numbered paragraphs. readPaperFile
 * first asks detectPaperFormat, which looks at the leading bytes, the package contents and, for
 * plain text, the name. It then hands the bytes to the parser for that format; an old .doc goes
 * through LibreOffice first and continues as a .docx. PaperBuilder holds the state of the
 * paragraph being built: begin() resets it, append() and the setters fill it, and end() keeps or
 * drops it. Failures come back as false with a message for the user in *error.
 */
#include "formats/PaperDocument.h"

#include "core/files/Files.h"
#include "core/text/TextCodec.h"
#include "formats/ZipPackage.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

// The builder borrows document and error, so both must outlive it. error is written through
// without a null check when a limit is hit.
PaperBuilder::PaperBuilder(PaperDocument* document, QString* error, QString filePath)
    : document_(document)
    , error_(error)
    , filePath_(std::move(filePath))
{
}

// Resets everything that belongs to one paragraph, so underline, automatic number and table place
// have to be set after this call. The running count and the total length carry on through the
// whole paper. Calling it while a paragraph is open discards what that paragraph held.
void PaperBuilder::begin()
{
    current_ = PaperParagraph();
    numberText_.clear();
    underline_ = false;
    open_ = true;
}

bool PaperBuilder::append(const QString& text)
{
    // Text arriving between paragraphs is ignored and is not an error; a reader may pass on stray
    // text without checking inParagraph().
    if (!open_ || text.isEmpty())
        return true;
    // Tested before the text is added, so exactly 1000000 characters still pass and one more
    // fails. The message counts in units of 万: 1000000 / 10000 gives 100.
    if (current_.text.size() + text.size() > PaperLimits::kMaxParagraphChars) {
        *error_ = QStringLiteral("文件 %1 的第 %2 段超过了 %3 万个字符，不像是试卷里的一段文字，没有导入。"
                                 "请检查这个文件，把过长的段落分开或删去后再导入。")
                      .arg(shownPath(filePath_))
                      .arg(nextNumber())
                      .arg(PaperLimits::kMaxParagraphChars / 10000);
        return false;
    }
    // Counts text as it arrives, including blank paragraphs that end() later drops. Automatic
    // numbers are not part of this total.
    total_ += text.size();
    if (total_ > PaperLimits::kMaxTotalChars) {
        *error_ = QStringLiteral("文件 %1 的文字合计超过了 %2 万个字符，不像是一份试卷，没有导入。请把试卷分成几个文件导入。")
                      .arg(shownPath(filePath_))
                      .arg(PaperLimits::kMaxTotalChars / 10000);
        return false;
    }
    // Underlined white space on its own makes no span. It still enters the text, so a span after
    // it starts at the right offset but does not join the one before it.
    if (underline_ && !text.trimmed().isEmpty()) {
        auto& spans = current_.underlined;
        // Offsets count from the paragraph's own text, without the automatic number. Underlined
        // "ab" at the start gives {0, 2}; "cd" straight after it starts at 2, where that span
        // ends, so the span grows to {0, 4}.
        const int start = int(current_.text.size());
        // Runs split by the word processor inside one underline join up.
        if (!spans.isEmpty() && spans.last().first + spans.last().second == start)
            spans.last().second += int(text.size());
        else
            spans.append({start, int(text.size())});
    }
    current_.text += text;
    return true;
}

// Only remembered here; end() puts it in front of the text once the spans are complete.
void PaperBuilder::setAutoNumber(const QString& numberText)
{
    numberText_ = numberText;
}

void PaperBuilder::setTablePlace(int table, int row, int cell)
{
    current_.table = table;
    current_.row = row;
    current_.cell = cell;
}

// Closes the paragraph and either numbers and stores it or drops it. A second call without begin()
// does nothing, so no paragraph is counted twice.
void PaperBuilder::end()
{
    if (!open_)
        return;
    open_ = false;
    // Looks at the text before the automatic number goes in front, so a list item with a number
    // and nothing else counts as empty and uses up no paragraph number.
    if (current_.text.trimmed().isEmpty() && current_.pictures.isEmpty())
        return;
    if (!numberText_.isEmpty()) {
        // Prepending the number moves the text to the right, and the spans have to follow. With
        // "3." in front, a span {4, 5} becomes {6, 5}.
        const int shift = int(numberText_.size());
        for (auto& span : current_.underlined)
            span.first += shift;
        current_.text.prepend(numberText_);
        current_.autoNumbered = true;
    }
    // Gives the same value nextNumber() returned while the paragraph was open, so the number
    // addPicture() stored in each picture agrees with its paragraph.
    current_.number = ++counted_;
    document_->paragraphs.append(std::move(current_));
    current_ = PaperParagraph();
}

namespace {

// The file's bytes mapped, not read: telling what a large workbook is costs
// no memory. Valid while the file stays open.
QByteArray mapped(QFile& file)
{
    // An empty file cannot be mapped, and mapping can fail; both cases fall back to reading. When
    // the map succeeds, the returned array points into it without a copy.
    uchar* data = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    return data ? QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(file.size())) : file.readAll();
}

bool isOle(const QByteArray& head)
{
    return head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

} // namespace

// Decides by content first and uses the suffix only for plain text or when the content is not
// examined. peek() leaves the read position at the start, which the readAll() fallback in mapped()
// depends on.
PaperFormat detectPaperFormat(const QString& path)
{
    QFile file(path);
    // A .txt that cannot be opened still counts as Text, so readPaperFile goes on to its own
    // open() and reports the system's reason for the failure.
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo(path).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0 ? PaperFormat::Text
                                                                                                 : PaperFormat::None;
    const QByteArray head = file.peek(4096);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) {
        // A package beyond the limit is not unpacked. One named .docx is still reported as Docx,
        // so that readPaperFile reaches its size check and names the limit.
        if (file.size() > PaperLimits::kMaxFileBytes)
            return QFileInfo(path).suffix().compare(QStringLiteral("docx"), Qt::CaseInsensitive) == 0 ? PaperFormat::Docx
                                                                                                      : PaperFormat::None;
        ZipPackage package(mapped(file));
        if (!package.open())
            return PaperFormat::None;
        QByteArray mimetype;
        // A package with a mimetype entry is judged by that entry alone and never tried as a Word
        // file. The prefix test also accepts longer types, such as the one for text templates.
        if (package.read(QStringLiteral("mimetype"), &mimetype, 256) == ZipPackage::Read::Ok)
            return mimetype.trimmed().startsWith("application/vnd.oasis.opendocument.text") ? PaperFormat::Odt
                                                                                            : PaperFormat::None;
        return package.contains(QStringLiteral("word/document.xml")) ? PaperFormat::Docx : PaperFormat::None;
    }
    if (isOle(head)) {
        // The OLE directory sits anywhere in the file; its entry names are UTF-16.
        if (file.size() > PaperLimits::kMaxFileBytes)
            return PaperFormat::None;
        const QByteArray bytes = mapped(file);
        // The length is given explicitly because the literal is full of zero bytes; without it the
        // array would stop after "W". The 26 bytes are twelve UTF-16 letters and a two-byte
        // terminator.
        static const QByteArray word = QByteArray("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0\0\0", 26);
        return bytes.contains(word) ? PaperFormat::OldDoc : PaperFormat::None;
    }
    // A zero byte within the first 4096 bytes marks the file as something other than UTF-8 or
    // GB18030 text, whatever its name says.
    if (QFileInfo(path).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0 && !head.contains('\0')) {
        // A question table saved as .txt (its header names the 题干 column)
        // is still read as the CSV file it is.
        const QByteArray firstLine = head.left(head.indexOf('\n'));
        // Compares raw bytes in both encodings, as the file's own is not known yet. A separator
        // must touch the word: a first line "题干,答案" makes the file a table, while a title that
        // merely mentions 题干 leaves it a paper.
        for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Gb18030}) {
            const QByteArray stem = encodeText(QStringLiteral("题干"), encoding);
            if (firstLine.contains(stem + ',') || firstLine.contains(',' + stem) || firstLine.contains(stem + '\t'))
                return PaperFormat::None;
        }
        return PaperFormat::Text;
    }
    return PaperFormat::None;
}

bool parsePaperText(const QByteArray& bytes, const QString& filePath, PaperDocument* document, QString* error)
{
    // As for CSV files: text that is valid UTF-8 is UTF-8, else GB18030.
    QString text;
    // The byte order mark is cut from a copy, so that it does not become part of the first line.
    // The GB18030 attempt works on the bytes as given.
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    if (!decodeStrict(body, TextEncoding::Utf8, &text) && !decodeStrict(bytes, TextEncoding::Gb18030, &text)) {
        *error = QStringLiteral("文件 %1 的文字编码无法识别：它既不是有效的 UTF-8，也不是有效的 GB18030（GBK）。"
                                "请在记事本或 WPS 里把它另存为 UTF-8 编码后重新导入。")
                     .arg(shownPath(filePath));
        return false;
    }
    document->filePath = filePath;
    PaperBuilder builder(document, error, filePath);
    qsizetype start = 0;
    // The bound includes text.size(), so the last line is read even without a line break after it.
    // "a\nb" gives lines at 0 and 2, then start becomes 4 and the loop ends. Blank lines, also the
    // one after a final break, are dropped by end().
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QString line = text.mid(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        builder.begin();
        if (!builder.append(line))
            return false;
        builder.end();
        start = end + 1;
    }
    return true;
}

namespace {

// LibreOffice turns the .doc into a .docx in a folder of its own, with a
// profile of its own so that a LibreOffice the presenter has open does not
// take the job over (and return before it is done). Killed past the limit.
bool convertDoc(const QString& path, const DocConversion& conversion, QByteArray* docx, QString* error)
{
    const QString shown = shownPath(path);
    QString program = conversion.program;
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (program.isEmpty()) {
        *error = QStringLiteral("文件 %1 是旧版 Word 文档（.doc），读不出里面的题目。请在 Word 或 WPS 中打开它，"
                                "“另存为”Word 文档（.docx）后再导入；装了 LibreOffice 时会自动转换。")
                     .arg(shown);
        return false;
    }
    // Declared before the process and the converted file, so it is destroyed after both and the
    // folder is removed last.
    QTemporaryDir work;
    if (!work.isValid()) {
        *error = QStringLiteral("无法为转换 %1 建立临时文件夹（%2）。请把它另存为 .docx 后再导入。")
                     .arg(shown, work.errorString());
        return false;
    }
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    soffice.start(program, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("-env:UserInstallation=")
                                + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
                            QStringLiteral("--convert-to"), QStringLiteral("docx"), QStringLiteral("--outdir"),
                            work.filePath(QStringLiteral("out")), QFileInfo(path).absoluteFilePath()});
    // Starting has its own ten seconds; conversion.limit covers only the run after that.
    const bool finished = soffice.waitForStarted(10000) && soffice.waitForFinished(int(conversion.limit.count()));
    if (!finished) {
        soffice.kill();
        soffice.waitForFinished(5000);
        *error = QStringLiteral(
                     "用 LibreOffice 转换旧版 Word 文档 %1 时%2，没有导入。请在 Word 或 WPS 中把它另存为 .docx 后再导入。")
                     .arg(shown, soffice.error() == QProcess::FailedToStart
                                     ? QStringLiteral("程序 %1 启动不了").arg(program)
                                     : QStringLiteral("超过了 %1 秒还没有完成")
                                           .arg(std::max<qint64>(1, conversion.limit.count() / 1000)));
        return false;
    }
    // The name is expected to keep all but the last suffix: "a.b.doc" is looked for as "a.b.docx".
    QFile converted(work.filePath(QStringLiteral("out/") + QFileInfo(path).completeBaseName() + QStringLiteral(".docx")));
    if (soffice.exitStatus() != QProcess::NormalExit || !converted.open(QIODevice::ReadOnly)
        || converted.size() > PaperLimits::kMaxFileBytes) {
        *error = QStringLiteral(
                     "LibreOffice 没能把旧版 Word 文档 %1 转换成 .docx，没有导入。请在 Word 或 WPS 中把它另存为 .docx 后再导入。")
                     .arg(shown);
        // The channels are merged, so this holds both normal and error output, cut to 300
        // characters for the message.
        const QString said = QString::fromLocal8Bit(soffice.readAll()).simplified().left(300);
        if (!said.isEmpty())
            *error += QStringLiteral("\n技术细节：") + said;
        return false;
    }
    *docx = converted.readAll();
    return true;
}

} // namespace

bool readPaperFile(const QString& path, PaperDocument* document, QString* error, const DocConversion& conversion)
{
    const QString shown = shownPath(path);
    const PaperFormat format = detectPaperFormat(path);
    if (format == PaperFormat::None) {
        *error = QStringLiteral(
                     "文件 %1 不是能读的试卷：试卷要是 Word 文档（.docx）、OpenDocument 文本（.odt）或纯文本（.txt）。")
                     .arg(shown);
        return false;
    }
    if (format == PaperFormat::OldDoc) {
        QByteArray docx;
        document->paragraphs.clear();
        // Parsing runs only if the conversion succeeded. It gets the original path, so messages
        // name the user's .doc and not the temporary file.
        return convertDoc(path, conversion, &docx, error) && parseDocx(docx, path, document, error);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件 %1（%2）。请检查文件名是否写对、文件是否有读取权限。")
                     .arg(shown, file.errorString());
        return false;
    }
    if (file.size() > PaperLimits::kMaxFileBytes) {
        *error = QStringLiteral(
                     "文件 %1 有 %2 MB，超过了试卷的上限 %3 MB，没有导入。请把试卷分成几个文件，或把图片压缩后再导入。")
                     .arg(shown)
                     .arg(file.size() >> 20)
                     .arg(PaperLimits::kMaxFileBytes >> 20);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("读取文件 %1 时出错（%2）。请检查文件后重试。").arg(shown, file.errorString());
        return false;
    }
    // The text reader appends to the list, so paragraphs from an earlier read would stay in front.
    // Failures above this point leave the document as it was.
    document->paragraphs.clear();
    switch (format) {
    case PaperFormat::Docx:
        return parseDocx(bytes, path, document, error);
    case PaperFormat::Odt:
        return parseOdt(bytes, path, document, error);
    case PaperFormat::Text:
        return parsePaperText(bytes, path, document, error);
    // None and OldDoc have returned above, so this is not reached.
    default:
        return false;
    }
}
