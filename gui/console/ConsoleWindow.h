// The presenter's console: a second window that shows the presenter what the
// audience must not see yet (the answer, the armed preset, this run's draws)
// and drives the same contest as the audience window.
#pragma once

#include <QPointer>
#include <QWidget>

class AnswerTimer;
class Contest;
class Notices;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;
class Scores;
class TimerPanel;
struct Question;

class ConsoleWindow : public QWidget {
    Q_OBJECT
public:
    ConsoleWindow(Contest& contest, const QStringList& groups, Notices& notices, QWidget* parent = nullptr);

    // The answer timer's time and its three actions.
    void showTimer(AnswerTimer& timer);

    // The data folder's line under everything else, once.
    void showDataFolder(const QString& folder);

    // Shows groups in the chooser, the contest's group chosen while it is one of them.
    void showGroups(const QStringList& groups);

    // A warning that stays under the status line until it is replaced;
    // empty hides it.
    void showRecordWarning(const QString& text);

    // Whether the answer box goes under the stem on the big screen, as saved.
    void showAnswerBelow(bool below);

    // The 比赛设置 button on the top row: for a contest without teams, whose
    // console has no score panel (the panel has its own button).
    void showContestSettingsButton(bool shown);

    // A panel right of every other control (the teams' scores); the window
    // widens by the first panel's width, and later panels go under it in the
    // same column. Added last, once the timer and the data folder's line are in.
    void addSidePanel(QWidget* panel);

    // A thumbnail of the question's picture and the button that shows it
    // alone on the stage (Z); both hidden while the question has none.
    // image may be null while the picture is still being decoded.
    void showStemPicture(const QImage& image, bool hasPicture);
    // Names on that button what Z does next.
    void showPictureAlone(bool alone);
    // A video on the stage: the button offers Z for it too, without a thumbnail.
    void showVideoOnStage(bool shown);
    // The question's own sound or video: its kind and length beside the
    // thumbnail ("视频 0:12"), the play button, where it is and the volume;
    // all hidden while the question has none (empty what).
    void showQuestionMedia(const QString& what);
    void showMediaProgress(const QString& progress);
    void showMediaPlaying(bool playing);
    void showMediaVolume(int percent);

    // The least size at which the whole console shows without scrolling.
    QSize pageSize() const;
public slots:
    // Names on the undo button what Ctrl+Z takes back next: the newest entry
    // of this run, a score event or a draw ("撤销：红队 +10（第4题）",
    // "撤销：抽题 第4题"); disabled when there is none.
    void showUndo();
    // The teams' scores, while there are teams: the undo button then takes
    // back the newest entry, a draw or a score event.
    void setScores(Scores* scores);

signals:
    // The settings button was pressed.
    void settingsRequested();
    // The 题库 button was pressed.
    void bankRequested();
    // The 比赛设置 button was pressed.
    void contestSettingsRequested();
    // The 手机答题 button was pressed.
    void phonesRequested();
    // The picture button was pressed: Z.
    void pictureAloneRequested();
    // The play button was pressed: P.
    void mediaPlayRequested();
    void mediaVolumeChosen(int percent);
    // The presenter ticked or cleared 答案不遮挡题目.
    void answerBelowChanged(bool below);

private:
    void buildControls(const QStringList& groups);
    void showCounts();
    void bindContest();
    void showQuestion(const Question* question);
    void showDraws();
    void updateButtons();
    void fitSideColumn();

    Contest& contest_;
    Notices& notices_;

    QWidget* page_ = nullptr;
    QVBoxLayout* outer_ = nullptr;
    QHBoxLayout* body_ = nullptr;
    QVBoxLayout* main_ = nullptr;
    // Right of main_, made by the first side panel, in a column that scrolls.
    QVBoxLayout* panels_ = nullptr;
    QScrollArea* sideScroll_ = nullptr;
    // Beside the question: the timer, the armed preset and this run's draws.
    QVBoxLayout* sideColumn_ = nullptr;

    QLabel* numberLabel_ = nullptr;
    QCheckBox* answerBelowBox_ = nullptr;
    QLabel* groupLabel_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    QPlainTextEdit* stemView_ = nullptr;
    QLabel* answerLabel_ = nullptr;
    QLabel* pictureThumbnail_ = nullptr;
    QPushButton* pictureButton_ = nullptr;
    bool videoOnStage_ = false;
    bool pictureShown_ = false;
    bool alone_ = false;
    QLabel* mediaLength_ = nullptr;
    QPushButton* mediaPlayButton_ = nullptr;
    QLabel* mediaPosition_ = nullptr;
    QLabel* mediaVolumeCaption_ = nullptr;
    QSlider* mediaVolume_ = nullptr;
    QComboBox* groupChooser_ = nullptr;
    QLabel* countLine_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QLabel* recordWarningLine_ = nullptr;
    QPushButton* drawButton_ = nullptr;
    QPushButton* answerButton_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QPointer<Scores> scores_;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* bankButton_ = nullptr;
    QPushButton* contestSettingsButton_ = nullptr;
    QPushButton* phonesButton_ = nullptr;
    QLabel* presetLine_ = nullptr;
    QListWidget* drawList_ = nullptr;
    TimerPanel* timerPanel_ = nullptr;
};
