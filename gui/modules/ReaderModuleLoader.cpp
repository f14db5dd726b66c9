/*
 * Fetches the readers module through the general module loader, and for a migration puts the old
 * bank's full path in front of the loader's message.
 */
#include "gui/modules/ReaderModuleLoader.h"

#include "gui/modules/ModuleLoader.h"

#include <QDir>
#include <QFileInfo>

ReaderModule* readerModule(QString* error)
{
    return loadModuleAs<ReaderModule>(QStringLiteral(QUIZDRAW_READER_MODULE), error);
}

ReaderModule* readerModuleForMigration(const QString& mdbPath, QString* error)
{
    QString moduleError;
    // On success *error stays untouched.
    if (auto* readers = readerModule(&moduleError))
        return readers;
    *error = QStringLiteral("无法迁移旧题库 %1：%2")
                 .arg(QDir::toNativeSeparators(QFileInfo(mdbPath).absoluteFilePath()), moduleError);
    return nullptr;
}
