// One program per bank: a lock file beside the bank, held by the program for
// its whole run and by the bank tool while it rewrites the bank.
#pragma once

#include <QLockFile>
#include <QString>

class BankLock {
public:
    // The lock of the bank at bankPath: the file bankPath + ".lock", e.g.
    // data/数据库.db.lock.
    explicit BankLock(const QString& bankPath);

    enum class Outcome {
        Taken,       // this process holds the lock until the object goes
        HeldByOther, // another live process holds it: holderPid() says which
        Unavailable, // no lock can be made there (a read-only folder): nobody can write the bank either
    };
    // Never waits. A lock left by a process that has ended (killed, crashed)
    // is taken over.
    Outcome tryLock();
    void unlock() { file_.unlock(); }

    // The process that holds the lock, as tryLock() last found it; 0 when unknown.
    qint64 holderPid() const { return holderPid_; }
    QString lockFilePath() const { return path_; }

    static QString lockFilePathFor(const QString& bankPath);

private:
    QString path_;
    QLockFile file_;
    qint64 holderPid_ = 0;
};

// What the presenter is told when another copy of the program holds the
// bank's lock: which bank, which process, what to do.
QString bankInUseNotice(const QString& bankPath, qint64 pid);
