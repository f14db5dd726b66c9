// The audience window: a frameless 1024 × 768 window with the header, the
// question area, the answer box and the control row. It shows what the
// contest signals and passes the presenter's commands to it. Its controls
// carry the layout's names as object names.
#pragma once

#include "core/bank/Question.h"
#include "core/files/ProgramPaths.h"
#include "core/files/Settings.h"
#include "core/media/MediaStore.h"
#include "gui/stage/SceneScale.h"

#include <QHash>
#include <QImage>

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <future>

class AnswerTimer;
class Contest;
class HeaderTitle;
class Notices;
class QScreen;
class PictureBox;
class PictureDecoder;
class PictureView;
struct PictureSource;
class ScoreStrip;
class Scoreboard;
class QComboBox;
class QLabel;
class QPushButton;
class TimerDisplay;

// A picture's encoded bytes and what they decode to, at its own size.
struct DecodedPicture {
    QByteArray data;
    QImage image;
};

// The background the window shows for paths, decoded: the file's picture, or
// the built-in one where the file is missing or holds no picture. Safe on
// any thread, so that it can run while the windows are built.
DecodedPicture decodeBackgroundPicture(const ProgramPaths& paths);

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Loads the pictures, the stem font size and the group list from their
    // files; nothing is chosen yet.
    MainWindow(Contest& contest, const ProgramPaths& paths, Notices& notices, QWidget* parent = nullptr);

    // The background at its own size; the window shows it stretched over
    // the scene, its edges continued across any margins.
    QPixmap backgroundPicture() const;
    // The background decoded elsewhere before the first paint, which waits
    // for it then: the stage uses it where it came from the bytes this
    // window read, in place of decoding them again on this thread.
    void useBackgroundDecodedAhead(std::future<DecodedPicture> decoded);

    // Shows question's type, its stem with options in stemLabel (the drawn
    // question's label or the rolling one) and its answer in the answer box,
    // sized and placed for its kind as a snapshot of the display settings
    // taken now gives them.
    void presentQuestion(const Question& question, QLabel& stemLabel);
    Contest& contest() { return contest_; }
    // Step by step (a round's 分步): from the next question on, the stem
    // shows first and its options wait for showOptions(); the answer shown
    // brings them too. Off: all at once.
    void setStepwise(bool stepwise);
    bool isStepwise() const { return stepwise_; }
    // The options of the question on screen, held back step by step; false when none wait.
    bool showOptions();
    bool optionsWaiting() const { return !heldStem_.isEmpty(); }
    // The groups of the group list file, in the chooser's order.
    const QStringList& groups() const { return groups_; }
    // Reads the group list file again into the chooser, the chosen group
    // staying chosen while the list names it.
    void reloadGroups();
    // Full screen on the screen the window is on, or back to the window it
    // started as.
    void toggleFullScreen();
    // Places the window at screen's top-left corner, full screen or as a
    // window; a screen smaller than the scene gets the window scaled down to
    // fit it.
    void showOn(QScreen* screen, bool fullScreen);
    SceneScale sceneScale() const { return scale_; }

    // Shows timer's digits at the right end of the header band.
    void showTimer(AnswerTimer& timer);
    // Where the digits go, in the window's 1024 × 768 coordinates: the top
    // 108 pixels, over the header picture's right end.
    static QRect timerArea() { return QRect(584, 4, 430, 100); }
    // Draws the contest's title over the header band.
    void showTitle(const ContestTitle& title);
    // The header band's picture area, in scene coordinates.
    static QRect headerArea() { return QRect(0, 0, 1024, 110); }
    // Where the answer box goes while it shows, from now until the next
    // time the box appears, which takes the settings' placement again.
    void setAnswerPlacement(AnswerPlacement placement);
    // The teams' scores: strip always in view, board over the question area
    // while it is shown; both placed again whenever the scene scales.
    void showScores(ScoreStrip& strip, Scoreboard& board);
    // The group's caption, its chooser and the count line under them; the
    // hall need not see them while the presenter works on another screen.
    void showGroupControls(bool shown);

    // The drawn question's picture: with the stem, or once the answer shows
    // the answer's picture where it has one. Laid out beside or under the
    // text at once, painted as soon as it is decoded.
    bool hasPicture() const { return shownPicture() != nullptr; }
    // The stem's picture as decoded for the stage; null while there is none
    // or it is still being decoded.
    QImage stemPicture() const { return stemPicture_.image; }
    // Z: the picture (or the video) alone over the whole window, or back to
    // the question.
    void togglePictureAlone();
    // A question's video in the room its text leaves, as a picture would be
    // (in its place where the question has both), or alone with Z. surface
    // becomes this window's child while shown; size is the video's own.
    void showVideo(QWidget* surface, const QSize& size);
    void hideVideo();
    bool hasVideo() const { return !videoSurface_.isNull() && videoShown_; }
    // Where the video goes in the window; empty while none shows.
    QRect videoGeometry() const;
    bool pictureAlone() const { return pictureAlone_; }

