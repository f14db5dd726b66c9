/*
 * Turns the sections of one ini file into typed snapshots, and typed changes back into keys and
 * values for that file. The read functions go to the file on every call and a SettingsStore holds
 * nothing but two paths, so there is no cached value to refresh after a write. kSizeKeys ties a
 * size key to its text and its number; reading and fileWith both depend on it. The set functions
 * write at once, while fileWith hands the finished bytes to a caller that saves them.
 */
#include "core/files/Settings.h"

#include "core/files/DisplaySettingsFile.h"
#include "core/files/Files.h"
#include "core/files/IniFile.h"
#include "core/files/SettingsFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// An hour is already far beyond any answer time; a typo of extra zeros
// should not give digits wider than the header band.
constexpr int kMaxSeconds = 3600;

// The number may be followed by other text: "90s" gives 90. "-5" gives 0, which means no timer,
// and "99999" gives 3600.
int secondsValue(const QString& text)
{
    return std::clamp(textToInt(text), 0, kMaxSeconds);
}

const QString kFilesSection = QStringLiteral("files");
const QString kFolderKey = QStringLiteral("folder");
const QString kPlacementKey = QStringLiteral("pos");
const QString kHideGroupKey = QStringLiteral("hidegroup");

// Shared by setTimer and setAnswerSeconds, so that both write the same two keys. The numbers go
// out as given; the limit is applied on reading, where a stored 7200 comes back as 3600.
IniValues secondsValues(int objective, int subjective)
{
    return {{QStringLiteral("1t"), QString::number(objective)}, {QStringLiteral("2t"), QString::number(subjective)}};
}

// Every size key: where its text and the value the program takes go, in
// the order a save adds missing keys to the file.
struct SizeKey {
    const char* key;
    QString DisplaySizeTexts::*text;
    // A function and not a member pointer, since the number may lie inside objective or
    // subjective, and a pointer to member cannot reach a member of a member.
    int& (*value)(DisplaySettings&);
};
const SizeKey kSizeKeys[] = {
    {"q", &DisplaySizeTexts::stem, [](DisplaySettings& s) -> int& { return s.stemPoints; }},
    {"1a", &DisplaySizeTexts::objectivePoints, [](DisplaySettings& s) -> int& { return s.objective.points; }},
    {"2a", &DisplaySizeTexts::subjectivePoints, [](DisplaySettings& s) -> int& { return s.subjective.points; }},
    {"1h", &DisplaySizeTexts::objectiveHeight, [](DisplaySettings& s) -> int& { return s.objective.height; }},
    {"1w", &DisplaySizeTexts::objectiveWidth, [](DisplaySettings& s) -> int& { return s.objective.width; }},
    {"2h", &DisplaySizeTexts::subjectiveHeight, [](DisplaySettings& s) -> int& { return s.subjective.height; }},
    {"2w", &DisplaySizeTexts::subjectiveWidth, [](DisplaySettings& s) -> int& { return s.subjective.width; }},
};

// The key must have a row in kSizeKeys: falling out of the loop is undefined behaviour. A key
// added to shippedDisplaySizes() therefore needs a row in the table as well.
const SizeKey& sizeKey(const QString& key)
{
    for (const SizeKey& size : kSizeKeys) {
        if (key == QLatin1String(size.key))
            return size;
    }
    Q_UNREACHABLE();
}

} // namespace

DisplaySettings readDisplaySettings(const QString& path)
{
    SettingsFileText read;
    const IniText ini = readIniText(path, &read);
    const IniSection display = ini.section(kDisplaySection);
    const IniSection title = ini.section(kTitleSection);
    DisplaySettings settings;
    settings.fileProblem = read.problem;
    // A problem with the whole file is reported once; the loop below then adds no line per size,
    // although every size falls back to the shipped one.
    if (!read.problem.isEmpty())
        settings.problems << read.problem;
    for (const auto& [key, shipped] : shippedDisplaySizes()) {
        const SizeKey& size = sizeKey(key);
        const QString text = display.value(key);
        // Kept even when it is not valid, so that an editing window can show what the presenter
        // wrote.
        settings.sizeTexts.*size.text = text;
        const bool valid = isValidDisplaySize(text);
        // " 30 " gives 30, while "30px" and "0" are not valid and give the shipped size.
        size.value(settings) = valid ? text.trimmed().toInt() : shipped.toInt();
        // A missing file is no mistake: the program simply ships its sizes.
        if (!valid && read.exists && read.problem.isEmpty())
            settings.problems << QStringLiteral("显示设置文件 %1 里 %2 的值“%3”不是 1 到 2000 之间的整数，程序改用 %4")
                                     .arg(QFileInfo(path).absoluteFilePath(), key, excerpt(text), shipped);
    }
    const QString pos = display.value(kPlacementKey).trimmed();
    settings.answerPlacement = pos.compare(QLatin1String("below"), Qt::CaseInsensitive) == 0 ? AnswerPlacement::Below
                                                                                             : AnswerPlacement::Over;
    settings.hideGroupOnStage = display.value(kHideGroupKey).trimmed() == QLatin1String("1");
    settings.title.text = title.value(QStringLiteral("text"));
    // A title size that is not valid leaves the default of 48 and, unlike the sizes above, adds no
    // line to problems.
    if (const QString size = title.value(QStringLiteral("size")); isValidDisplaySize(size))
        settings.title.size = textToInt(size);
    return settings;
}

