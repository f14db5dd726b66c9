#include "formats/XlsReader.h"

#include "formats/Isolated.h"
#include "formats/XlsFormulas.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

#include <algorithm>

namespace {

QString shown(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString damaged(const QString& path, int code)
{
    return QStringLiteral("文件 %1 不是完整有效的 Excel 97-2003 工作簿（.xls）（读取错误 %2）。文件可能没有保存完整或已损坏，"
                          "请用表格软件打开后重新保存为 .xlsx 再导入。")
        .arg(shown(path))
        .arg(code);
}

class Workbook {
public:
    ~Workbook()
    {
        if (handle_)
            freexl_close(handle_);
    }
    int open(const QString& path) { return freexl_open(QFile::encodeName(path).constData(), &handle_); }
    const void* handle() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

} // namespace

namespace {

bool readInProcess(const QString& path, const QString& sheet, SourceTable* table, QString* error)
{
    Workbook workbook;
    if (const int rc = workbook.open(path); rc != FREEXL_OK) {
        *error = damaged(path, rc);
        return false;
    }
    const void* xls = workbook.handle();
    unsigned int info = 0;
    if (freexl_get_info(xls, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        *error = QStringLiteral("文件 %1 是加密的工作簿，读不出里面的题目：请在 Excel 中取消密码后另存为 .xlsx 再导入。")
                     .arg(shown(path));
        return false;
    }
    unsigned int sheetCount = 0;
    if (const int rc = freexl_get_info(xls, FREEXL_BIFF_SHEET_COUNT, &sheetCount); rc != FREEXL_OK || sheetCount == 0) {
        *error = damaged(path, rc == FREEXL_OK ? FREEXL_BIFF_WORKBOOK_NOT_FOUND : rc);
        return false;
    }
    QStringList names;
    for (unsigned int i = 0; i < sheetCount && i < 65535; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(xls, (unsigned short)i, &name) != FREEXL_OK || !name)
            name = "";
        names << QString::fromUtf8(name);
    }
    const int chosen = chooseSheet(names, sheet, path, error);
    if (chosen < 0)
        return false;
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (const int rc = freexl_select_active_worksheet(xls, (unsigned short)chosen); rc != FREEXL_OK) {
        *error = damaged(path, rc);
        return false;
    }
    if (const int rc = freexl_worksheet_dimensions(xls, &rowCount, &columnCount); rc != FREEXL_OK) {
        *error = damaged(path, rc);
        return false;
    }

    QHash<CellPosition, SourceCell> formulas;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            formulas = xlsFormulaResults(file.readAll(), names[chosen]);
    }

    table->filePath = path;
    table->place = QStringLiteral("工作表“%1”").arg(names[chosen]);
    table->locationUnit = QStringLiteral("行");
    table->header.clear();
    table->records.clear();
    for (unsigned int r = 0; r < rowCount; ++r) {
        SourceRecord record;
        record.location = int(r + 1);
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            if (const int rc = freexl_get_cell_value(xls, r, c, &value); rc != FREEXL_OK) {
                *error = damaged(path, rc);
                return false;
            }
            SourceCell cell;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell = SourceCell::fromText(QString::number(value.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                cell = SourceCell::fromText(wholeNumberText(QString::number(value.value.double_value, 'g', 17)));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell = SourceCell::fromText(value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString());
                break;
            default:
                // FreeXL leaves a formula cell empty; its cached result is what the sheet shows.
                cell = formulas.value(CellPosition{r, c});
                break;
            }
            if (cell.kind == SourceCell::Kind::Empty)
                continue;
            if (table->hasHeader()) {
                table->placeCell(record, c, std::move(cell));
            } else {
                if (record.cells.size() <= c)
                    record.cells.resize(c + 1);
                record.cells[c] = cell;
            }
        }
        const bool blank = record.strayColumn < 0
            && std::all_of(record.cells.begin(), record.cells.end(),
                           [](const SourceCell& cell) { return cell.kind == SourceCell::Kind::Empty; });
        if (!blank)
            table->addRecord(std::move(record));
    }
    if (!table->hasHeader()) {
        *error = QStringLiteral("文件 %1 的工作表“%2”没有表头行：它是空的。第一行应写列名，例如 题号、组别、题干、答案。")
                     .arg(shown(path), names[chosen]);
        return false;
    }
    return true;
}

} // namespace

bool readXlsFile(const QString& path, const QString& sheet, SourceTable* table, QString* error)
{
    // FreeXL reads past its buffers on some damaged files.
    QByteArray reply;
    const bool finished = runIsolated(
        [&] {
            SourceTable read;
            QString why;
            const bool ok = readInProcess(path, sheet, &read, &why);
            return serializeTableReply(ok, why, read);
        },
        &reply);
    bool ok = false;
    SourceTable read;
    if (!finished || !deserializeTableReply(reply, &ok, error, &read)) {
        *error = damaged(path, FREEXL_CRAFTED_FILE);
        return false;
    }
    if (!ok)
        return false;
    // Handed on record by record, so the table's own way with records (a
    // sink that writes them to the bank) applies as for any other reader.
    table->filePath = read.filePath;
    table->place = read.place;
    table->locationUnit = read.locationUnit;
    SourceRecord header;
    header.cells = std::move(read.header);
    if (!table->addRecord(std::move(header)))
        return false;
    for (SourceRecord& record : read.records)
        if (!table->addRecord(std::move(record)))
            return false;
    return true;
}
