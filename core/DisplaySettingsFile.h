// The display settings file (data/字号大小.ini): section "myset", one key per
// size. Nothing is cached: every call goes to the file, so a value changed
// between two calls is seen by the second. Writes keep every line they do
// not change byte for byte.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

inline const QString kDisplaySection = QStringLiteral("myset");
inline const QString kDisplaySettingsKind = QStringLiteral("显示设置文件");

using IniValues = QList<std::pair<QString, QString>>;
using SectionValues = std::pair<QString, IniValues>;

// The value of key in the first section of that name; the empty text when
// the file, the section or the key is missing. Names match in any case.
QString readIniValue(const QString& path, const QString& section, const QString& key);
// Stores every value in one rewrite of the file, creating the file, section
// or key where missing. False, with *error naming the file, when the file
// could not be written; the old file is then unchanged.
bool writeIniValues(const QString& path, const QString& section, const IniValues& values, QString* error = nullptr);
// The bytes the file at path would hold with every value stored, section by
// section, as writeIniValues stores them; nothing is written. False, with
// *error, when the old file is there but cannot be read.
bool iniFileWithValues(const QString& path, const QList<SectionValues>& sections, QByteArray* bytes, QString* error);
// Why the file at path is not read as a settings file at all (a folder, a
// device, a pipe, a binary or huge file, no read permission): one line, or
// empty when it is read or missing. The program then uses its shipped values.
QString displaySettingsProblem(const QString& path);

QString readDisplaySettingText(const QString& path, const QString& key);
bool writeDisplaySetting(const QString& path, const QString& key, const QString& text, QString* error = nullptr);

// The sizes the program ships with, in the order of the shipped file, in
// the scene's 1024 × 768 units.
const IniValues& shippedDisplaySizes();
// A size the program takes: a whole number from 1 to 2000, blanks around it allowed.
bool isValidDisplaySize(const QString& text);
// The size under key as the program uses it: the file's value, or the
// shipped value where the file holds no valid size for the key.
int readDisplaySize(const QString& path, const QString& key);
// The sizes under keys, in their order, from one reading of the file.
QList<int> readDisplaySizes(const QString& path, const QStringList& keys);
// One line for every key whose value in an existing file is not a valid
// size, saying what the program uses instead; empty when all are valid.
// A file that is no settings file at all gives its one line instead.
QStringList invalidDisplaySizes(const QString& path);

// Where the answer box goes while it shows: over the middle of the question
// (pos=over, and anything else) or under a stem shrunk to make room
// (pos=below), so the hall keeps reading the question.
enum class AnswerPlacement { Over, Below };
AnswerPlacement readAnswerPlacement(const QString& path);
bool writeAnswerPlacement(const QString& path, AnswerPlacement placement, QString* error = nullptr);

// Whether the stage hides its group chooser and count line from the hall
// while the presenter's console is open on another screen (hidegroup=1 in
// the display section; anything else, or no key, shows them).
bool readHideGroupOnStage(const QString& path);
bool writeHideGroupOnStage(const QString& path, bool hide, QString* error = nullptr);

// Leading blanks, an optional sign and the leading digits: "24", " 24" and
// "24px" give 24, "12.7" gives 12, "" and "abc" give 0. Too large a number is
// clamped to the int range.
int textToInt(const QString& text);

// The contest's title over the header band: section "title", text= and
// size= (scene pixels). An empty text draws nothing.
struct ContestTitle {
    QString text;
    int size = 48;
    friend bool operator==(const ContestTitle&, const ContestTitle&) = default;
};
inline const QString kTitleSection = QStringLiteral("title");
// The title as the program draws it; a missing or invalid size is 48.
ContestTitle readContestTitle(const QString& path);
// The title's keys as the file stores them, for iniFileWithValues.
SectionValues contestTitleValues(const ContestTitle& title);
// Both keys in one rewrite of the file; the text is kept on one line.
bool writeContestTitle(const QString& path, const ContestTitle& title, QString* error = nullptr);
