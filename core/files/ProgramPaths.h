// Where the program's files are. In the portable layout the question bank
// follows the process's current directory and every other file follows the
// program's own directory; otherwise every file lives in one data folder.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

struct ProgramPaths {
    // Both without a trailing separator, so that "/data/..." joins by concatenation.
    // In a data folder of its own, programDirectory is that folder: a relative
    // path in the settings file starts there.
    QString programDirectory;
    QString currentDirectory;
    QString bankFolder;
    QString fileFolder;
    QString pictureFolder;
    // Pictures the presenter has not put into pictureFolder; empty: none.
    QString shippedPictureFolder;

    static ProgramPaths at(const QString& programDirectory, const QString& currentDirectory)
    {
        const QString program = QDir::cleanPath(programDirectory);
        const QString current = QDir::cleanPath(currentDirectory);
        return {program,
                current,
                current + QStringLiteral("/data"),
                program + QStringLiteral("/data"),
                program + QStringLiteral("/image"),
                QString()};
    }

    // Every file in folder, pictures in its image/; those missing there come
    // from shippedFolder's image/.
    static ProgramPaths inFolder(const QString& folder, const QString& shippedFolder)
    {
        const QString data = QDir::cleanPath(folder);
        return {data,
                data,
                data,
                data,
                data + QStringLiteral("/image"),
                shippedFolder.isEmpty() ? QString() : QDir::cleanPath(shippedFolder) + QStringLiteral("/image")};
    }

    // The folder the presenter is shown: where the settings and group list are.
    QString dataFolder() const { return fileFolder; }

    QString bankFile() const { return bankFolder + QStringLiteral("/数据库.db"); }
    // A presenter's bank from the days of the Access file, moved over at start.
    QString oldAccessBankFile() const { return bankFolder + QStringLiteral("/数据库.mdb"); }
    // Beside the bank, so that each contest's bank keeps its own record.
    QString contestRecordFile() const { return bankFolder + QStringLiteral("/抽题记录.csv"); }
    QString groupListFile() const { return fileFolder + QStringLiteral("/组别列表.txt"); }
    QString displaySettingsFile() const { return fileFolder + QStringLiteral("/字号大小.ini"); }
    // Teams and scoring rules.
    QString contestRulesFile() const { return fileFolder + QStringLiteral("/比赛.ini"); }
    QString backgroundPicture() const { return picture(QStringLiteral("/背景.jpg")); }
    QString headerPicture() const { return picture(QStringLiteral("/题头.jpg")); }

private:
    QString picture(const QString& name) const
    {
        const QString own = pictureFolder + name;
        if (shippedPictureFolder.isEmpty() || QFileInfo::exists(own))
            return own;
        return shippedPictureFolder + name;
    }
};
