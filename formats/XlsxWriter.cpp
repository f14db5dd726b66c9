/*
 * Writes a workbook through libxlsxwriter into a temporary file beside the target and moves it
 * into place at the end. open() must succeed first: it creates the workbook and the two formats
 * its sheets share, then addSheet() starts a sheet and sends the header through addRow(). Rows
 * only go downward because they are streamed, and addPicture() attaches to the row just written.
 * finish() closes the workbook and replaces the target; a writer destroyed before that closes and
 * deletes the temporary file. The row counter and widths in State belong to the current sheet.
 */
#include "formats/XlsxWriter.h"

#include "core/files/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>

namespace {

// XML cannot carry most control characters, and "_xHHHH_" already means one;
// both are written in the escaped form spreadsheet programs read back.
QString cellText(const QString& text)
{
    QString t = text.isValidUtf16() ? text : QString::fromUtf8(text.toUtf8()); // lone surrogates become U+FFFD
    // Has to come before the loop, which would turn the carriage return of each pair into _x000D_.
    // A lone carriage return still becomes that.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        const bool control = (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
        // Only the two underscores and the x are checked, not the four characters between them. A
        // typed "_x000D_" has its first underscore escaped and is written as "_x005F_x000D_".
        const bool looksEscaped = c == u'_' && i + 6 < t.size() && t[i + 1] == u'x' && t[i + 6] == u'_';
        if (control || looksEscaped)
            out += QStringLiteral("_x%1_").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
        else
            out += t[i];
    }
    return out;
}

// The sheet's line height for its 11 pt font, and the tallest row a sheet allows.
constexpr double kLineHeight = 15.0;
// Reached at 28 lines: 28 x 15 is 420, cut to 409, while 27 lines take 405. The minHeight of a
// picture row is held to it too.
constexpr double kMaxRowHeight = 409.0;

} // namespace

// "题库A" gives 2 + 2 + 1 = 5. A surrogate pair counts 2 in all, as its high half is above 0x2E80
// and its low half is passed over.
double displayWidth(const QString& line)
{
    double width = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (QChar::isLowSurrogate(c))
            continue;
        // A high surrogate stands for its whole character: those are CJK extensions.
        width += (c >= 0x1100 && c <= 0x115F) || c >= 0x2E80 ? 2 : 1;
    }
    return width;
}

struct XlsxWriter::State {
    QString path;
    QString temporary;
    QByteArray temporaryName;
    QByteArray directory;
    // Null until open() has created it and again after finish(); the destructor goes by this to
    // tell whether a workbook is left to throw away. The sheets and formats below belong to it and
    // are freed with it.
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* header = nullptr;
    lxw_format* body = nullptr;
    QList<double> widths;
    // The next row to write, from 0; row 0 is the header.
    lxw_row_t row = 0;
};

XlsxWriter::XlsxWriter() = default;

XlsxWriter::~XlsxWriter()
{
    if (state_ && state_->workbook) {
        // libxlsxwriter has no way to drop a workbook: it is written and removed.
        workbook_close(state_->workbook);
        QFile::remove(state_->temporary);
    }
}

namespace {

QString writeFailed(const QString& path, const char* why)
{
    return QStringLiteral("无法写入文件 %1（%2）。请检查文件夹是否存在、文件是否被别的程序打开、磁盘空间和写入权限。")
        .arg(QFileInfo(path).absoluteFilePath(), QString::fromLocal8Bit(why));
}

} // namespace

bool XlsxWriter::open(const QString& path, const QString& sheetName, const QStringList& header, const QList<double>& columnWidths,
                      QString* error)
{
    state_ = std::make_unique<State>();
    State& s = *state_;
    const QFileInfo info(path);
    s.path = path;
    // /data/quiz.xlsx is written as /data/.quiz.xlsx.part. Being in the same folder keeps both
    // names on one file system, which a replacement in one step needs.
    s.temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    s.temporaryName = libraryFileName(s.temporary);
    s.directory = QFile::encodeName(info.absolutePath());
    s.widths = columnWidths;
    lxw_workbook_options options{};
    // Rows go to a temporary file as they come instead of staying in memory.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = s.directory.data();
    s.workbook = workbook_new_opt(s.temporaryName.constData(), &options);
    if (!s.workbook) {
        *error = writeFailed(path, "无法创建工作簿");
        return false;
    }
    s.header = workbook_add_format(s.workbook);
    s.body = workbook_add_format(s.workbook);
    if (!s.header || !s.body) {
        *error = writeFailed(path, "无法创建工作表");
        return false;
    }
    // Wrapping must be on in both formats, or the row heights that addRow() works out from wrapped
    // lines would not match what is shown.
    for (lxw_format* format : {s.header, s.body}) {
        format_set_font_name(format, "等线");
        format_set_font_size(format, 11);
        format_set_text_wrap(format);
        format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
    }
    format_set_bold(s.header);
    return addSheet(sheetName, header, columnWidths, error);
}

