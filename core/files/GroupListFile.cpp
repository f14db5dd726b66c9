#include "core/files/GroupListFile.h"

#include "core/files/Files.h"
#include "core/files/SettingsFile.h"

#include <QFileInfo>

DecodedText readGroupListFile(const QString& path, QString* problem)
{
    SettingsFileText file = readSettingsFile(path, kGroupListKind);
    if (problem)
        *problem = file.problem;
    return file.decoded;
}

QStringList splitGroups(const QString& text)
{
    return splitLines(text);
}

QStringList readGroupList(const QString& path, QStringList* problems)
{
    QString problem;
    QStringList groups = splitGroups(readGroupListFile(path, &problem).text);
    if (!problem.isEmpty()) {
        *problems << problem;
        return {};
    }
    // A name too long for the chooser is left out rather than cut: a cut
    // name would no longer be the bank's group.
    qsizetype tooLong = 0;
    int firstLine = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].size() > kMaxGroupNameChars && tooLong++ == 0)
            firstLine = int(i + 1);
    }
    if (tooLong > 0) {
        *problems << QStringLiteral("组别列表文件 %1 第 %2 行的组别名超过 %3 个字，程序没有列出它（这样的行共 %4 行）。"
                                    "请把组别名改短，题库里的组别也一样改。")
                         .arg(shownPath(path))
                         .arg(firstLine)
                         .arg(kMaxGroupNameChars)
                         .arg(tooLong);
        groups.removeIf([](const QString& g) { return g.size() > kMaxGroupNameChars; });
    }
    if (groups.size() > kMaxListedGroups) {
        *problems << QStringLiteral("组别列表文件 %1 有 %2 行，程序只列出前 %3 个组别。请删去用不到的行。")
                         .arg(shownPath(path))
                         .arg(groups.size())
                         .arg(kMaxListedGroups);
        groups = groups.first(kMaxListedGroups);
    }
    return groups;
}

namespace {

bool refuseUnreadable(const SettingsFileText& onDisk, const QString& path, QString* error)
{
    if (!onDisk.unreadable)
        return false;
    *error = QStringLiteral("无法保存组别列表文件 %1：原来的文件读不出来，为了不丢掉其中的组别，没有覆盖它。"
                            "请检查它的读取权限，然后再保存一次。")
                 .arg(shownPath(path));
    return true;
}

} // namespace

bool groupListBytes(const QString& path, const QString& text, QByteArray* bytes, QString* error)
{
    // Read again rather than remembered from the opening: the file on disk
    // now decides. A missing or plain-ASCII file takes the Chinese code page
    // the group list has always been kept in, and CR LF.
    const SettingsFileText onDisk = readSettingsFile(path, kGroupListKind);
    if (refuseUnreadable(onDisk, path, error))
        return false;
    const DecodedText& decoded = onDisk.decoded;
    const QString written = splitLines(text).join(lineEndingOf(decoded.text));
    *bytes = encodeText(written, decoded.encoding, decoded.encoding == TextEncoding::Utf8 && decoded.hadBom);
    return true;
}

namespace {

bool saveGroupList(const QString& path, const QByteArray& bytes, QString* error)
{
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

QByteArray encodedLike(const DecodedText& onDisk, const QString& text)
{
    return encodeText(text, onDisk.encoding, onDisk.encoding == TextEncoding::Utf8 && onDisk.hadBom);
}

// The lines of text, each with its own ending ("" for the last when the
// text does not end with one).
QList<std::pair<QString, QString>> linesWithEndings(const QString& text)
{
    QList<std::pair<QString, QString>> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        const qsizetype endLength = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        lines.append({text.mid(start, i - start), text.mid(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < text.size())
        lines.append({text.mid(start), QString()});
    return lines;
}

} // namespace

bool writeGroupListFile(const QString& path, const QString& text, QString* error)
{
    QByteArray bytes;
    return groupListBytes(path, text, &bytes, error) && saveGroupList(path, bytes, error);
}

bool appendGroups(const QString& path, const QStringList& names, QString* error)
{
    if (names.isEmpty())
        return true;
    const SettingsFileText onDisk = readSettingsFile(path, kGroupListKind);
    if (refuseUnreadable(onDisk, path, error))
        return false;
    QString text = onDisk.decoded.text;
    const QString ending = lineEndingOf(text);
    // A list that ends with a line ending gets its new lines the same way.
    const bool endsWithBreak = text.endsWith(u'\n') || text.endsWith(u'\r');
    if (!text.isEmpty() && !endsWithBreak)
        text += ending;
    text += names.join(ending);
    if (endsWithBreak)
        text += ending;
    return saveGroupList(path, encodedLike(onDisk.decoded, text), error);
}

bool removeGroups(const QString& path, const QStringList& names, QString* error)
{
    const SettingsFileText onDisk = readSettingsFile(path, kGroupListKind);
    if (refuseUnreadable(onDisk, path, error))
        return false;
    const QString& text = onDisk.decoded.text;
    QList<std::pair<QString, QString>> lines = linesWithEndings(text);
    const bool endsWithBreak = !lines.isEmpty() && !lines.last().second.isEmpty();
    lines.removeIf([&](const std::pair<QString, QString>& line) { return names.contains(line.first); });
    QString kept;
    for (const auto& [line, ending] : std::as_const(lines))
        kept += line + ending;
    // The last line kept loses its ending where the file's last line had none.
    if (!endsWithBreak && !lines.isEmpty())
        kept.chop(lines.last().second.size());
    return saveGroupList(path, encodedLike(onDisk.decoded, kept), error);
}
