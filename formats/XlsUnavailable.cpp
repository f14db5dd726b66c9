// Excel 97-2003 workbooks in a build without FreeXL (the Windows build: the
// library is not built for it): reading one says how to convert it.
#include "formats/XlsReader.h"

#include "core/files/Files.h"

bool readXlsFile(const QString& path, const QString&, SourceTable*, QString* error)
{
    *error = QStringLiteral("这个版本的程序不能读取 Excel 97-2003 工作簿（.xls）%1。请用 Excel 或 WPS 表格打开它，"
                            "另存为 Excel 工作簿（.xlsx），再导入另存的文件。")
                 .arg(shownPath(path));
    return false;
}
