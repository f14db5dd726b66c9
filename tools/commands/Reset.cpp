// reset: questions made drawable again, all or one group's, and recorded.
#include "tools/commands/Commands.h"

#include "tools/Command.h"

#include "core/bank/BankContents.h"
#include "core/bank/Database.h"
#include "core/contest/ContestRecord.h"

#include <QFileInfo>

namespace {

// Takes the write lock, opens the bank for writing, checks the group if one is named, then resets
// the marks and records it. A failure in any step before the reset leaves the marks as they were.
int run(const Command& command, const Arguments& a, const ToolOutput& io)
{
    DatabaseConnection connection;
    QString error;
    // Presence is kept apart from the value, because a group's name may be empty: --group with an
    // empty value means that group, while no --group means the whole bank.
    const bool oneGroup = a.values.contains(QStringLiteral("--group"));
    const QString group = a.values.value(QStringLiteral("--group"));
    BankLock lock(a.bankPath());
    if (!lockForWriting(a, lock, &error))
        return command.fail(io, error);
    if (!connectToBank(a, &connection, &error, Use::Write))
        return command.fail(io, error);

    // Without this check a misspelt name could pass for a successful reset of 0 questions.
    if (oneGroup) {
        bool exists = false;
        if (!groupExists(connection, group, &exists, &error))
            return command.fail(io, error);
        if (!exists)
            return command.fail(io, QStringLiteral("题库 %1 里没有组别“%2”的题。用 quizdraw-bank list 查看有哪些组别。")
                                        .arg(QFileInfo(a.bankPath()).absoluteFilePath(), group));
    }

    int changed = 0;
    QString recordError;
    ContestRecord record(contestRecordFileBeside(a.bankPath()));
    // A null group pointer selects all questions. error explains a false return, while recordError
    // can be set even when the call returns true.
    if (!resetDrawnMarksAndRecord(connection, record, oneGroup ? &group : nullptr, &changed, &error, &recordError))
        return command.fail(io, error);
    // The reset stands even when the record cannot say so; the presenter is told.
    if (!recordError.isEmpty())
        io.err(recordError);
    io.out(oneGroup ? QStringLiteral("已把组别“%1”的 %2 道题重置为未抽").arg(group).arg(changed)
                    : QStringLiteral("已把 %1 道题重置为未抽").arg(changed));
    return ExitStatus::Done;
}

} // namespace

const Command& resetCommand()
{
    // --group is a value option, so run can tell an absent name from an empty one.
    static const Command command{
        .name = QStringLiteral("reset"),
        .summary = QStringLiteral("把题目重置为未抽"),
        .help = QStringLiteral("用法：quizdraw-bank reset [--group 组别] [--force] [--bank 路径]\n"
                               "把题目的“是否抽过”改回否，让它们可以再被抽到。\n"
                               "  --group 组别  只重置这个组别的题，默认重置全部\n")
              + forceOptionHelp() + bankOptionHelp(),
        .valueOptions = {QStringLiteral("--group")},
        .flagOptions = {QStringLiteral("--force")},
        .failed = QStringLiteral("重置失败"),
        .run = run,
    };
    return command;
}
