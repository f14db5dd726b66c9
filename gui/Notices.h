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
};

class MessageBoxNotices : public Notices {
public:
    void notice(QWidget* parent, const QString& text) override;
};
