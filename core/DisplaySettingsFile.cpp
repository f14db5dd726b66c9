/*
 * Reads and changes an ini-style settings file as a list of raw lines, so a write touches just the
 * lines of the keys it sets. Reading splits the bytes into lines, finds the section and key, and
 * hands the value text to the size, title, placement and stage readers, which apply their own
 * fallbacks. Writing takes the same parse, edits the lines in memory, joins them again and
 * replaces the file in one step. The typed readers and writers near the end are thin layers over
 * these two paths.
 */
#include "core/DisplaySettingsFile.h"

#include "core/Files.h"
#include "core/SettingsFile.h"
#include "core/TextCodec.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// One line of the file as it is on disk, terminator included, so that a
// write can give back every line it did not change byte for byte.
struct RawLine {
    QByteArray bytes;
    QString text; // decoded, without its terminator
};

// Joining the bytes of the lines in order gives the file again, so an edit must change bytes and
// text together: locate() searches the text, while the write uses the bytes.
struct IniFile {
    std::vector<RawLine> lines;
    TextEncoding encoding = TextEncoding::Gb18030;
    // Stays CR LF when the file is empty or has no line break at all.
    QByteArray lineEnd = "\r\n";
};

IniFile loadIni(const QByteArray& bytes)
{
    IniFile ini;
    const DecodedText whole = decodeText(bytes);
    ini.encoding = whole.encoding;
    // New lines take the ending the file uses first.
    qsizetype firstEnd = bytes.indexOf('\n');
    // The earlier of the two characters decides. In "a\r\nb" the CR at 1 comes before the LF at 2,
    // so the two bytes taken below are the whole CR LF pair.
    if (const qsizetype cr = bytes.indexOf('\r'); cr >= 0 && (firstEnd < 0 || cr < firstEnd))
        firstEnd = cr;
    if (firstEnd >= 0)
        ini.lineEnd = lineEndingOf(QString::fromLatin1(bytes.mid(firstEnd, 2))).toLatin1();
    qsizetype start = 0;
    // Lines end at CR LF, LF or CR: an editor that writes a lone CR still
    // gives one line per setting.
    for (const qsizetype end : lineEnds(bytes)) {
        if (end == start)
            break;
        RawLine line;
        line.bytes = bytes.mid(start, end - start);
        QByteArray body = line.bytes;
        while (body.endsWith('\n') || body.endsWith('\r'))
            body.chop(1);
        // The byte order mark stays in bytes but not in text; otherwise a header on the first line
        // would not start with '[' and its section would not be found.
        if (start == 0 && body.startsWith("\xEF\xBB\xBF"))
            body.remove(0, 3);
        // Each line is decoded with the encoding found for the whole file, because a line of plain
        // ASCII alone could not tell which one applies.
        decodeStrict(body, ini.encoding, &line.text);
        ini.lines.push_back(line);
        start = end;
    }
    return ini;
}

// Blanks outside and inside the brackets are dropped, so " [ myset ] " gives "myset".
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
    // The first '=' splits the line, so "text=a=b" has the value "a=b". A comment after a value is
    // not cut off: "q=24 ; big" gives "24 ; big", which is then no valid size.
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0 || t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    *value = t.mid(eq + 1).trimmed();
    return true;
}

// Indexes into IniFile::lines, with -1 for not found. They hold only until a line is inserted, and
// a keyLine found implies a sectionLine found.
struct Location {
    int sectionLine = -1;   // the first header of the section
    int keyLine = -1;       // the key's line inside it
    int lastInSection = -1; // the last non-blank line of that section
    QString value;
};

// One pass gives both what a reader needs (value) and what a writer needs (where to replace or
// insert). For the lines "[myset]", "q=24", "", "[title]" and the key "1a" it returns sectionLine
// 0, keyLine -1 and lastInSection 1.
Location locate(const IniFile& ini, const QString& section, const QString& key)
{
    Location where;
    bool inSection = false;
    for (int i = 0; i < int(ini.lines.size()); ++i) {
        const QString& text = ini.lines[i].text;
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
        // Blank lines at the end of a section do not count, so a new key goes before the gap that
        // separates it from the next section.
        if (!text.trimmed().isEmpty())
            where.lastInSection = i;
        // The first of several lines with the same key wins. The keyLine test also keeps a later
        // duplicate from overwriting the value already found.
        if (where.keyLine < 0 && isKeyLine(text, key, &where.value))
            where.keyLine = i;
    }
    return where;
}

// The file's bytes when it is a settings file at all; nothing otherwise
// (the program then uses its shipped values).
QByteArray readFileBytes(const QString& path, SettingsFileText* read = nullptr)
{
    SettingsFileText file = readSettingsFile(path, kDisplaySettingsKind);
    // The bytes are moved out first, so *read serves for the status of the read and not for its
    // content.
    QByteArray bytes = std::move(file.bytes);
    if (read)
        *read = std::move(file);
    return bytes;
}

