// Where the program's files are. The question bank follows the process's
// current directory; every other file follows the program's own directory.
#pragma once

#include <QDir>
#include <QString>

struct ProgramPaths {
    // Both without a trailing separator, so that "/data/..." joins by concatenation.
    QString programDirectory;
    QString currentDirectory;

    static ProgramPaths at(const QString& programDirectory, const QString& currentDirectory)
    {
        return {QDir::cleanPath(programDirectory), QDir::cleanPath(currentDirectory)};
    }

    QString bankFile() const { return currentDirectory + QStringLiteral("/data/数据库.db"); }
    // A presenter's bank from the days of the Access file, moved over at start.
    QString oldAccessBankFile() const { return currentDirectory + QStringLiteral("/data/数据库.mdb"); }
    // Beside the bank, so that each contest's bank keeps its own record.
    QString contestRecordFile() const { return currentDirectory + QStringLiteral("/data/抽题记录.csv"); }
    QString groupListFile() const { return programDirectory + QStringLiteral("/data/组别列表.txt"); }
    QString displaySettingsFile() const { return programDirectory + QStringLiteral("/data/字号大小.ini"); }
    QString backgroundPicture() const { return programDirectory + QStringLiteral("/image/背景.jpg"); }
    QString headerPicture() const { return programDirectory + QStringLiteral("/image/题头.jpg"); }
};
