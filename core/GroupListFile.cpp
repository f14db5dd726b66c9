#include "core/GroupListFile.h"

#include "core/Files.h"

#include <QFile>
#include <QFileInfo>

DecodedText readGroupListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeText(file.readAll());
}

QStringList splitGroups(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}

bool writeGroupListFile(const QString& path, const QString& text, QString* error)
{
    // Read again rather than remembered from the opening: the file on disk
    // now decides. A missing or plain-ASCII file takes the Chinese code page
    // the group list has always been kept in.
    const DecodedText onDisk = readGroupListFile(path);
    const QByteArray bytes = encodeText(text, onDisk.encoding, onDisk.encoding == TextEncoding::Utf8 && onDisk.hadBom);

    // Written beside the old file and renamed over it, so that the chooser
    // never reads half a list.
    QString why;
    if (!saveFileAtomically(path, bytes, &why)) {
        *error = QStringLiteral("无法保存组别列表文件 %1（%2）。请检查 data 目录是否存在、是否可写，然后再保存一次。")
                     .arg(QFileInfo(path).absoluteFilePath(), why);
        return false;
    }
    return true;
}

namespace {

QString lineEndingOf(const QString& text)
{
    return !text.contains(QStringLiteral("\r\n")) && text.contains(u'\n') ? QStringLiteral("\n") : QStringLiteral("\r\n");
}

} // namespace

bool appendGroups(const QString& path, const QStringList& names, QString* error)
{
    if (names.isEmpty())
        return true;
    QString text = readGroupListFile(path).text;
    const QString ending = lineEndingOf(text);
    // A list that ends with a line ending gets its new lines the same way.
    const bool endsWithBreak = text.endsWith(ending);
    if (!text.isEmpty() && !endsWithBreak)
        text += ending;
    text += names.join(ending);
    if (endsWithBreak)
        text += ending;
    return writeGroupListFile(path, text, error);
}

bool removeGroups(const QString& path, const QStringList& names, QString* error)
{
    const QString text = readGroupListFile(path).text;
    const QString ending = lineEndingOf(text);
    QStringList lines = text.split(ending);
    const bool endsWithBreak = text.endsWith(ending);
    if (endsWithBreak)
        lines.removeLast();
    lines.removeIf([&](const QString& line) { return names.contains(line); });
    QString kept = lines.join(ending);
    if (endsWithBreak && !lines.isEmpty())
        kept += ending;
    return writeGroupListFile(path, kept, error);
}
