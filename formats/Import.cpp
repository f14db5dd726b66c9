#include "formats/Import.h"

#include "core/BankWriter.h"
#include "formats/CsvReader.h"
#include "core/Database.h"
#include "formats/MdbReader.h"
#include "core/Schema.h"
#include "formats/OdsReader.h"
#include "formats/XlsReader.h"
#include "formats/XlsxReader.h"
#include "formats/ZipPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <new>

namespace {

enum Column {
    Number, Group, Subjective, Type, Stem, Option1, Option2, Option3, Option4, Answer,
    Drawn, Preset1, Preset2, Preset3, ColumnCount
};

QString where(const SourceTable& table)
{
    const QString file = QFileInfo(table.filePath).absoluteFilePath();
    return table.place.isEmpty() ? QStringLiteral("文件 %1").arg(file)
                                 : QStringLiteral("文件 %1 的%2").arg(file, table.place);
}

// Joins a place to what follows: a space after a path, none after a quote.
QString at(const SourceTable& table, const QString& rest)
{
    const QString place = where(table);
    return place.endsWith(u'”') ? place + rest : place + u' ' + rest;
}

// A cell quoted in a one-line message: line breaks shown, long texts cut.
QString quoted(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("↵")).replace(u'\n', u'↵').replace(u'\r', u'↵');
    if (shown.size() > 20)
        shown = shown.left(20) + QStringLiteral("…");
    return QStringLiteral("“%1”").arg(shown);
}

bool isBlank(const SourceCell& cell)
{
    return cell.kind == SourceCell::Kind::Empty || (cell.kind == SourceCell::Kind::Text && cell.text.isEmpty());
}

} // namespace

QString spreadsheetColumnName(int index)
{
    QString letters;
    for (int i = index + 1; i > 0; i = (i - 1) / 26)
        letters.prepend(QChar(u'A' + (i - 1) % 26));
    return letters;
}

