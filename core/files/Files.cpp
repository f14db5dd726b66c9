#include "core/files/Files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#ifdef Q_OS_WIN
#include <QRandomGenerator>
#include <qt_windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString cannotCreateText(const QString& path, const QString& reason)
{
    return QStringLiteral("无法创建文件 %1（%2）。请检查文件夹是否存在、是否有写入权限。")
        .arg(QFileInfo(path).absoluteFilePath(), reason);
}

} // namespace

std::function<bool(SaveStep)> saveStepFails;

#ifdef Q_OS_WIN

// Windows has no owner-only mode bits: a file made here takes the access
// list of its folder, which under the user's profile (%APPDATA%) lets only
// the user, the administrators and the system in. A portable folder on a
// USB stick keeps what its file system allows (FAT: everyone).
namespace {

const wchar_t* native(const QString& path)
{
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

QString windowsReason(DWORD code)
{
    return qt_error_string(int(code));
}

bool stepFails(SaveStep step)
{
    if (saveStepFails && saveStepFails(step)) {
        SetLastError(ERROR_WRITE_FAULT);
        return true;
    }
    return false;
}

HANDLE createNewFile(const QString& path)
{
    return CreateFileW(native(QDir::toNativeSeparators(path)), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool writeAll(HANDLE file, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 30));
        if (!WriteFile(file, at, chunk, &written, nullptr) || written == 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

// The name a killed save leaves is the one removeStaleSaveFiles looks for:
// path, a dot and six letters or digits.
QString temporaryNameFor(const QString& path)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = path + QLatin1Char('.');
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
    return name;
}

bool prepare(const QString& path, const QByteArray& bytes, bool, QString* temporaryName, QString* why)
{
    QString temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD code = ERROR_WRITE_FAULT;
    if (!stepFails(SaveStep::Create)) {
        for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
            temporary = temporaryNameFor(path);
            file = createNewFile(temporary);
            code = GetLastError();
            if (file == INVALID_HANDLE_VALUE && code != ERROR_FILE_EXISTS)
                break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        *why = windowsReason(code);
        return false;
    }
    // WriteFile only fills the cache; the flush is where a full disk or a
    // failing stick shows, and the move must not come before it.
    const bool written = !stepFails(SaveStep::Write) && writeAll(file, bytes) && !stepFails(SaveStep::Sync)
                      && FlushFileBuffers(file);
    code = GetLastError();
    const bool closed = CloseHandle(file);
    if (written && !closed)
        code = GetLastError();
    if (written && closed) {
        *temporaryName = temporary;
        return true;
    }
    DeleteFileW(native(QDir::toNativeSeparators(temporary)));
    *why = windowsReason(code);
    return false;
}

bool commit(const QString& temporary, const QString& path, QString* why)
{
    if (stepFails(SaveStep::Rename)) {
        *why = windowsReason(GetLastError());
        return false;
    }
    return replaceFile(temporary, path, why);
}

void discard(const QString& temporary)
{
    DeleteFileW(native(QDir::toNativeSeparators(temporary)));
}

} // namespace

bool createPrivateFile(const QString& path, bool* created, QString* error)
{
    *created = false;
    // CREATE_NEW: an existing file is never truncated or changed.
    const HANDLE file = createNewFile(path);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        *created = true;
        return true;
    }
    const DWORD code = GetLastError();
    if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) && QFileInfo(path).isFile())
        return true;
    *error = cannotCreateText(path, windowsReason(code));
    return false;
}

