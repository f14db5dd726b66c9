#include "core/files/DataFolder.h"

#include "core/files/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <direct.h>
#endif

namespace {

// A folder only its owner may enter; sets errno when it fails.
int makeOwnFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    // No mode bits there: the folder takes the access list of %APPDATA%,
    // which lets in the user, the administrators and the system only.
    return ::_wmkdir(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(folder).utf16()));
#else
    return ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
#endif
}

QString userDataLocation()
{
#ifdef Q_OS_WIN
    // Qt names %APPDATA% only with the running program's name after it; both
    // programs share one folder, so the name is cut off again (neither sets
    // an organisation, which would add a second level).
    return QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).path();
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

// The package puts the shared files at a fixed place relative to the
// executables, so an unpacked or relocated tree finds its own first. A
// program folder in the portable layout ships them itself, in the same
// data/ and image/.
QString shippedFolderFor(const QString& programDirectory)
{
    if (QFileInfo(programDirectory + QStringLiteral("/image")).isDir())
        return programDirectory;
    const QString beside = QDir::cleanPath(programDirectory + QStringLiteral("/" QUIZDRAW_SHARE_RELATIVE));
    if (QFileInfo(beside).isDir())
        return beside;
    return QStringLiteral(QUIZDRAW_SHARE_DIR);
}

QString absolute(const QString& base, const QString& path)
{
    return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

bool copyWhenMissing(const QString& from, const QString& to, QString* error)
{
    if (QFileInfo::exists(to) || !QFileInfo::exists(from))
        return true;
    QFile source(from);
    QByteArray bytes;
    if (source.open(QIODevice::ReadOnly))
        bytes = source.readAll();
    bool created = false;
    if (source.error() == QFileDevice::NoError && createPrivateFile(to, &created, error)) {
        // created false: another start made it meanwhile, and that one stays.
        if (!created)
            return true;
        QFile target(to);
        if (target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size() && target.flush())
            return true;
        QFile::remove(to);
    }
    *error = QStringLiteral("无法把 %1 复制到数据文件夹 %2。请检查该文件夹的写入权限和磁盘空间。")
                 .arg(from, QFileInfo(to).absolutePath());
    return false;
}

} // namespace

DataFolderSources processDataFolderSources(const QString& option)
{
    const QString program = QCoreApplication::applicationDirPath();
    return {program,
            QDir::currentPath(),
            option,
            qEnvironmentVariable(kDataFolderVariable),
            userDataLocation() + QLatin1Char('/') + QString::fromUtf16(kDataFolderName),
            shippedFolderFor(program)};
}

DataFolder chooseDataFolder(const DataFolderSources& sources)
{
    DataFolder data;
    data.shippedFolder = sources.shippedFolder;
    if (!sources.option.isEmpty()) {
        data.reason = DataFolderReason::Option;
        data.folder = absolute(sources.currentDirectory, sources.option);
    } else if (!sources.environment.isEmpty()) {
        data.reason = DataFolderReason::Environment;
        data.folder = absolute(sources.currentDirectory, sources.environment);
    } else if (QFileInfo(sources.programDirectory + QStringLiteral("/data")).isDir()) {
        data.reason = DataFolderReason::Portable;
        data.paths = ProgramPaths::at(sources.programDirectory, sources.currentDirectory);
        data.folder = data.paths.dataFolder();
        return data;
    } else {
        data.reason = DataFolderReason::Installed;
        data.folder = QDir::cleanPath(sources.userFolder);
    }
    data.paths = ProgramPaths::inFolder(data.folder, sources.shippedFolder);
    return data;
}

QString dataFolderReasonText(DataFolderReason reason)
{
    switch (reason) {
    case DataFolderReason::Option:
        return QStringLiteral("命令行的 --data 指定了它");
    case DataFolderReason::Environment:
        return QStringLiteral("环境变量 %1 指定了它").arg(QLatin1String(kDataFolderVariable));
    case DataFolderReason::Portable:
        return QStringLiteral("程序所在的文件夹里有 data/，按便携方式使用它");
    case DataFolderReason::Installed:
        return QStringLiteral("程序是安装的，使用当前用户自己的数据文件夹");
    }
    return {};
}

bool prepareDataFolder(const DataFolder& data, bool* sampleBankNeeded, QString* error)
{
    *sampleBankNeeded = false;
    const QString& folder = data.folder;
    switch (data.reason) {
    case DataFolderReason::Portable:
        return true;
    case DataFolderReason::Option:
    case DataFolderReason::Environment:
        if (!QFileInfo(folder).isDir()) {
            *error = QStringLiteral("数据文件夹 %1 不存在（%2）。请先建好这个文件夹，或改用另一个文件夹。")
                         .arg(folder, dataFolderReasonText(data.reason));
            return false;
        }
        break;
    case DataFolderReason::Installed:
        // mkdir's mode only counts for the folder it makes; a parent it makes
        // on the way (~/.local/share) gets the usual mode, as other programs expect.
        if (!QFileInfo(folder).isDir()
            && (!QDir().mkpath(QFileInfo(folder).path()) || (makeOwnFolder(folder) != 0 && errno != EEXIST))) {
            *error = QStringLiteral("无法创建数据文件夹 %1（%2）。请检查主目录的写入权限，"
                                    "或用 --data 指定一个可以写入的文件夹。")
                         .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        break;
    }
    if (!canWriteInFolder(folder)) {
        *error = QStringLiteral("数据文件夹 %1 不能写入，题库、设置和抽题记录都无法保存。"
                                "请检查它的写入权限（或 U 盘的写保护），或用 --data 指定另一个文件夹。")
                     .arg(folder);
        return false;
    }
    if (data.reason != DataFolderReason::Installed)
        return true;
    const QString shipped = data.shippedFolder + QStringLiteral("/data");
    // The example of 比赛.ini goes beside it under its own name: teams count
    // only once the presenter makes a 比赛.ini.
    for (const QString& file : {data.paths.groupListFile(), data.paths.displaySettingsFile(),
                                data.paths.fileFolder + QStringLiteral("/比赛示例.ini")}) {
        if (!copyWhenMissing(shipped + QLatin1Char('/') + QFileInfo(file).fileName(), file, error))
            return false;
    }
    *sampleBankNeeded = !QFileInfo::exists(data.paths.bankFile());
    return true;
}

bool dataFolderReadable(const DataFolder& data, QString* error)
{
    if (data.reason != DataFolderReason::Option && data.reason != DataFolderReason::Environment)
        return true;
    if (QFileInfo(data.folder).isDir())
        return true;
    *error = QStringLiteral("数据文件夹 %1 不存在（%2）。请先建好这个文件夹，或改用另一个文件夹。")
                 .arg(data.folder, dataFolderReasonText(data.reason));
    return false;
}

QString sampleBankSource(const DataFolder& data)
{
    return data.shippedFolder + QStringLiteral("/data/示例题库.csv");
}

QString sampleBankNotice(const QString& why)
{
    return QStringLiteral("没能建立示例题库：%1 可以用 quizdraw-bank import 文件 导入自己的题库。").arg(why);
}

void removeStaleSaves(const ProgramPaths& paths)
{
    for (const QString& file : {paths.groupListFile(), paths.displaySettingsFile()})
        removeStaleSaveFiles(file);
}