// Sets key to text in memory; every other line keeps its bytes.
void setValue(IniFile& ini, const QString& section, const QString& key, const QString& text)
{
    // Located afresh on every call, since an earlier call may have inserted lines and shifted the
    // indexes. There are three cases: replace the key's line, add the key to its section, or add a
    // new section at the end.
    const Location where = locate(ini, section, key);

    // A value is one line: a line break typed into a size box would start a
    // line that is no longer part of this key.
    QString value = text;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    auto encodedLine = [&](const QString& lineText) { return encodeText(lineText, ini.encoding) + ini.lineEnd; };
    // Without this, a line added after an unterminated last line would run into it: "q=24" and
    // "1a=72" would become "q=241a=72".
    auto terminateLast = [&](int index) {
        QByteArray& bytes = ini.lines[index].bytes;
        if (!bytes.endsWith('\n'))
            bytes += ini.lineEnd;
    };
    const QString keyLine = key + QLatin1Char('=') + value;

    if (where.keyLine >= 0) {
        RawLine& line = ini.lines[where.keyLine];
        // CR LF must be tested before LF, which it also ends with. A last line without a
        // terminator stays without one.
        QByteArray ending = line.bytes.endsWith("\r\n") ? QByteArray("\r\n")
                          : line.bytes.endsWith('\n')   ? QByteArray("\n")
                          : line.bytes.endsWith('\r')   ? QByteArray("\r")
                                                        : QByteArray();
        QByteArray bom = where.keyLine == 0 && line.bytes.startsWith("\xEF\xBB\xBF") ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        // The whole line is rebuilt from the caller's spelling of the key, so "Q = 24" set to 30
        // through "q" becomes "q=30".
        line.bytes = bom + encodeText(keyLine, ini.encoding) + ending;
        line.text = keyLine;
    } else if (where.sectionLine >= 0) {
        terminateLast(where.lastInSection);
        ini.lines.insert(ini.lines.begin() + where.lastInSection + 1, RawLine{encodedLine(keyLine), keyLine});
    } else {
        // An empty file has no last line to terminate; the header then becomes its first line.
        if (!ini.lines.empty())
            terminateLast(int(ini.lines.size()) - 1);
        const QString header = QLatin1Char('[') + section + QLatin1Char(']');
        // The text is stored beside the bytes so that the next setValue() of the same save finds
        // this section. The title's "text" and "size" thus end up under one new header instead of
        // two.
        ini.lines.push_back(RawLine{encodedLine(header), header});
        ini.lines.push_back(RawLine{encodedLine(keyLine), keyLine});
    }
}

} // namespace

// A missing key and a key with nothing after '=' both give the empty text, so callers cannot tell
// them apart here.
QString readIniValue(const QString& path, const QString& section, const QString& key)
{
    return locate(loadIni(readFileBytes(path)), section, key).value;
}

bool iniFileWithValues(const QString& path, const QList<SectionValues>& sections, QByteArray* bytes, QString* error)
{
    SettingsFileText read;
    IniFile ini = loadIni(readFileBytes(path, &read));
    // Checked before any edit: an unreadable file would otherwise look like an empty one, and the
    // save would replace it with the new keys alone. *bytes is left untouched on this path.
    if (read.unreadable) {
        if (error)
            *error = QStringLiteral("无法保存显示设置文件 %1：原来的文件读不出来，为了不丢掉其中的设置，没有覆盖它。"
                                    "请检查它的读取权限，然后再保存一次。")
                         .arg(shownPath(path));
        return false;
    }
    // Values are applied in order, so when a key is given twice the last one stays.
    for (const auto& [section, values] : sections) {
        for (const auto& [key, text] : values)
            setValue(ini, section, key, text);
    }
    bytes->clear();
    for (const RawLine& line : ini.lines)
        *bytes += line.bytes;
    return true;
}

