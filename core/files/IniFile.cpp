#include "core/files/IniFile.h"

#include "core/files/Files.h"
#include "core/text/TextCodec.h"

#include <QFileInfo>

namespace {

bool isSectionHeader(const QString& text, QString* name)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool isKeyLine(const QString& text, const QString& key, QString* value)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0 || t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    *value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

struct IniText::Location {
    int sectionLine = -1;   // the first header of the section
    int keyLine = -1;       // the key's line inside it
    int lastInSection = -1; // the last non-blank line of that section
    QString value;
};

IniText::IniText(const QByteArray& bytes)
{
    const DecodedText whole = decodeText(bytes);
    encoding_ = whole.encoding;
    // New lines take the ending the file uses first.
    qsizetype firstEnd = bytes.indexOf('\n');
    if (const qsizetype cr = bytes.indexOf('\r'); cr >= 0 && (firstEnd < 0 || cr < firstEnd))
        firstEnd = cr;
    if (firstEnd >= 0)
        lineEnd_ = lineEndingOf(QString::fromLatin1(bytes.mid(firstEnd, 2))).toLatin1();
    qsizetype start = 0;
    // Lines end at CR LF, LF or CR: an editor that writes a lone CR still
    // gives one line per setting.
    for (const qsizetype end : lineEnds(bytes)) {
        if (end == start)
            break;
        Line line;
        line.bytes = bytes.mid(start, end - start);
        QByteArray body = line.bytes;
        while (body.endsWith('\n') || body.endsWith('\r'))
            body.chop(1);
        if (start == 0 && body.startsWith("\xEF\xBB\xBF"))
            body.remove(0, 3);
        decodeStrict(body, encoding_, &line.text);
        lines_.push_back(line);
        start = end;
    }
}

IniText::Location IniText::locate(const QString& section, const QString& key) const
{
    Location where;
    bool inSection = false;
    for (int i = 0; i < int(lines_.size()); ++i) {
        const QString& text = lines_[i].text;
        QString name;
        if (isSectionHeader(text, &name)) {
            if (inSection)
                break; // the key belongs to the first section of that name only
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                where.sectionLine = i;
                where.lastInSection = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!text.trimmed().isEmpty())
            where.lastInSection = i;
        if (where.keyLine < 0 && isKeyLine(text, key, &where.value))
            where.keyLine = i;
    }
    return where;
}

QString IniText::value(const QString& section, const QString& key) const
{
    return locate(section, key).value;
}

IniSection IniText::section(const QString& name) const
{
    IniSection found;
    bool inSection = false;
    for (const Line& line : lines_) {
        QString header;
        if (isSectionHeader(line.text, &header)) {
            if (inSection)
                break; // the keys belong to the first section of that name only
            inSection = header.compare(name, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const QString t = line.text.trimmed();
        if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The first line of a key is its value, as a lookup of the key alone finds it.
        const QString key = t.left(eq).trimmed().toCaseFolded();
        if (!found.values_.contains(key))
            found.values_.insert(key, t.mid(eq + 1).trimmed());
    }
    return found;
}

void IniText::setValue(const QString& section, const QString& key, const QString& text)
{
    const Location where = locate(section, key);

    // A value is one line: a line break typed into a size box would start a
    // line that is no longer part of this key.
    QString value = text;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    auto encodedLine = [&](const QString& lineText) { return encodeText(lineText, encoding_) + lineEnd_; };
    auto terminateLast = [&](int index) {
        QByteArray& bytes = lines_[index].bytes;
        if (!bytes.endsWith('\n'))
            bytes += lineEnd_;
    };
    const QString keyLine = key + QLatin1Char('=') + value;

    if (where.keyLine >= 0) {
        Line& line = lines_[where.keyLine];
        QByteArray ending = line.bytes.endsWith("\r\n") ? QByteArray("\r\n")
                          : line.bytes.endsWith('\n')   ? QByteArray("\n")
                          : line.bytes.endsWith('\r')   ? QByteArray("\r")
                                                        : QByteArray();
        QByteArray bom = where.keyLine == 0 && line.bytes.startsWith("\xEF\xBB\xBF") ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        line.bytes = bom + encodeText(keyLine, encoding_) + ending;
        line.text = keyLine;
    } else if (where.sectionLine >= 0) {
        terminateLast(where.lastInSection);
        lines_.insert(lines_.begin() + where.lastInSection + 1, Line{encodedLine(keyLine), keyLine});
    } else {
        if (!lines_.empty())
            terminateLast(int(lines_.size()) - 1);
        const QString header = QLatin1Char('[') + section + QLatin1Char(']');
        lines_.push_back(Line{encodedLine(header), header});
        lines_.push_back(Line{encodedLine(keyLine), keyLine});
    }
}

QByteArray IniText::bytes() const
{
    QByteArray bytes;
    for (const Line& line : lines_)
        bytes += line.bytes;
    return bytes;
}

IniText readIniText(const QString& path, SettingsFileText* read)
{
    SettingsFileText file = readSettingsFile(path, kDisplaySettingsKind);
    IniText text(file.bytes);
    if (read)
        *read = std::move(file);
    return text;
}

QString readIniValue(const QString& path, const QString& section, const QString& key)
{
    return readIniText(path).value(section, key);
}

bool iniFileWithValues(const QString& path, const QList<SectionValues>& sections, QByteArray* bytes, QString* error)
{
    SettingsFileText read;
    IniText ini = readIniText(path, &read);
    if (read.unreadable) {
        if (error)
            *error = QStringLiteral("无法保存显示设置文件 %1：原来的文件读不出来，为了不丢掉其中的设置，没有覆盖它。"
                                    "请检查它的读取权限，然后再保存一次。")
                         .arg(shownPath(path));
        return false;
    }
    for (const auto& [section, values] : sections) {
        for (const auto& [key, text] : values)
            ini.setValue(section, key, text);
    }
    *bytes = ini.bytes();
    return true;
}

bool writeIniValues(const QString& path, const QString& section, const IniValues& values, QString* error)
{
    QByteArray out;
    if (!iniFileWithValues(path, {{section, values}}, &out, error))
        return false;

    // Written beside the old file and renamed over it: a failed or killed
    // write never leaves a half-written settings file, and all the values
    // of one save reach the disk together.
    QString why;
    if (!saveFileAtomically(path, out, &why)) {
        if (error)
            *error = QStringLiteral("无法保存显示设置文件 %1（%2）。请检查 data 目录是否存在、是否可写。")
                         .arg(QFileInfo(path).absoluteFilePath(), why);
        return false;
    }
    return true;
}