signals:
    // The drawn question has a picture now, or has none any more.
    void pictureAvailable(bool available);
    // The stem's picture was decoded (null: cleared), for the console's thumbnail.
    void stemPictureChanged(const QImage& image);
    void pictureAloneChanged(bool alone);
    // The header picture was double-clicked: the presenter asks for the settings.
    void settingsRequested();
    // The window was closed: the program ends without asking, since every
    // drawn mark is already on disk.
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void loadFiles();
    void bindContest();
    void showDrawnLabels(bool drawnLabelShown);
    void setStatus(const QString& text);
    void showShortfall(const QString& text);
    void showAnswer(bool shown);
    // The answer box and the stems, as the answer's visibility and placement have them.
    void placeAnswer();
    // The background scaled with the scene and continued to the window's edges.
    QPixmap composeStage();

    // Every control's size and font live in scene units; these put them on
    // the window at the current scale.
    void placeInScene(QWidget* control, const QRect& sceneRect);
    void setScenePixels(QWidget* control, int scenePixels);
    void applyScale(const SceneScale& scale);
    void fitTexts();

    // A picture of the drawn question, its bytes kept for decoding it again
    // at another size (full screen, Z).
    struct StagedPicture {
        MediaItem item;
        QByteArray bytes;
        QImage image;
        QSize decodedFor; // device pixels asked for
        int ticket = 0;
        bool present = false;
    };
    void takeMedia(const Question& question);
    void clearMedia();
    const StagedPicture* shownPicture() const;
    // The view over the stage or alone over the window, as things stand, and
    // a decoding asked for at the size it now takes.
    void updatePictureView();
    void pictureDecoded(int ticket, const QByteArray& bytes, const QImage& image, const QString& error);
    void ensureDecoder();
    PictureSource pictureSource(qint64 content);
    // Opens the decoder's connection ahead when the bank has media.
    void prepareForPictures();
    // The window size for a start on screen: the scene itself, or the scene
    // scaled down where the screen is smaller than it.
    QSize windowSizeFor(QScreen* screen) const;

    Contest& contest_;
    ProgramPaths paths_;
    // Where the display settings' snapshots come from.
    SettingsStore settings_;
    Notices& notices_;
    // The background is kept encoded (tens of KB) and decoded straight to
    // the scene's size when the window's size changes: a full-size copy
    // beside the composed one would be several MB held for nothing.
    QByteArray backgroundData_;
    std::future<DecodedPicture> backgroundAhead_;
    QPixmap stage_;
    SceneScale scale_;
    QHash<QWidget*, QRect> sceneRects_;
    QHash<QWidget*, int> scenePixels_;
    // The stem's size from the settings file, the largest the stem is shown in.
    int stemScenePixels_ = 0;
    // The answer box over the stem, in scene pixels, as the question's kind sizes it.
    QRect answerOverStem_;
    AnswerPlacement answerPlacement_ = AnswerPlacement::Over;
    QSize windowedSize_ = kSceneSize;
    QStringList groups_;
    bool stepwise_ = false;
    // The drawn question's whole stem text while its options wait; empty otherwise.
    QString heldStem_;

    PictureBox* headerPicture_ = nullptr;
    QLabel* typeLine_ = nullptr;
    QLabel* stemLabel_ = nullptr;
    QLabel* rollingStemLabel_ = nullptr;
    QLabel* answerBox_ = nullptr;
    QLabel* groupCaption_ = nullptr;
    QComboBox* groupChooser_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QPushButton* drawButton_ = nullptr;
    QPushButton* answerButton_ = nullptr;
    // "Nothing left" said large over the stem area.
    QLabel* shortfallNotice_ = nullptr;
    TimerDisplay* timerDisplay_ = nullptr;
    HeaderTitle* title_ = nullptr;
    QPointer<ScoreStrip> scoreStrip_;
    QPointer<Scoreboard> scoreboard_;
    struct FittedText {
        QString key; // what the size was found for
        int pixels = 0;
    };
    QHash<QLabel*, FittedText> fittedTexts_;
    StagedPicture stemPicture_;
    StagedPicture answerPicture_;
    // Made at the first picture: a bank without media costs nothing.
    PictureView* pictureView_ = nullptr;
    PictureDecoder* decoder_ = nullptr;
    int lastTicket_ = 0;
    // The bank generation prepareForPictures last looked at.
    int preparedGeneration_ = -1;
    bool pictureAlone_ = false;
    // Where the picture goes in the scene; empty when there is no room.
    QRect pictureScene_;
    QPointer<QWidget> videoSurface_;
    QSize videoSize_;
    bool videoShown_ = false;
};

// The built-in pictures that the picture files replace at start.
QPixmap builtinBackgroundPicture();
QPixmap builtinHeaderPicture();
// Reads a whole picture file; false, leaving *picture alone, when the file is
// missing or does not decode.
bool loadPictureFile(const QString& path, QPixmap* picture);
