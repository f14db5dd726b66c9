#include "core/SaveFile.h"

#include <QSaveFile>

bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* why)
{
    QSaveFile file(path);
    // write() only fills a buffer and reports success; a full disk shows at
    // the flush, which commit() would pass over and rename a short file into
    // place.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit())
        return true;
    *why = file.errorString();
    return false;
}
