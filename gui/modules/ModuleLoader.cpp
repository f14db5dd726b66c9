/*
 * Finds a plugin file by name in an ordered list of folders and returns its root object. The first
 * folder that holds the file decides the outcome, and a failure comes back as null with a message
 * for the user.
 */
#include "gui/modules/ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

QStringList moduleDirectories()
{
    const QString program = QCoreApplication::applicationDirPath();
    QStringList dirs{program};
    // Both paths are cleaned before the comparison, so a folder spelled two ways is searched and
    // reported once.
    for (const QString& installed : {QDir::cleanPath(program + QStringLiteral("/" QUIZDRAW_MODULE_DIR_FROM_BIN)),
                                     QDir::cleanPath(QStringLiteral(QUIZDRAW_MODULE_DIR))})
        if (!dirs.contains(installed))
            dirs << installed;
    return dirs;
}

QObject* loadModule(const QString& fileName, QString* error, const QStringList& dirs)
{
    for (const QString& dir : dirs) {
        const QString path = QDir(dir).filePath(fileName);
        if (!QFileInfo::exists(path))
            continue;
        QPluginLoader loader(path);
        // Never unloaded: a library unloaded at exit takes its thread-local
        // storage with it while the sound system's threads may still use it.
        loader.setLoadHints(QLibrary::PreventUnloadHint);
        if (QObject* module = loader.instance())
            return module;
        *error = QStringLiteral("无法载入程序模块 %1：%2。请重新安装知识竞赛抽题程序。")
                     .arg(QDir::toNativeSeparators(path), loader.errorString());
        // A file that exists but does not load ends the search: a later folder's copy is not
        // tried, and the message names the broken one.
        return nullptr;
    }
    QStringList shown;
    for (const QString& dir : dirs)
        shown << QDir::toNativeSeparators(dir);
    *error = QStringLiteral("找不到程序模块 %1（找过 %2）。请重新安装知识竞赛抽题程序。")
                 .arg(fileName, shown.join(QStringLiteral("、")));
    return nullptr;
}
