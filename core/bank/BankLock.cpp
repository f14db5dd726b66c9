#include "core/bank/BankLock.h"

#include "core/files/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {

// Whether nobody can make a file in folder: read-only permissions or a
// read-only medium. A full disk is not read-only: it gets space back, and
// the copy that ran unlocked meanwhile would then share the bank.
bool folderReadOnly(const QString& folder)
{
#ifdef Q_OS_WIN
    return !canWriteInFolder(folder);
#else
    const QByteArray name = QFile::encodeName(folder);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return true;
    struct statvfs fs {};
    return ::statvfs(name.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
#endif
}

// Below this the lock file's few bytes may not fit, and neither may a draw's
// journal row: the disk counts as full.
constexpr qint64 kFullDiskBytes = 64 * 1024;

} // namespace

BankLock::BankLock(const QString& bankPath)
    : path_(lockFilePathFor(bankPath))
    , file_(path_)
{
    // A program keeps its lock for hours; the lock's age must never make it
    // look abandoned. Only a holder that is no longer running does.
    file_.setStaleLockTime(0);
}

QString BankLock::resolvedBankPath(const QString& bankPath)
{
    const QFileInfo info(bankPath);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Not made yet: it will be made where a link at this name points, in
    // the folder as resolved.
    const QFileInfo target(info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath());
    const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? target.absoluteFilePath() : QDir(folder).filePath(target.fileName());
}

QString BankLock::lockFilePathFor(const QString& bankPath)
{
    return resolvedBankPath(bankPath) + QStringLiteral(".lock");
}

BankLock::Outcome BankLock::tryLock()
{
    holderPid_ = 0;
    if (file_.isLocked())
        return Outcome::Taken;
    if (file_.tryLock(0))
        return Outcome::Taken;
    if (file_.error() == QLockFile::LockFailedError) {
        QString host;
        QString application;
        if (!file_.getLockInfo(&holderPid_, &host, &application))
            holderPid_ = 0;
        return Outcome::HeldByOther;
    }
    return folderReadOnly(QFileInfo(path_).absolutePath()) ? Outcome::Unavailable : Outcome::Failed;
}

namespace {

// The bank as the presenter named it, and the file it really is when a link stands between.
QString bankNamed(const QString& bankPath)
{
    const QString named = QFileInfo(bankPath).absoluteFilePath();
    const QString resolved = BankLock::resolvedBankPath(bankPath);
#ifdef Q_OS_WIN
    // The same file may be spelt in another case there.
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    return resolved.compare(named, sensitivity) == 0 ? named : QStringLiteral("%1（实际是 %2）").arg(named, resolved);
}

} // namespace

QString bankInUseNotice(const QString& bankPath, qint64 pid)
{
    const QString who = pid > 0 ? QStringLiteral("另一个正在运行的抽题程序（进程号 %1）").arg(pid)
                                : QStringLiteral("另一个正在运行的抽题程序");
    return QStringLiteral("题库 %1 正被%2使用，同一个题库不能同时打开两个抽题程序，否则同一道题可能被抽到两次。"
                          "本程序将退出。请切换到已经打开的那个程序；如果找不到它，请先结束进程 %3 再启动。")
        .arg(bankNamed(bankPath), who, pid > 0 ? QString::number(pid) : QStringLiteral("quizdraw"));
}

QString bankLockFailedNotice(const QString& bankPath, const QString& lockFilePath, const QString& refusal)
{
    const QString folder = QFileInfo(lockFilePath).absolutePath();
    const QStorageInfo disk(folder);
    const bool full = disk.isValid() && disk.bytesAvailable() < kFullDiskBytes;
    const QString why = full ? QStringLiteral("磁盘 %1 已经满了").arg(QDir::toNativeSeparators(disk.rootPath()))
                             : QStringLiteral("文件夹 %1 里不能新建这个文件").arg(folder);
    const QString remedy = full ? QStringLiteral("请先删掉或移走这个磁盘上不需要的文件，腾出空间后再试。")
                                : QStringLiteral("请检查这个文件夹能否写入、磁盘是否已满、是否已有同名的文件夹，然后再试。");
    return QStringLiteral("无法建立题库锁文件 %1：%2。题库 %3 没有这个锁，就不能保证只有一个抽题程序在用它，"
                          "同一道题可能被抽到两次，所以%4。%5")
        .arg(QFileInfo(lockFilePath).absoluteFilePath(), why, bankNamed(bankPath), refusal, remedy);
}
