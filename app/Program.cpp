#include "app/Program.h"

#include "app/Startup.h"
#include "core/bank/BankLock.h"
#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "core/contest/AnswerTimer.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRecord.h"
#include "core/contest/Rounds.h"
#include "core/files/Settings.h"
#include "core/media/MediaStore.h"
#include "gui/bank/Keyring.h"
#include "gui/common/Notices.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/modules/ReaderModuleLoader.h"
#include "gui/sound/DeferredSound.h"
#include "gui/stage/MainWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTextStream>
#include <QThread>
#include <atomic>

#include <chrono>
#include <future>
#include <utility>

namespace {

// Where no screen shows a message box (the offscreen platform) it would wait
// for an answer forever; the text goes to standard error instead.
class ErrorStreamNotices : public Notices {
public:
    void notice(QWidget*, const QString& text) override { QTextStream(stderr) << text << '\n'; }
    bool confirm(QWidget*, const QString& text, bool) override
    {
        notice(nullptr, text);
        return false;
    }
};

// For measuring start-up: ends the program once every watched window has
// painted for the first time and the program is ready for input, and writes
// both times on standard output, "shown <ns>" and "ready <ns>", on the steady
// clock, which a measuring parent reads too. A measured start so includes
// the console when it is asked for, and the bank's opening.
class FirstPaintQuit : public QObject {
public:
    using QObject::QObject;

    void watch(QWidget* window)
    {
        if (waiting_.isEmpty() && !shownAt_)
            QCoreApplication::instance()->installEventFilter(this);
        waiting_.insert(window);
        shownAt_.reset();
    }

    // Called where the program's own event loop is about to run: the quit
    // must wait for it, since a quit asked for before it starts is lost.
    void quitWhenShown()
    {
        armed_ = true;
        QMetaObject::invokeMethod(this, &FirstPaintQuit::quitIfShown, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window whose children cover it wholly (the console's scrolling
        // page) gets no paint of its own: any paint inside it counts. Queued,
        // so that the time is taken once the paint is done.
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (waiting_.contains(window))
            QMetaObject::invokeMethod(
                this, [this, window] { painted(window); }, Qt::QueuedConnection);
        return false;
    }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    void painted(QObject* window)
    {
        if (waiting_.remove(window) && waiting_.isEmpty())
            shownAt_ = now();
        quitIfShown();
    }

    void quitIfShown()
    {
        if (!armed_ || !shownAt_ || quitting_)
            return;
        quitting_ = true;
        QTextStream(stdout) << "shown " << *shownAt_ << "\nready " << now() << Qt::endl;
        QCoreApplication::quit();
    }

    QSet<QObject*> waiting_;
    std::optional<qint64> shownAt_;
    bool armed_ = false;
    bool quitting_ = false;
};

// Lets the window paint while the bank's key is still being derived, the
// longest part of a start: the hall sees the stage at once, and the wait
// for the key ends with whichever comes first, the first paint or the key.
// Input waits, queued, until the bank is open, so that no key press reaches
// a contest without its bank.
class FirstPaintWhileKeying : public QObject {
public:
    // Safe from the key's thread: it only posts.
    void keyDone() { QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection); }

    void waitForPaintOrKey(QWidget* window)
    {
        window->installEventFilter(this);
        loop_.exec(QEventLoop::ExcludeUserInputEvents);
        window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
        return false;
    }

private:
    QEventLoop loop_;
};

#ifdef Q_OS_WIN
// Loading the image plugins on the key's thread sets up Qt's per-thread stack
// for regular expressions there, and under MinGW freeing it when the thread
// ended crashed about half the starts (under Wine). Windows decodes the
// background on the GUI thread, at the first paint.
constexpr bool kDecodeBackgroundAhead = false;
#else
constexpr bool kDecodeBackgroundAhead = true;
#endif

} // namespace

namespace {

// The check of the media's pages, after the start: a gigabyte of media
// takes seconds to read, which neither the first paint nor the first draw
// waits for. On a connection of its own, reading a piece at a time, so that
// the contest's writes go on meanwhile; damage found is told like damage
// found at the opening. At the idle priority, so that the rolling never
// waits for it on a machine of two cores. Ends, stopping the check, before
// the windows do.
class MediaCheck {
public:
    MediaCheck(const QString& bankPath, const QString& password, ContestWindows& windows, MainWindow& window)
        : thread_(QThread::create([this, bankPath, password, &windows, &window] {
            DatabaseConnection connection;
            QString error;
            QStringList problems;
            if (stop_.load() || !connection.open(bankPath, password, &error)
                || !findMediaDamage(
                    connection, [this] { return stop_.load(); }, &problems, &error)
                || problems.isEmpty() || stop_.load())
                return;
            const QString notice = damagedBankNotice(bankPath, problems.mid(0, 5).join(QStringLiteral("；")));
            QMetaObject::invokeMethod(
                &window, [&windows, &window, notice] { windows.notices().notice(&window, notice); }, Qt::QueuedConnection);
        }))
    {
        thread_->start(QThread::IdlePriority);
    }
    ~MediaCheck()
    {
        stop_.store(true);
        thread_->wait();
    }
    void wait() { thread_->wait(); }
    MediaCheck(const MediaCheck&) = delete;
    MediaCheck& operator=(const MediaCheck&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::unique_ptr<QThread> thread_;
};

} // namespace

// Declared in the order they are built; each one's end comes before the end
// of those it uses.
class Program::Parts {
public:
    explicit Parts(const ProgramOptions& options)
        : lock(options.data.paths.bankFile())
    {
    }

