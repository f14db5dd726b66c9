#include "formats/PaperImport.h"

#include "core/bank/BankContents.h"
#include "core/bank/BankWriter.h"
#include "core/bank/Database.h"
#include "core/files/Files.h"
#include "core/files/GroupListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

QStringList paperWarnings(const PaperResult& result, bool answeredOnly)
{
    QStringList lines;
    for (const PaperFlag& flag : result.flags)
        lines << paperFlagText(flag);
    if (result.unanswered > 0)
        lines << (answeredOnly
                      ? QStringLiteral("%1 道题找不到答案，没有导入。").arg(result.unanswered)
                      : QStringLiteral("%1 道题找不到答案，导入后答案为空，请在题库窗口里补上。").arg(result.unanswered));
    return lines;
}

PaperPreview previewPaper(const QString& path, const PaperImportOptions& options)
{
    PaperPreview preview;
    PaperResult result;
    try {
        if (!readPaperQuestions(path, options.paper, &result, &preview.error))
            return preview;
    } catch (const std::bad_alloc&) {
        preview.error = QStringLiteral("读取 %1 时内存不够。请把试卷分成几个文件导入。").arg(shownPath(path));
        return preview;
    }
    for (const PaperQuestion& q : std::as_const(result.questions))
        if (!options.answeredOnly || !q.question.answer.trimmed().isEmpty())
            preview.questions << q;
    preview.warnings = paperWarnings(result, options.answeredOnly);
    preview.ok = true;
    return preview;
}

ImportReport importPaperIntoBank(const ImportRequest& request, const PaperImportOptions& options)
{
    ImportReport report;
    const QString& paperPath = request.sourcePath;
    PaperResult result;
    if (!readPaperQuestions(paperPath, options.paper, &result, &report.error))
        return report;
    QList<Question> rows;
    for (const PaperQuestion& q : result.questions)
        if (!options.answeredOnly || !q.question.answer.trimmed().isEmpty())
            rows << q.question;
    if (rows.isEmpty()) {
        report.error = QStringLiteral("文件 %1 里的题目都找不到答案，没有导入。要导入没有答案的题，请去掉“只导入有答案的题”。")
                           .arg(shownPath(paperPath));
        return report;
    }
    const QFileInfo bankInfo(request.bankPath);
    const bool existed = bankInfo.exists();
    if (!existed && !QDir().mkpath(bankInfo.absolutePath())) {
        report.error = QStringLiteral("无法创建题库所在的文件夹 %1。请检查路径和写入权限。").arg(bankInfo.absolutePath());
        return report;
    }
    DatabaseConnection connection;
    bool ok = false;
    try {
        if (connection.open(request.bankPath, request.password, &report.error, DatabaseConnection::OpenMode::CreateIfMissing)) {
            BankWriter writer(connection, request.mode);
            writer.setSourceName(QFileInfo(paperPath).fileName());
            ok = writer.begin(&report.error);
            for (const Question& row : rows) {
                if (!ok)
                    break;
                ok = writer.add(row, &report.error);
            }
            ok = ok && writer.commit(&report.error);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        report.error = QStringLiteral("读取 %1 时内存不够，题库保持导入前的样子。请把试卷分成几个文件导入。")
                           .arg(shownPath(paperPath));
    }
    // The bank's groups against the group list, as the session reports them.
    if (ok && !request.groupListPath.isEmpty() && groupsWithCounts(connection, &report.groups, &report.groupsError)) {
        report.groupsCounted = true;
        const QStringList listed = splitGroups(readGroupListFile(request.groupListPath).text);
        const QStringList inBank = groupNames(report.groups);
        report.notListed = groupsMissingFromList(inBank, listed);
        if (request.mode == ImportMode::Replace)
            report.leftEmpty = groupsMissingFromList(listed, inBank);
    }
    connection.close();
    if (!ok && !existed)
        QFile::remove(request.bankPath);
    if (!ok)
        return report;
    report.ok = true;
    report.error.clear();
    report.imported = int(rows.size());
    for (const QString& line : paperWarnings(result, options.answeredOnly))
        report.warnings.append({line});
    return report;
}
