// One program per bank: a lock file beside the bank, held by the program for
// its whole run and by the bank tool while it rewrites the bank.
#pragma once

#include <QLockFile>
#include <QString>

class BankLock {
public:
    // The lock of the bank at bankPath: the file beside the bank itself,
    // with symbolic links followed, plus ".lock", e.g. data/数据库.db.lock.
    explicit BankLock(const QString& bankPath);

    enum class Outcome {
        Taken,       // this process holds the lock until the object goes
        HeldByOther, // another live process holds it: holderPid() says which
        Unavailable, // the folder cannot be written (a read-only folder or medium): nobody can write the bank either
        Failed,      // the folder can be written but the lock could not be made (a full disk): the bank is not safe to use
    };
    // Never waits. A lock left by a process that has ended (killed, crashed)
    // is taken over.
    Outcome tryLock();
    void unlock() { file_.unlock(); }

    // The process that holds the lock, as tryLock() last found it; 0 when unknown.
    qint64 holderPid() const { return holderPid_; }
    QString lockFilePath() const { return path_; }

    // Every name of one bank file must meet the same lock: a data folder
    // whose 数据库.db is a symbolic link to another folder's bank locks that
    // bank, beside it. A bank not made yet is named by its resolved folder.
    // (A hard link is another name in another folder, with nothing to say
    // where the first name is; it is not covered.)
    static QString lockFilePathFor(const QString& bankPath);
    static QString resolvedBankPath(const QString& bankPath);

private:
    QString path_;
    QLockFile file_;
    qint64 holderPid_ = 0;
};

// What the presenter is told when another copy of the program holds the
// bank's lock: which bank, which process, what to do.
QString bankInUseNotice(const QString& bankPath, qint64 pid);

// What the presenter is told when the lock could not be made in a folder
// that can be written: which file, why as far as can be told, what was not
// done (refusal, e.g. "本程序不会启动") and what to do.
QString bankLockFailedNotice(const QString& bankPath, const QString& lockFilePath, const QString& refusal);
