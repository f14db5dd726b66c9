#include "formats/CsvReader.h"

#include "core/text/TextCodec.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

constexpr qint64 kBlockBytes = 1 << 20;
// Far beyond any row of questions; a file with no line break for this long
// is not a question table, and reading on would only fill the memory.
constexpr qsizetype kMaxLineBytes = 64 << 20;

QString shownPath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Cuts the file into pieces that end after a line feed. No character of
// UTF-8 or GB18030 holds that byte, so every piece decodes on its own and
// the whole file is never in memory.
class LinePieces {
public:
    LinePieces(QIODevice& device, const QString& shown)
        : device_(device)
        , shown_(shown)
    {
    }

    // False at the end of the file, or with *error when reading fails.
    bool next(QByteArray* piece, QString* error)
    {
        while (!atEnd_) {
            const qsizetype had = carry_.size();
            carry_.resize(had + kBlockBytes);
            const qint64 got = device_.read(carry_.data() + had, kBlockBytes);
            if (got < 0) {
                *error = QStringLiteral("读取文件 %1 时出错（%2）。请检查文件后重试。").arg(shown_, device_.errorString());
                carry_.clear();
                return false;
            }
            carry_.resize(had + got);
            if (got == 0) {
                atEnd_ = true;
                break;
            }
            const qsizetype lf = carry_.lastIndexOf('\n');
            if (lf >= 0) {
                *piece = carry_.left(lf + 1);
                carry_.remove(0, lf + 1);
                return true;
            }
            if (carry_.size() > kMaxLineBytes) {
                *error = QStringLiteral("文件 %1 有一行超过了 %2 MB 还没有换行，不像是题目表，没有导入。"
                                        "请检查它是不是导出错了的文件。")
                             .arg(shown_)
                             .arg(kMaxLineBytes >> 20);
                carry_.clear();
                return false;
            }
        }
        if (carry_.isEmpty())
            return false;
        *piece = std::move(carry_);
        carry_.clear();
        return true;
    }

private:
    QIODevice& device_;
    QString shown_;
    QByteArray carry_;
    bool atEnd_ = false;
};

class PieceDecoder {
public:
    explicit PieceDecoder(bool utf8)
        : utf8_(utf8)
        ,
        // The BOM is dropped by hand from the file's start only; a later
        // one is text like any other.
        decoder_(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom)
    {
    }

    bool decode(const QByteArray& piece, QString* text)
    {
        // The Chinese code page goes through core's codec, which has its
        // own table where Qt has no converter.
        if (!utf8_)
            return decodeStrict(piece, TextEncoding::Gb18030, text);
        QByteArrayView bytes(piece);
        if (first_ && bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        first_ = false;
        *text = decoder_.decode(bytes);
        return !decoder_.hasError();
    }

private:
    bool utf8_;
    bool first_ = true;
    QStringDecoder decoder_;
};

QString encodingMessage(const QString& shown)
{
    return QStringLiteral("文件 %1 的文字编码无法识别：它既不是有效的 UTF-8，也不是有效的 GB18030（GBK）。"
                          "请在表格软件里把它另存为“CSV UTF-8”后重新导入。")
        .arg(shown);
}

// True when every piece of the file decodes; *error set when reading fails.
bool decodesAll(QIODevice& device, const QString& shown, bool utf8, bool* valid, QString* error)
{
    if (!device.seek(0)) {
        *error = QStringLiteral("读取文件 %1 时出错（%2）。请检查文件后重试。").arg(shown, device.errorString());
        return false;
    }
    LinePieces pieces(device, shown);
    PieceDecoder decoder(utf8);
    QByteArray piece;
    QString text;
    error->clear();
    *valid = true;
    while (pieces.next(&piece, error)) {
        if (!decoder.decode(piece, &text)) {
            *valid = false;
            return true;
        }
    }
    return error->isEmpty();
}

// A file that happens to be valid UTF-8 is UTF-8: GB18030 text with Chinese
// characters practically never is, while ASCII is both. Deciding needs the
// whole file, so it is read through before the records are.
bool chooseEncoding(QIODevice& device, const QString& shown, bool* utf8, QString* error)
{
    bool valid = false;
    if (!decodesAll(device, shown, true, &valid, error))
        return false;
    *utf8 = valid;
    if (valid)
        return true;
    if (!decodesAll(device, shown, false, &valid, error))
        return false;
    if (!valid) {
        *error = encodingMessage(shown);
        return false;
    }
    return true;
}

// The records of the text, one at a time, fed piece by piece.
class CsvParser {
public:
    CsvParser(QIODevice& device, bool utf8, const QString& shown, SourceTable* table, QString* error)
        : pieces_(device, shown)
        , decoder_(utf8)
        , shown_(shown)
        , table_(table)
        , error_(error)
    {
    }