bool XlsxWriter::addSheet(const QString& sheetName, const QStringList& header, const QList<double>& columnWidths, QString* error)
{
    State& s = *state_;
    // The library returns null for a name it refuses, such as a duplicate or one longer than 31
    // characters.
    s.sheet = workbook_add_worksheet(s.workbook, sheetName.toUtf8().constData());
    if (!s.sheet) {
        *error = writeFailed(s.path, "无法创建工作表");
        return false;
    }
    // Both must be set before the header goes through addRow(), which measures with the widths and
    // picks the bold format by row 0.
    s.widths = columnWidths;
    s.row = 0;
    for (int c = 0; c < columnWidths.size(); ++c)
        worksheet_set_column(s.sheet, lxw_col_t(c), lxw_col_t(c), columnWidths[c], s.body);
    // The header stays in view while the presenter scrolls through the questions.
    worksheet_freeze_panes(s.sheet, 1, 0);

    QList<XlsxCell> cells;
    for (const QString& name : header)
        cells << XlsxCell::ofText(name);
    return addRow(cells, error);
}

// Works in two passes, since the height must be known before the first cell is written: one
// escapes and measures the texts, the other writes the cells.
bool XlsxWriter::addRow(const QList<XlsxCell>& cells, QString* error, double minHeight)
{
    State& s = *state_;
    lxw_format* format = s.row == 0 ? s.header : s.body;
    int lines = 1;
    QList<QByteArray> texts(cells.size());
    for (int c = 0; c < cells.size(); ++c) {
        if (cells[c].kind != XlsxCell::Kind::Text)
            continue;
        const QString text = cellText(cells[c].text);
        texts[c] = text.toUtf8();
        // The fallback serves columns without a width and also keeps a zero out of the division
        // below.
        const double width = c < s.widths.size() && s.widths[c] > 0 ? s.widths[c] : 8.43;
        // In a column 20 wide, 25 Chinese characters show 50 wide and take ceil(2.5) = 3 lines. An
        // empty line after them counts as 1, so the cell has 4 lines and asks for 60 points.
        int cellLines = 0;
        for (const QString& line : text.split(u'\n'))
            cellLines += std::max(1, int(std::ceil(displayWidth(line) / width)));
        lines = std::max(lines, cellLines);
    }
    // Rows must be set up before their cells, in row order, to stream.
    const double height = std::min(kMaxRowHeight, std::max(minHeight, lines * kLineHeight));
    lxw_error rc = worksheet_set_row(s.sheet, s.row, height, format);
    for (int c = 0; c < cells.size() && rc == LXW_NO_ERROR; ++c) {
        switch (cells[c].kind) {
        case XlsxCell::Kind::Text:
            rc = worksheet_write_string(s.sheet, s.row, lxw_col_t(c), texts[c].constData(), format);
            if (rc == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
                *error = QStringLiteral("无法写入文件 %1：第 %2 行第 %3 列的文字超过 32767 个字符，工作簿的单元格放不下。"
                                        "请把这道题改短，或导出为 .csv。")
                             .arg(QFileInfo(s.path).absoluteFilePath())
                             .arg(s.row + 1)
                             .arg(c + 1);
                return false;
            }
            break;
        case XlsxCell::Kind::Number:
            rc = worksheet_write_number(s.sheet, s.row, lxw_col_t(c), cells[c].number, format);
            break;
        case XlsxCell::Kind::Empty:
            break;
        }
    }
    // A sheet has 1048576 rows; the header takes one, which leaves the 1048575 in the message.
    if (rc != LXW_NO_ERROR) {
        *error = rc == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE
                   ? QStringLiteral("无法写入文件 %1：题目超过了工作表最多 1048575 道的行数。请导出为 .csv。")
                         .arg(QFileInfo(s.path).absoluteFilePath())
                   : writeFailed(s.path, lxw_strerror(rc));
        return false;
    }
    // Moves on only after the whole row went through; addPicture() relies on row - 1 being the row
    // added last.
    ++s.row;
    return true;
}

bool XlsxWriter::addPicture(int column, const QByteArray& bytes, int height, int maxHeight, QString* error)
{
    State& s = *state_;
    lxw_image_options options{};
    // A picture 400 pixels tall with maxHeight 100 gets 0.25 on both axes and keeps its
    // proportions; one 80 tall stays at 1.0.
    const double scale = height > maxHeight && height > 0 ? double(maxHeight) / height : 1.0;
    options.x_scale = scale;
    options.y_scale = scale;
    options.x_offset = 2;
    options.y_offset = 2;
    // Moves with its cells when the presenter sorts or inserts rows, so it stays on its question.
    options.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
    options.description = const_cast<char*>("");
    const lxw_error rc = worksheet_insert_image_buffer_opt(s.sheet, s.row - 1, lxw_col_t(column),
                                                           reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                           size_t(bytes.size()), &options);
    if (rc != LXW_NO_ERROR) {
        *error = writeFailed(s.path, lxw_strerror(rc));
        return false;
    }
    return true;
}

bool XlsxWriter::finish(QString* error)
{
    State& s = *state_;
    const lxw_error rc = workbook_close(s.workbook);
    // workbook_close() frees the workbook even when it fails, so the pointer is cleared before rc
    // is looked at; otherwise the destructor would close it again.
    s.workbook = nullptr;
    // Replaces the old file in one step (rename() on Windows would refuse to).
    QString why;
    // If closing failed, replaceFile() is not called and the old file stays as it was.
    if (rc != LXW_NO_ERROR || !replaceFile(s.temporary, s.path, &why)) {
        QFile::remove(s.temporary);
        *error = writeFailed(s.path, rc != LXW_NO_ERROR ? lxw_strerror(rc) : "无法替换原来的文件");
        return false;
    }
    return true;
}
