// The presenter's settings as values: what the display settings file
// (data/字号大小.ini) says the stage looks like and how the answer timer runs.
// A snapshot is read at once, through the bounded settings-file reader, and
// is never kept for the program's life: the presenter may edit the file
// during the contest, and the next draw takes the next snapshot. Every write
// goes through SettingsStore, which changes the keys it sets and keeps every
// other line of the file.
#pragma once

#include "core/files/ProgramPaths.h"

#include <QString>
#include <QStringList>

#include <optional>

struct FileToSave;

// The contest's title over the header band: section "title", text= and
// size= (scene pixels). An empty text draws nothing.
struct ContestTitle {
    QString text;
    int size = 48;
    friend bool operator==(const ContestTitle&, const ContestTitle&) = default;
};

// Where the answer box goes while it shows: over the middle of the question
// (pos=over, and anything else) or under a stem shrunk to make room
// (pos=below), so the hall keeps reading the question.
enum class AnswerPlacement { Over, Below };

// The answer box of one kind of question, in the scene's 1024 × 768 units;
// points is the answer's font size.
struct AnswerBoxSettings {
    int width = 0;
    int height = 0;
    int points = 0;
    friend bool operator==(const AnswerBoxSettings&, const AnswerBoxSettings&) = default;
};

// The sizes as the file writes them, usable or not, for a window that
// edits them as text; empty where the file has no such key.
struct DisplaySizeTexts {
    QString stem;
    QString objectiveWidth;
    QString objectiveHeight;
    QString objectivePoints;
    QString subjectiveWidth;
    QString subjectiveHeight;
    QString subjectivePoints;
    friend bool operator==(const DisplaySizeTexts&, const DisplaySizeTexts&) = default;
};

// The [myset] and [title] sections as the program uses them. A size the
// file does not hold as a whole number from 1 to 2000 is the shipped size;
// a default-constructed value is what a missing file gives.
struct DisplaySettings {
    int stemPoints = 24;                                     // q
    AnswerBoxSettings objective{320, 180, 72};               // 1w, 1h, 1a
    AnswerBoxSettings subjective{760, 300, 28};              // 2w, 2h, 2a
    AnswerPlacement answerPlacement = AnswerPlacement::Over; // pos
    bool hideGroupOnStage = false;                           // hidegroup=1
    ContestTitle title;
    // What the sizes above were read from.
    DisplaySizeTexts sizeTexts;
    // Why the file is not read as a settings file at all (a folder, a
    // device, a pipe, a binary or huge file, no read permission): one line,
    // or empty when it is read or missing.
    QString fileProblem;
    // What the file gets wrong, one line each, saying what the program uses
    // instead: fileProblem alone, or every size that is not a valid size.
    QStringList problems;

    const AnswerBoxSettings& answerBox(bool subjective) const { return subjective ? this->subjective : objective; }
    friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// The [timer] section.
struct TimerSettings {
    int objectiveSeconds = 0;  // key 1t; 0: no timer for objective questions
    int subjectiveSeconds = 0; // key 2t; 0: no timer for subjective questions
    bool autoStart = false;    // key auto: start as soon as the draw stops
    bool silent = false;       // sound=0
    QString soundFile;         // sound=PATH; empty: the program's own sound

    int secondsFor(bool subjective) const { return subjective ? subjectiveSeconds : objectiveSeconds; }
    bool operator==(const TimerSettings&) const = default;
};

// What one save of the settings window changes: every size, as typed, and
// the title and the hide-group choice where given.
struct DisplayEdits {
    DisplaySizeTexts sizes;
    std::optional<ContestTitle> title;
    std::optional<bool> hideGroupOnStage;
};

// A size the program takes: a whole number from 1 to 2000, blanks around it allowed.
bool isValidDisplaySize(const QString& text);
// Leading blanks, an optional sign and the leading digits: "24", " 24" and
// "24px" give 24, "12.7" gives 12, "" and "abc" give 0. Too large a number is
// clamped to the int range.
int textToInt(const QString& text);

// One reading of the file at path.
DisplaySettings readDisplaySettings(const QString& path);
// One reading of the file at path. A missing file or section gives no timer
// at all; a negative or unreadable number of seconds counts as 0, more than
// an hour as an hour. A relative sound path is taken from programDirectory,
// where the settings file's data/ folder lies.
TimerSettings readTimerSettings(const QString& path, const QString& programDirectory);

// The one place the settings are read and written. Cheap to copy: it holds
// where the file is, never what it said.
class SettingsStore {
public:
    SettingsStore(QString displaySettingsFile, QString programDirectory);
    explicit SettingsStore(const ProgramPaths& paths);

    // Snapshots, read from the file now.
    DisplaySettings display() const;
    TimerSettings timer() const;

    // Each write is one rewrite of the file that keeps every line it does
    // not change; false, with *error naming the file and what to do, when
    // the file could not be written, and the old file is then unchanged.
    bool setAnswerPlacement(AnswerPlacement placement, QString* error = nullptr) const;
    // Both keys; the text is kept on one line.
    bool setTitle(const ContestTitle& title, QString* error = nullptr) const;
    // Every key of [timer].
    bool setTimer(const TimerSettings& settings, QString* error = nullptr) const;
    // The seconds only: the sound and auto start stay as the presenter wrote them.
    bool setAnswerSeconds(int objective, int subjective, QString* error = nullptr) const;
    // The folder of the last file chosen in a file dialog, as saved; empty
    // when none was.
    QString lastFolder() const;
    bool setLastFolder(const QString& folder, QString* error = nullptr) const;
    // The file as it would be with edits made, for a save together with
    // other files; nothing is written. False, with *error, when the old file
    // is there but cannot be read.
    bool fileWith(const DisplayEdits& edits, FileToSave* file, QString* error) const;

private:
    QString file_;
    QString programDirectory_;
};
