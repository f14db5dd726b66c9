#include "gui/media/QuestionPlayer.h"

#include "core/bank/QuestionStore.h"
#include "core/contest/Contest.h"
#include "core/media/MediaDevice.h"
#include "gui/common/Notices.h"
#include "gui/media/MediaModule.h"
#include "gui/modules/ModuleLoader.h"
#include "gui/stage/MainWindow.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace {

// P pressed and nothing plays for this long: the file is given up on rather
// than leaving the presenter waiting on a stream that never starts.
constexpr int kStartLimitMs = 15000;

QString clock(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool playable(const MediaItem& item)
{
    return item.kind == MediaKind::Sound || item.kind == MediaKind::Video;
}

} // namespace

QuestionPlayer::QuestionPlayer(Contest& contest, MainWindow& stage, Notices& notices, QString moduleFile, QObject* parent)
    : QObject(parent)
    , contest_(contest)
    , stage_(stage)
    , notices_(notices)
    , moduleFile_(std::move(moduleFile))
{
    pool_.setMaxThreadCount(1);
    loadWatch_ = new QTimer(this);
    loadWatch_->setSingleShot(true);
    loadWatch_->setInterval(kStartLimitMs);
    connect(loadWatch_, &QTimer::timeout, this, [this] {
        if (current_ && !loaded_)
            fail(QStringLiteral("按下播放后一直没有开始，文件可能已损坏"));
    });

    connect(&contest_, &Contest::drawn, this, &QuestionPlayer::takeQuestion);
    connect(&contest_, &Contest::rollingStarted, this, &QuestionPlayer::clear);
    connect(&contest_, &Contest::undone, this, &QuestionPlayer::clear);
    connect(&contest_, &Contest::nothingLeft, this, &QuestionPlayer::clear);
    connect(&contest_, &Contest::bankOpened, this, [this] {
        clear();
        reader_.reset();
    });
    connect(&contest_, &Contest::answerShownChanged, this, &QuestionPlayer::chooseForAnswer);
    // A reset (or the bank tool's) takes the question off this run's draws:
    // what it plays stops with it.
    connect(&contest_, &Contest::drawsChanged, this, [this] {
        if (questionId_ == 0)
            return;
        for (const Question& draw : contest_.draws())
            if (draw.id == questionId_)
                return;
        clear();
    });
}

QuestionPlayer::~QuestionPlayer()
{
    // The player lets go of the device before the device goes.
    playback_.reset();
    device_.reset();
    pool_.waitForDone();
}

QString QuestionPlayer::defaultModuleFile()
{
    return QStringLiteral(QUIZDRAW_MEDIA_MODULE);
}

QString QuestionPlayer::lengthText(MediaKind kind, qint64 ms)
{
    return ms > 0 ? QStringLiteral("%1 %2").arg(mediaKindName(kind), clock(ms)) : mediaKindName(kind);
}

QString QuestionPlayer::progressText(qint64 position, qint64 duration)
{
    return QStringLiteral("%1 / %2").arg(clock(position), clock(duration));
}

qint64 QuestionPlayer::duration() const
{
    if (duration_ > 0)
        return duration_;
    return current_ ? current_->durationMs : 0;
}

QString QuestionPlayer::questionName() const
{
    return QStringLiteral("第 %1 题（%2）").arg(questionNumber_, questionGroup_);
}

void QuestionPlayer::takeQuestion(const Question& question)
{
    clear();
    QuestionStore& store = contest_.store();
    if (!store.isOpen() || question.id == 0)
        return;
    QList<MediaItem> items;
    QString error;
    // The stage has said it already when the list cannot be read.
    if (!questionMedia(store.connection(), question.id, &items, &error))
        return;
    for (const MediaItem& item : std::as_const(items)) {
        if (!playable(item))
            continue;
        // A video before a sound: the list has sounds first, and a question
        // with both is about what it shows.
        std::optional<MediaItem>& place = item.role == MediaRole::Stem ? stem_ : answer_;
        if (!place || item.kind == MediaKind::Video)
            place = item;
    }
    if (!stem_ && !answer_)
        return;
    questionId_ = question.id;
    questionNumber_ = question.number;
    questionGroup_ = question.group;
    chooseForAnswer();
}

void QuestionPlayer::chooseForAnswer()
{
    if (questionId_ == 0)
        return;
    // The answer's own sound or video stands in for the stem's while the
    // answer shows; P then plays it.
    const std::optional<MediaItem>& wanted = contest_.answerShown() && answer_ ? answer_ : stem_;
    if (current_ && wanted && current_->id == wanted->id)
        return;
    if (!wanted) {
        // Let go of the source rather than seek it back: nothing plays here now.
        releaseSource();
        position_ = duration_ = 0;
        setPlaying(false);
        current_.reset();
        stage_.hideVideo();
        emit mediaChanged();
        return;
    }
    load(*wanted);
}

void QuestionPlayer::releaseSource()
{
    ++ticket_; // a load under way attaches nothing
    loadWatch_->stop();
    if (playback_)
        playback_->setSource(nullptr, QString(), false);
    device_.reset();
    sourceSet_ = false;
}

void QuestionPlayer::clear()
{
    releaseSource();
    const bool had = current_.has_value() || questionId_ != 0;
    questionId_ = 0;
    stem_.reset();
    answer_.reset();
    current_.reset();
    position_ = duration_ = 0;
    stage_.hideVideo();
    setPlaying(false);
    if (had) {
        emit mediaChanged();
        emit progressChanged(0, 0);
    }
}

