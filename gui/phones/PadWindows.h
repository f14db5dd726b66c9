// Every team answering at once, as the presenter and the hall see it: the
// console's 全员作答 panel lists who has submitted (never what) and holds the
// reveal; the reveal paints each team's choice on the audience window.
#pragma once

#include <QObject>
#include <QPointer>

class AnswerPads;
class BuzzBanner;
class ConsoleWindow;
class MainWindow;
class QLabel;
class QPushButton;
class QWidget;

class PadWindows : public QObject {
    Q_OBJECT
public:
    PadWindows(AnswerPads& pads, MainWindow& audience);
    ~PadWindows() override;

    void attachConsole(ConsoleWindow& console);
    // The reveal key and button: every team ruled, the choices on the stage.
    void reveal();
    // What the stage shows after a reveal: "答案 B　红队 B ✓　黄队 A ✗".
    QString revealText() const;

private:
    void show();

    AnswerPads& pads_;
    BuzzBanner* banner_;
    QPointer<QWidget> panel_;
    QLabel* teams_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* revealButton_ = nullptr;
};
