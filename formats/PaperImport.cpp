#include "formats/PaperImport.h"

#include "core/Database.h"
#include "core/Files.h"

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

bool importPaperIntoBank(const QString& paperPath, const PaperImportOptions& options, const QString& bankPath,
                         const QString& password, ImportMode mode, int* imported, QStringList* warnings, QString* error)
{
    PaperResult result;
    if (!readPaperQuestions(paperPath, options.paper, &result, error))
        return false;
    QList<Question> rows;
    for (const PaperQuestion& q : result.questions)
        if (!options.answeredOnly || !q.question.answer.trimmed().isEmpty())
            rows << q.question;
    if (rows.isEmpty()) {
        *error = QStringLiteral("文件 %1 里的题目都找不到答案，没有导入。要导入没有答案的题，请去掉“只导入有答案的题”。")
                     .arg(shownPath(paperPath));
        return false;
    }
    const QFileInfo bankInfo(bankPath);
    const bool existed = bankInfo.exists();
    if (!existed && !QDir().mkpath(bankInfo.absolutePath())) {
        *error = QStringLiteral("无法创建题库所在的文件夹 %1。请检查路径和写入权限。").arg(bankInfo.absolutePath());
        return false;
    }
    DatabaseConnection connection;
    bool ok = false;
    try {
        if (connection.open(bankPath, password, error, DatabaseConnection::OpenMode::CreateIfMissing)) {
            BankWriter writer(connection, mode);
            writer.setSourceName(QFileInfo(paperPath).fileName());
            ok = writer.begin(error);
            for (const Question& row : rows) {
                if (!ok)
                    break;
                ok = writer.add(row, error);
            }
            ok = ok && writer.commit(error);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        *error = QStringLiteral("读取 %1 时内存不够，题库保持导入前的样子。请把试卷分成几个文件导入。").arg(shownPath(paperPath));
    }
    connection.close();
    if (!ok && !existed)
        QFile::remove(bankPath);
    if (ok) {
        *imported = int(rows.size());
        *warnings = paperWarnings(result, options.answeredOnly);
    }
    return ok;
}
