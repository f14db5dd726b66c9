/*
 * Decides what a question file is from its bytes, never from its extension, and hands it to the
 * reader for that format. readQuestionFile runs the whole path: checkSourceFormat settles the
 * format or explains the refusal, readSource fills a SourceTable, and questionsFromTable turns
 * that into questions. Each step reports failure by returning false, and the next step then does
 * not run.
 */
#include "formats/FileFormat.h"

#include "formats/CsvReader.h"
#include "formats/MdbReader.h"
#include "formats/OdsReader.h"
#include "formats/RecordConverter.h"
#include "formats/XlsReader.h"
#include "formats/XlsxReader.h"
#include "formats/ZipPackage.h"

#include <QFile>
#include <QFileInfo>

namespace {

// An OLE directory entry's name as it is stored: UTF-16LE, NUL-terminated.
bool hasOleEntry(const QByteArray& bytes, const char* name)
{
    // The name is searched for in all the bytes given instead of walking the OLE directory, so a
    // buffer cut off before the directory finds nothing.
    QByteArray utf16;
    // Each ASCII character gains a zero high byte: "Book" becomes 42 00 6F 00 6F 00 6B 00.
    for (const char* c = name; *c; ++c)
        utf16 += QByteArray(1, *c) + '\0';
    // The two closing zero bytes stop a longer name that merely begins with this one from
    // matching.
    return bytes.contains(utf16 + QByteArray(2, '\0'));
}

// Sets *kind only together with OtherDocument, where it completes the sentence shown to the user.
FileFormat zipFormat(const QByteArray& bytes, QString* kind)
{
    ZipPackage package(bytes);
    // A damaged zip is most likely a workbook cut short; its reader says so.
    if (!package.open())
        return FileFormat::Xlsx;
    QByteArray mimetype;
    if (package.read(QStringLiteral("mimetype"), &mimetype, 256) == ZipPackage::Read::Ok) {
        // A prefix test, so a spreadsheet template, whose type goes on with "-template", counts as
        // Ods too.
        if (mimetype.trimmed().startsWith("application/vnd.oasis.opendocument.spreadsheet"))
            return FileFormat::Ods;
        *kind = mimetype.contains("opendocument.text")         ? QStringLiteral("OpenDocument 文本文档")
              : mimetype.contains("opendocument.presentation") ? QStringLiteral("OpenDocument 演示文稿")
                                                               : QStringLiteral("OpenDocument 文件，但不是表格");
        return FileFormat::OtherDocument;
    }
    // The Word and PowerPoint parts must be looked for before the general test below: those
    // packages also hold [Content_Types].xml and would pass for workbooks.
    if (package.contains(QStringLiteral("word/document.xml"))) {
        *kind = QStringLiteral("Word 文档（.docx）");
        return FileFormat::OtherDocument;
    }
    if (package.contains(QStringLiteral("ppt/presentation.xml"))) {
        *kind = QStringLiteral("PowerPoint 演示文稿（.pptx）");
        return FileFormat::OtherDocument;
    }
    // A binary workbook (.xlsb) has the general parts as well, so it has to be turned away before
    // they are tested.
    if (package.contains(QStringLiteral("xl/workbook.bin")))
        return FileFormat::Unknown;
    // One of the three is enough, so a workbook lacking some part still reaches the Xlsx reader.
    if (package.contains(QStringLiteral("[Content_Types].xml")) || package.contains(QStringLiteral("xl/workbook.xml"))
        || package.contains(QStringLiteral("_rels/.rels")))
        return FileFormat::Xlsx;
    *kind = QStringLiteral("一个普通的压缩包");
    return FileFormat::OtherDocument;
}

} // namespace

// Goes from definite signatures to the fallback. The answer for a zip or OLE container holds only
// if bytes is the whole file; for the others the beginning is enough.
FileFormat detectFileFormat(const QByteArray& bytes, QString* kind)
{
    QString ignored;
    // Lets callers pass null while the code below writes to *kind unchecked.
    if (!kind)
        kind = &ignored;
    // The second signature is the end record, with which a zip without entries begins.
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06"))
        return zipFormat(bytes, kind);
    // Jet 3, Jet 4 and ACE files all carry this name at offset 4.
    if (bytes.size() >= 19 && (bytes.mid(4, 15) == "Standard Jet DB" || bytes.mid(4, 15) == "Standard ACE DB"))
        return FileFormat::Access;
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // An OLE file: a password-protected .xlsx is an encrypted package
        // inside one, an old workbook a Workbook (or Book) stream.
        if (hasOleEntry(bytes, "EncryptedPackage"))
            return FileFormat::EncryptedWorkbook;
        if (hasOleEntry(bytes, "Workbook") || hasOleEntry(bytes, "Book"))
            return FileFormat::Xls;
        if (hasOleEntry(bytes, "WordDocument")) {
            *kind = QStringLiteral("Word 文档（.doc）");
            return FileFormat::OtherDocument;
        }
        if (hasOleEntry(bytes, "PowerPoint Document")) {
            *kind = QStringLiteral("PowerPoint 演示文稿（.ppt）");
            return FileFormat::OtherDocument;
        }
        // Most likely a workbook whose directory is damaged; FreeXL decides.
        return FileFormat::Xls;
    }
    if (bytes.startsWith("%PDF")) {
        *kind = QStringLiteral("PDF 文件");
        return FileFormat::OtherDocument;
    }
    if (bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("GIF8")) {
        *kind = QStringLiteral("图片");
        return FileFormat::OtherDocument;
    }
    // No text format holds NUL bytes: this is some other program's file,
    // not a CSV file to misread.
    if (bytes.left(65536).contains('\0'))
        return FileFormat::Unknown;
    // Whatever matched nothing above is taken for text, an empty file included.
    return FileFormat::Csv;
}

