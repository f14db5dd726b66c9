// The display settings file: program directory + /data/字号大小.ini, section
// "myset", one key per size. Nothing is cached: every call goes to the file,
// so a value changed between two calls is seen by the second.
#pragma once

#include <QString>

class QLabel;

QString displaySettingsFilePath();

// The value of key in section myset; the empty text when the file, the
// section or the key is missing.
QString readDisplaySettingText(const QString& key);
// The same value as an integer (see textToInt).
int readDisplaySetting(const QString& key);
// Stores text as the value of key, creating the file, section or key where
// missing. Every other line of the file keeps its bytes. False, with *error
// naming the file, when the file could not be written.
bool writeDisplaySetting(const QString& key, const QString& text, QString* error = nullptr);

// Leading blanks, an optional sign and the leading digits: "24", " 24" and
// "24px" give 24, "12.7" gives 12, "" and "abc" give 0. Too large a number is
// clamped to the int range.
int textToInt(const QString& text);

// Sets the stem labels' font size from "q"; the rolling label takes the size
// the drawn-question label ended up with.
void applyStemFontSize(QLabel& 透明标签题干, QLabel& 透明标签题干滚动);
