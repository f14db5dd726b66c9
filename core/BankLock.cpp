#include "core/BankLock.h"

#include <QFileInfo>

BankLock::BankLock(const QString& bankPath)
    : path_(lockFilePathFor(bankPath))
    , file_(path_)
{
    // A program keeps its lock for hours; the lock's age must never make it
    // look abandoned. Only a holder that is no longer running does.
    file_.setStaleLockTime(0);
}

QString BankLock::lockFilePathFor(const QString& bankPath)
{
    return QFileInfo(bankPath).absoluteFilePath() + QStringLiteral(".lock");
}

BankLock::Outcome BankLock::tryLock()
{
    holderPid_ = 0;
    if (file_.isLocked())
        return Outcome::Taken;
    if (file_.tryLock(0))
        return Outcome::Taken;
    if (file_.error() != QLockFile::LockFailedError)
        return Outcome::Unavailable;
    QString host;
    QString application;
    if (!file_.getLockInfo(&holderPid_, &host, &application))
        holderPid_ = 0;
    return Outcome::HeldByOther;
}

QString bankInUseNotice(const QString& bankPath, qint64 pid)
{
    const QString who = pid > 0 ? QStringLiteral("另一个正在运行的抽题程序（进程号 %1）").arg(pid)
                                : QStringLiteral("另一个正在运行的抽题程序");
    return QStringLiteral("题库 %1 正被%2使用，同一个题库不能同时打开两个抽题程序，否则同一道题可能被抽到两次。"
                          "本程序将退出。请切换到已经打开的那个程序；如果找不到它，请先结束进程 %3 再启动。")
        .arg(QFileInfo(bankPath).absoluteFilePath(), who, pid > 0 ? QString::number(pid) : QStringLiteral("quizdraw"));
}
