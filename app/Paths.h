// Where the program's files are. The question bank follows the process's
// current directory; every other file follows the program's own directory.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QVariant>

// Tests point the program at a temporary directory through this property of
// the application object instead of writing into the build tree.
inline constexpr char kProgramDirectoryProperty[] = "quizdraw.programDirectory";

// Without a trailing separator, so that "/data/..." joins by concatenation.
inline QString programDirectory()
{
    const QVariant overridden = qApp ? qApp->property(kProgramDirectoryProperty) : QVariant();
    if (overridden.isValid())
        return QDir::cleanPath(overridden.toString());
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

inline QString currentDirectory()
{
    return QDir::cleanPath(QDir::currentPath());
}
