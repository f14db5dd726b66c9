/*
 * Turns the display settings file into checked snapshots and writes single settings back to it.
 * SettingsStore holds just the file path and the program directory, no values, so each getter goes
 * back to the file. Display sizes that fail their check are replaced by the shipped ones, and
 * answer times are clamped. The timer setters write seconds as they are given; the limits apply on
 * reading.
 */
#include "core/Settings.h"

#include "core/DisplaySettingsFile.h"
#include "core/IniFile.h"
#include "core/SettingsFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// An hour is already far beyond any answer time; a typo of extra zeros
// should not give digits wider than the header band.
constexpr int kMaxSeconds = 3600;

// A parsed 36000 comes back as 3600 and a parsed -5 as 0.
int secondsValue(const QString& text)
{
    return std::clamp(textToInt(text), 0, kMaxSeconds);
}

// Where the size under key goes in the snapshot.
int& sizeField(DisplaySettings& settings, const QString& key)
{
    // The first character of the key picks the box and the last one the field: 2w is the
    // subjective width, 1h the objective height. Whatever ends in none of the three letters lands
    // in stemPoints, which both boxes share, so a new kind of size needs its own branch here.
    AnswerBoxSettings& box = key.startsWith(QLatin1Char('2')) ? settings.subjective : settings.objective;
    if (key.endsWith(QLatin1Char('w')))
        return box.width;
    if (key.endsWith(QLatin1Char('h')))
        return box.height;
    if (key.endsWith(QLatin1Char('a')))
        return box.points;
    return settings.stemPoints;
}

} // namespace

DisplaySettings readDisplaySettings(const QString& path)
{
    SettingsFileText read;
    const IniText ini = readIniText(path, &read);
    DisplaySettings settings;
    settings.fileProblem = read.problem;
    // A problem with the file as a whole is listed once here; the loop then adds no complaint for
    // each size it could not read.
    if (!read.problem.isEmpty())
        settings.problems << read.problem;
    for (const auto& [key, shipped] : shippedDisplaySizes()) {
        const QString text = ini.value(kDisplaySection, key);
        const bool valid = isValidDisplaySize(text);
        // A bad value costs its own key alone: the shipped size steps in and the loop goes on with
        // the next key.
        sizeField(settings, key) = valid ? text.trimmed().toInt() : shipped.toInt();
        // A missing file is no mistake: the program simply ships its sizes.
        if (!valid && read.exists && read.problem.isEmpty())
            settings.problems << QStringLiteral("显示设置文件 %1 里 %2 的值“%3”不是 1 到 2000 之间的整数，程序改用 %4")
                                     .arg(QFileInfo(path).absoluteFilePath(), key, excerpt(text), shipped);
    }
    const QString pos = ini.value(kDisplaySection, QStringLiteral("pos")).trimmed();
    // Anything other than below, in whatever letter case, means Over, an empty value included.
    settings.answerPlacement = pos.compare(QLatin1String("below"), Qt::CaseInsensitive) == 0 ? AnswerPlacement::Below
                                                                                             : AnswerPlacement::Over;
    settings.hideGroupOnStage = ini.value(kDisplaySection, QStringLiteral("hidegroup")).trimmed() == QLatin1String("1");
    settings.title.text = ini.value(kTitleSection, QStringLiteral("text"));
    // A size that fails the check leaves the default of the title in place and, unlike the sizes
    // above, adds no entry to problems.
    if (const QString size = ini.value(kTitleSection, QStringLiteral("size")); isValidDisplaySize(size))
        settings.title.size = textToInt(size);
    return settings;
}

TimerSettings readTimerSettings(const QString& path, const QString& programDirectory)
{
    const IniText ini = readIniText(path);
    auto value = [&](const char* key) { return ini.value(kTimerSection, QString::fromLatin1(key)); };
    TimerSettings settings;
    settings.objectiveSeconds = secondsValue(value("1t"));
    settings.subjectiveSeconds = secondsValue(value("2t"));
    // Any number above 0 switches auto start on, though setTimer writes just 1 or 0.
    settings.autoStart = textToInt(value("auto")) > 0;
    const QString sound = value("sound");
    // One key carries three cases: 0 is silence, an empty value leaves both fields at their
    // defaults, and the rest is a path. A relative path counts from the program directory, not the
    // working directory: with /opt/quiz, sounds/../a.wav becomes /opt/quiz/a.wav. An absolute path
    // keeps its place.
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
    return writeDisplaySetting(file_, QStringLiteral("pos"),
                               placement == AnswerPlacement::Below ? QStringLiteral("below") : QStringLiteral("over"), error);
}

bool SettingsStore::setHideGroupOnStage(bool hide, QString* error) const
{
    return writeDisplaySetting(file_, QStringLiteral("hidegroup"), hide ? QStringLiteral("1") : QStringLiteral("0"), error);
}

bool SettingsStore::setTitle(const ContestTitle& title, QString* error) const
{
    const SectionValues values = contestTitleValues(title);
    return writeIniValues(file_, values.first, values.second, error);
}

bool SettingsStore::setTimer(const TimerSettings& settings, QString* error) const
{
    // Silence wins over a chosen file: the key then holds 0 and the path is not written, so it
    // cannot be read back later.
    const QString sound = settings.silent ? QStringLiteral("0") : settings.soundFile;
    return writeIniValues(file_, kTimerSection,
                          {{QStringLiteral("1t"), QString::number(settings.objectiveSeconds)},
                           {QStringLiteral("2t"), QString::number(settings.subjectiveSeconds)},
                           {QStringLiteral("auto"), settings.autoStart ? QStringLiteral("1") : QStringLiteral("0")},
                           {QStringLiteral("sound"), sound}},
                          error);
}

// Hands over the two times alone, so a caller that changes them need not know the auto start and
// sound values that setTimer also writes.
bool SettingsStore::setAnswerSeconds(int objective, int subjective, QString* error) const
{
    return writeIniValues(
        file_, kTimerSection,
        {{QStringLiteral("1t"), QString::number(objective)}, {QStringLiteral("2t"), QString::number(subjective)}}, error);
}
