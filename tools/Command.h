// A command of quizdraw-bank: its name, the line the usage text shows for it,
// its options, its help and the prefix of its failures; and what the commands
// share: reading their arguments and opening the bank.
#pragma once

#include "core/bank/BankLock.h"
#include "core/bank/Database.h"
#include "core/files/DataFolder.h"
#include "core/files/ProgramPaths.h"
#include "tools/BankTool.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The process exit status.
namespace ExitStatus {
enum : int { Done = 0, Failed = 1, Usage = 2, ProblemsFound = 3 };
}

struct Arguments {
    DataFolder data;
    ProgramPaths paths;
    QStringList positional;
    QHash<QString, QString> values;
    QSet<QString> flags;

    bool has(const QString& flag) const { return flags.contains(flag); }
    QString bankPath() const;
};

struct Command {
    QString name;
    // What the usage text shows after the name: the arguments, then one line on what it does.
    QString synopsis;
    QString summary;
    QString help;
    QStringList valueOptions;
    QStringList flagOptions;
    int minPositional = 0;
    int maxPositional = 0;
    QString positionalHint;
    // Starts every failure of the command, e.g. 导入失败.
    QString failed;
    // Only reads the data folder: it also runs where nothing can be written
    // (a write-protected stick, a read-only home).
    bool readsOnly = false;
    int (*run)(const Command& command, const Arguments& arguments, const ToolOutput& io) = nullptr;

    // Writes "failed：why" and returns status.
    int fail(const ToolOutput& io, const QString& why, int status = ExitStatus::Failed) const;
};

// The --bank option as every command's help shows it.
QString bankOptionHelp();

// Splits args by the options command knows; *error names what is wrong.
bool parseArguments(const QStringList& args, const Command& command, Arguments* parsed, QString* error);

enum class Use { Read, Write };
// Opens the bank the arguments name and checks its table; for Use::Write a
// bank that cannot be written is refused with what to do about it.
bool connectToBank(const Arguments& a, DatabaseConnection* connection, QString* error, Use use = Use::Read);

// The writing commands that replace or rewrite the bank hold its lock while
// they run, so that no program draws from a bank being rewritten. While a
// program holds it they refuse, naming its process id, unless --force is
// given; false with *error then.
bool lockForWriting(const Arguments& a, BankLock& lock, QString* error);
// --force as those commands' help shows it.
QString forceOptionHelp();

// Shown relative to the current directory when the file lies under it, as
// the presenter typed it; otherwise in full.
QString nearPath(const QString& path);

// A file the command would write is already there and --overwrite was not
// given: says so and returns true.
bool refuseExisting(const Command& command, const Arguments& a, const QString& path, const ToolOutput& io);