bool replaceFile(const QString& from, const QString& to, QString* why)
{
    // WRITE_THROUGH: the call returns once the move is on the disk.
    if (MoveFileExW(native(QDir::toNativeSeparators(from)), native(QDir::toNativeSeparators(to)),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *why = windowsReason(GetLastError());
    return false;
}

bool canWriteFile(const QString& path)
{
    // Opened for writing and closed again: unlike POSIX locks, SQLite's
    // locks on Windows belong to their own handle, so this disturbs none.
    const HANDLE file = CreateFileW(native(QDir::toNativeSeparators(path)), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

#else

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
    *error = cannotCreateText(path, systemReason(errno));
    return false;
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

namespace {

bool stepFails(SaveStep step)
{
    if (saveStepFails && saveStepFails(step)) {
        errno = EIO;
        return true;
    }
    return false;
}

// Makes a rename in folder survive a power cut. Some file systems cannot
// sync a folder at all; the file itself is already on disk then.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool prepare(const QString& path, const QByteArray& bytes, bool privateToOwner, QString* temporaryName, QString* why)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    // mkostemp makes the file readable by its owner only, before it holds anything.
    const int fd = stepFails(SaveStep::Create) ? -1 : ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *why = systemReason(errno);
        return false;
    }
    struct stat old {};
    mode_t mode = S_IRUSR | S_IWUSR;
    if (!privateToOwner)
        mode = ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : (S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    // write() only fills the page cache; the sync is where a full disk or a
    // failing stick shows, and the rename must not come before it.
    const bool written = ::fchmod(fd, mode) == 0 && !stepFails(SaveStep::Write) && writeAll(fd, bytes.constData(), bytes.size())
                      && !stepFails(SaveStep::Sync) && ::fsync(fd) == 0;
    int code = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed)
        code = errno;
    if (written && closed) {
        *temporaryName = QFile::decodeName(temporary);
        return true;
    }
    ::unlink(temporary.constData());
    *why = systemReason(code);
    return false;
}

bool commit(const QString& temporary, const QString& path, QString* why)
{
    if (stepFails(SaveStep::Rename)) {
        *why = systemReason(errno);
        return false;
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        *why = systemReason(errno);
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

void discard(const QString& temporary)
{
    ::unlink(QFile::encodeName(temporary).constData());
}

} // namespace

bool replaceFile(const QString& from, const QString& to, QString* why)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *why = systemReason(errno);
        return false;
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

bool canWriteFile(const QString& path)
{
    // Asked without opening the file: closing any descriptor of a file drops
    // every POSIX lock this process holds on it, and another connection to
    // the bank in this process may be in the middle of a transaction.
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

#endif

namespace {

bool save(const QString& path, const QByteArray& bytes, bool privateToOwner, QString* why)
{
    QString temporary;
    if (!prepare(path, bytes, privateToOwner, &temporary, why))
        return false;
    if (commit(temporary, path, why))
        return true;
    discard(temporary);
    return false;
}

QString named(const FileToSave& file)
{
    return QStringLiteral("%1 %2").arg(file.kind, shownPath(file.path));
}

QString namedList(const QList<FileToSave>& files)
{
    QStringList names;
    for (const FileToSave& file : files)
        names << named(file);
    return names.join(QStringLiteral("、"));
}

} // namespace

bool saveFilesTogether(const QList<FileToSave>& files, QString* error)
{
    // Every new content and, for each file renamed before another, its old
    // content are on disk beside their files before the first rename: what
    // is left to fail is a rename, and a file already replaced is put back
    // by one rename more.
    QStringList temporaries;
    QList<std::optional<QString>> restores; // a kept copy, or nothing when the file was not there
    auto discardAll = [&] {
        for (const QString& t : std::as_const(temporaries))
            discard(t);
        for (const std::optional<QString>& r : std::as_const(restores))
            if (r)
                discard(*r);
    };
    QString why;
    for (qsizetype i = 0; i < files.size(); ++i) {
        QString temporary;
        if (!prepare(files[i].path, files[i].bytes, false, &temporary, &why)) {
            discardAll();
            *error = QStringLiteral("无法写入%1（%2）。设置没有保存，%3都没有改动。请检查 data 目录是否可写、磁盘是否已满，"
                                    "然后再保存一次。")
                         .arg(named(files[i]), why, namedList(files));
            return false;
        }
        temporaries << temporary;
    }
    for (qsizetype i = 0; i + 1 < files.size(); ++i) {
        std::optional<QString> restore;
        QFile old(files[i].path);
        if (QFileInfo(files[i].path).isFile()) {
            QString kept;
            const bool read = old.open(QIODevice::ReadOnly);
            const QByteArray bytes = read ? old.readAll() : QByteArray();
            old.close();
            if (!read || old.error() != QFileDevice::NoError || !prepare(files[i].path, bytes, false, &kept, &why)) {
                restores << std::nullopt;
                discardAll();
                *error = QStringLiteral("无法为%1留一份原来的内容（%2）。设置没有保存，%3都没有改动。"
                                        "请检查 data 目录是否可写、磁盘是否已满，然后再保存一次。")
                             .arg(named(files[i]), why.isEmpty() ? old.errorString() : why, namedList(files));
                return false;
            }
            restore = kept;
        }
        restores << restore;
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (commit(temporaries[i], files[i].path, &why)) {
            temporaries[i].clear();
            continue;
        }
        const QString failedWhy = why;
        // Put back, last first, what this save already replaced.
        QList<FileToSave> stillNew;
        for (qsizetype j = i - 1; j >= 0; --j) {
            const std::optional<QString>& restore = restores[j];
            const bool back = restore ? commit(*restore, files[j].path, &why) : QFile::remove(files[j].path);
            if (back && restore)
                restores[j].reset();
            if (!back)
                stillNew.prepend(files[j]);
        }
        for (qsizetype j = i; j < files.size(); ++j)
            discard(temporaries[j]);
        for (const std::optional<QString>& r : std::as_const(restores))
            if (r)
                discard(*r);
        if (stillNew.isEmpty()) {
            *error = QStringLiteral("无法保存%1（%2）。设置没有保存，%3都还是原来的内容。请检查 data 目录是否可写、"
                                    "磁盘是否已满，然后再保存一次。")
                         .arg(named(files[i]), failedWhy, namedList(files));
        } else {
            QList<FileToSave> unchanged;
            for (const FileToSave& file : files)
                if (!stillNew.contains(file))
                    unchanged << file;
            *error = QStringLiteral("设置只保存了一部分：%1已经是新的设置，%2还是原来的内容（%3）。"
                                    "请检查 data 目录是否可写、磁盘是否已满，然后再保存一次。")
                         .arg(namedList(stillNew), namedList(unchanged), failedWhy);
        }
        return false;
    }
    for (const std::optional<QString>& r : std::as_const(restores))
        if (r)
            discard(*r);
    return true;
}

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

bool canWriteInFolder(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quizdraw-probe-XXXXXX")));
    return probe.open();
}

QStringList removeStaleSaveFiles(const QString& path)
{
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    const QString prefix = file.fileName() + QLatin1Char('.');
    // Compared by hand rather than through a name filter: a filter is a
    // regular expression, whose library this check, on every start, would
    // otherwise be the only one to load.
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity nameCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity nameCase = Qt::CaseSensitive;
#endif
    auto isOwnSuffix = [](QStringView suffix) {
        return suffix.size() == 6 && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
                   return c.unicode() < 0x80 && std::isalnum(static_cast<unsigned char>(c.unicode()));
               });
    };
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-60);
    QStringList removed;
    QDirIterator entries(folder.path(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo candidate = entries.fileInfo();
        const QString name = candidate.fileName();
        if (!name.startsWith(prefix, nameCase) || !isOwnSuffix(QStringView(name).mid(prefix.size()))
            || candidate.lastModified() > settled)
            continue;
        if (QFile::remove(candidate.filePath()))
            removed << name;
    }
    removed.sort();
    return removed;
}

QByteArray libraryFileName(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

QString shownPath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}
