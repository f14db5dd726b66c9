// What the media module offers: a player of a question's own sound or video.
// The program itself only knows this interface, so that Qt Multimedia and its
// video widgets are loaded the first time a question with a sound or a video
// is drawn, never at a start. Plain callbacks rather than signals: the module
// holds its own copy of what it links, and a signal declared here would be
// two different signals on the two sides.
#pragma once

#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

class QIODevice;
class QWidget;

// What a player tells its owner, on the thread the player was made on.
struct MediaPlaybackEvents {
    std::function<void(qint64 ms)> position;
    std::function<void(qint64 ms)> duration;
    std::function<void(bool playing)> playing;
    // The stream reached its end.
    std::function<void()> ended;
    // A frame of video came from the decoder.
    std::function<void()> frame;
    // The stream cannot be played: a short Chinese phrase of why (the owner
    // names the question and the file).
    std::function<void(const QString& problem)> failed;
};

class MediaPlayback {
public:
    virtual ~MediaPlayback() = default;
    // Plays device (open, random access, size known) from its start, paused
    // until play(); extension ("mp4", "wav"…) tells the back end the format.
    // video: the video widget shows its frames. nullptr: no source.
    virtual void setSource(QIODevice* device, const QString& extension, bool video) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Paused at the start.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // 0 to 100, the sound's own volume: the effects' sound=0 is not this.
    virtual void setVolume(int percent) = 0;
    virtual int volume() const = 0;
    // Where the video's frames show; made once, owned by the player.
    virtual QWidget* videoWidget() = 0;
};

class MediaModule {
public:
    virtual ~MediaModule() = default;
    virtual std::unique_ptr<MediaPlayback> createPlayback(MediaPlaybackEvents events) = 0;
};

#define QUIZDRAW_MEDIA_MODULE_IID "quizdraw.MediaModule/1"
Q_DECLARE_INTERFACE(MediaModule, QUIZDRAW_MEDIA_MODULE_IID)
