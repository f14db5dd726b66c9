// Access files in a build without mdbtools (the Windows build: the library
// is not built for it): every reading says how to get the table out
// instead.
#include "formats/MdbReader.h"

#include "core/files/Files.h"

namespace {

QString unavailable(const QString& path)
{
    return QStringLiteral("这个版本的程序不能直接读取 Access 数据库 %1。请在 Access 里打开它，"
                          "把题目表导出为 Excel 工作簿（.xlsx），再导入导出的工作簿。")
        .arg(shownPath(path));
}

} // namespace

bool readAccessTable(const QString& path, const QString&, SourceTable*, QString* error)
{
    *error = unavailable(path);
    return false;
}

bool accessTableNames(const QString& path, QStringList*, QString* error)
{
    *error = unavailable(path);
    return false;
}
