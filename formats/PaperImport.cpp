#include "formats/PaperImport.h"

#include "core/bank/BankWriter.h"
#include "core/bank/Database.h"
#include "core/files/Files.h"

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
    writeIntoBank(
        request,
        [&rows](DatabaseConnection&, BankWriter& writer, QString* error) {
            for (const Question& row : std::as_const(rows))
                if (!writer.add(row, error))
                    return false;
            return true;
        },
        QStringLiteral("读取 %1 时内存不够，题库保持导入前的样子。请把试卷分成几个文件导入。").arg(shownPath(paperPath)),
        &report);
    if (!report.ok)
        return report;
    report.imported = int(rows.size());
    for (const QString& line : paperWarnings(result, options.answeredOnly))
        report.warnings.append({line});
    return report;
}
