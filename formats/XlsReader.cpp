#include "formats/XlsReader.h"

#include "core/files/Files.h"
#include "formats/Isolated.h"
#include "formats/XlsFormulas.h"

#include <QFile>

#include <freexl.h>

#include <algorithm>

namespace {

QString damaged(const QString& path, int code)
{
    return QStringLiteral("文件 %1 不是完整有效的 Excel 97-2003 工作簿（.xls）（读取错误 %2）。文件可能没有保存完整或已损坏，"
                          "请用表格软件打开后重新保存为 .xlsx 再导入。")
        .arg(shownPath(path))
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

// FreeXL says so when an allocation fails; that is the child's memory
// allowance at work, not a damaged file.
QString failure(const QString& path, int code)
{
    if (code == FREEXL_INSUFFICIENT_MEMORY)
        throw std::bad_alloc();
    return damaged(path, code);
}

// Everything that touches FreeXL runs here, in the child. Records go
// through table, the header first. False with *error when the file cannot
// be read or the table stopped taking records (*error empty then).
bool readWithLibrary(const QString& path, const QString& sheet, SourceTable* table, QString* error)
{
    Workbook workbook;
    if (const int rc = workbook.open(path); rc != FREEXL_OK) {
        *error = failure(path, rc);
        return false;
    }
    const void* xls = workbook.handle();
    unsigned int info = 0;
    if (freexl_get_info(xls, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        *error = QStringLiteral("文件 %1 是加密的工作簿，读不出里面的题目：请在 Excel 中取消密码后另存为 .xlsx 再导入。")
                     .arg(shownPath(path));
        return false;
    }
    unsigned int sheetCount = 0;
    if (const int rc = freexl_get_info(xls, FREEXL_BIFF_SHEET_COUNT, &sheetCount); rc != FREEXL_OK || sheetCount == 0) {
        *error = failure(path, rc == FREEXL_OK ? FREEXL_BIFF_WORKBOOK_NOT_FOUND : rc);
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
        *error = failure(path, rc);
        return false;
    }
    if (const int rc = freexl_worksheet_dimensions(xls, &rowCount, &columnCount); rc != FREEXL_OK) {
        *error = failure(path, rc);
        return false;
    }

    QHash<CellPosition, SourceCell> formulas;
    QHash<CellPosition, QString> dates;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            formulas = xlsFormulaResults(bytes, names[chosen]);
            dates = xlsDateTexts(bytes, names[chosen]);
        }
    }

    table->filePath = path;
    table->place = QStringLiteral("工作表“%1”").arg(names[chosen]);
    for (unsigned int r = 0; r < rowCount; ++r) {
        SourceRecord record;
        record.location = int(r + 1);
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            if (const int rc = freexl_get_cell_value(xls, r, c, &value); rc != FREEXL_OK) {
                *error = failure(path, rc);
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
            // A date or time as its number format shows it, where FreeXL
            // gives the ISO form (or a number, for a format it does not know).
            if (const auto shown = dates.constFind(CellPosition{r, c}); shown != dates.constEnd())
                cell = SourceCell::fromText(*shown);
            if (cell.kind == SourceCell::Kind::Empty)
                continue;
            table->placeCell(record, c, std::move(cell));
        }
        if (!record.isBlank() && !table->addRecord(std::move(record)))
            return false;
    }
    return foundHeader(*table, error);
}

} // namespace

bool readXlsFile(const QString& path, const QString& sheet, SourceTable* table, QString* error)
{
    // FreeXL reads past its buffers on some damaged files, and others can
    // send it into an endless loop or allocation.
    const ImportControl noControl;
    const ImportControl& control = table->control ? *table->control : noControl;
    // FreeXL holds the whole file and a slot for every cell of the sheet,
    // and the formulas' results are read from a second copy: a 31 MB sheet
    // of 65,000 questions takes about 170 MB.
    const IsolatedLimits limits = isolatedLimits(path, control, 4);
    table->filePath = path;
    table->locationUnit = QStringLiteral("行");
    table->header.clear();
    table->records.clear();
    QString childError;
    const IsolatedEnd end = runIsolated(
        limits, control,
        [&](const FrameWriter& writer) {
            // The header goes first, also when no record follows it.
            SourceTable read;
            bool headerSent = false;
            auto sendHeaderOnce = [&] {
                if (headerSent)
                    return true;
                headerSent = true;
                return sendHeader(writer, read.place, read.header, 0);
            };
            read.sink = [&](const SourceTable&, SourceRecord&& record) { return sendHeaderOnce() && sendRecord(writer, record); };
            QString why;
            if (!readWithLibrary(path, sheet, &read, &why))
                sendFailure(writer, why);
            else if (sendHeaderOnce())
                sendDone(writer);
        },
        [&](quint8 type, QDataStream& in) { return receiveTableFrame(type, in, table, &childError); });
    const QString advice = QStringLiteral("请用表格软件打开它，另存为 .xlsx 后再导入。");
    return isolatedResult(end, limits, path, childError, {damaged(path, FREEXL_CRAFTED_FILE), advice, advice}, error);
}
