// The settings window: the group list, the font and answer-area sizes, and
// the reset of the drawn marks. Its controls carry the names the handlers
// use, as members and as object names.
#pragma once

#include "bank/RecordSet.h"

#include <QDialog>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    QLabel* 标签1;
    QGroupBox* 分组框4;
    QLabel* 标签7;
    QPlainTextEdit* 编辑框1;
    QGroupBox* 分组框3;
    QLabel* 标签2;
    QLineEdit* 编辑框2;
    QGroupBox* 分组框1;
    QLabel* 标签5;
    QLineEdit* 编辑框5;
    QLabel* 标签6;
    QLineEdit* 编辑框4;
    QLabel* 标签10;
    QLineEdit* 编辑框8;
    QGroupBox* 分组框2;
    QLabel* 标签9;
    QLineEdit* 编辑框7;
    QLabel* 标签8;
    QLineEdit* 编辑框6;
    QLabel* 标签4;
    QLineEdit* 编辑框3;
    QLabel* 标签3;
    QPushButton* 按钮3;
    QPushButton* 按钮1;
    QPushButton* 按钮2;

    // Closed until the reset opens it over the main window's connection.
    RecordSet 记录集1;

    // The group list as the presenter typed it, lines joined by "\r\n", every
    // other character as it is (a no-break space stays one).
    QString groupListText() const;
    // Shows text, whose lines are separated by "\r\n", one line per line.
    void setGroupListText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