void QuestionPlayer::load(const MediaItem& item)
{
    releaseSource();
    const int ticket = ticket_;
    loaded_ = false;
    failedThis_ = false;
    setPlaying(false);
    current_ = item;
    position_ = 0;
    duration_ = 0;
    emit mediaChanged();
    emit progressChanged(0, duration());

    // The module and its video widget come first, so that the stage makes
    // room for the video at once, while the bank opens for the player.
    if (!ensurePlayback()) {
        current_.reset();
        stage_.hideVideo();
        emit mediaChanged();
        return;
    }
    if (item.kind == MediaKind::Video)
        stage_.showVideo(playback_->videoWidget(), QSize(item.width, item.height));
    else
        stage_.hideVideo();

    QuestionStore& store = contest_.store();
    if (reader_ && readerPath_ == store.path() && readerGeneration_ == store.generation() && reader_->isOpen()) {
        attach(ticket, QString());
        return;
    }
    // The key's derivation takes a while: on the pool's thread, never this one.
    reader_ = std::make_shared<MediaReader>();
    readerPath_ = store.path();
    readerGeneration_ = store.generation();
    const std::weak_ptr<char> alive = alive_;
    pool_.start([this, alive, ticket, reader = reader_, path = store.path(), password = store.password()] {
        QString error;
        reader->open(path, password, &error);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, ticket, error] {
                if (alive.lock())
                    attach(ticket, error);
            },
            Qt::QueuedConnection);
    });
}

void QuestionPlayer::attach(int ticket, const QString& error)
{
    // Another question, or none, since the bank was asked.
    if (ticket != ticket_ || !current_)
        return;
    if (!reader_->isOpen()) {
        reader_.reset();
        fail(error);
        return;
    }
    device_ = std::make_unique<MediaDevice>(reader_, current_->content, current_->size);
    device_->open(QIODevice::ReadOnly);
    playback_->setSource(device_.get(), mediaFormatExtension(current_->format), current_->kind == MediaKind::Video);
    sourceSet_ = true;
    emit ready();
    if (wanted_) {
        playback_->play();
        loadWatch_->start();
    }
}

bool QuestionPlayer::ensurePlayback()
{
    if (playback_)
        return true;
    if (!module_) {
        QString error;
        if (!moduleTried_)
            module_ = loadModuleAs<MediaModule>(moduleFile_, &error);
        if (!module_) {
            if (!moduleTried_)
                notices_.notice(&stage_, QStringLiteral("题目的声音和视频不能播放，比赛照常进行。%1").arg(error));
            moduleTried_ = true;
            return false;
        }
        moduleTried_ = true;
    }
    MediaPlaybackEvents events;
    events.position = [this](qint64 ms) {
        position_ = ms;
        if (ms > 0)
            loaded_ = true;
        emit progressChanged(position_, duration());
    };
    events.duration = [this](qint64 ms) {
        duration_ = ms;
        emit progressChanged(position_, duration());
    };
    events.playing = [this](bool playing) {
        if (playing)
            loaded_ = true;
    };
    events.ended = [this] {
        // The back end may call a stream played again right after its seek
        // to the start ended, far from its end: played on, once a press.
        if (wanted_ && !endRetried_ && duration_ > 0 && position_ < duration_ - 1000) {
            endRetried_ = true;
            playback_->play();
            return;
        }
        loaded_ = true;
        loadWatch_->stop();
        // Over: P plays it again from the start, which the back end does by
        // itself from the end (a seek of its own there upsets an Ogg stream).
        setPlaying(false);
        position_ = 0;
        emit progressChanged(position_, duration());
    };
    events.frame = [this] {
        loaded_ = true;
        emit frameShown();
    };
    events.failed = [this](const QString& problem) { fail(problem); };
    playback_ = module_->createPlayback(std::move(events));
    playback_->setVolume(volume_);
    return true;
}

void QuestionPlayer::fail(QString problem)
{
    if (!current_ || failedThis_)
        return;
    failedThis_ = true;
    const MediaItem item = *current_;
    // What the bank said, when reading it is what failed.
    if (device_ && !device_->failure().isEmpty())
        problem = QStringLiteral("%1（%2）").arg(problem, device_->failure());
    const QString kind = mediaKindName(item.kind);
    const QString formats = item.kind == MediaKind::Video ? QStringLiteral("H.264 视频的 MP4 或 WebM")
                                                          : QStringLiteral("WAV、MP3 或 OGG");
    const QString message = QStringLiteral("%1%2的%3“%4”无法播放：%5。请在题库窗口里给这道题换一个%3文件（%6），"
                                           "比赛照常进行。")
                                .arg(questionName(), mediaRoleName(item.role), kind, item.name, problem, formats);
    releaseSource();
    current_.reset();
    // The other place's media stays playable; this one is not tried again.
    (item.role == MediaRole::Stem ? stem_ : answer_).reset();
    stage_.hideVideo();
    setPlaying(false);
    emit mediaChanged();
    emit progressChanged(0, 0);
    notices_.notice(&stage_, message);
    emit failed(message);
}

void QuestionPlayer::setPlaying(bool playing)
{
    if (wanted_ == playing)
        return;
    wanted_ = playing;
    emit playingChanged(playing);
}

void QuestionPlayer::togglePlay()
{
    if (!current_)
        return;
    setPlaying(!wanted_);
    endRetried_ = false;
    if (!sourceSet_)
        return; // played as soon as the bank is open
    if (wanted_) {
        playback_->play();
        if (!loaded_)
            loadWatch_->start();
    } else {
        loadWatch_->stop();
        playback_->pause();
    }
}

void QuestionPlayer::stop()
{
    loadWatch_->stop();
    setPlaying(false);
    if (playback_ && sourceSet_)
        playback_->stop();
    position_ = 0;
    emit progressChanged(0, duration());
}

void QuestionPlayer::setVolume(int percent)
{
    volume_ = std::clamp(percent, 0, 100);
    if (playback_)
        playback_->setVolume(volume_);
}