bool parseYesNo(const SourceCell& cell, bool* value)
{
    if (cell.kind == SourceCell::Kind::Boolean) {
        *value = cell.boolean;
        return true;
    }
    const QString t = cell.text.trimmed();
    if (t.isEmpty() || t == u"否" || t == u"0" || t.compare(u"FALSE", Qt::CaseInsensitive) == 0
        || t.compare(u"N", Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    if (t == u"是" || t == u"1" || t.compare(u"TRUE", Qt::CaseInsensitive) == 0
        || t.compare(u"Y", Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    return false;
}

QString normalizeLineBreaks(const QString& text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

bool SourceTable::addRecord(SourceRecord&& record)
{
    if (!hasHeader()) {
        header = std::move(record.cells);
        namedWidth_ = 0;
        for (int i = 0; i < header.size(); ++i)
            if (!header[i].text.trimmed().isEmpty())
                namedWidth_ = i + 1;
        return true;
    }
    if (sink)
        return sink(*this, std::move(record));
    records.append(std::move(record));
    return true;
}

void SourceTable::placeCell(SourceRecord& record, int column, SourceCell&& cell) const
{
    if (hasHeader() && column >= namedWidth_) {
        if (record.strayColumn < 0 && !isBlank(cell)) {
            record.strayColumn = column;
            record.strayText = std::move(cell.text);
        }
        return;
    }
    if (column >= record.cells.size())
        record.cells.resize(column + 1);
    record.cells[column] = std::move(cell);
}

QString importCancelledMessage()
{
    return QStringLiteral("导入已取消，题库保持导入前的样子。");
}

namespace {

// Reads records as questions once the header has named the columns.
class RecordConverter {
public:
    explicit RecordConverter(const SourceTable& table) : table_(table) {}

    bool checkHeader(QString* error)
    {
        const SourceTable& table = table_;
        const QStringList& names = questionColumns();
        sourceIndex_.fill(-1);
        QStringList unknown;
        QStringList duplicated;
        bool anyName = false;
        for (int i = 0; i < table.header.size(); ++i) {
            const QString name = table.header[i].text.trimmed();
            if (name.isEmpty())
                continue;
            anyName = true;
            const int column = int(names.indexOf(name));
            if (column < 0)
                unknown << quoted(name);
            else if (sourceIndex_[column] >= 0)
                duplicated << quoted(name);
            else
                sourceIndex_[column] = i;
        }
        if (!anyName) {
            *error = at(table, QStringLiteral("没有表头行：第一行应写列名，例如 题号、组别、题干、答案。请补上表头后重新导入。"));
            return false;
        }
        if (!unknown.isEmpty()) {
            *error = at(table, QStringLiteral("的表头有不认识的列：%1。列名只能是 %2。请改正表头后重新导入。"))
                         .arg(unknown.join(QStringLiteral("、")), names.join(QStringLiteral("、")));
            return false;
        }
        if (!duplicated.isEmpty()) {
            *error = at(table, QStringLiteral("的表头有重复的列：%1。每列只能出现一次，请删去多余的列后重新导入。"))
                         .arg(duplicated.join(QStringLiteral("、")));
            return false;
        }
        QStringList missing;
        for (int required : {Group, Stem, Answer})
            if (sourceIndex_[required] < 0)
                missing << QStringLiteral("“%1”").arg(names[required]);
        if (!missing.isEmpty()) {
            *error = at(table, QStringLiteral("的表头缺少必需的列：%1。组别、题干、答案三列必须有，请补上后重新导入。"))
                         .arg(missing.join(QStringLiteral("、")));
            return false;
        }
        return true;
    }

    // *blank: the record holds nothing and is no question.
    bool convert(const SourceRecord& record, QuestionRow* row, bool* blank, QString* error)
    {
        const SourceTable& table = table_;
        const QStringList& names = questionColumns();
        *blank = record.strayColumn < 0 && std::all_of(record.cells.begin(), record.cells.end(), isBlank);
        if (*blank)
            return true;
        const QString place = at(table, QStringLiteral("第 %1 %2").arg(record.location).arg(table.locationUnit));

        // A value under no column name would otherwise vanish without a word.
        auto unnamed = [&](int column, const QString& text) {
            *error = QStringLiteral("%1第 %2 列（%3 列）有内容%4，但这一列没有列名。请补上列名或删去这些内容后重新导入。")
                         .arg(place)
                         .arg(column + 1)
                         .arg(spreadsheetColumnName(column), quoted(text));
            return false;
        };
        for (int i = 0; i < record.cells.size(); ++i) {
            const bool named = i < table.header.size() && !table.header[i].text.trimmed().isEmpty();
            if (!named && !isBlank(record.cells[i]))
                return unnamed(i, record.cells[i].text);
        }
        if (record.strayColumn >= 0)
            return unnamed(record.strayColumn, record.strayText);

        auto cellOf = [&](int column) {
            const int index = sourceIndex_[column];
            return index >= 0 && index < record.cells.size() ? record.cells[index] : SourceCell{};
        };
        auto text = [&](int column) { return normalizeLineBreaks(cellOf(column).text); };
        bool ok = true;
        auto flag = [&](int column) {
            bool value = false;
            if (ok && !parseYesNo(cellOf(column), &value)) {
                *error = QStringLiteral("%1“%2”列的值%3不是是/否。这一列只能填 是/否、1/0、TRUE/FALSE、Y/N 或留空，"
                                        "请改正后重新导入。")
                             .arg(place, names[column], quoted(cellOf(column).text));
                ok = false;
            }
            return value;
        };

        QuestionRow result;
        // A question without a number gets its place in the file, so the
        // presenter can still tell the drawn question by its number.
        result.number = text(Number);
        if (result.number.isEmpty())
            result.number = QString::number(converted_ + 1);
        result.group = text(Group);
        result.subjective = flag(Subjective);
        result.type = text(Type);
        result.stem = text(Stem);
        for (int k = 0; k < 4; ++k)
            result.options[k] = text(Option1 + k);
        result.answer = text(Answer);
        result.drawn = flag(Drawn);
        for (int k = 0; k < 3; ++k)
            result.presets[k] = flag(Preset1 + k);
        if (!ok)
            return false;
        ++converted_;
        *row = std::move(result);
        return true;
    }

private:
    const SourceTable& table_;
    std::array<int, ColumnCount> sourceIndex_;
    qint64 converted_ = 0;
};

} // namespace

bool questionsFromTable(const SourceTable& table, QList<QuestionRow>* rows, QString* error)
{
    RecordConverter converter(table);
    if (!converter.checkHeader(error))
        return false;
    QList<QuestionRow> result;
    result.reserve(table.records.size());
    for (const SourceRecord& record : table.records) {
        QuestionRow row;
        bool blank = false;
        if (!converter.convert(record, &row, &blank, error))
            return false;
        if (!blank)
            result.append(std::move(row));
    }
    *rows = std::move(result);
    return true;
}

int chooseSheet(const QStringList& names, const QString& requested, const QString& filePath, QString* error)
{
    const QString wanted = requested.isEmpty() ? kQuestionTable : requested;
    const qsizetype found = names.indexOf(wanted);
    if (found >= 0)
        return int(found);
    if (requested.isEmpty() && !names.isEmpty())
        return 0;
    QStringList quoted;
    for (const QString& name : names)
        quoted << QStringLiteral("“%1”").arg(name);
    *error = QStringLiteral("文件 %1 里没有名为“%2”的工作表，只有 %3。请用 --sheet 指定其中一个。")
                 .arg(QFileInfo(filePath).absoluteFilePath(), requested, quoted.join(QStringLiteral("、")));
    return -1;
}

namespace {

// An OLE directory entry's name as it is stored: UTF-16LE, NUL-terminated.
bool hasOleEntry(const QByteArray& bytes, const char* name)
{
    QByteArray utf16;
    for (const char* c = name; *c; ++c)
        utf16 += QByteArray(1, *c) + '\0';
    return bytes.contains(utf16 + QByteArray(2, '\0'));
}

FileFormat zipFormat(const QByteArray& bytes, QString* kind)
{
    ZipPackage package(bytes);
    // A damaged zip is most likely a workbook cut short; its reader says so.
    if (!package.open())
        return FileFormat::Xlsx;
    QByteArray mimetype;
    if (package.read(QStringLiteral("mimetype"), &mimetype, 256) == ZipPackage::Read::Ok) {
        if (mimetype.trimmed().startsWith("application/vnd.oasis.opendocument.spreadsheet"))
            return FileFormat::Ods;
        *kind = mimetype.contains("opendocument.text") ? QStringLiteral("OpenDocument 文本文档")
            : mimetype.contains("opendocument.presentation") ? QStringLiteral("OpenDocument 演示文稿")
                                                               : QStringLiteral("OpenDocument 文件，但不是表格");
        return FileFormat::OtherDocument;
    }
    if (package.contains(QStringLiteral("word/document.xml"))) {
        *kind = QStringLiteral("Word 文档（.docx）");
        return FileFormat::OtherDocument;
    }
    if (package.contains(QStringLiteral("ppt/presentation.xml"))) {
        *kind = QStringLiteral("PowerPoint 演示文稿（.pptx）");
        return FileFormat::OtherDocument;
    }
    if (package.contains(QStringLiteral("xl/workbook.bin")))
        return FileFormat::Unknown;
    if (package.contains(QStringLiteral("[Content_Types].xml")) || package.contains(QStringLiteral("xl/workbook.xml"))
        || package.contains(QStringLiteral("_rels/.rels")))
        return FileFormat::Xlsx;
    *kind = QStringLiteral("一个普通的压缩包");
    return FileFormat::OtherDocument;
}

} // namespace

FileFormat detectFileFormat(const QByteArray& bytes, QString* kind)
{
    QString ignored;
    if (!kind)
        kind = &ignored;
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
    return FileFormat::Csv;
}

namespace {

QString tooLargeMessage(const QString& path)
{
    return QStringLiteral("文件太大或已损坏：读取 %1 时内存不够，题库保持导入前的样子。"
                          "请检查这个文件，或把题目分成几个较小的文件导入。")
        .arg(QFileInfo(path).absoluteFilePath());
}

// Opens the file far enough to know its format; nothing is read as questions yet.
bool sourceFormat(const QString& path, FileFormat* format, QString* error)
{
    const QString shown = QFileInfo(path).absoluteFilePath();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件 %1%2。请检查文件名是否写对、文件是否有读取权限。")
                     .arg(shown, file.exists() ? QStringLiteral("（%1）").arg(file.errorString()) : QStringLiteral("：文件不存在"));
        return false;
    }
    // Text and Access files are told by their first bytes; a zip or OLE
    // container only by what it holds, so those are read whole.
    const QByteArray head = file.peek(4096);
    QString kind;
    *format = detectFileFormat(head, &kind);
    if (head.startsWith("PK") || head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        const QByteArray bytes = file.readAll();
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
    default:
        return true;
    }
}

bool readSource(const QString& path, FileFormat format, const ReadOptions& options, SourceTable* table,
                QString* error)
{
    switch (format) {
    case FileFormat::Csv:
        return readCsvFile(path, table, error);
    case FileFormat::Xlsx:
        return readXlsxFile(path, options.sheet, table, error);
    case FileFormat::Ods:
        return readOdsFile(path, options.sheet, table, error);
    case FileFormat::Xls:
        return readXlsFile(path, options.sheet, table, error);
    case FileFormat::Access:
        return readAccessTable(path, options.table, table, error);
    case FileFormat::Unknown:
    case FileFormat::EncryptedWorkbook:
    case FileFormat::OtherDocument:
        break;
    }
    return false;
}

} // namespace

bool readQuestionFile(const QString& path, const ReadOptions& options, QList<QuestionRow>* rows,
                      QString* error)
{
    FileFormat format = FileFormat::Unknown;
    SourceTable table;
    return sourceFormat(path, &format, error) && readSource(path, format, options, &table, error)
        && questionsFromTable(table, rows, error);
}

bool importQuestions(DatabaseConnection& connection, const QList<QuestionRow>& rows, ImportMode mode,
                     QString* error, const ImportProgress& progress)
{
    BankWriter writer(connection, mode);
    if (!writer.begin(error))
        return false;
    const qint64 total = rows.size();
    for (const QuestionRow& row : rows) {
        if (progress && writer.written() % 4096 == 0)
            progress(writer.written(), total);
        if (!writer.add(row, error))
            return false;
    }
    if (!writer.commit(error))
        return false;
    if (progress)
        progress(total, total);
    return true;
}

namespace {

// Reads the file's records straight into the writer, one at a time.
bool streamIntoBank(const QString& sourcePath, FileFormat format, const ReadOptions& options,
                    BankWriter& writer, const ImportControl& control, QString* error)
{
    SourceTable table;
    table.control = &control;
    RecordConverter converter(table);
    bool headerChecked = false;
    QString sinkError;
    table.sink = [&](const SourceTable& source, SourceRecord&& record) {
        if (control.cancelled()) {
            sinkError = importCancelledMessage();
            return false;
        }
        if (!headerChecked) {
            if (!converter.checkHeader(&sinkError))
                return false;
            headerChecked = true;
        }
        QuestionRow row;
        bool blank = false;
        if (!converter.convert(record, &row, &blank, &sinkError))
            return false;
        if (blank)
            return true;
        if (!writer.add(row, &sinkError))
            return false;
        if (writer.textBytes() > ImportLimits::kMaxTotalTextBytes) {
            sinkError = at(source, QStringLiteral("到第 %1 %2为止的题目文字已超过 %3 MB，不像是一份题库，没有导入。"
                                                  "请检查这个文件；题目确实这么多时请分成几个文件导入。")
                                       .arg(record.location)
                                       .arg(source.locationUnit)
                                       .arg(ImportLimits::kMaxTotalTextBytes >> 20));
            return false;
        }
        if (control.progress && writer.written() % 4096 == 0)
            control.progress(writer.written(), source.expectedRecords);
        return true;
    };
    if (!readSource(sourcePath, format, options, &table, error)) {
        // A stop from the sink carries its own message; the reader's is only that it stopped.
        if (!sinkError.isEmpty())
            *error = sinkError;
        return false;
    }
    if (!sinkError.isEmpty()) {
        *error = sinkError;
        return false;
    }
    if (control.cancelled()) {
        *error = importCancelledMessage();
        return false;
    }
    // A header with no question under it is still checked.
    if (!headerChecked && !converter.checkHeader(error))
        return false;
    return true;
}

} // namespace

bool importFileIntoBank(const QString& sourcePath, const ReadOptions& options, const QString& bankPath,
                        const QString& password, ImportMode mode, int* imported, QString* error,
                        const ImportControl& control)
{
    FileFormat format = FileFormat::Unknown;
    if (!sourceFormat(sourcePath, &format, error))
        return false;

    const QFileInfo bankInfo(bankPath);
    const bool existed = bankInfo.exists();
    if (!existed && !QDir().mkpath(bankInfo.absolutePath())) {
        *error = QStringLiteral("无法创建题库所在的文件夹 %1。请检查路径和写入权限。").arg(bankInfo.absolutePath());
        return false;
    }
    DatabaseConnection connection;
    bool ok = false;
    qint64 written = 0;
    try {
        if (connection.open(bankPath, password, error, DatabaseConnection::OpenMode::CreateIfMissing)) {
            BankWriter writer(connection, mode);
            ok = writer.begin(error) && streamIntoBank(sourcePath, format, options, writer, control, error)
                && writer.commit(error);
            written = writer.written();
        }
    } catch (const std::bad_alloc&) {
        // The writer's destructor has rolled back by now.
        ok = false;
        *error = tooLargeMessage(sourcePath);
    }
    connection.close();
    if (!ok && !existed)
        QFile::remove(bankPath);
    if (ok) {
        *imported = int(written);
        if (control.progress)
            control.progress(written, written);
    }
    return ok;
}

bool migrateAccessBank(const QString& mdbPath, const QString& dbPath, QString* error, const ImportControl& control)
{
    // Only an Access file is taken, whatever its name says.
    QFile file(mdbPath);
    if (file.open(QIODevice::ReadOnly) && detectFileFormat(file.peek(64)) != FileFormat::Access) {
        *error = QStringLiteral("文件 %1 不是 Access 数据库，无法从它迁移题库。").arg(QFileInfo(mdbPath).absoluteFilePath());
        return false;
    }
    file.close();
    int imported = 0;
    return importFileIntoBank(mdbPath, ReadOptions{QString(), kQuestionTable}, dbPath, bankPassword(),
                              ImportMode::Refuse, &imported, error, control);
}

QString wholeNumberText(const QString& raw)
{
    bool ok = false;
    const double value = raw.toDouble(&ok);
    if (!ok)
        return raw;
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}
