#include "core/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool createPrivateFile(const QString& path, bool* created, QString* error)
{
    *created = false;
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL: the mode only counts when this call makes the file, so an
    // existing file is never truncated or changed.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        // The umask can only take bits away, but a file made by an earlier
        // run with another mode must not be trusted either: set it exactly.
        const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
        const int code = errno;
        ::close(fd);
        if (!ok) {
            ::unlink(name.constData());
            *error = QStringLiteral("无法设置文件 %1 的权限（%2）。").arg(QFileInfo(path).absoluteFilePath(), systemReason(code));
            return false;
        }
        *created = true;
        return true;
    }
    if (errno == EEXIST && QFileInfo(path).isFile())
        return true;
    *error = QStringLiteral("无法创建文件 %1（%2）。请检查文件夹是否存在、是否有写入权限。")
                 .arg(QFileInfo(path).absoluteFilePath(), systemReason(errno));
    return false;
}

namespace {

bool save(const QString& path, const QByteArray& bytes, bool privateToOwner, QString* why)
{
    QSaveFile file(path);
    // The new copy is restricted before it holds anything. write() only fills
    // a buffer and reports success; a full disk shows at the flush, which
    // commit() would pass over and rename a short file into place.
    if (file.open(QIODevice::WriteOnly)
        && (!privateToOwner || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        && file.write(bytes) == bytes.size() && file.flush() && file.commit())
        return true;
    *why = file.errorString();
    return false;
}

} // namespace

bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* why)
{
    return save(path, bytes, false, why);
}

bool savePrivateFile(const QString& path, const QByteArray& contents, QString* error)
{
    QString why;
    if (save(path, contents, true, &why))
        return true;
    *error = QStringLiteral("无法写入文件 %1（%2）。原来的文件没有改动；请检查文件夹是否有写入权限、磁盘是否已满。")
                 .arg(QFileInfo(path).absoluteFilePath(), why);
    return false;
}

bool canWriteFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool canWriteInFolder(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quizdraw-probe-XXXXXX")));
    return probe.open();
}

QString shownPath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}
