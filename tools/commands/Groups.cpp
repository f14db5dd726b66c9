// groups: the group list that fills the program's chooser, beside the bank's groups.
#include "tools/commands/Commands.h"

#include "tools/BankGroups.h"
#include "tools/Command.h"

#include "core/files/GroupListFile.h"

#include <QFileInfo>

namespace {

// The list's groups, each with its questions in the bank, then the bank's
// groups the list leaves out.
int showList(const Arguments& a, const ToolOutput& io)
{
    const QString path = a.paths.groupListFile();
    const QString listFile = nearPath(path);
    // A missing list is not a failure: listing goes on with no entries, so the bank's groups can
    // still be named below as ones to add.
    if (!QFileInfo::exists(path))
        io.out(QStringLiteral("找不到组别列表文件 %1：程序的组别下拉框会是空的。用 quizdraw-bank groups add 组别 新建它。")
                   .arg(listFile));
    QList<GroupTally> groups;
    QString error;
    // A bank that cannot be read is only remembered here. The list is still shown, without counts,
    // and the reason follows it as ordinary output with status Done.
    const bool haveBank = bankGroups(a.bankPath(), &groups, &error);
    const QHash<QString, int> counts = totals(groups);
    const DecodedText text = readGroupListFile(path);
    const QStringList listed = QFileInfo::exists(path) ? splitGroups(text.text) : QStringList{};
    if (QFileInfo::exists(path))
        io.out(QStringLiteral("组别列表 %1（%2 编码）：%3 个组别")
                   .arg(listFile, text.encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK"))
                   .arg(listed.size()));
    // Blank lines are shown with a placeholder, while the count is looked up under the real name;
    // value() gives 0 for a group the bank does not have.
    for (const QString& group : listed) {
        const QString name = group.isEmpty() ? QStringLiteral("（空行）") : group;
        if (!haveBank)
            io.out(QStringLiteral("  %1").arg(name));
        else if (counts.value(group) > 0)
            io.out(QStringLiteral("  %1：题库里 %2 道题").arg(name).arg(counts.value(group)));
        else
            io.out(QStringLiteral("  %1：题库里没有这个组别的题").arg(name));
    }
    if (!haveBank) {
        io.out(QStringLiteral("（没有显示各组题数：%1）").arg(error));
        return ExitStatus::Done;
    }
    const QStringList missing = groupsMissingFromList(groupNames(groups), listed);
    if (!missing.isEmpty())
        io.out(QStringLiteral("这些组别不在组别列表中，程序里选不到：%1。用 quizdraw-bank groups add 组别 把它们加进来。")
                   .arg(missing.join(QStringLiteral("、"))));
    return ExitStatus::Done;
}

// Sorts the names into new and already listed ones before writing, so the file is touched at most
// once. Having nothing to add counts as success.
int addToList(const Command& command, const Arguments& a, const QStringList& names, const ToolOutput& io)
{
    const QString path = a.paths.groupListFile();
    const QStringList listed = QFileInfo::exists(path) ? listedGroups(path) : QStringList{};
    QStringList added, already;
    for (const QString& name : names) {
        // Checking added as well catches a name typed twice: for groups add A A with A unlisted, A
        // is added once and then also reported as already there.
        if (listed.contains(name) || added.contains(name))
            already << name;
        else
            added << name;
    }
    QString error;
    if (!added.isEmpty() && !appendGroups(path, added, &error))
        return command.fail(io, error);
    if (!added.isEmpty())
        io.out(QStringLiteral("已把组别 %1 加进组别列表 %2").arg(added.join(QStringLiteral("、")), nearPath(path)));
    if (!already.isEmpty())
        io.out(QStringLiteral("组别 %1 已经在组别列表里，没有重复添加").arg(already.join(QStringLiteral("、"))));
    return ExitStatus::Done;
}

// Only listed names go, and without --force only those with no questions left.
int removeFromList(const Command& command, const Arguments& a, const QStringList& names, const ToolOutput& io)
{
    // Removal is all or nothing: every name passes both checks before the file is changed, so one
    // unlisted name in groups remove A B leaves A in place too. With no list file, listed is empty
    // and the command fails at the first check.
    const QString path = a.paths.groupListFile();
    const QStringList listed = QFileInfo::exists(path) ? listedGroups(path) : QStringList{};
    QStringList unknown;
    for (const QString& name : names)
        if (!listed.contains(name))
            unknown << QStringLiteral("“%1”").arg(name);
    if (!unknown.isEmpty())
        return command.fail(io, QStringLiteral("组别列表 %1 里没有 %2，什么也没有删。用 quizdraw-bank groups 查看列表里的组别。")
                                    .arg(QFileInfo(path).absoluteFilePath(), unknown.join(QStringLiteral("、"))));
    QString error;
    // Without --force the bank has to be readable, because a count that cannot be had is no proof
    // that a group is empty. With --force the bank is not opened at all.
    if (!a.has(QStringLiteral("--force"))) {
        QList<GroupTally> groups;
        if (!bankGroups(a.bankPath(), &groups, &error))
            return command.fail(
                io, QStringLiteral("%1 无法确认这些组别在题库里没有题，什么也没有删；确实要删请加 --force。").arg(error));
        const QHash<QString, int> counts = totals(groups);
        QStringList used;
        // All groups still in use are collected with their counts, so a single refusal names every
        // one of them.
        for (const QString& name : names)
            if (counts.value(name) > 0)
                used << QStringLiteral("“%1”（%2 道题）").arg(name).arg(counts.value(name));
        if (!used.isEmpty())
            return command.fail(io, QStringLiteral("题库 %1 里还有组别 %2 的题，删去后程序里就选不到它们，什么也没有删。"
                                                   "确实要删请加 --force（题目仍留在题库里）。")
                                        .arg(QFileInfo(a.bankPath()).absoluteFilePath(), used.join(QStringLiteral("、"))));
    }
    if (!removeGroups(path, names, &error))
        return command.fail(io, error);
    io.out(QStringLiteral("已从组别列表 %1 删去组别 %2").arg(nearPath(path), names.join(QStringLiteral("、"))));
    return ExitStatus::Done;
}

int run(const Command& command, const Arguments& a, const ToolOutput& io)
{
    // value(0) and mid(1) accept an empty list, so plain groups gives an empty action and shows
    // the list.
    const QString action = a.positional.value(0);
    const QStringList names = a.positional.mid(1);
    if (action.isEmpty())
        return showList(a, io);
    // Wrong wording of the command ends with Usage from here on; failures in the work itself use
    // the default status Failed.
    if (action != QStringLiteral("add") && action != QStringLiteral("remove"))
        return command.fail(
            io, QStringLiteral("不认识的操作 %1：只能是 add 或 remove。用 quizdraw-bank groups --help 查看用法。").arg(action),
            ExitStatus::Usage);
    if (names.isEmpty())
        return command.fail(io, QStringLiteral("groups %1 后面要写至少一个组别。").arg(action), ExitStatus::Usage);
    // A line break inside a name would split it into several entries of the list file. trimmed()
    // serves only this test: the name goes on with its outer spaces, and later comparisons are
    // exact.
    for (const QString& name : names)
        if (name.trimmed().isEmpty() || name.contains(u'\r') || name.contains(u'\n'))
            return command.fail(io, QStringLiteral("组别名不能是空的，也不能含换行。"), ExitStatus::Usage);
    // action can only be add or remove by now, so this refuses --force with add, where it would
    // have no effect.
    if (action != QStringLiteral("remove") && a.has(QStringLiteral("--force")))
        return command.fail(io, QStringLiteral("--force 只用于 groups remove。"), ExitStatus::Usage);
    return action == QStringLiteral("add") ? addToList(command, a, names, io) : removeFromList(command, a, names, io);
}

} // namespace

const Command& groupsCommand()
{
    // minPositional stays 0 so that plain groups is accepted, and the high maximum leaves room for
    // the action and many names; run() checks their number itself. readsOnly stays false, as add
    // and remove write the list.
    static const Command command{
        .name = QStringLiteral("groups"),
        .summary = QStringLiteral("查看组别列表，groups add / groups remove 增删组别"),
        .help = QStringLiteral("用法：quizdraw-bank groups [add 组别… | remove 组别… [--force]] [--bank 路径]\n"
                               "组别列表文件（程序目录下 data/组别列表.txt）决定程序的组别下拉框里有哪些组别。\n"
                               "  groups               列出组别列表里的组别和各组在题库里的题数，\n"
                               "                       以及题库里有、列表里没有的组别\n"
                               "  groups add 组别…     把这些组别加到列表末尾（列表里已有的跳过）\n"
                               "  groups remove 组别…  从列表中删去这些组别；题库里还有这个组别的题时不删\n"
                               "  --force              题库里还有题也删去（只改列表，题目留在题库里）\n")
              + bankOptionHelp()
              + QStringLiteral("列表保持原来的编码（GBK 或 UTF-8）和行尾；先写好新文件再替换旧文件，写坏时旧文件不变。"),
        .flagOptions = {QStringLiteral("--force")},
        .maxPositional = 100000,
        .positionalHint = QStringLiteral("组别"),
        .failed = QStringLiteral("修改组别列表失败"),
        .run = run,
    };
    return command;
}
