/*
 * Checks the source file's first bytes for the Access format, then hands the whole move to the
 * general importer.
 */
#include "formats/AccessMigration.h"

#include "core/bank/Database.h"
#include "core/bank/Schema.h"
#include "formats/Import.h"

#include <QFile>
#include <QFileInfo>

bool migrateAccessBank(const QString& mdbPath, const QString& dbPath, QString* error, const ImportControl& control)
{
    // Only an Access file is taken, whatever its name says.
    QFile file(mdbPath);
    // A file that can't be opened skips this check and goes on to the import call, whose result is
    // returned.
    if (file.open(QIODevice::ReadOnly) && detectFileFormat(file.peek(64)) != FileFormat::Access) {
        *error = QStringLiteral("文件 %1 不是 Access 数据库，无法从它迁移题库。").arg(QFileInfo(mdbPath).absoluteFilePath());
        return false;
    }
    file.close();
    int imported = 0;
    return importFileIntoBank(mdbPath, ReadOptions{QString(), kQuestionTable}, dbPath, bankPassword(), ImportMode::Refuse,
                              &imported, error, control);
}
