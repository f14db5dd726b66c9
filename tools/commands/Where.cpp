// where: the data folder in use, why it is that one, and each file in it.
#include "tools/commands/Commands.h"

#include "tools/Command.h"

#include "core/files/DataFolder.h"
#include "core/files/Files.h"

namespace {

// Prints paths already worked out in the arguments and does not connect to the bank, so it can
// help when the bank will not open. No step here reports a failure, so the Command parameter stays
// unnamed.
int run(const Command&, const Arguments& a, const ToolOutput& io)
{
    io.out(QStringLiteral("数据文件夹：%1").arg(shownPath(a.data.folder)));
    io.out(QStringLiteral("原因：%1").arg(dataFolderReasonText(a.data.reason)));
    // Asked of the arguments and not of a.paths, as in the other commands, so this line names the
    // same bank file that they report.
    io.out(QStringLiteral("题库：%1").arg(shownPath(a.bankPath())));
    io.out(QStringLiteral("组别列表：%1").arg(shownPath(a.paths.groupListFile())));
    io.out(QStringLiteral("字号和计时设置：%1").arg(shownPath(a.paths.displaySettingsFile())));
    io.out(QStringLiteral("队伍和比分：%1").arg(shownPath(a.paths.contestRulesFile())));
    io.out(QStringLiteral("抽题记录：%1").arg(shownPath(a.paths.contestRecordFile())));
    io.out(QStringLiteral("背景图片：%1").arg(shownPath(a.paths.backgroundPicture())));
    io.out(QStringLiteral("题头图片：%1").arg(shownPath(a.paths.headerPicture())));
    return ExitStatus::Done;
}

} // namespace

const Command& whereCommand()
{
    // The failed text is set like in the other commands, though run itself has no path that uses
    // it.
    static const Command command{
        .name = QStringLiteral("where"),
        .summary = QStringLiteral("显示正在使用的数据文件夹和其中各文件的路径"),
        .help = QStringLiteral("用法：quizdraw-bank where [--bank 路径]\n"
                               "显示正在使用的数据文件夹、为什么是它，以及其中每个文件的路径。\n")
              + bankOptionHelp(),
        .failed = QStringLiteral("查看数据文件夹失败"),
        .readsOnly = true,
        .run = run,
    };
    return command;
}
