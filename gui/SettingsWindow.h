// The settings window: the group list, the font and answer-area sizes, and
// the reset of the drawn marks. It shows the two files as they are on disk
// and saves them back; nothing on the main window changes until the next
// start. Its controls carry their names as members and as object names.
#pragma once

#include "core/ProgramPaths.h"

#include <QDialog>
#include <QHash>

class Notices;
class Contest;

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

    QLabel* 标签1 = nullptr;
    QGroupBox* 分组框4 = nullptr;
    QLabel* 标签7 = nullptr;
    QPlainTextEdit* 编辑框1 = nullptr;
    QGroupBox* 分组框3 = nullptr;
    QLabel* 标签2 = nullptr;
    QLineEdit* 编辑框2 = nullptr;
    QGroupBox* 分组框1 = nullptr;
    QLabel* 标签5 = nullptr;
    QLineEdit* 编辑框5 = nullptr;
    QLabel* 标签6 = nullptr;
    QLineEdit* 编辑框4 = nullptr;
    QLabel* 标签10 = nullptr;
    QLineEdit* 编辑框8 = nullptr;
    QGroupBox* 分组框2 = nullptr;
    QLabel* 标签9 = nullptr;
    QLineEdit* 编辑框7 = nullptr;
    QLabel* 标签8 = nullptr;
    QLineEdit* 编辑框6 = nullptr;
    QLabel* 标签4 = nullptr;
    QLineEdit* 编辑框3 = nullptr;
    QLabel* 标签3 = nullptr;
    QPushButton* 按钮3 = nullptr;
    QPushButton* 按钮1 = nullptr;
    QPushButton* 按钮2 = nullptr;

    // Writes the group list, then the seven sizes in one rewrite of the
    // settings file, then closes the window. An empty group list, or a file
    // that cannot be written, leaves the window open with the presenter's text.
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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void loadFiles();

    ProgramPaths paths_;
    Contest& contest_;
    Notices& notices_;
    // Each size box's text as the file gave it.
    QHash<const QLineEdit*, QString> loadedSizes_;
};
