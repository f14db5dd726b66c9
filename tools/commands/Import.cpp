// import: a presenter's file into the bank, then the group list kept in step.
#include "tools/commands/Commands.h"

#include "tools/Command.h"
#include "tools/commands/Paper.h"

#include "core/bank/Database.h"
#include "core/bank/Journal.h"
#include "core/contest/ContestRecord.h"
#include "core/files/GroupListFile.h"
#include "formats/Import.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// A name as it can be typed back into a shell.
QString typable(const QString& name)
{
    static const QString plain = QStringLiteral("-_./:+,=@%");
    const bool safe = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() > 0x7F || c.isLetterOrNumber() || plain.contains(c);
    });
    return safe ? name : u'\'' + QString(name).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
}

QString typableNames(const QStringList& names)
{
    QStringList typed;
    for (const QString& name : names)
        typed << typable(name);
    return typed.join(u' ');
}

// After an import: names the bank's groups the group list leaves out (the
// program cannot draw their questions) or, with add, appends them; after a
// replacing one, names the list's groups left without questions as well.
int keepGroupListInStep(const ImportReport& report, const QString& listPath, bool add, const ToolOutput& io)
{
    if (!report.groupsCounted) {
        io.err(QStringLiteral("导入已完成，但无法检查组别列表：%1").arg(report.groupsError));
        return ExitStatus::Failed;
    }
    const QString listFile = nearPath(listPath);
    if (!report.leftEmpty.isEmpty())
        io.out(
            QStringLiteral("组别列表 %1 里的这些组别在新题库中没有题：%2。不再用它们时，请运行 quizdraw-bank groups remove %3。")
                .arg(listFile, report.leftEmpty.join(QStringLiteral("、")), typableNames(report.leftEmpty)));
    const QStringList& missing = report.notListed;
    if (missing.isEmpty())
        return ExitStatus::Done;
    if (add) {
        QString error;
        if (!appendGroups(listPath, missing, &error)) {
            io.err(QStringLiteral("导入已完成，但组别没有加进组别列表：%1").arg(error));
            return ExitStatus::Failed;
        }
        io.out(QStringLiteral("已把组别 %1 加进组别列表 %2").arg(missing.join(QStringLiteral("、")), listFile));
        return ExitStatus::Done;
    }
    io.out(QStringLiteral("这些组别不在组别列表中，程序里选不到：%1。要加进组别列表 %2，请运行 quizdraw-bank groups add %3，"
                          "或导入时加 --add-groups。")
               .arg(missing.join(QStringLiteral("、")), listFile, typableNames(missing)));
    return ExitStatus::Done;
}

int run(const Command& command, const Arguments& a, const ToolOutput& io)
{
    const bool replace = a.has(QStringLiteral("--replace"));
    const bool append = a.has(QStringLiteral("--append"));
    if (replace && append)
        return command.fail(io, QStringLiteral("--replace 和 --append 只能选一个。"), ExitStatus::Usage);
    const ImportMode mode = replace ? ImportMode::Replace : append ? ImportMode::Append : ImportMode::Refuse;
    // A question paper is read by its own parser; the bank side is the same.
    const bool paper = isPaperPath(a.positional.front());
    if (a.has(QStringLiteral("--dry-run")))
        return paper ? previewPaper(command, a, io)
                     : command.fail(io, QStringLiteral("--dry-run 只用于试卷（.docx、.odt、.txt）。"), ExitStatus::Usage);
    ReadOptions options;
    options.sheet = a.values.value(QStringLiteral("--sheet"));
    options.table = a.values.value(QStringLiteral("--table"));

    ImportControl control;
    bool progressShown = false;
    if (io.progress) {
        control.progress = [&](qint64 done, qint64 total) {
            // Small files finish before a progress line could help.
            if (std::max(done, total) < 20000)
                return;
            progressShown = true;
            io.progress(total > 0 ? QStringLiteral("正在写入题库：%1 / %2 道题").arg(done).arg(total)
                                  : QStringLiteral("正在写入题库：已写入 %1 道题").arg(done));
        };
    }
    const QString bank = a.bankPath();
    QString error;
    // Every import writes the bank a running program draws from: a replace
    // changes what its next draw and undo mean, and an append writes the
    // journal and the record beside it while the program writes them too.
    // So the tool takes the lock as reset and passwd do.
    BankLock lock(bank);
    if (!lockForWriting(a, lock, &error))
        return command.fail(io, error);
    const QString listPath = a.paths.groupListFile();
    const ImportRequest request{a.positional.front(), options, bank, bankPassword(), mode, listPath};
    const ImportReport report = paper ? importPaperIntoBank(request, paperImportOptions(a)) : importIntoBank(request, control);
    if (progressShown)
        io.progress(QString());
    if (!report.ok)
        return command.fail(io, report.error);
    io.out(QStringLiteral("已导入 %1 道题到 %2").arg(report.imported).arg(nearPath(bank)));
    for (const ImportWarning& warning : report.warnings)
        io.out(warning.text);
    // The import's journal entry goes into the record beside the bank; the
    // import stands when it cannot.
    DatabaseConnection connection;
    if (!connectToBank(a, &connection, &error) || !catchUpRecordFile(connection, contestRecordFileBeside(bank), nullptr, &error))
        io.err(error);
    connection.close();
    return keepGroupListInStep(report, listPath, a.has(QStringLiteral("--add-groups")), io);
}

} // namespace