    BankLock lock;
    QuestionStore store;
    // The open bank and its record: everything that journals is given it.
    ContestBank bank{store};
    Contest contest{bank};
    MessageBoxNotices boxes;
    SystemKeyring systemKeyring;
    SteadyClock steadyClock;
    std::unique_ptr<ContestWindows> windows;
    std::unique_ptr<DeferredSound> deferredSound;
    std::unique_ptr<AnswerTimer> timer;
    FirstPaintQuit firstPaint;
    std::unique_ptr<MediaCheck> mediaCheck;
};

Program::Program(ProgramOptions options, ProgramParts parts)
    : options_(std::move(options))
    , given_(parts)
    , parts_(std::make_unique<Parts>(options_))
{
}

Program::~Program() = default;

QuestionStore& Program::store()
{
    return parts_->store;
}

ContestBank& Program::bank()
{
    return parts_->bank;
}

Contest& Program::contest()
{
    return parts_->contest;
}

void Program::waitForMediaCheck()
{
    if (parts_->mediaCheck)
        parts_->mediaCheck->wait();
}

ContestWindows& Program::windows()
{
    return *parts_->windows;
}

MainWindow& Program::audience()
{
    return parts_->windows->audience();
}

AnswerTimer& Program::timer()
{
    return *parts_->timer;
}

std::optional<int> Program::start()
{
    Parts& p = *parts_;
    const DataFolder& data = options_.data;
    const ProgramPaths& paths = data.paths;
    Notices& notices = given_.notices ? *given_.notices : static_cast<Notices&>(p.boxes);

    QString dataError;
    QString firstStartNotice;
    bool sampleBankNeeded = false;
    if (!prepareDataFolder(data, &sampleBankNeeded, &dataError)) {
        QTextStream(stderr) << dataError << '\n';
        return kUsageError;
    }
    // Before anything reads or builds the bank: a second copy drawing from
    // it could show a question the first one has just drawn.
    {
        ErrorStreamNotices lines;
        const bool unseen = !given_.notices && QGuiApplication::platformName() == QStringLiteral("offscreen");
        if (!lockBank(p.lock, paths.bankFile(), unseen ? static_cast<Notices&>(lines) : notices))
            return kBankInUse;
    }
    removeStaleSaves(paths);
    // Only a first start needs the readers; every other start leaves them unloaded.
    if (sampleBankNeeded) {
        QString why;
        ReaderModule* readers = readerModule(&why);
        if (!readers || !readers->buildSampleBank(data, &why))
            firstStartNotice = sampleBankNotice(why);
    }
    // Deriving the bank's key from its password takes longer than building
    // the windows, so the two run side by side, and the window may paint
    // before the key is done; the bank is still open before any input is
    // handled, where loadBank waits for it. Declared first: the future's end
    // waits for the key's thread, which posts to it.
    FirstPaintWhileKeying firstPaintWhileKeying;
    std::future<DecodedPicture> backgroundDecoded;
    std::future<BankOpening> opening;
    if (QFileInfo::exists(paths.bankFile())) {
        // The background picture is decoded on the key's thread first, for
        // the first paint, while this one builds the windows and finds the
        // fonts.
        std::promise<DecodedPicture> background;
        if (kDecodeBackgroundAhead)
            backgroundDecoded = background.get_future();
        opening = std::async(std::launch::async, [&firstPaintWhileKeying, paths, background = std::move(background),
                                                  password = bankPassword(), beforeKeying = given_.beforeKeying]() mutable {
            // Posted however the opening ends, so that the wait for it ends too.
            const auto done = qScopeGuard([&firstPaintWhileKeying] { firstPaintWhileKeying.keyDone(); });
            if (beforeKeying)
                beforeKeying();
            // Given up once set, so that the window holds the only reference.
            if (kDecodeBackgroundAhead)
                std::promise<DecodedPicture>(std::move(background)).set_value(decodeBackgroundPicture(paths));
            return openBankFile(paths.bankFile(), password);
        });
    }
    p.bank.setRecord(ContestRecord(paths.contestRecordFile()));
    Keyring& keyring = given_.keyring ? *given_.keyring : static_cast<Keyring&>(p.systemKeyring);
    p.windows = std::make_unique<ContestWindows>(p.bank, p.contest, paths, notices);
    ContestWindows& windows = *p.windows;
    windows.setKeyring(keyring);
    MainWindow& window = windows.audience();
    if (backgroundDecoded.valid())
        window.useBackgroundDecodedAhead(std::move(backgroundDecoded));
    SoundPlayer* sound = given_.sound;
    if (!sound) {
        p.deferredSound = std::make_unique<DeferredSound>(windows.notices(), &window);
        sound = p.deferredSound.get();
    }
    const MonotonicClock& clock = given_.clock ? *given_.clock : static_cast<const MonotonicClock&>(p.steadyClock);
    p.timer = std::make_unique<AnswerTimer>(clock, *sound);
    // Read again at every question and every buzz, so that an edited file
    // counts from the next one.
    // In a plan of rounds the round's answer time is the time of its questions.
    const auto timerSettings = [settings = SettingsStore(paths), &windows] {
        const Rounds* rounds = windows.rounds();
        return roundTimerSettings(settings.timer(), rounds ? rounds->currentRound() : nullptr);
    };
    p.timer->setSettingsSource(timerSettings);
    p.timer->follow(p.contest);
    windows.showTimer(*p.timer);
    windows.setBuzzSound(*sound, timerSettings);
    QObject::connect(&windows, &ContestWindows::quitRequested, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QScreen* screen = options_.screen;
    if (!screen)
        screen = QGuiApplication::screenAt(QPoint(0, 0));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    windows.showOn(screen, options_.fullScreen);
    if (options_.quitWhenShown)
        p.firstPaint.watch(&window);
    // Opened once the window shows, so that moving an old bank over has a
    // window to show its progress on.
    QString error;
    std::optional<BankOpening> early;
    if (opening.valid()) {
        if (opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            firstPaintWhileKeying.waitForPaintOrKey(&window);
        early = opening.get();
    }
    const QString damage = early ? early->damage : QString();
    const bool opened = loadBank(paths, p.store, &error, &window, &keyring, early ? &*early : nullptr);
    // Everything read from the bank is read now that it is open: the scores,
    // the turn and the stake, and the record's missing lines (after a kill).
    p.contest.refreshFromBank();
    windows.bankOpened();
    if (options_.console) {
        windows.openConsole();
        if (options_.quitWhenShown)
            p.firstPaint.watch(windows.console());
    }
    if (!firstStartNotice.isEmpty())
        windows.notices().notice(&window, firstStartNotice);
    // An opened bank may still have something to say: a password that could not be remembered.
    if (!opened || !error.isEmpty())
        windows.notices().notice(&window, error);
    // A read-only bank is open too (opened is false for it, to say so).
    if (p.store.isOpen() && !damage.isEmpty())
        windows.notices().notice(&window, damagedBankNotice(paths.bankFile(), damage));
    qint64 mediaContents = 0;
    qint64 mediaBytes = 0;
    if (QString ignored; p.store.isOpen() && damage.isEmpty()
                         && mediaContentTotals(p.store.connection(), &mediaContents, &mediaBytes, &ignored) && mediaContents > 0)
        p.mediaCheck = std::make_unique<MediaCheck>(paths.bankFile(), p.store.password(), windows, window);
    if (options_.quitWhenShown)
        p.firstPaint.quitWhenShown();
    return std::nullopt;
}
