// quizdraw-bank: the presenter's tool for making and looking after a bank.
// The commands live in a library so that tests run them in-process.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct ToolOutput {
    std::function<void(const QString&)> out; // results, one line per call
    std::function<void(const QString&)> err; // the one-line reason of a failure
};

// args excludes the program name. Returns the process exit status.
int runBankTool(const QStringList& args, const ToolOutput& output);
