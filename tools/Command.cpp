/*
 * Splits a command line into positional arguments, option values and flags, and opens or locks the
 * bank that the resulting Arguments name. parseArguments fills the Arguments; bankPath() then
 * gives every helper here the same bank file. A command that rewrites the bank takes the lock with
 * lockForWriting before it connects. These helpers return false with the reason in *error, which
 * the command passes to fail() for its prefix and exit status; refuseExisting writes its own
 * failure.
 */
#include "tools/Command.h"

#include "core/bank/Schema.h"

#include <QDir>
#include <QFileInfo>

QString Arguments::bankPath() const
{
    return values.contains(QStringLiteral("--bank")) ? values.value(QStringLiteral("--bank")) : paths.bankFile();
}

int Command::fail(const ToolOutput& io, const QString& why, int status) const
{
    io.err(QStringLiteral("%1：%2").arg(failed, why));
    return status;
}

QString bankOptionHelp()
{
    return QStringLiteral("  --bank 路径   题库文件，默认是数据文件夹里的 数据库.db（where 显示它在哪里）\n");
}

bool parseArguments(const QStringList& args, const Command& command, Arguments* parsed, QString* error)
{
    // --bank and --help are added here, so a command takes both without listing them.
    const QStringList values = command.valueOptions + QStringList{QStringLiteral("--bank")};
    const QStringList flags = command.flagOptions + QStringList{QStringLiteral("--help")};
    bool onlyPositional = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Tested before the positional rule, which would otherwise take -h as an argument, as it
        // does any other single-dash word. After a bare -- even -h is positional.
        if (!onlyPositional && a == QStringLiteral("-h")) {
            parsed->flags.insert(QStringLiteral("--help"));
            continue;
        }
        if (onlyPositional || !a.startsWith(QStringLiteral("--"))) {
            parsed->positional << a;
            continue;
        }
        if (a == QStringLiteral("--")) {
            onlyPositional = true;
            continue;
        }
        QString name = a;
        QString value;
        bool inlineValue = false;
        // Only the first = splits, so --bank=a=b.db gives the name --bank and the value a=b.db.
        if (const qsizetype eq = a.indexOf(u'='); eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
            inlineValue = true;
        }
        if (values.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    *error = QStringLiteral("选项 %1 后面缺少值。").arg(name);
                    return false;
                }
                // The next argument is taken whatever it looks like, and ++i keeps the loop from
                // reading it again: --bank --help names a bank file called --help.
                value = args[++i];
            }
            parsed->values.insert(name, value);
        } else if (flags.contains(name) && !inlineValue) {
            parsed->flags.insert(name);
        } else {
            *error = QStringLiteral("不认识的选项 %1。").arg(a);
            return false;
        }
    }
    // Help skips the count check, so export --help works without a file. An unknown option has
    // already failed above.
    if (parsed->has(QStringLiteral("--help")))
        return true;
    if (parsed->positional.size() < command.minPositional || parsed->positional.size() > command.maxPositional) {
        *error = command.maxPositional == 0 ? QStringLiteral("这个命令不需要 %1 这样的参数。").arg(parsed->positional.join(u' '))
                                            : QStringLiteral("需要且只需要一个%1。").arg(command.positionalHint);
        return false;
    }
    return true;
}

bool connectToBank(const Arguments& a, DatabaseConnection* connection, QString* error, Use use)
{
    if (!connection->open(a.bankPath(), bankPassword(), error) || !verifyQuestionTable(*connection, error))
        return false;
    // Opening succeeds for a read-only bank as well, so a writer must be turned away here, and the
    // connection is closed before returning.
    if (use == Use::Write && connection->isReadOnly()) {
        *error = readOnlyReasonText(connection->readOnlyReason(), a.bankPath())
               + QStringLiteral("题库没有改动。请把题库放到可以写入的地方再运行。");
        connection->close();
        return false;
    }
    return true;
}

bool lockForWriting(const Arguments& a, BankLock& lock, QString* error)
{
    // The lock is tried even with --force, so a forced command still holds it when it is free.
    // Unavailable also lets the command go on, without a lock.
    const BankLock::Outcome outcome = lock.tryLock();
    if (outcome == BankLock::Outcome::Taken || outcome == BankLock::Outcome::Unavailable || a.has(QStringLiteral("--force")))
        return true;
    if (outcome == BankLock::Outcome::Failed) {
        *error = bankLockFailedNotice(a.bankPath(), lock.lockFilePath(), QStringLiteral("题库没有改动"))
               + QStringLiteral("确实要在没有锁时改动题库，请加 --force。");
        return false;
    }
    const QString pid = lock.holderPid() > 0 ? QString::number(lock.holderPid()) : QStringLiteral("未知");
    *error = QStringLiteral("题库 %1 正被抽题程序使用（进程号 %2），题库没有改动。请先退出抽题程序再运行；"
                            "确实要在它运行时改动题库，请加 --force。")
                 .arg(QFileInfo(a.bankPath()).absoluteFilePath(), pid);
    return false;
}

QString forceOptionHelp()
{
    return QStringLiteral("  --force       抽题程序正在使用题库时也照样改动（默认拒绝，以免同一道题被抽到两次）\n");
}

QString nearPath(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString relative = QDir::current().relativeFilePath(absolute);
    // From /a/b, the file /a/b/x.db is shown as x.db, while /a/x.db would be ../x.db and is shown
    // in full.
    return relative.startsWith(QStringLiteral("..")) ? absolute : relative;
}

bool refuseExisting(const Command& command, const Arguments& a, const QString& path, const ToolOutput& io)
{
    if (QFileInfo::exists(path) && !a.has(QStringLiteral("--overwrite"))) {
        command.fail(
            io,
            QStringLiteral("文件 %1 已经存在。要覆盖它请加 --overwrite，或换个文件名。").arg(QFileInfo(path).absoluteFilePath()));
        return true;
    }
    return false;
}
