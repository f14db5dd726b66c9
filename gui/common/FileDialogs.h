// The file dialogs the windows ask for a path, and Qt's own texts in them.
// Qt's file dialog shows each folder's type from the file icon provider, its
// dates and sizes in the system's locale and starts in the current
// directory: on an English desktop that was "Folder", "12/15/26 8:08 PM" and
// the build folder. The program's dialogs speak Chinese throughout and start
// where the presenter keeps documents, or where the last file was chosen.
#pragma once

#include "core/files/Settings.h"

#include <QString>
#include <QTranslator>

#include <optional>

class QWidget;

// The file dialogs the windows ask for a path; tests answer them instead.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // A file to read; empty when the presenter cancelled.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& filter) = 0;
    // A file to write, named suggestedName first; empty when the presenter cancelled.
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& suggestedName, const QString& filter) = 0;
};

class QtFileDialogs : public FileDialogs {
public:
    // settings keep the folder of the last file chosen; without them
    // nothing is remembered.
    explicit QtFileDialogs(std::optional<SettingsStore> settings = std::nullopt);
    QString openFile(QWidget* parent, const QString& title, const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& suggestedName, const QString& filter) override;

    // Where the next dialog starts: the folder of the last file chosen while
    // it is still there, else the user's documents, else the home folder.
    QString startFolder() const;

private:
    void remember(const QString& chosenFile) const;
    std::optional<SettingsStore> settings_;
};

// Qt 6 asks for a folder's and a drive's type ("Folder", "Drive") in the
// context QAbstractFileIconProvider; the qtbase_zh_CN.qm Debian 12 installs
// still has them only under the context Qt 5 used, QFileDialog, so they
// stayed English. This looks them up there. Installed before Qt's own
// translation, which is asked first and wins once it has them itself.
class FileTypeTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// The program's locale: Simplified Chinese for every text Qt formats itself
// (a file's type from the MIME database, dates, sizes), whatever the
// desktop's language, and the texts above.
void useChineseTexts(QObject* owner);