// On success *format is one that readSource has a reader for; on failure *error holds the message.
bool checkSourceFormat(const QString& path, FileFormat* format, QString* error)
{
    const QString shown = QFileInfo(path).absoluteFilePath();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件 %1%2。请检查文件名是否写对、文件是否有读取权限。")
                     .arg(shown,
                          file.exists() ? QStringLiteral("（%1）").arg(file.errorString()) : QStringLiteral("：文件不存在"));
        return false;
    }
    // Text and Access files are told by their first bytes; a zip or OLE
    // container only by what it holds, so those are read whole.
    const QByteArray head = file.peek(4096);
    QString kind;
    *format = detectFileFormat(head, &kind);
    // A zip's directory sits at its end, so for a 50 KB .docx the verdict on the first 4096 bytes
    // cannot stand and is replaced. A text file starting with "PK" also comes here and passes
    // through the same tests again.
    if (head.startsWith("PK") || head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // peek left the read position at 0, so this returns the file from its first byte.
        const QByteArray bytes = file.readAll();
        // readAll has no failure result of its own; without this check a half-read file would be
        // judged as if complete.
        if (file.error() != QFileDevice::NoError) {
            *error = QStringLiteral("读取文件 %1 时出错（%2）。请检查文件后重试。").arg(shown, file.errorString());
            return false;
        }
        *format = detectFileFormat(bytes, &kind);
    }
    switch (*format) {
    case FileFormat::EncryptedWorkbook:
        *error = QStringLiteral("文件 %1 是加密的工作簿，读不出里面的题目：请在 Excel 中取消密码后另存为 .xlsx 再导入。")
                     .arg(shown);
        return false;
    case FileFormat::OtherDocument:
        *error = QStringLiteral("文件 %1 是%2，不是工作簿，里面没有可导入的题目表。请确认选对了文件："
                                "题目要放在 .xlsx、.xls、.ods、.csv 或 Access 数据库（.mdb、.accdb）里。")
                     .arg(shown, kind);
        return false;
    case FileFormat::Unknown:
        *error = QStringLiteral("文件 %1 的格式认不出来：它不是 CSV 文本、Excel 工作簿（.xlsx、.xls）、OpenDocument 表格（.ods）"
                                "或 Access 数据库（.mdb、.accdb）。请在表格软件里把题目另存为 .xlsx 或 .csv 再导入。")
                     .arg(shown);
        return false;
    // A value added to FileFormat is accepted here unless it gets a case of its own, and then
    // needs a reader in readSource.
    default:
        return true;
    }
}

// options.sheet matters only to the workbook formats and options.table only to Access; CSV uses
// neither.
bool readSource(const QString& path, FileFormat format, const ReadOptions& options, SourceTable* table, QString* error)
{
    QByteArray bytes;
    switch (format) {
    case FileFormat::Csv:
        return readCsvFile(path, table, error);
    case FileFormat::Xlsx:
        // The && keeps the parser from running on bytes that could not be read.
        return readWholeFile(path, &bytes, error) && parseXlsx(bytes, path, options.sheet, table, error);
    case FileFormat::Ods:
        return readWholeFile(path, &bytes, error) && parseOds(bytes, path, options.sheet, table, error);
    case FileFormat::Xls:
        return readXlsFile(path, options.sheet, table, error);
    case FileFormat::Access:
        return readAccessTable(path, options.table, table, error);
    case FileFormat::Unknown:
    case FileFormat::EncryptedWorkbook:
    case FileFormat::OtherDocument:
        break;
    }
    // Returns without touching *error, so checkSourceFormat has to refuse these formats first,
    // with its message.
    return false;
}

bool readQuestionFile(const QString& path, const ReadOptions& options, QList<Question>* rows, QString* error)
{
    FileFormat format = FileFormat::Unknown;
    SourceTable table;
    // The chain stops at the first failure, so *error keeps that step's message. The file is
    // opened afresh for reading, by the format found in the check.
    return checkSourceFormat(path, &format, error) && readSource(path, format, options, &table, error)
        && questionsFromTable(table, rows, error);
}