TimerSettings readTimerSettings(const QString& path, const QString& programDirectory)
{
    const IniSection timer = readIniText(path).section(kTimerSection);
    auto value = [&](const char* key) { return timer.value(QString::fromLatin1(key)); };
    TimerSettings settings;
    settings.objectiveSeconds = secondsValue(value("1t"));
    settings.subjectiveSeconds = secondsValue(value("2t"));
    // "1" and "2" switch it on; "0", "-1", "yes" and a missing key leave it off.
    settings.autoStart = textToInt(value("auto")) > 0;
    // Exactly "0" mutes; other text is a path. With programDirectory "/opt/quiz", "sound/ring.wav"
    // becomes "/opt/quiz/sound/ring.wav", and an absolute path stays where it points.
    const QString sound = value("sound");
    if (sound == QLatin1String("0"))
        settings.silent = true;
    else if (!sound.isEmpty())
        settings.soundFile = QDir::cleanPath(QDir(programDirectory).absoluteFilePath(sound));
    return settings;
}

SettingsStore::SettingsStore(QString displaySettingsFile, QString programDirectory)
    : file_(std::move(displaySettingsFile))
    , programDirectory_(std::move(programDirectory))
{
}

SettingsStore::SettingsStore(const ProgramPaths& paths)
    : SettingsStore(paths.displaySettingsFile(), paths.programDirectory)
{
}

DisplaySettings SettingsStore::display() const
{
    return readDisplaySettings(file_);
}

TimerSettings SettingsStore::timer() const
{
    return readTimerSettings(file_, programDirectory_);
}

bool SettingsStore::setAnswerPlacement(AnswerPlacement placement, QString* error) const
{
    return writeDisplaySetting(file_, kPlacementKey,
                               placement == AnswerPlacement::Below ? QStringLiteral("below") : QStringLiteral("over"), error);
}

bool SettingsStore::setTitle(const ContestTitle& title, QString* error) const
{
    const SectionValues values = contestTitleValues(title);
    return writeIniValues(file_, values.first, values.second, error);
}

// silent wins over soundFile: the file then gets "0" and the path is not written. A soundFile that
// came from timer() is already absolute, so handing it back replaces a relative path in the file
// with the absolute one.
bool SettingsStore::setTimer(const TimerSettings& settings, QString* error) const
{
    IniValues values = secondsValues(settings.objectiveSeconds, settings.subjectiveSeconds);
    values.append({QStringLiteral("auto"), settings.autoStart ? QStringLiteral("1") : QStringLiteral("0")});
    values.append({QStringLiteral("sound"), settings.silent ? QStringLiteral("0") : settings.soundFile});
    return writeIniValues(file_, kTimerSection, values, error);
}

bool SettingsStore::setAnswerSeconds(int objective, int subjective, QString* error) const
{
    return writeIniValues(file_, kTimerSection, secondsValues(objective, subjective), error);
}

QString SettingsStore::lastFolder() const
{
    return readIniValue(file_, kFilesSection, kFolderKey).trimmed();
}

bool SettingsStore::setLastFolder(const QString& folder, QString* error) const
{
    return writeIniValues(file_, kFilesSection, {{kFolderKey, folder}}, error);
}

bool SettingsStore::fileWith(const DisplayEdits& edits, FileToSave* file, QString* error) const
{
    IniValues sizes;
    // The texts go in as typed, with no check here; a size that is not valid is dealt with at the
    // next reading.
    for (const SizeKey& size : kSizeKeys)
        sizes.append({QString::fromLatin1(size.key), edits.sizes.*size.text});
    QList<SectionValues> sections{{kDisplaySection, sizes}};
    if (edits.title)
        sections << contestTitleValues(*edits.title);
    // An unset choice adds no entry, so the key stays as the file has it; false is written as "0".
    // This can be a second entry for kDisplaySection in the same list.
    if (edits.hideGroupOnStage)
        sections << SectionValues{kDisplaySection,
                                  {{kHideGroupKey, *edits.hideGroupOnStage ? QStringLiteral("1") : QStringLiteral("0")}}};
    // path and kind are filled in before the outcome is known, so a caller must go by the return
    // value and not by a filled file.
    file->path = file_;
    file->kind = kDisplaySettingsKind;
    return iniFileWithValues(file_, sections, &file->bytes, error);
}
