// The keys of the display settings file (data/字号大小.ini) and the grammar
// of their values: section "myset", one key per size, and the [title] and
// [timer] sections. What the program takes from them is read as a value in
// core/files/Settings.h; the line editing is in core/files/IniFile.h.
#pragma once

#include "core/files/IniFile.h"
#include "core/files/Settings.h"

#include <QString>

inline const QString kDisplaySection = QStringLiteral("myset");
inline const QString kTitleSection = QStringLiteral("title");
inline const QString kTimerSection = QStringLiteral("timer");

// The text under key in the display section, as the file holds it; empty
// when the file, the section or the key is missing.
QString readDisplaySettingText(const QString& path, const QString& key);
bool writeDisplaySetting(const QString& path, const QString& key, const QString& text, QString* error = nullptr);

// The sizes the program ships with, in the order of the shipped file, in
// the scene's 1024 × 768 units.
const IniValues& shippedDisplaySizes();
// The title's keys as the file stores them, for iniFileWithValues.
SectionValues contestTitleValues(const ContestTitle& title);
