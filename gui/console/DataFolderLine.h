// The data folder's path in one small line, with a button that opens the
// folder in the file manager, so that a presenter can find the bank,
// settings and pictures the program uses.
#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

struct DataFolderLine {
    QLabel* label;
    QPushButton* button;
};

// Both made as children of parent, named 标签数据文件夹 and 按钮打开数据文件夹.
DataFolderLine makeDataFolderLine(const QString& folder, QWidget* parent);
