// Banks and program folders for tests, on the core alone: the one way the
// tests make a bank, and a temporary program directory to run in.
#pragma once

#include "core/bank/Database.h"
#include "core/bank/Question.h"
#include "core/files/ProgramPaths.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// One question; columns left out take the table's defaults ('' and 0).
using QuestionValues = QHash<QString, QVariant>;

// A single-choice question 题号 number of group: stem "题" + number, options
// 甲 and 乙, answer A; flag, when given, names a preset column set to 1.
QuestionValues question(const QString& number, const QString& group, int drawn = 0, const QString& flag = {});

// Creates an encrypted bank at path with the program's password setting and
// the given questions, each column as given, even values the program would
// never write. Fails the calling test through the returned bool.
bool createBank(const QString& path, const QList<QuestionValues>& questions, QString* error);
// The same from whole questions, written as an import writes them, with
// password; a warning says why it failed.
bool createBank(const QString& path, const QList<Question>& rows, const QString& password);
// Reads one column of every question, in rowid order.
QVariantList columnValues(const QString& bankPath, const QString& column);

// Makes link a symbolic link to target (a file or a folder, which need not
// exist yet). False where the file system or the user cannot make one: on
// Windows QFile::link makes a shell shortcut, a plain file to every other
// program, so a real symbolic link is asked for there, which Windows makes
// in developer mode or for an administrator, and Wine not at all.
bool makeSymbolicLink(const QString& target, const QString& link);

// A program directory (with data/ and image/) that is also the current
// directory, so its data/ holds the bank; the current directory is restored
// when it goes.
class TestDirectories {
public:
    TestDirectories();
    ~TestDirectories();
    QString programDir() const { return programDir_.path(); }
    ProgramPaths paths() const { return ProgramPaths::at(programDir_.path(), programDir_.path()); }
    QString bankPath() const;
    void writeProgramFile(const QString& relativePath, const QByteArray& bytes) const;
    QByteArray readProgramFile(const QString& relativePath) const;

private:
    QTemporaryDir programDir_;
    QString previousCurrentDir_;
};
