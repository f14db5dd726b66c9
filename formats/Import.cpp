#include "formats/Import.h"

#include "core/bank/BankWriter.h"
#include "core/bank/Database.h"
#include "core/files/GroupListFile.h"
#include "core/media/MediaStore.h"
#include "formats/ImportMedia.h"
#include "formats/RecordConverter.h"
#include "formats/StageCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

bool importQuestions(DatabaseConnection& connection, const QList<Question>& rows, ImportMode mode, QString* error,
                     const ImportProgress& progress)
{
    BankWriter writer(connection, mode);
    if (!writer.begin(error))
        return false;
    const qint64 total = rows.size();
    for (const Question& row : rows) {
        // Reports at 0, 4096, 8192 and so on; the report of the full total waits until the commit
        // has succeeded.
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

QString tooLargeMessage(const QString& path)
{
    return QStringLiteral("文件太大或已损坏：读取 %1 时内存不够，题库保持导入前的样子。"
                          "请检查这个文件，或把题目分成几个较小的文件导入。")
        .arg(QFileInfo(path).absoluteFilePath());
}

// Reads the file's records straight into the writer, one at a time, each
// question's media beside it in the writer's transaction.
bool streamIntoBank(DatabaseConnection& connection, const QString& sourcePath, FileFormat format, const ReadOptions& options,
                    BankWriter& writer, const ImportControl& control, QStringList* warnings, QString* error)
{
    // The workbook's pictures are read before its first question, so that
    // each row's can go in with it; not before the reader has seen the
    // workbook's own parts, so that a damaged or hostile one is its to refuse.
    StreamedMedia media(sourcePath, format);
    media.setMakeStageCopies(true);
    StageCopyPipeline copies;
    bool picturesRead = false;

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
            if (!media.readPictures(options.sheet, &sinkError))
                return false;
            picturesRead = true;
            media.takeHeader(source);
            headerChecked = true;
        }
        media.clearPictureCells(&record);
        Question row;
        bool blank = false;
        if (!converter.convert(record, &row, &blank, &sinkError))
            return false;
        if (blank)
            return true;
        if (!writer.add(row, &sinkError))
            return false;
        // The media go in beside their question, in the import's one
        // transaction, as soon as their stage copies are made.
        const qint64 added = writer.lastAdded();
        for (RowMedia& m : media.mediaOf(record))
            if (!copies.add(std::move(m.file), [&connection, &sinkError, added, role = m.role](const MediaFile& file) {
                    return putQuestionMedia(connection, added, role, file, nullptr, &sinkError);
                }))
                return false;
        if (writer.textBytes() > ImportLimits::kMaxTotalTextBytes) {
            sinkError = atPlace(source, QStringLiteral("到第 %1 %2为止的题目文字已超过 %3 MB，不像是一份题库，没有导入。"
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
    if (!copies.finish()) {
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
    // A sheet with no question still has its pictures told.
    if (!picturesRead && !media.readPictures(options.sheet, error))
        return false;
    media.finish();
    *warnings = media.warnings() + converter.warnings();
    if (format == FileFormat::Xls || format == FileFormat::Access) {
        const QString unread = unreadablePicturesWarning(sourcePath, format, countEmbeddedPicturesInFile(sourcePath));
        if (!unread.isEmpty())
            *warnings << unread;
    }
    return true;
}

// The bank's groups as they stand after the import, held against the group list.
void compareWithGroupList(DatabaseConnection& connection, const ImportRequest& request, ImportReport* report)
{
    if (!groupsWithCounts(connection, &report->groups, &report->groupsError))
        return;
    report->groupsCounted = true;
    const QStringList listed = splitGroups(readGroupListFile(request.groupListPath).text);
    const QStringList inBank = groupNames(report->groups);
    report->notListed = groupsMissingFromList(inBank, listed);
    if (request.mode == ImportMode::Replace)
        report->leftEmpty = groupsMissingFromList(listed, inBank);
}

} // namespace

QStringList ImportReport::warningLines() const
{
    QStringList lines;
    for (const ImportWarning& warning : warnings)
        lines << warning.text;
    return lines;
}

ImportReport importIntoBank(const ImportRequest& request, const ImportControl& control)
{
    ImportReport report;
    FileFormat format = FileFormat::Unknown;
    if (!checkSourceFormat(request.sourcePath, &format, &report.error))
        return report;

    qint64 written = 0;
    QStringList warnings;
    writeIntoBank(
        request,
        [&](DatabaseConnection& connection, BankWriter& writer, QString* error) {
            const bool ok = streamIntoBank(connection, request.sourcePath, format, request.options, writer, control, &warnings,
                                           error);
            written = writer.written();
            return ok;
        },
        tooLargeMessage(request.sourcePath), &report);
    if (!report.ok)
        return report;
    report.imported = int(written);
    for (const QString& line : std::as_const(warnings))
        report.warnings.append({line});
    if (control.progress)
        control.progress(written, written);
    return report;
}

void writeIntoBank(const ImportRequest& request, const BankWrite& write, const QString& tooLarge, ImportReport* report)
{
    report->ok = false;
    const QFileInfo bankInfo(request.bankPath);
    const bool existed = bankInfo.exists();
    if (!existed && !QDir().mkpath(bankInfo.absolutePath())) {
        report->error = QStringLiteral("无法创建题库所在的文件夹 %1。请检查路径和写入权限。").arg(bankInfo.absolutePath());
        return;
    }
    DatabaseConnection connection;
    bool ok = false;
    try {
        if (connection.open(request.bankPath, request.password, &report->error, DatabaseConnection::OpenMode::CreateIfMissing)) {
            BankWriter writer(connection, request.mode);
            writer.setSourceName(QFileInfo(request.sourcePath).fileName());
            ok = writer.begin(&report->error) && write(connection, writer, &report->error) && writer.commit(&report->error);
        }
    } catch (const std::bad_alloc&) {
        // The writer's destructor has rolled back by now.
        ok = false;
        report->error = tooLarge;
    }
    // Counting every group of a large bank takes longer than a frame: it is
    // done here, where the import already runs away from any window.
    if (ok && !request.groupListPath.isEmpty())
        compareWithGroupList(connection, request, report);
    connection.close();
    if (!ok && !existed)
        QFile::remove(request.bankPath);
    if (ok) {
        report->ok = true;
        report->error.clear();
    }
}

bool importFileIntoBank(const QString& sourcePath, const ReadOptions& options, const QString& bankPath, const QString& password,
                        ImportMode mode, int* imported, QString* error, const ImportControl& control)
{
    const ImportReport report = importIntoBank({sourcePath, options, bankPath, password, mode, {}}, control);
    if (!report.ok) {
        *error = report.error;
        return false;
    }
    *imported = report.imported;
    return true;
}
