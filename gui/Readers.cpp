/*
 * Loads the readers module, and for a migration wraps the load error in a message that names the
 * old bank.
 */
#include "gui/Readers.h"

#include "gui/Modules.h"

#include <QDir>
#include <QFileInfo>

ReaderModule* readersModule(QString* error)
{
    return loadModuleAs<ReaderModule>(QStringLiteral(QUIZDRAW_READER_MODULE), error);
}

ReaderModule* readersForMigration(const QString& mdbPath, QString* error)
{
    QString moduleError;
    // On success *error is left untouched.
    if (auto* readers = readersModule(&moduleError))
        return readers;
    *error = QStringLiteral("无法迁移旧题库 %1：%2")
                 .arg(QDir::toNativeSeparators(QFileInfo(mdbPath).absoluteFilePath()), moduleError);
    return nullptr;
}
