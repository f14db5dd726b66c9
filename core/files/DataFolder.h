// Which folder holds the presenter's bank, group list, settings and record,
// chosen the same way by both programs, and the first start that fills the
// folder of an installed program.
#pragma once

#include "core/files/ProgramPaths.h"

#include <QString>

// Why a folder is the data folder, strongest first.
enum class DataFolderReason {
    Option,      // --data DIR
    Environment, // QUIZDRAW_DATA
    Portable,    // the program's own folder holds data/
    Installed,   // the user's own folder
};

// What the choice depends on, gathered from the process by processDataFolderSources().
struct DataFolderSources {
    QString programDirectory;
    QString currentDirectory;
    QString option;        // --data's value; empty when not given
    QString environment;   // QUIZDRAW_DATA; empty when unset
    QString userFolder;    // the installed program's folder in the user's data location
    QString shippedFolder; // the pictures, group list, settings and sample the package installs
};

struct DataFolder {
    DataFolderReason reason = DataFolderReason::Portable;
    QString folder;
    QString shippedFolder;
    ProgramPaths paths;
};

// The folder the programs' files name after them, under the user's data location.
inline constexpr char16_t kDataFolderName[] = u"quizdraw";
// The environment variable that names another data folder.
inline constexpr char kDataFolderVariable[] = "QUIZDRAW_DATA";

// The sources of this process: its own folder, the current directory,
// QUIZDRAW_DATA, the user's data location (QStandardPaths, so that it is
// $XDG_DATA_HOME or %APPDATA%) and the shipped files beside the installed
// program, or where the build installs them.
DataFolderSources processDataFolderSources(const QString& option);

DataFolder chooseDataFolder(const DataFolderSources& sources);

// One line on why this folder, as `where` and the settings window say it.
QString dataFolderReasonText(DataFolderReason reason);

// Makes folder usable before either program reads from it. A folder named
// on purpose must exist and be writable; the installed folder is created
// (readable by its owner only) and given the shipped group list and
// settings where it has none. Nothing there is ever overwritten. False with
// *error, one line naming the folder and what to do. *sampleBankNeeded says
// whether the caller should build the sample bank: an installed folder that
// has no bank yet.
bool prepareDataFolder(const DataFolder& data, bool* sampleBankNeeded, QString* error);

// What a command that only reads needs of the folder: one named on purpose
// must exist; nothing is created, copied or asked to be writable. False with
// *error, one line naming the folder and what to do.
bool dataFolderReadable(const DataFolder& data, QString* error);

// Removes the temporary files that saves killed midway left beside the
// program's own files in paths (the group list and the display settings).
void removeStaleSaves(const ProgramPaths& paths);

// What the presenter is told when a first start could not build the sample bank.
QString sampleBankNotice(const QString& why);

// The shipped sample bank in CSV, from which a first start builds the bank.
QString sampleBankSource(const DataFolder& data);
