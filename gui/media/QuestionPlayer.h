// A drawn question's own sound or video, played to the hall when the
// presenter presses P: the stem's while the question shows, the answer's once
// the answer shows (where it has one). The bytes come straight from the bank
// through a MediaDevice; the player is the media module, loaded the first time
// a question with a sound or a video is drawn. The rolling preview plays
// nothing; an undo, a new draw, rolling, a reset or another bank stops what
// plays. The effects' sound=0 has nothing to do with it.
#pragma once

#include "core/media/MediaStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>

class Contest;
class MainWindow;
class MediaDevice;
class MediaModule;
class MediaPlayback;
class MediaReader;
class Notices;
class QTimer;
struct Question;

class QuestionPlayer : public QObject {
    Q_OBJECT
public:
    // stage: where a video shows; notices: where a file that does not play
    // is told. moduleFile: the media module's file name.
    QuestionPlayer(Contest& contest, MainWindow& stage, Notices& notices, QString moduleFile = defaultModuleFile(),
                   QObject* parent = nullptr);
    ~QuestionPlayer() override;

    static QString defaultModuleFile();

    // P: plays, or pauses, what the question on the stage has; nothing without one.
    void togglePlay();
    // Back to the start, paused.
    void stop();
    // 0 to 100; kept for every later sound and video of this run.
    void setVolume(int percent);
    int volume() const { return volume_; }

    // The sound or video P plays now; nothing while the question has none.
    const std::optional<MediaItem>& current() const { return current_; }
    // P was pressed and nothing has paused or stopped it since.
    bool isPlaying() const { return wanted_; }
    // The source is set: P starts at once.
    bool isReady() const { return sourceSet_; }
    qint64 position() const { return position_; }
    // The stream's length as the player found it, else as the bank lists it.
    qint64 duration() const;
    // The player and the device; null before the first sound or video.
    MediaPlayback* playback() const { return playback_.get(); }
    MediaDevice* device() const { return device_.get(); }

    // "视频 0:12", "声音 1:05": what the console shows beside the thumbnail.
    static QString lengthText(MediaKind kind, qint64 ms);
    // "0:03 / 0:12".
    static QString progressText(qint64 position, qint64 duration);

signals:
    // current() changed (another question, the answer shown, none).
    void mediaChanged();
    void progressChanged(qint64 position, qint64 duration);
    void playingChanged(bool playing);
    // The source is set; isReady() is true from now.
    void ready();
    // A frame of the video came from the decoder.
    void frameShown();
    // A file did not play; the notice was given.
    void failed(const QString& message);

private:
    void takeQuestion(const Question& question);
    void chooseForAnswer();
    // Lets go of the player's source and the device, without seeking it back.
    void releaseSource();
    void clear();
    void load(const MediaItem& item);
    void attach(int ticket, const QString& error);
    bool ensurePlayback();
    void fail(QString problem);
    void setPlaying(bool playing);
    // The question as the notices name it: "第 12 题（必答题）".
    QString questionName() const;

    Contest& contest_;
    MainWindow& stage_;
    Notices& notices_;
    QString moduleFile_;
    MediaModule* module_ = nullptr;
    bool moduleTried_ = false;

    qint64 questionId_ = 0;
    QString questionNumber_;
    QString questionGroup_;
    std::optional<MediaItem> stem_;
    std::optional<MediaItem> answer_;
    std::optional<MediaItem> current_;

    // One per bank, its connection opened on pool_'s thread.
    std::shared_ptr<MediaReader> reader_;
    QString readerPath_;
    int readerGeneration_ = -1;
    std::unique_ptr<MediaDevice> device_;
    std::unique_ptr<MediaPlayback> playback_;
    int ticket_ = 0;
    bool sourceSet_ = false;
    bool wanted_ = false;
    bool failedThis_ = false;
    bool endRetried_ = false;
    int volume_ = 100;
    qint64 position_ = 0;
    qint64 duration_ = 0;
    // A source the back end neither plays nor refuses is given up after a while.
    QTimer* loadWatch_ = nullptr;
    bool loaded_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    QThreadPool pool_;
};
