// list: each group's counts and the questions a preset would draw.
#include "tools/commands/Commands.h"

#include "tools/Command.h"

#include "core/bank/BankContents.h"
#include "core/bank/Database.h"

namespace {

// Line breaks become one space before the length is measured, so the limit applies to the text as
// shown. A stem of 24 characters is kept whole; one of 25 becomes its first 24 and an ellipsis.
QString excerpt(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return shown.size() > 24 ? shown.left(24) + QStringLiteral("…") : shown;
}

int run(const Command& command, const Arguments& a, const ToolOutput& io)
{
    DatabaseConnection connection;
    QList<Question> rows;
    QList<GroupTally> groups;
    QString error;
    // Each step runs only if the one before it succeeded, so error describes the step that stopped
    // the command.
    if (!connectToBank(a, &connection, &error) || !readAllQuestions(connection, &rows, &error)
        || !groupsWithCounts(connection, &groups, &error))
        return command.fail(io, error);
    // The undrawn total is added up from the group tallies, while the total of questions is the
    // number of rows read.
    int undrawn = 0;
    for (const GroupTally& tally : groups)
        undrawn += tally.counts.undrawn;
    io.out(QStringLiteral("题库 %1：共 %2 道题，未抽 %3 道，%4 个组别")
               .arg(nearPath(a.bankPath()))
               .arg(rows.size())
               .arg(undrawn)
               .arg(groups.size()));
    for (const GroupTally& tally : groups)
        io.out(QStringLiteral("  %1：共 %2 道，未抽 %3 道")
                   .arg(tally.group.isEmpty() ? QStringLiteral("（空组别）") : tally.group)
                   .arg(tally.counts.total)
                   .arg(tally.counts.undrawn));
    const QStringList presetNames = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    // k indexes both the name and the flag in row.presets. A question flagged for two presets is
    // listed under both.
    for (int k = 0; k < 3; ++k) {
        QStringList flagged;
        for (const Question& row : rows)
            if (row.presets[k])
                flagged << QStringLiteral("%1 第 %2 题%3「%4」")
                               .arg(row.group, row.number, row.drawn ? QStringLiteral("（已抽）") : QString(), excerpt(row.stem));
        // The name fills both %1 places, so k = 0 gives 预设一（是否作弊一）. Both texts go into one arg
        // call, so a percent sign in a stem is not taken for a placeholder.
        io.out(QStringLiteral("预设%1（是否作弊%1）：%2")
                   .arg(presetNames[k], flagged.isEmpty() ? QStringLiteral("无") : flagged.join(QStringLiteral("；"))));
    }
    return ExitStatus::Done;
}

} // namespace

const Command& listCommand()
{
    // Built on the first call; later calls return the same object.
    static const Command command{
        .name = QStringLiteral("list"),
        .summary = QStringLiteral("列出各组的题数、未抽题数和预设的题"),
        .help = QStringLiteral("用法：quizdraw-bank list [--bank 路径]\n"
                               "列出题库里每个组别的题数和未抽的题数，以及预设（是否作弊一至三）标记的题。\n")
              + bankOptionHelp(),
        .failed = QStringLiteral("列出失败"),
        .readsOnly = true,
        .run = run,
    };
    return command;
}
