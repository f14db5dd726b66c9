// passwd: a new password for the bank, or its conversion to the layout both SQLCipher versions read.
#include "tools/commands/Commands.h"

#include "tools/Command.h"

#include "core/bank/BankContents.h"
#include "core/bank/Database.h"
#include "core/bank/Schema.h"

#include <QFileInfo>

namespace {

// Runs while run holds the write lock and before it opens a connection: the conversion is given
// only the path and the current password. It takes no Command because its failures carry their own
// heading.
int migrateCommand(const Arguments& a, const ToolOutput& io)
{
    // The conversion is its own task and says so in its failures.
    auto fail = [&](const QString& why) {
        io.err(QStringLiteral("转换格式失败：%1").arg(why));
        return ExitStatus::Failed;
    };
    // Refused before the file is touched. The test is for the option being present, so an empty
    // value is refused too.
    if (a.values.contains(QStringLiteral("--new-password-env")))
        return fail(QStringLiteral("--migrate 只转换格式、不改密码，不能和 --new-password-env 一起用。"
                                   "请先转换，再运行 quizdraw-bank passwd 改密码。"));
    // Tells two kinds of success apart: a bank that already had the format also ends with Done,
    // but with a different message.
    bool converted = false;
    QString error;
    if (!convertToCompatibleFormat(a.bankPath(), bankPassword(), &converted, &error))
        return fail(error);
    io.out(converted
               ? QStringLiteral("已把题库 %1 转换为 SQLCipher 3 和 4 都能读的格式，密码没有改变。").arg(nearPath(a.bankPath()))
               : QStringLiteral("题库 %1 已经是 SQLCipher 3 和 4 都能读的格式，不需要转换。").arg(nearPath(a.bankPath())));
    return ExitStatus::Done;
}

int run(const Command& command, const Arguments& a, const ToolOutput& io)
{
    // Either way the bank file is rewritten: a program drawing from it would lose it.
    BankLock lock(a.bankPath());
    QString error;
    if (!lockForWriting(a, lock, &error))
        return command.fail(io, error);
    // Branches off after the lock and before connectToBank, so this command has no connection of
    // its own open during the conversion.
    if (a.has(QStringLiteral("--migrate")))
        return migrateCommand(a, io);
    DatabaseConnection connection;
    // The bank is opened before a new password is asked for, so one that cannot be opened fails
    // without any typing.
    if (!connectToBank(a, &connection, &error, Use::Write))
        return command.fail(io, error);

    QString password;
    // The option carries the name of a variable, not the password itself, which keeps the password
    // off the command line. An unset variable and an empty one both read as empty and are refused.
    if (a.values.contains(QStringLiteral("--new-password-env"))) {
        const QString variable = a.values.value(QStringLiteral("--new-password-env"));
        password = qEnvironmentVariable(variable.toLocal8Bit().constData());
        if (password.isEmpty())
            return command.fail(io, QStringLiteral("环境变量 %1 没有设置或是空的。请先设置它为新密码。").arg(variable));
    } else {
        // There are two ways to have no terminal: no reader was supplied at all, or the reader
        // returns no value, as it does when standard input is not a terminal.
        if (!io.readSecret)
            return command.fail(io, QStringLiteral("没有终端可以输入新密码。请用 --new-password-env 变量名 给出新密码。"));
        const std::optional<QString> first = io.readSecret(QStringLiteral("新密码："));
        if (!first)
            return command.fail(io, QStringLiteral("没有终端可以输入新密码。请用 --new-password-env 变量名 给出新密码。"));
        // Input that ends at the second prompt counts as a mismatch. Nothing has been changed in
        // the bank at this point.
        const std::optional<QString> second = io.readSecret(QStringLiteral("再输入一次新密码："));
        if (!second || *first != *second)
            return command.fail(io, QStringLiteral("两次输入的新密码不一样，密码没有修改。请重新运行 passwd。"));
        password = *first;
        // Two empty entries match each other, so the comparison above lets them through and this
        // test has to stop them.
        if (password.isEmpty())
            return command.fail(io, QStringLiteral("新密码不能是空的，密码没有修改。"));
    }

    if (!changeBankPassword(connection, password, &error))
        return command.fail(io, error);
    // Closed first, so that the check below is a fresh open by path and not a look through the
    // connection that was already unlocked.
    connection.close();
    const QString file = QFileInfo(a.bankPath()).absoluteFilePath();
    // Proves the file opens with the new password before saying so.
    DatabaseConnection check;
    // A failure here comes after changeBankPassword has succeeded, so unlike the earlier messages
    // this one does not say the password is unchanged.
    if (!check.open(a.bankPath(), password, &error) || !verifyQuestionTable(check, &error))
        return command.fail(io, QStringLiteral("题库 %1 用新密码打不开（%2）。").arg(file, error));
    io.out(QStringLiteral("已修改题库 %1 的密码。请把设置 QUIZDRAW_BANK_PASSWORD 改为新密码，程序才能打开题库。")
               .arg(nearPath(a.bankPath())));
    return ExitStatus::Done;
}

} // namespace

const Command& passwdCommand()
{
    // --new-password-env takes a value and is looked up in a.values; --migrate and --force are
    // plain flags asked for with a.has.
    static const Command command{
        .name = QStringLiteral("passwd"),
        .summary = QStringLiteral("修改题库的密码"),
        .help = QStringLiteral("用法：quizdraw-bank passwd [--new-password-env 变量名 | --migrate] [--force] [--bank 路径]\n"
                               "修改题库文件的密码。当前密码取自设置 QUIZDRAW_BANK_PASSWORD（未设置时为默认密码）。\n"
                               "新密码在终端上输入两次（不显示），或取自 --new-password-env 指定的环境变量。\n"
                               "改好后，程序和本工具都要用新密码：请把设置 QUIZDRAW_BANK_PASSWORD 改为新密码。\n"
                               "  --migrate  不改密码，把 SQLCipher 4 自身格式的题库转换为 SQLCipher 3 和 4 都能读的格式\n"
                               "             （需要在装有 SQLCipher 4 的电脑上运行）\n")
              + forceOptionHelp() + bankOptionHelp(),
        .valueOptions = {QStringLiteral("--new-password-env")},
        .flagOptions = {QStringLiteral("--migrate"), QStringLiteral("--force")},
        .failed = QStringLiteral("修改密码失败"),
        .run = run,
    };
    return command;
}
