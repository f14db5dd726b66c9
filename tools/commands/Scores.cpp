// scores: the teams' standings from the bank's journal, and the whole score history as a workbook.
#include "tools/commands/Commands.h"

#include "tools/Command.h"

#include "core/bank/Database.h"
#include "core/contest/ContestResults.h"
#include "core/contest/ContestRules.h"
#include "core/files/Settings.h"
#include "formats/ContestReport.h"
#include "formats/Export.h"

namespace {

// Reads the rules first, because the standings are worked out from them together with the bank's
// journal. One ContestResults then feeds the list, the workbook and the report, so the three
// agree.
int run(const Command& command, const Arguments& a, const ToolOutput& io)
{
    const QString rulesFile = a.paths.contestRulesFile();
    QStringList problems;
    const ContestRules rules = readContestRules(rulesFile, &problems);
    // A faulty rules file stops the command before any score is computed, with the exit status the
    // help gives as 3.
    if (!problems.isEmpty())
        return command.fail(io, problems.join(u'\n'), ExitStatus::ProblemsFound);
    if (!rules.hasTeams())
        return command.fail(io, QStringLiteral("比赛设置文件 %1 里没有队伍，所以没有比分。请在它的 [teams] 一节里每队写一行，"
                                               "例如 1=红队,1。")
                                    .arg(nearPath(rulesFile)));
    const QString target = a.values.value(QStringLiteral("--xlsx"));
    // Both targets are checked before the bank is opened and before either file is written, so an
    // existing PDF does not leave a run with only the workbook done.
    if (!target.isEmpty() && refuseExisting(command, a, target, io))
        return ExitStatus::Failed;
    const QString report = a.values.value(QStringLiteral("--pdf"));
    if (!report.isEmpty() && refuseExisting(command, a, report, io))
        return ExitStatus::Failed;
    DatabaseConnection connection;
    ContestResults results;
    QString error;
    if (!connectToBank(a, &connection, &error) || !readContestResults(connection, rules, &results, &error))
        return command.fail(io, error);

    // The standings are printed in each successful run, before any export, so a failed export
    // still leaves them on the screen.
    io.out(QStringLiteral("名次\t队伍\t总分"));
    // The place comes from team.rank and not from the position in the list, so tied teams can
    // share one: 1, 2, 2, 4. Totals are held in tenths, and results.fractional is the same for all
    // rows, so they share one notation.
    for (const RankedTeam& team : results.ranking)
        io.out(QStringLiteral("%1\t%2\t%3").arg(team.rank).arg(team.name, resultTotalText(team.tenths, results.fractional)));
    if (!target.isEmpty()) {
        // The workbook comes first; if it fails, the command returns without trying the PDF.
        if (!exportResultsXlsx(results, target, &error))
            return command.fail(io, error);
        // results.plan decides whether the message speaks of scores by round or by group, matching
        // the two sheet names in the help text.
        io.out(QStringLiteral("已把名次、%1和 %2 条记分记录写到 %3")
                   .arg(results.plan ? QStringLiteral("各环节得分") : QStringLiteral("各组得分"))
                   .arg(results.rulings.size())
                   .arg(nearPath(target)));
    }
    if (!report.isEmpty()) {
        ContestReport printed;
        // The title is the one from the display settings, not from the contest rules.
        printed.title = SettingsStore(a.paths).display().title.text;
        // This is the day the report is made, which need not be the day of the contest.
        printed.date = QDate::currentDate();
        printed.results = results;
        printed.judges = rules.judges;
        if (!writeContestReport(printed, report, &error))
            return command.fail(io, error);
        io.out(QStringLiteral("已把成绩报告写到 %1").arg(nearPath(report)));
    }
    return ExitStatus::Done;
}

} // namespace

const Command& scoresCommand()
{
    // readsOnly is set although run may write a workbook or a PDF: the bank itself is opened
    // without Use::Write.
    static const Command command{
        .name = QStringLiteral("scores"),
        .synopsis = QStringLiteral("[--xlsx 文件] [--pdf 文件]"),
        .summary = QStringLiteral("显示各队比分，或导出为 .xlsx"),
        .help = QStringLiteral("用法：quizdraw-bank scores [--xlsx 文件.xlsx] [--pdf 文件.pdf] [--overwrite] [--bank 路径]\n"
                               "按题库里的比赛日志算出各队这场比赛（最近一次“新比赛”以来）的总分，按名次列出，\n"
                               "每行是名次、队伍、总分，用制表符隔开；同分的队伍名次相同（1、2、2、4）。\n"
                               "队伍和开始分数取自数据文件夹里的 比赛.ini。\n"
                               "有 [rounds] 时按环节算（含评委打分，总分带一位小数），出局的队排在后面。\n"
                               "  --xlsx 文件   另外写一个 Excel 工作簿：工作表“名次”是上面的名次表，\n"
                               "                “各环节得分”（没有 [rounds] 时是“各组得分”）是每队在每个环节的得分和总分，\n"
                               "                “记分记录”是全部记分（时间、动作、队伍、组别、题号、题目、分数变化、\n"
                               "                总分、说明、是否已撤销），包括以前各场比赛的\n"
                               "  --pdf 文件    另外写一份可以打印的成绩报告（PDF）：比赛标题、日期、名次、各环节得分、\n"
                               "                总分变化图和评委签字处\n"
                               "  --overwrite   文件已存在时覆盖它\n"
                               "比赛.ini 有写错的行时退出码为 3，并列出这些行。\n")
              + bankOptionHelp(),
        .valueOptions = {QStringLiteral("--xlsx"), QStringLiteral("--pdf")},
        .flagOptions = {QStringLiteral("--overwrite")},
        .failed = QStringLiteral("比分读取失败"),
        .readsOnly = true,
        .run = run,
    };
    return command;
}
