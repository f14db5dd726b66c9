// The settings window: the group list, the font and answer-area sizes, and
// the reset of the drawn marks, and the contest's title. It shows the two
// files as they are on disk and saves them back: the title shows at once, the
// answer area's sizes at the next draw, the group list and the stem size at
// the next start. Its controls carry the layout's names as object names.
#pragma once

#include "core/files/ProgramPaths.h"
#include "core/files/Settings.h"

#include <QDialog>
#include <QHash>

class Notices;
class Contest;

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(const ProgramPaths& paths, Contest& contest, Notices& notices, QWidget* parent = nullptr);

    // Writes the group list and the settings file together (the seven sizes,
    // and the title and the hide choice when changed), then closes the
    // window. An empty group list, or a file that cannot be written, leaves
    // the window open with the presenter's text.
    void save();
    // Asks first, with 取消 as the default: one click in front of the audience
    // must not wipe a contest. Then the contest marks every question of every
    // group as not drawn, in one transaction, and records the reset.
    void resetDrawnMarks();

    // The group list as the presenter typed it, lines joined by "\r\n", every
    // other character as it is (a no-break space stays one).
    QString groupListText() const;
    // Shows text, whose lines are separated by "\r\n", one line per line.
    void setGroupListText(const QString& text);

signals:
    // The 题库 button was pressed.
    void bankRequested();
    // The 比赛设置 button was pressed.
    void contestSettingsRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void loadFiles();
    // The size box that shows the size text.
    QLineEdit* sizeBox(QString DisplaySizeTexts::*text) const;

    ProgramPaths paths_;
    SettingsStore settings_;
    Contest& contest_;
    Notices& notices_;
    // Each size box's text as the file gave it.
    QHash<const QLineEdit*, QString> loadedSizes_;
    // The title's two boxes as the file gave them: unchanged, they are not written.
    QString loadedTitle_;
    QString loadedTitleSize_;

    QLabel* groupListCaption_ = nullptr;
    QGroupBox* groupListHintBox_ = nullptr;
    QLabel* groupListHint_ = nullptr;
    QPlainTextEdit* groupListEdit_ = nullptr;
    QGroupBox* fontSizeBox_ = nullptr;
    QLabel* stemSizeCaption_ = nullptr;
    QLineEdit* stemSizeEdit_ = nullptr;
    QGroupBox* objectiveBox_ = nullptr;
    QLabel* objectiveWidthCaption_ = nullptr;
    QLineEdit* objectiveWidthEdit_ = nullptr;
    QLabel* objectiveHeightCaption_ = nullptr;
    QLineEdit* objectiveHeightEdit_ = nullptr;
    QLabel* objectiveSizeCaption_ = nullptr;
    QLineEdit* objectiveSizeEdit_ = nullptr;
    QGroupBox* subjectiveBox_ = nullptr;
    QLabel* subjectiveWidthCaption_ = nullptr;
    QLineEdit* subjectiveWidthEdit_ = nullptr;
    QLabel* subjectiveHeightCaption_ = nullptr;
    QLineEdit* subjectiveHeightEdit_ = nullptr;
    QLabel* subjectiveSizeCaption_ = nullptr;
    QLineEdit* subjectiveSizeEdit_ = nullptr;
    QLabel* restartReminder_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* bankButton_ = nullptr;
    QPushButton* contestSettingsButton_ = nullptr;
    QLabel* titleCaption_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;
    QLabel* titleSizeCaption_ = nullptr;
    QLineEdit* titleSizeEdit_ = nullptr;
    QCheckBox* hideGroupBox_ = nullptr;
    bool loadedHideGroup_ = false;
};
