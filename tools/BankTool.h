// quizdraw-bank: the presenter's tool for making and looking after a bank.
// The commands live in a library so that tests run them in-process.
#pragma once

#include "core/files/DataFolder.h"
#include "core/files/ProgramPaths.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct ToolOutput {
    std::function<void(const QString&)> out; // results, one line per call
    std::function<void(const QString&)> err; // the one-line reason of a failure
    // A progress line that overwrites itself; unset when stderr is no terminal.
    std::function<void(const QString&)> progress;
    // Reads a secret without echo after showing prompt; nullopt when there
    // is no terminal to read from.
    std::function<std::optional<QString>(const QString& prompt)> readSecret;
};

// args excludes the program name. Returns the process exit status: 0 done,
// 1 failed, 2 wrong usage, 3 (check only) problems found.
// The bank and the group list are found through paths unless options say otherwise.
int runBankTool(const QStringList& args, const ProgramPaths& paths, const ToolOutput& output);

// The same over a data folder already chosen and made ready.
int runBankTool(const QStringList& args, const DataFolder& data, const ToolOutput& output);

// The tool as its main runs it: --data, before or after the command, is taken
// out of args; the data folder is chosen from sources and made ready before
// a command runs (status 2 when it cannot be used), then the command runs.
int runBankToolFrom(const QStringList& args, DataFolderSources sources, const ToolOutput& output);