    bool run()
    {
        while (more()) {
            SourceRecord record;
            record.location = line_;
            if (line_ > ImportLimits::kMaxRows)
                return fail(QStringLiteral("文件 %1 超过了 %2 行，本工具不导入这么长的表。请检查文件，"
                                           "题目确实这么多时请分成几个文件导入。")
                                .arg(shown_)
                                .arg(ImportLimits::kMaxRows));
            int fields = 0;
            bool firstEmpty = false;
            for (;;) {
                QString field;
                if (!readField(record.location, fields, &field))
                    return false;
                if (fields >= ImportLimits::kMaxColumns)
                    return fail(QStringLiteral("文件 %1 第 %2 行的单元格超出了 XFD 列（一行最多 %3 列）。"
                                               "请检查这一行的逗号，或删去多余的列后重新导入。")
                                    .arg(shown_)
                                    .arg(record.location)
                                    .arg(ImportLimits::kMaxColumns));
                if (fields == 0)
                    firstEmpty = field.isEmpty();
                SourceCell cell = SourceCell::fromText(field);
                if (table_->hasHeader())
                    table_->placeCell(record, fields, std::move(cell));
                else
                    record.cells.append(std::move(cell));
                ++fields;

                if (more() && at() == u',') {
                    ++pos_;
                    continue;
                }
                if (failed_)
                    return false;
                skipLineBreak();
                break;
            }
            if (failed_)
                return false;
            if (fields == 1 && firstEmpty)
                continue;
            if (!table_->addRecord(std::move(record)))
                return false;
        }
        return !failed_;
    }

private:
    QChar at() const { return text_[pos_]; }

    // True while there is text left; refills from the next piece.
    bool more()
    {
        while (pos_ >= text_.size()) {
            if (failed_)
                return false;
            QByteArray piece;
            QString problem;
            if (!pieces_.next(&piece, &problem)) {
                if (!problem.isEmpty())
                    fail(problem);
                return false;
            }
            if (!decoder_.decode(piece, &text_)) {
                fail(encodingMessage(shown_));
                return false;
            }
            pos_ = 0;
        }
        return true;
    }

    bool fail(const QString& message)
    {
        if (!failed_)
            *error_ = message;
        failed_ = true;
        return false;
    }

    // Moves past one line break of any style.
    void skipLineBreak()
    {
        if (!more())
            return;
        if (at() == u'\r') {
            ++pos_;
            ++line_;
            if (more() && at() == u'\n')
                ++pos_;
        } else if (at() == u'\n') {
            ++pos_;
            ++line_;
        }
    }

    bool append(QString* field, qsizetype from, int location, int column)
    {
        if (pos_ > from)
            field->append(QStringView(text_).sliced(from, pos_ - from));
        if (field->size() > ImportLimits::kMaxCellChars)
            return fail(QStringLiteral("文件 %1 第 %2 行 %3 列的内容超过了 %4 个字符（约 1 MB），不像是一道题，没有导入。"
                                       "请检查这一格，特别是引号是否成对。")
                            .arg(shown_)
                            .arg(location)
                            .arg(spreadsheetColumnName(column))
                            .arg(ImportLimits::kMaxCellChars));
        return true;
    }

    bool readField(int location, int column, QString* field)
    {
        if (more() && at() == u'"') {
            const int quoteLine = line_;
            ++pos_;
            for (;;) {
                if (!more()) {
                    if (failed_)
                        return false;
                    return fail(QStringLiteral("文件 %1 第 %2 行：引号开始的内容一直到文件末尾都没有结束引号。"
                                               "请检查这一格的引号是否成对。")
                                    .arg(shown_)
                                    .arg(quoteLine));
                }
                const QChar c = at();
                if (c == u'"') {
                    ++pos_;
                    if (more() && at() == u'"') {
                        ++pos_;
                        field->append(u'"');
                        continue;
                    }
                    if (failed_)
                        return false;
                    break;
                }
                if (c == u'\r' || c == u'\n') {
                    // Kept as the file has it; the import makes every break CR LF.
                    field->append(c);
                    ++pos_;
                    ++line_;
                    if (c == u'\r' && more() && at() == u'\n') {
                        field->append(u'\n');
                        ++pos_;
                    }
                    continue;
                }
                // Plain runs are appended in one go; a long stem stays cheap.
                const qsizetype start = pos_;
                while (pos_ < text_.size() && text_[pos_] != u'"' && text_[pos_] != u'\r' && text_[pos_] != u'\n')
                    ++pos_;
                if (!append(field, start, location, column))
                    return false;
            }
        }
        // Unquoted text, or what a lenient writer left after a closing
        // quote, runs to the next comma or line end; a quote here is literal.
        while (more()) {
            const qsizetype start = pos_;
            while (pos_ < text_.size() && text_[pos_] != u',' && text_[pos_] != u'\r' && text_[pos_] != u'\n')
                ++pos_;
            if (!append(field, start, location, column))
                return false;
            if (pos_ < text_.size())
                break;
        }
        return !failed_;
    }

    LinePieces pieces_;
    PieceDecoder decoder_;
    QString shown_;
    SourceTable* table_;
    QString* error_;
    QString text_;
    qsizetype pos_ = 0;
    int line_ = 1;
    bool failed_ = false;
};

} // namespace

bool readCsv(QIODevice& device, const QString& filePath, SourceTable* table, QString* error)
{
    const QString shown = shownPath(filePath);
    bool utf8 = false;
    if (!chooseEncoding(device, shown, &utf8, error))
        return false;
    if (!device.seek(0)) {
        *error = QStringLiteral("读取文件 %1 时出错（%2）。请检查文件后重试。").arg(shown, device.errorString());
        return false;
    }

    table->filePath = filePath;
    table->place.clear();
    table->locationUnit = QStringLiteral("行");
    table->header.clear();
    table->records.clear();

    CsvParser parser(device, utf8, shown, table, error);
    if (!parser.run())
        return false;
    return foundHeader(*table, error);
}

bool parseCsv(const QByteArray& bytes, const QString& filePath, SourceTable* table, QString* error)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readCsv(buffer, filePath, table, error);
}

bool readCsvFile(const QString& path, SourceTable* table, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = cannotReadMessage(path, file.errorString());
        return false;
    }
    return readCsv(file, path, table, error);
}
