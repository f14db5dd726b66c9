// A question paper before it goes into the bank: every question as it would
// be stored with a thumbnail of its picture, the paragraphs that could not be placed, and the few choices the
// import takes (the groups, the questions without an answer, the 解析). The
// paper is read through the readers module on a thread of its own, again
// whenever a choice changes, so the window stays responsive with a long paper.
#pragma once

#include "formats/PaperImport.h"

#include <QDialog>
#include <QImage>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QThread;
class ReaderModule;

class PaperPreviewDialog : public QDialog {
    Q_OBJECT
public:
    PaperPreviewDialog(ReaderModule& readers, const QString& path, QWidget* parent = nullptr);
    ~PaperPreviewDialog() override;

    const QString& path() const { return path_; }
    // The choices as they stand, for the import.
    PaperImportOptions options() const;
    bool reading() const { return worker_ != nullptr; }

signals:
    // A reading is shown; ok is false when the paper offers nothing to import.
    void previewShown(bool ok);

private:
    void buildControls();
    // Reads the paper with the current choices; a change during a reading
    // reads once more after it.
    void startReading();
    // A reading's result: the preview, and a thumbnail of each question's first picture.
    struct Reading {
        PaperPreview preview;
        QList<QImage> thumbnails;
    };
    void showPreview(const PaperPreview& preview, const QList<QImage>& thumbnails);

    ReaderModule& readers_;
    QString path_;
    QThread* worker_ = nullptr;
    bool readAgain_ = false;

    QLabel* summaryLine_ = nullptr;
    QTableWidget* questionTable_ = nullptr;
    QLabel* flaggedTitle_ = nullptr;
    QListWidget* flaggedList_ = nullptr;
    QRadioButton* oneGroupChoice_ = nullptr;
    QLineEdit* groupEdit_ = nullptr;
    QRadioButton* sectionGroupsChoice_ = nullptr;
    QCheckBox* unansweredCheck_ = nullptr;
    QCheckBox* explanationsCheck_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