bool writeIniValues(const QString& path, const QString& section, const IniValues& values, QString* error)
{
    QByteArray out;
    // This step only reads, and it has already filled *error when it fails, so returning here
    // leaves the disk as it was.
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

QString displaySettingsProblem(const QString& path)
{
    return readSettingsFile(path, kDisplaySettingsKind).problem;
}

QString readDisplaySettingText(const QString& path, const QString& key)
{
    return readIniValue(path, kDisplaySection, key);
}

// Also the list of keys that invalidDisplaySizes() checks and that have a fallback in
// readDisplaySizes(). A size key added here gets both.
const IniValues& shippedDisplaySizes()
{
    static const IniValues sizes{{QStringLiteral("q"), QStringLiteral("24")},   {QStringLiteral("1a"), QStringLiteral("72")},
                                 {QStringLiteral("1h"), QStringLiteral("180")}, {QStringLiteral("1w"), QStringLiteral("320")},
                                 {QStringLiteral("2a"), QStringLiteral("28")},  {QStringLiteral("2h"), QStringLiteral("300")},
                                 {QStringLiteral("2w"), QStringLiteral("760")}};
    return sizes;
}

bool isValidDisplaySize(const QString& text)
{
    const QString digits = text.trimmed();
    // Four characters are enough for 2000 and keep toInt() far from overflow. Leading zeros count,
    // so "0024" is valid and "00024" is not.
    if (digits.isEmpty() || digits.size() > 4)
        return false;
    // Signs and units are refused here, although textToInt() accepts them: "+24" and "24px" are
    // not valid sizes.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int value = digits.toInt();
    return value >= 1 && value <= 2000;
}

// Returns exactly one size for each key, in order, which readDisplaySize() relies on when it takes
// the first.
QList<int> readDisplaySizes(const QString& path, const QStringList& keys)
{
    const IniFile ini = loadIni(readFileBytes(path));
    QList<int> sizes;
    for (const QString& key : keys) {
        const QString text = locate(ini, kDisplaySection, key).value;
        // This lenient reading survives only for a key that has no valid size and no shipped one.
        // "30px" gives 24 under "q", whose shipped value is 24, but 30 under a key the shipped
        // list lacks; such a number is not held to 2000.
        int size = textToInt(text);
        if (isValidDisplaySize(text)) {
            size = text.trimmed().toInt();
        } else {
            for (const auto& [shippedKey, value] : shippedDisplaySizes()) {
                if (shippedKey.compare(key, Qt::CaseInsensitive) == 0)
                    size = value.toInt();
            }
        }
        sizes.push_back(size);
    }
    return sizes;
}

int readDisplaySize(const QString& path, const QString& key)
{
    return readDisplaySizes(path, {key}).constFirst();
}

QStringList invalidDisplaySizes(const QString& path)
{
    QStringList problems;
    SettingsFileText read;
    const IniFile ini = loadIni(readFileBytes(path, &read));
    // A file refused as a whole gives its one reason here, and a missing file gives none. Without
    // these two exits, each shipped key would be reported as having an empty value.
    if (!read.problem.isEmpty())
        return {read.problem};
    if (!read.exists)
        return problems;
    for (const auto& [key, shipped] : shippedDisplaySizes()) {
        // A key absent from an existing file reads as empty text and is therefore reported too.
        const QString text = locate(ini, kDisplaySection, key).value;
        if (!isValidDisplaySize(text))
            problems << QStringLiteral("显示设置文件 %1 里 %2 的值“%3”不是 1 到 2000 之间的整数，程序改用 %4")
                            .arg(QFileInfo(path).absoluteFilePath(), key, excerpt(text), shipped);
    }
    return problems;
}

bool writeDisplaySetting(const QString& path, const QString& key, const QString& text, QString* error)
{
    return writeIniValues(path, kDisplaySection, {{key, text}}, error);
}

AnswerPlacement readAnswerPlacement(const QString& path)
{
    const QString text = readDisplaySettingText(path, QStringLiteral("pos")).trimmed();
    // A missing file or key reads as empty text and so falls to Over.
    return text.compare(QLatin1String("below"), Qt::CaseInsensitive) == 0 ? AnswerPlacement::Below : AnswerPlacement::Over;
}

bool writeAnswerPlacement(const QString& path, AnswerPlacement placement, QString* error)
{
    return writeDisplaySetting(path, QStringLiteral("pos"),
                               placement == AnswerPlacement::Below ? QStringLiteral("below") : QStringLiteral("over"), error);
}

int textToInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // The limit is one above INT_MAX so that "-2147483648" still negates to exactly INT_MIN.
        // Capped at every digit, value stays small enough for the next multiplication by 10; a
        // positive number at the cap is brought down to INT_MAX by the clamp at the end.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // keeps clamping without overflowing
    }
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

ContestTitle readContestTitle(const QString& path)
{
    ContestTitle title;
    title.text = readIniValue(path, kTitleSection, QStringLiteral("text"));
    const QString size = readIniValue(path, kTitleSection, QStringLiteral("size"));
    // The strict check comes first, so "60px" leaves the default of 48 rather than giving 60.
    if (isValidDisplaySize(size))
        title.size = textToInt(size);
    return title;
}

SectionValues contestTitleValues(const ContestTitle& title)
{
    // Reading trims values, so the text is trimmed here as well and comes back the same. Line
    // breaks inside it are turned into blanks later, by setValue().
    return {kTitleSection,
            {{QStringLiteral("text"), title.text.trimmed()}, {QStringLiteral("size"), QString::number(title.size)}}};
}

bool writeContestTitle(const QString& path, const ContestTitle& title, QString* error)
{
    const SectionValues values = contestTitleValues(title);
    return writeIniValues(path, values.first, values.second, error);
}

bool readHideGroupOnStage(const QString& path)
{
    // Only the exact text "1" hides the group; "true" or "01" reads as false.
    return readDisplaySettingText(path, QStringLiteral("hidegroup")).trimmed() == QLatin1String("1");
}

bool writeHideGroupOnStage(const QString& path, bool hide, QString* error)
{
    return writeDisplaySetting(path, QStringLiteral("hidegroup"), hide ? QStringLiteral("1") : QStringLiteral("0"), error);
}
