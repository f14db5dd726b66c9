// A picture box: shows a picture scaled to its size and reports double-clicks.
#pragma once

#include <QLabel>

class PictureBox : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
