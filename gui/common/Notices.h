// The program's notices: a text in a box titled "提示" with one OK button.
// Windows reach them through this interface so that tests can answer them
// without a message box ever opening.
#pragma once

class QString;
class QWidget;

class Notices {
public:
    virtual ~Notices() = default;
    virtual void notice(QWidget* parent, const QString& text) = 0;
    // Asks a yes-or-no question with 确定 and 取消; true for 确定. The default
    // button (the one Enter presses) is 确定 when defaultYes, else 取消.
    virtual bool confirm(QWidget* parent, const QString& text, bool defaultYes) = 0;
};

class MessageBoxNotices : public Notices {
public:
    void notice(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text, bool defaultYes) override;
};
