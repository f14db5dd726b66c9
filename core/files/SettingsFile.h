// Reading the presenter's settings files (the group list, the display
// settings, the contest rules): whatever sits at their names. A link to a
// device or a pipe, a huge file or a binary one must not hang, swallow the
// memory or end up quoted on the screen; such a file reads as missing, with
// one message that names it.
#pragma once

#include "core/text/TextCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Far above any real settings file (they hold a few hundred bytes).
inline constexpr qint64 kSettingsFileMaxBytes = 4 * 1024 * 1024;
// What a settings file may hold: a list or a stage is useless long before.
inline constexpr int kMaxListedGroups = 1000;
inline constexpr int kMaxGroupRules = 1000;
// A name has to fit the chooser and the console: a group name, a team name.
inline constexpr int kMaxGroupNameChars = 100;
inline constexpr int kMaxTeamNameChars = 50;
// How many problems of one file a message lists before it only counts the rest.
inline constexpr int kShownProblems = 5;

struct SettingsFileText {
    bool exists = false; // something readable as a settings file was there
    DecodedText decoded;
    QByteArray bytes; // as on disk; empty when the file is not used
    bool mixedEndings = false;
    // The file is there but could not be read (permissions, a failing
    // disk): a save must not replace what it never saw.
    bool unreadable = false;
    QString problem; // one line naming the file and what to do; empty when fine or missing
};

// Reads path when it is a regular file (after following links) of at most
// kSettingsFileMaxBytes bytes holding text; never blocks on a pipe or a
// device. Anything else reads as a missing file, with *problem saying why;
// kind names the file in it, e.g. "组别列表文件".
SettingsFileText readSettingsFile(const QString& path, const QString& kind);

// Whether the bytes are text a settings file can hold: no NUL or other
// control bytes but tab and line endings, valid UTF-8 or GB18030.
bool looksLikeText(const QByteArray& bytes);

// Lines end at CR LF, LF or CR alike; the last piece is kept even when empty.
QStringList splitLines(const QString& text);
// Where each line of bytes ends: the offsets just past each terminator.
// Used by a reader that keeps the lines' own bytes.
QList<qsizetype> lineEnds(const QByteArray& bytes);
// The ending the text uses first ("\r\n", "\n" or "\r"); "\r\n" for none.
QString lineEndingOf(const QString& text);
// Whether the text uses more than one kind of line ending.
bool hasMixedLineEndings(const QByteArray& bytes);

// A short piece of text for a message: at most 20 characters.
QString excerpt(const QString& text);
