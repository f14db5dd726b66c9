// check: what in the bank, the group list or the display settings would trouble a contest.
#include "tools/commands/Commands.h"

#include "tools/Command.h"

#include "core/bank/BankContents.h"
#include "core/bank/Database.h"
#include "core/contest/ContestRules.h"
#include "core/files/Files.h"
#include "core/files/GroupListFile.h"
#include "core/files/IniFile.h"
#include "core/files/Settings.h"
#include "core/files/SettingsFile.h"
#include "core/media/MediaStore.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>

namespace {

// Findings gather in problems and are printed only at the end. An error that stops the checking
// returns through fail() first, so a failed check prints no partial report.
int run(const Command& command, const Arguments& a, const ToolOutput& io)
{
    DatabaseConnection connection;
    QList<Question> rows;
    QString error;
    // No Use is passed, so the bank is opened for reading and a read-only one is still checked;
    // that state becomes a reminder further down.
    if (!connectToBank(a, &connection, &error) || !readAllQuestions(connection, &rows, &error))
        return command.fail(io, error);
    QStringList problems;
    auto where = [](const Question& row, int ordinal) {
        // The group and number go in through one two-string arg() call, which fills both places at
        // once. With chained calls, a group name containing %3 would have the number put into it.
        return QStringLiteral("第 %1 道题（组别“%2”，题号 %3）").arg(ordinal).arg(row.group, row.number);
    };
    // The inner map keeps its keys sorted, so repeated numbers are reported in a steady order; as
    // text keys, 10 comes before 2.
    QHash<QString, QMap<QString, int>> numbers; // group -> number -> count
    QStringList bankGroups;
    for (int i = 0; i < rows.size(); ++i) {
        const Question& row = rows[i];
        if (row.stem.trimmed().isEmpty())
            problems << QStringLiteral("%1的题干是空的").arg(where(row, i + 1));
        if (row.answer.trimmed().isEmpty())
            problems << QStringLiteral("%1的答案是空的").arg(where(row, i + 1));
        // Must come before the count below, whose operator[] creates the entry. bankGroups thus
        // takes each group once, in the order of the questions, which the hash itself would not
        // keep.
        if (!numbers.contains(row.group))
            bankGroups << row.group;
        ++numbers[row.group][row.number];
    }
    // Each repeated number gives one line with its count: three questions numbered 5 in one group
    // are one problem, not three.
    for (const QString& group : bankGroups)
        for (auto it = numbers[group].cbegin(); it != numbers[group].cend(); ++it)
            if (it.value() > 1)
                problems << QStringLiteral("组别“%1”里题号 %2 出现了 %3 次").arg(group, it.key()).arg(it.value());

    const QString listFile = QFileInfo(a.paths.groupListFile()).absoluteFilePath();
    QStringList listed;
    const SettingsFileText list = readSettingsFile(listFile, kGroupListKind);
    // A list that cannot be read is reported once and not compared; comparing against nothing
    // would add a misleading line for the bank's groups as well.
    if (!list.problem.isEmpty()) {
        problems << list.problem;
    } else if (list.exists) {
        // Blank entries are dropped, or the comparison below could report an empty name as a group
        // without questions. Problems that the reader finds go straight into the report.
        for (const QString& g : readGroupList(listFile, &problems))
            if (!g.isEmpty())
                listed << g;
        for (const QString& g : groupsMissingFromList(bankGroups, listed))
            problems << QStringLiteral("题库里的组别“%1”不在组别列表文件 %2 里，程序里选不到它").arg(g, listFile);
        // numbers has a key for each group that has at least one question, so a missing key means
        // that the listed group is empty in the bank. Names must match exactly.
        for (const QString& g : listed)
            if (!numbers.contains(g))
                problems << QStringLiteral("组别列表文件里的“%1”在题库里没有题").arg(g);
    } else {
        problems << QStringLiteral("找不到组别列表文件 %1，程序的组别下拉框会是空的").arg(listFile);
    }

    problems << readDisplaySettings(a.paths.displaySettingsFile()).problems;
    QStringList rulesProblems;
    // Only the problems are wanted here; the rules that were read are dropped.
    readContestRules(a.paths.contestRulesFile(), &rulesProblems);
    problems << rulesProblems;
    // Every media byte is read against its SHA-256: a damaged picture is
    // found here, not in front of the hall.
    QStringList mediaProblems;
    qint64 mediaFiles = 0;
    qint64 mediaBytes = 0;
    // Damaged media are findings and lead to status 3, but being unable to read them at all ends
    // the check with status 1.
    if (!findMediaProblems(connection, &mediaProblems, &error)
        || !mediaContentTotals(connection, &mediaFiles, &mediaBytes, &error))
        return command.fail(io, error);
    problems << mediaProblems;

    io.out(QStringLiteral("题库 %1：题目表和各列齐全，共 %2 道题，%3 个组别")
               .arg(nearPath(a.bankPath()))
               .arg(rows.size())
               .arg(bankGroups.size()));
    // The size is in units of 1 << 20 bytes with one decimal: 1572864 bytes are shown as 1.5.
    if (mediaFiles > 0)
        io.out(QStringLiteral("题库里有 %1 个图片、声音或视频文件，共 %2 MB")
                   .arg(mediaFiles)
                   .arg(double(mediaBytes) / (1 << 20), 0, 'f', 1));
    // Reminders do not make the bank faulty: the exit status stays as it is.
    if (bankPasswordIsDefault())
        io.out(QStringLiteral("提醒：题库还在用默认密码，拿到题库文件的人都能打开它。请用 quizdraw-bank passwd "
                              "设置新密码，再把设置 QUIZDRAW_BANK_PASSWORD 改为新密码。"));
    if (connection.cipherFormat() == CipherFormat::Sqlcipher4)
        io.out(QStringLiteral("提醒：题库用的是 SQLCipher 4 自身的格式，装 SQLCipher 3 的电脑（如 Debian 12）打不开它。"
                              "请用 quizdraw-bank passwd --migrate 把它转换为两者都能读的格式。"));
    if (connection.isReadOnly())
        io.out(QStringLiteral("提醒：%1抽题程序只能读它，不会记录抽过的题。")
                   .arg(readOnlyReasonText(connection.readOnlyReason(), a.bankPath())));
    // Every reader takes CR LF, LF and CR alike; a file that mixes them
    // works, but another program may not read it the same way.
    const std::pair<QString, QString> settingsFiles[] = {{kGroupListKind, listFile},
                                                         {kDisplaySettingsKind, a.paths.displaySettingsFile()},
                                                         {kContestRulesKind, a.paths.contestRulesFile()}};
    for (const auto& [kind, path] : settingsFiles)
        if (readSettingsFile(path, kind).mixedEndings)
            io.out(QStringLiteral("提醒：%1 %2 里的换行方式不统一（混用了 CR LF、LF 或 CR）。本程序都能读，"
                                  "别的程序未必；用文本编辑器统一换行方式后保存即可。")
                       .arg(kind, shownPath(path)));
    for (const QString& p : problems)
        io.out(QStringLiteral("问题：%1").arg(p));
    io.out(problems.isEmpty() ? QStringLiteral("没有发现问题") : QStringLiteral("发现 %1 个问题").arg(problems.size()));
    // Only problems decides the status: a bank with nothing but reminders, such as one about the
    // default password, still ends with 0.
    return problems.isEmpty() ? ExitStatus::Done : ExitStatus::ProblemsFound;
}

} // namespace

const Command& checkCommand()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Both positional limits keep their default of 0, so parseArguments refuses any
    // argument that is not an option.
    static const Command command{
        .name = QStringLiteral("check"),
        .summary = QStringLiteral("检查题库里的问题"),
        .help = QStringLiteral("用法：quizdraw-bank check [--bank 路径]\n"
                               "打开题库，检查题目表和各列是否齐全，并报告：题干或答案为空的题、同一组别里重复的题号、\n"
                               "题库里有但组别列表文件（程序目录下 data/组别列表.txt）没有的组别，以及反过来的情况；\n"
                               "显示设置文件（data/字号大小.ini）里不是 1 到 2000 之间整数的尺寸；\n"
                               "比赛设置文件（data/比赛.ini）里写错的行（队伍、抢答键、计分规则、开始分数）。\n"
                               "没有问题时退出码为 0，发现问题时为 3，无法检查时为 1。\n")
              + bankOptionHelp(),
        .failed = QStringLiteral("检查失败"),
        .readsOnly = true,
        .run = run,
    };
    return command;
}
