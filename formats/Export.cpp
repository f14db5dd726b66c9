#include "formats/Export.h"

#include "core/Database.h"
#include "core/Files.h"
#include "core/Schema.h"
#include "core/TextCodec.h"
#include "formats/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdlib>

bool readAllQuestions(DatabaseConnection& connection, QList<QuestionRow>* rows, QString* error)
{
    if (!verifyQuestionTable(connection, error))
        return false;
    const QByteArray sql = "SELECT " + questionColumnList() + " FROM \"题库\" ORDER BY rowid";
    StatementHandle select = connection.prepare(sql, error);
    if (!select)
        return false;
    sqlite3_stmt* s = select.get();
    QList<QuestionRow> result;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        QuestionRow row;
        readQuestion(s, 0, &row);
        result.append(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("读取题库文件 %1 的题目失败%2。")
                     .arg(connection.path(), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    *rows = std::move(result);
    return true;
}

namespace {

QString shown(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

QStringList rowTexts(const QuestionRow& row)
{
    auto yesNo = [](bool value) { return value ? QStringLiteral("是") : QStringLiteral("否"); };
    return {row.number,     row.group,      yesNo(row.subjective), row.type,       row.stem,
            row.options[0], row.options[1], row.options[2],        row.options[3], row.answer,
            yesNo(row.drawn), yesNo(row.presets[0]), yesNo(row.presets[1]), yesNo(row.presets[2])};
}

void appendCsvField(QString* line, const QString& field)
{
    const bool needsQuotes = field.contains(u',') || field.contains(u'"') || field.contains(u'\r')
        || field.contains(u'\n') || field.startsWith(u' ') || field.endsWith(u' ');
    if (!needsQuotes) {
        *line += field;
        return;
    }
    *line += u'"';
    *line += QString(field).replace(QStringLiteral("\""), QStringLiteral("\"\""));
    *line += u'"';
}

QString extensionOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

QString unknownExtension(const QString& path)
{
    return QStringLiteral("不知道把文件 %1 写成什么格式：文件名要以 .csv 或 .xlsx 结尾。请换个文件名重试。").arg(shown(path));
}

bool isCanonicalInteger(const QString& text, double* value)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || QString::number(n) != text || std::llabs(n) >= (1ll << 53))
        return false;
    *value = double(n);
    return true;
}

} // namespace

QByteArray csvBytes(const QList<QuestionRow>& rows)
{
    QString text;
    text.reserve(256 * (rows.size() + 1));
    QString line;
    const QStringList& header = questionColumns();
    for (int i = 0; i < header.size(); ++i) {
        if (i)
            line += u',';
        appendCsvField(&line, header[i]);
    }
    text += line + QStringLiteral("\r\n");
    for (const QuestionRow& row : rows) {
        line.clear();
        const QStringList fields = rowTexts(row);
        for (int i = 0; i < fields.size(); ++i) {
            if (i)
                line += u',';
            appendCsvField(&line, fields[i]);
        }
        text += line + QStringLiteral("\r\n");
    }
    return encodeText(text, TextEncoding::Utf8, true);
}

bool exportCsv(const QList<QuestionRow>& rows, const QString& path, QString* error)
{
    QString why;
    if (!saveFileAtomically(path, csvBytes(rows), &why)) {
        *error = QStringLiteral("无法写入文件 %1（%2）。请检查文件夹是否存在、文件是否被别的程序打开、是否有写入权限。")
                     .arg(shown(path), why);
        return false;
    }
    return true;
}

bool exportXlsx(const QList<QuestionRow>& rows, const QString& path, QString* error)
{
    if (!QFileInfo(path).absoluteDir().exists()) {
        *error = QStringLiteral("无法写入文件 %1：文件夹 %2 不存在。").arg(shown(path), QFileInfo(path).absolutePath());
        return false;
    }
    XlsxSheet sheet;
    sheet.name = kQuestionTable;
    sheet.columnWidths = {6, 10, 10, 8, 48, 14, 14, 14, 14, 24, 8, 10, 10, 10};
    sheet.rows.reserve(rows.size() + 1);
    QList<XlsxCell> header;
    for (const QString& name : questionColumns())
        header << XlsxCell::ofText(name);
    sheet.rows << header;
    for (const QuestionRow& row : rows) {
        // A number that reads back the same stays a number, so the sheet
        // sorts and fills like the presenter's own; "007" stays text.
        double number = 0;
        QList<XlsxCell> cells;
        cells.reserve(14);
        cells << (isCanonicalInteger(row.number, &number) ? XlsxCell::ofNumber(number) : XlsxCell::ofText(row.number))
              << XlsxCell::ofText(row.group) << XlsxCell::ofBool(row.subjective) << XlsxCell::ofText(row.type)
              << XlsxCell::ofText(row.stem);
        for (const QString& option : row.options)
            cells << XlsxCell::ofText(option);
        cells << XlsxCell::ofText(row.answer) << XlsxCell::ofBool(row.drawn);
        for (bool preset : row.presets)
            cells << XlsxCell::ofBool(preset);
        sheet.rows << cells;
    }
    return writeXlsxFile(sheet, path, error);
}

bool exportQuestionsFile(const QList<QuestionRow>& rows, const QString& path, QString* error)
{
    const QString extension = extensionOf(path);
    if (extension == QStringLiteral("csv"))
        return exportCsv(rows, path, error);
    if (extension == QStringLiteral("xlsx"))
        return exportXlsx(rows, path, error);
    *error = unknownExtension(path);
    return false;
}

QuestionRow templateExampleRow()
{
    QuestionRow row;
    row.number = QStringLiteral("1");
    row.group = QStringLiteral("必答题");
    row.type = QStringLiteral("单选题");
    row.stem = QStringLiteral("（示例，请替换）我国最长的河流是哪一条？");
    row.options = {QStringLiteral("黄河"), QStringLiteral("长江"), QStringLiteral("珠江"), QStringLiteral("黑龙江")};
    row.answer = QStringLiteral("B");
    return row;
}

bool writeTemplate(const QString& path, QString* error)
{
    return exportQuestionsFile({templateExampleRow()}, path, error);
}
