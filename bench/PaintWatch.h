// What the benchmarks of windows that read off the GUI thread share: file
// dialogs that never ask, and a window that notes how long the GUI thread
// was held between two of its paints.
#pragma once

#include "gui/common/FileDialogs.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

class NoDialogs : public FileDialogs {
public:
    QString openFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// A window asking to be painted every 5 ms, as a rolling preview or a
// running timer would; it notes the longest time between two of its paints.
class PaintWatch : public QWidget {
public:
    PaintWatch()
    {
        resize(320, 200);
        connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        ticker_.start(5);
    }
    void restart()
    {
        longest_ = 0;
        clock_.start();
    }
    qint64 longestGapMs() const { return longest_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), (++frames_ % 2) ? Qt::black : Qt::white);
        if (clock_.isValid())
            longest_ = std::max(longest_, clock_.restart());
    }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    int frames_ = 0;
};
