#include "core/bank/BankIdentity.h"

#include "core/bank/QuestionStore.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QDir>
#include <qt_windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

BankIdentity BankIdentity::of(const QString& path)
{
#ifdef Q_OS_WIN
    // The volume's serial number and the file's index are Windows' device
    // and inode. The sharing modes let SQLite and a copier go on meanwhile.
    BankIdentity identity;
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return identity;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info)) {
        identity.device_ = info.dwVolumeSerialNumber;
        identity.inode_ = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        char header[16];
        DWORD got = 0;
        if (ReadFile(file, header, sizeof header, &got, nullptr) && got > 0)
            identity.header_ = QByteArray(header, int(got));
    }
    CloseHandle(file);
    return identity;
#else
    BankIdentity identity;
    // One descriptor for both, so the bytes read belong to the inode stated.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return identity;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        identity.device_ = quint64(st.st_dev);
        identity.inode_ = quint64(st.st_ino);
        char header[16];
        const ssize_t got = ::pread(fd, header, sizeof header, 0);
        if (got > 0)
            identity.header_ = QByteArray(header, int(got));
    }
    ::close(fd);
    return identity;
#endif
}

bool followReplacedBank(QuestionStore& store, QString* notice)
{
    if (!store.isOpen())
        return false;
    const QString path = store.path();
    if (BankIdentity::of(path) == store.identity())
        return false;
    const QString shown = QFileInfo(path).absoluteFilePath();
    const QString password = store.password();
    // Between two draws the connection holds no lock and no journal, so
    // closing it writes nothing, to the old file or to the new one.
    store.close();
    if (!QFileInfo::exists(path)) {
        *notice = QStringLiteral("题库文件 %1 被删除或移走了，不能再抽题。请把题库放回原处，然后重新启动本程序。").arg(shown);
        return true;
    }
    QString error;
    if (!store.open(path, password, &error)) {
        *notice = QStringLiteral("题库文件 %1 被换成了另一个文件，但新的文件打不开：%2").arg(shown, error);
        return true;
    }
    *notice = QStringLiteral("题库文件 %1 被换成了另一个文件。已改用新的题库抽题，题数按新题库重新统计；"
                             "之前抽过的题不能再撤销。如果换错了文件，请把原来的题库放回去。")
                  .arg(shown);
    return true;
}
