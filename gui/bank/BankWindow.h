// The 题库 window: what the bank holds and how it matches the group list, and
// everything a presenter used to need the bank tool for: import, export, a
// template to fill in, resetting the marks and editing the group list. Every
// change goes through the contest or the core, so both contest windows show
// it at once.
#pragma once

#include "core/bank/BankContents.h"
#include "core/bank/BankWriter.h"
#include "core/files/ProgramPaths.h"
#include "formats/Import.h"
#include "gui/common/FileDialogs.h"

#include <QDialog>
#include <QStringList>

#include <atomic>
#include <functional>

class BankQuestionsPanel;
class Contest;
class Notices;
class PaperPreviewDialog;
class QLabel;
class QListWidget;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QThread;
class ReaderModule;

class BankWindow : public QDialog {
    Q_OBJECT
public:
    BankWindow(const ProgramPaths& paths, Contest& contest, Notices& notices, FileDialogs& dialogs, QWidget* parent = nullptr);
    ~BankWindow() override;

    // Reads the bank's groups and the group list again and shows them.
    void reload();

    // The import button: asks for a file; a paper opens its preview, any other
    // file is imported in the chosen mode at once.
    void chooseAndImport();
    // Starts importing path on a worker thread; false, with a notice, when it
    // cannot start (the readers are missing, the preview is rolling and the
    // bank would be replaced), or without one when the presenter declined
    // to replace a bank that holds questions. importFinished tells when it
    // is over.
    bool startImport(const QString& path, ImportMode mode);
    // Opens the preview of the paper at path; its 导入 imports it in the
    // chosen mode as startImport does, its 取消 imports nothing.
    void previewPaper(const QString& path);
    // The paper's preview while it is open, else null.
    PaperPreviewDialog* paperPreview() const { return paperPreview_; }
    bool importRunning() const { return worker_ != nullptr; }
    // Stops the running import; the bank stays as it was.
    void cancelImport();

    void exportBank();
    void writeTemplate();
    // Asks first, with 取消 as the default, then resets through the contest.
    void resetSelectedGroup();
    void resetAllGroups();
    // The group list, edited as a presenter would in the settings window.
    void addListEntry();
    void removeSelectedListEntry();
    void addMissingGroups();

    // The group of the table's selected row; empty when none is selected.
    QString selectedGroup() const;
    // The 题目 page: the questions of a group, their preview, media and texts.
    BankQuestionsPanel& questions() { return *questions_; }
    // Turns to the 题目 page with group's questions listed.
    void showQuestionsOf(const QString& group);

signals:
    void importFinished(bool ok);
    // The group list file was written from this window.
    void groupListChanged();
    // The presenter asks to give the bank another password.
    void changePasswordRequested();
    // A question's texts or media were changed on the 题目 page: whoever
    // shows it may read it again.
    void questionChanged(qint64 question);

protected:
    void reject() override;

private:
    void buildControls();
    // Shows the bank's groups, counted already, beside the group list.
    void showBank(const QList<GroupTally>& tallies, const QString& readError);
    void finishImport();
    // The report's warnings into the list; none hides it.
    void showImportWarnings(const QList<ImportWarning>& warnings);
    void bankChanged();
    void showImportProgress(qint64 done, qint64 total);
    // Asks, with 取消 as the default, before a replacing import deletes the
    // questions the bank holds and their drawn marks; true when it may go on.
    bool confirmReplace(const QString& path);
    // Writes a file through the readers, to where the presenter chose
    // (named suggestedName first), and tells how it went.
    using WriteStep = std::function<bool(ReaderModule&, const QString& target, QString* done, QString* error)>;
    void writeThroughReaders(const QString& title, const QString& suggestedName, const QString& failed, const WriteStep& write);
    using ImportStep = std::function<ImportReport(ReaderModule&, const ImportRequest&, const ImportControl&)>;
    bool startImportWith(const QString& path, ImportMode mode, const ImportStep& step);
    QString bankPath() const;
    QString password() const;

    ProgramPaths paths_;
    Contest& contest_;
    Notices& notices_;
    FileDialogs& dialogs_;
    QStringList missing_;
    // The list's entries the bank has no question for.
    QStringList emptyEntries_;

    // The running import: its thread, the flag that cancels it and its report.
    QThread* worker_ = nullptr;
    std::atomic<bool> cancel_{false};
    ImportReport report_;
    PaperPreviewDialog* paperPreview_ = nullptr;

    QLabel* bankLine_ = nullptr;
    QTableWidget* groupTable_ = nullptr;
    QLabel* missingLine_ = nullptr;
    QPushButton* addMissingButton_ = nullptr;
    QLabel* emptyEntriesLine_ = nullptr;
    QLineEdit* newEntryEdit_ = nullptr;
    QPushButton* addEntryButton_ = nullptr;
    QPushButton* removeEntryButton_ = nullptr;
    QPushButton* resetGroupButton_ = nullptr;
    QPushButton* resetAllButton_ = nullptr;
    QRadioButton* appendChoice_ = nullptr;
    QRadioButton* replaceChoice_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* templateButton_ = nullptr;
    QPushButton* passwordButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    // The last import's warnings, one a row, kept until the next import.
    QLabel* importWarningsLine_ = nullptr;
    QListWidget* importWarnings_ = nullptr;
    QPushButton* cancelImportButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    BankQuestionsPanel* questions_ = nullptr;
};
