// The contest screen: a frameless 1024 × 768 window with the header, the
// question area, the answer box and the control row. Its controls carry the
// names the handlers use, as members and as object names.
#pragma once

#include "bank/QuestionBank.h"

#include <QPixmap>
#include <QWidget>
#include <random>

class PictureBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The picture is stretched over the whole client area (picture mode 3,
    // the only mode the program uses).
    void setBackgroundPicture(const QPixmap& picture);
    const QPixmap& backgroundPicture() const { return background_; }

    PictureBox* 图片框1;
    QLabel* 透明标签题型;
    QLabel* 透明标签题干;
    QLabel* 透明标签题干滚动;
    QLabel* 标签答案;
    QLabel* 透明标签1;
    QComboBox* 组合框1;
    QLabel* 透明标签2;
    QPushButton* 按钮抽题;
    QPushButton* 按钮答案;
    QTimer* 时钟1;

    // The connection and the three record sets live as long as the window.
    QuestionBank bank;
    // Seeded once from a real entropy source; tests may reseed it.
    std::mt19937 randomGenerator{std::random_device{}()};

signals:
    void aboutToBeDestroyed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap background_;
};

// The built-in pictures that the picture files replace at start.
QPixmap builtinBackgroundPicture();
QPixmap builtinHeaderPicture();
