// export: the bank's questions to a .csv or .xlsx file.
#include "tools/commands/Commands.h"

#include "tools/Command.h"

#include "core/bank/Database.h"
#include "formats/Export.h"

namespace {

int run(const Command& command, const Arguments& a, const ToolOutput& io)
{
    // parseArguments has already insisted on exactly one positional argument, so front() has
    // something to return.
    const QString target = a.positional.front();
    // Asked before the bank is opened, so an existing target costs no work. refuseExisting has
    // written the reason itself; calling fail() here would report it twice.
    if (refuseExisting(command, a, target, io))
        return ExitStatus::Failed;
    DatabaseConnection connection;
    qint64 count = 0;
    QString error;
    // The bank is opened for reading only, so export also works on a bank that cannot be written.
    if (!connectToBank(a, &connection, &error) || !exportBank(connection, target, &count, &error))
        return command.fail(io, error);
    io.out(QStringLiteral("已导出 %1 道题到 %2").arg(count).arg(nearPath(target)));
    return ExitStatus::Done;
}

} // namespace

const Command& exportCommand()
{
    // With both limits at 1, a missing or extra file name makes parseArguments build its error
    // from positionalHint, which therefore reads as the end of a sentence.
    static const Command command{
        .name = QStringLiteral("export"),
        .synopsis = QStringLiteral("文件"),
        .summary = QStringLiteral("把题库导出为 .csv 或 .xlsx"),
        .help = QStringLiteral("用法：quizdraw-bank export 文件.csv|文件.xlsx [--overwrite] [--bank 路径]\n"
                               "把题库里的全部题目连同表头写到文件里，格式按扩展名：\n"
                               "  .csv   UTF-8 文本（带 BOM），表格软件可直接打开\n"
                               "  .xlsx  Excel 工作簿，工作表名为“题库”\n"
                               "导出的文件改好后可用 import --replace 导回。\n"
                               "  --overwrite  文件已存在时覆盖它\n")
              + bankOptionHelp(),
        .flagOptions = {QStringLiteral("--overwrite")},
        .minPositional = 1,
        .maxPositional = 1,
        .positionalHint = QStringLiteral("要写出的文件，例如 quizdraw-bank export 题目.xlsx"),
        .failed = QStringLiteral("导出失败"),
        .run = run,
    };
    return command;
}
