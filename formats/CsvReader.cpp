#include "formats/CsvReader.h"

#include "core/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool decodeCsvText(const QByteArray& bytes, const QString& shown, QString* text, QString* error)
{
    // A file that happens to be valid UTF-8 is UTF-8: GB18030 text with
    // Chinese characters practically never is, while ASCII is both.
    if (decodeStrict(bytes, TextEncoding::Utf8, text))
        return true;
    if (decodeStrict(bytes, TextEncoding::Gb18030, text))
        return true;
    *error = QStringLiteral("文件 %1 的文字编码无法识别：它既不是有效的 UTF-8，也不是有效的 GB18030（GBK）。"
                            "请在表格软件里把它另存为“CSV UTF-8”后重新导入。")
                 .arg(shown);
    return false;
}

} // namespace

bool parseCsv(const QByteArray& bytes, const QString& filePath, SourceTable* table, QString* error)
{
    const QString shown = QFileInfo(filePath).absoluteFilePath();
    QString text;
    if (!decodeCsvText(bytes, shown, &text, error))
        return false;

    table->filePath = filePath;
    table->place.clear();
    table->locationUnit = QStringLiteral("行");
    table->header.clear();
    table->records.clear();

    const QChar* const data = text.constData();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    int line = 1;

    // Moves past one line break of any style; true when there was one.
    auto skipLineBreak = [&]() {
        if (pos < n && data[pos] == u'\r') {
            ++pos;
            if (pos < n && data[pos] == u'\n')
                ++pos;
            ++line;
            return true;
        }
        if (pos < n && data[pos] == u'\n') {
            ++pos;
            ++line;
            return true;
        }
        return false;
    };

    while (pos < n) {
        SourceRecord record;
        record.location = line;
        for (;;) {
            QString field;
            if (pos < n && data[pos] == u'"') {
                const int quoteLine = line;
                ++pos;
                for (;;) {
                    if (pos >= n) {
                        *error = QStringLiteral("文件 %1 第 %2 行：引号开始的内容一直到文件末尾都没有结束引号。"
                                                "请检查这一格的引号是否成对。")
                                     .arg(shown)
                                     .arg(quoteLine);
                        return false;
                    }
                    const QChar c = data[pos];
                    if (c == u'"') {
                        if (pos + 1 < n && data[pos + 1] == u'"') {
                            field += u'"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    if (c == u'\r' || c == u'\n') {
                        const qsizetype start = pos;
                        skipLineBreak();
                        field += QStringView(data + start, pos - start);
                        continue;
                    }
                    // Plain runs are appended in one go; a long stem stays cheap.
                    const qsizetype start = pos;
                    while (pos < n && data[pos] != u'"' && data[pos] != u'\r' && data[pos] != u'\n')
                        ++pos;
                    field += QStringView(data + start, pos - start);
                }
            }
            // Unquoted text, or what a lenient writer left after a closing
            // quote, runs to the next comma or line end; a quote here is literal.
            const qsizetype start = pos;
            while (pos < n && data[pos] != u',' && data[pos] != u'\r' && data[pos] != u'\n')
                ++pos;
            if (pos > start)
                field += QStringView(data + start, pos - start);
            record.cells.append(SourceCell::fromText(field));

            if (pos < n && data[pos] == u',') {
                ++pos;
                continue;
            }
            skipLineBreak();
            break;
        }

        const bool blank = record.cells.size() == 1 && record.cells.front().text.isEmpty();
        if (blank)
            continue;
        table->addRecord(std::move(record));
    }

    if (!table->hasHeader()) {
        *error = QStringLiteral("文件 %1 没有表头行：文件是空的。第一行应写列名，例如 题号,组别,题干,答案。")
                     .arg(shown);
        return false;
    }
    return true;
}
