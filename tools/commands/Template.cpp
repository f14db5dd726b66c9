// template: a blank question sheet to fill in.
#include "tools/commands/Commands.h"

#include "tools/Command.h"

#include "formats/Export.h"

namespace {

// Needs no bank and opens none. front() requires a non-empty list, which is why the command below
// sets both minPositional and maxPositional to 1.
int run(const Command& command, const Arguments& a, const ToolOutput& io)
{
    const QString target = a.positional.front();
    // Comes before writeTemplate, so a sheet that is already filled in is not replaced unless
    // --overwrite allows it.
    if (refuseExisting(command, a, target, io))
        return ExitStatus::Failed;
    QString error;
    if (!writeTemplate(target, &error))
        return command.fail(io, error);
    io.out(QStringLiteral("已写出题目模板 %1（表头和一道示例题）").arg(nearPath(target)));
    return ExitStatus::Done;
}

} // namespace

const Command& templateCommand()
{
    // The help leaves out bankOptionHelp() and says in its own words that --bank is accepted
    // without effect.
    static const Command command{
        .name = QStringLiteral("template"),
        .synopsis = QStringLiteral("文件"),
        .summary = QStringLiteral("写出一个可填写的空白题目表（.csv 或 .xlsx）"),
        .help = QStringLiteral("用法：quizdraw-bank template 文件.xlsx|文件.csv [--overwrite]\n"
                               "写出一个题目表：表头和一道示例题。填好后用 import 导入。\n"
                               "  --overwrite  文件已存在时覆盖它\n"
                               "（--bank 可以写，但这个命令不用题库。）"),
        .flagOptions = {QStringLiteral("--overwrite")},
        .minPositional = 1,
        .maxPositional = 1,
        .positionalHint = QStringLiteral("要写出的文件，例如 quizdraw-bank template 题目.xlsx"),
        .failed = QStringLiteral("写出模板失败"),
        .run = run,
    };
    return command;
}