const Command& importCommand()
{
    static const Command command{
        .name = QStringLiteral("import"),
        .synopsis = QStringLiteral("文件"),
        .summary = QStringLiteral(
            "从 CSV、Excel 工作簿（.xlsx、.xls）、OpenDocument 表格（.ods）、Access 数据库或试卷（.docx、.odt、.txt）导入题目"),
        .help = QStringLiteral(
                    "用法：quizdraw-bank import 文件 [--replace | --append] [--sheet 工作表] [--table 表] [--bank 路径]\n"
                    "把文件里的题目导入题库；题库文件不存在时会新建。\n"
                    "文件可以是 CSV（UTF-8 或 GBK/GB18030）、Excel 工作簿（.xlsx、.xls）、OpenDocument 表格（.ods）\n"
                    "或 Access 数据库（.mdb/.accdb），按文件内容识别，不看扩展名。\n"
                    "设成日期或时间格式的单元格按表格里显示的样子导入，如 2024-01-01、8:08 PM、2024年1月1日。\n"
                    "第一行（Access 为各列）是列名：题号、组别、是否主观题、题型、题干、选项一至选项四、答案、\n"
                    "是否抽过、是否作弊一至是否作弊三，顺序不限；组别、题干、答案必须有，没有题号时按顺序编号。\n"
                    "是否列可填 是/否、1/0、TRUE/FALSE、Y/N 或勾选框，留空表示否。\n"
                    "  --replace     先清空题库里原有的题目再导入\n"
                    "  --append      导入的题目加在原有题目后面\n"
                    "  --sheet 名称  工作簿里要导入的工作表，默认是“题库”，没有时取第一张\n"
                    "  --table 名称  Access 数据库里要导入的表，默认是“题库”\n"
                    "  --add-groups  把题库里有、组别列表（程序目录下 data/组别列表.txt）里没有的组别加进列表\n"
                    "导入后会列出题库里有、组别列表里没有的组别：程序里选不到它们的题；\n"
                    "用 --replace 导入后还会列出组别列表里有、新题库里没有题的组别。\n"
                    "答案可以为空，导入后会列出答案为空的题。\n")
              + paperOptionHelp() + forceOptionHelp() + bankOptionHelp()
              + QStringLiteral("题库里已有题目时，必须选 --replace 或 --append 之一。任何一处有错都不会改动题库。"),
        .valueOptions = {QStringLiteral("--sheet"), QStringLiteral("--table"), QStringLiteral("--group")},
        .flagOptions = {QStringLiteral("--replace"), QStringLiteral("--append"), QStringLiteral("--add-groups"),
                        QStringLiteral("--force"), QStringLiteral("--dry-run"), QStringLiteral("--group-per-section"),
                        QStringLiteral("--no-explanations"), QStringLiteral("--answered-only")},
        .minPositional = 1,
        .maxPositional = 1,
        .positionalHint = QStringLiteral("要导入的文件，例如 quizdraw-bank import 题目.xlsx"),
        .failed = QStringLiteral("导入失败"),
        .run = run,
    };
    return command;
}
