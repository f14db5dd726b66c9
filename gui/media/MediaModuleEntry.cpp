// The media module: a question's sound or video over Qt Multimedia, its
// frames in a video widget.
#include "gui/media/MediaModule.h"

#include <QAudioOutput>
#include <QIODevice>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <cmath>

namespace {

QString problemOf(QMediaPlayer::Error error)
{
    switch (error) {
    case QMediaPlayer::FormatError:
        return QStringLiteral("格式不受支持或文件已损坏，也可能是这台电脑缺少这种格式的解码器");
    case QMediaPlayer::ResourceError:
        return QStringLiteral("文件读不出来或已损坏");
    case QMediaPlayer::AccessDeniedError:
        return QStringLiteral("没有读取它的权限");
    default:
        return QStringLiteral("播放出错");
    }
}

class QtPlayback : public MediaPlayback {
public:
    explicit QtPlayback(MediaPlaybackEvents events)
        : events_(std::move(events))
    {
        player_.setAudioOutput(&output_);
        QObject::connect(&player_, &QMediaPlayer::positionChanged, &player_, [this](qint64 ms) {
            if (events_.position)
                events_.position(ms);
        });
        QObject::connect(&player_, &QMediaPlayer::durationChanged, &player_, [this](qint64 ms) {
            if (events_.duration)
                events_.duration(ms);
        });
        QObject::connect(&player_, &QMediaPlayer::playbackStateChanged, &player_, [this](QMediaPlayer::PlaybackState state) {
            if (events_.playing)
                events_.playing(state == QMediaPlayer::PlayingState);
        });
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && events_.ended)
                events_.ended();
            else if (status == QMediaPlayer::InvalidMedia)
                fail(QStringLiteral("不是可以播放的声音或视频，或者文件已损坏"));
        });
        QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_,
                         [this](QMediaPlayer::Error error, const QString& text) {
                             // The back end's own English wording stays in brackets
                             // for whoever must look it up.
                             fail(text.isEmpty() ? problemOf(error) : QStringLiteral("%1（%2）").arg(problemOf(error), text));
                         });
    }

    ~QtPlayback() override
    {
        // The device belongs to the caller and may go right after this.
        player_.stop();
        player_.setSourceDevice(nullptr);
        player_.setVideoOutput(static_cast<QObject*>(nullptr));
        delete widget_.data();
    }

    void setSource(QIODevice* device, const QString& extension, bool video) override
    {
        failed_ = false;
        player_.stop();
        if (video)
            player_.setVideoOutput(videoWidget());
        else
            player_.setVideoOutput(static_cast<QObject*>(nullptr));
        // The name is a hint of the format only; nothing is read from it.
        player_.setSourceDevice(device, device ? QUrl(QStringLiteral("media.") + extension) : QUrl());
    }
    void play() override { player_.play(); }
    void pause() override { player_.pause(); }
    void stop() override
    {
        // Paused at the start rather than stopped: a stopped stream from a
        // device ends at once when played again.
        player_.pause();
        player_.setPosition(0);
    }
    bool isPlaying() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }
    void setVolume(int percent) override
    {
        volume_ = std::clamp(percent, 0, 100);
        // The slider goes by how loud it sounds; the output takes a linear gain.
        output_.setVolume(
            float(QAudio::convertVolume(volume_ / 100.0, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale)));
    }
    int volume() const override { return volume_; }
    QWidget* videoWidget() override
    {
        if (!widget_) {
            widget_ = new QVideoWidget;
            widget_->setObjectName(QStringLiteral("视频题目"));
            widget_->setAspectRatioMode(Qt::KeepAspectRatio);
            // The hall's black around the picture, as a picture alone has it.
            widget_->setAttribute(Qt::WA_TransparentForMouseEvents);
            QObject::connect(widget_->videoSink(), &QVideoSink::videoFrameChanged, widget_, [this](const QVideoFrame& frame) {
                if (frame.isValid() && events_.frame)
                    events_.frame();
            });
        }
        return widget_;
    }

private:
    void fail(const QString& problem)
    {
        // One failure per source: a back end reports it as an error and a status both.
        if (failed_)
            return;
        failed_ = true;
        if (events_.failed)
            events_.failed(problem);
    }

    MediaPlaybackEvents events_;
    QMediaPlayer player_;
    QAudioOutput output_;
    QPointer<QVideoWidget> widget_;
    int volume_ = 100;
    bool failed_ = false;
};

} // namespace

class QtMediaModule : public QObject, public MediaModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUIZDRAW_MEDIA_MODULE_IID)
    Q_INTERFACES(MediaModule)

public:
    std::unique_ptr<MediaPlayback> createPlayback(MediaPlaybackEvents events) override
    {
        return std::make_unique<QtPlayback>(std::move(events));
    }
};

#include "MediaModuleEntry.moc"
