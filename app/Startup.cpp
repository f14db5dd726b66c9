#include "app/Startup.h"

#include "core/AnswerTimer.h"
#include "core/BankLock.h"
#include "core/Contest.h"
#include "core/ContestRecord.h"
#include "core/DataFolder.h"
#include "core/ProgramPaths.h"
#include "core/QuestionStore.h"
#include "gui/ConsoleWindow.h"
#include "gui/ContestWindows.h"
#include "gui/DeferredSound.h"
#include "gui/Fonts.h"
#include "gui/Keyring.h"
#include "gui/MainWindow.h"
#include "gui/MigrationProgress.h"
#include "gui/Notices.h"
#include "gui/PasswordDialog.h"
#include "gui/Readers.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTextStream>
#include <QTranslator>

#include <chrono>
#include <future>
#include <optional>
#include <utility>

bool openBank(const ProgramPaths& paths, QuestionStore& store, QString* error, QWidget* progressParent, Keyring* keyring,
              BankOpening* early)
{
    const QString bank = paths.bankFile();
    const QString access = paths.oldAccessBankFile();
    if (!QFileInfo::exists(bank) && QFileInfo::exists(access)) {
        // Whatever was opened before, the moved bank is another file.
        early = nullptr;
        if (progressParent) {
            if (!migrateWithProgress(progressParent, access, bank, error))
                return false;
        } else {
            ReaderModule* readers = readersForMigration(access, error);
            if (!readers || !readers->migrateAccessBank(access, bank, error, {}))
                return false;
        }
    }
    if (keyring) {
        if (!openBankAskingPassword(store, bank, *keyring, progressParent, error, early))
            return false;
    } else if (!(early ? store.open(std::move(*early), bankPassword(), error) : store.open(bank, bankPassword(), error))) {
        return false;
    }
    // Said once, before any draw, so that no draw later pretends to be kept.
    if (store.isReadOnly()) {
        *error = readOnlyBankNotice(store.connection().readOnlyReason(), bank);
        return false;
    }
    return true;
}

bool lockBank(BankLock& lock, const QString& bankPath, Notices& notices)
{
    switch (lock.tryLock()) {
    case BankLock::Outcome::Taken:
    case BankLock::Outcome::Unavailable:
        return true;
    case BankLock::Outcome::HeldByOther:
        notices.notice(nullptr, bankInUseNotice(bankPath, lock.holderPid()));
        return false;
    case BankLock::Outcome::Failed:
        // Never run unlocked on a bank that can be written: once the disk
        // has room again, a second copy would lock it and both would draw.
        notices.notice(nullptr, bankLockFailedNotice(bankPath, lock.lockFilePath(), QStringLiteral("本程序不会启动，题库没有改动")));
        return false;
    }
    return false;
}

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

bool hasDisplay()
{
#ifdef Q_OS_WIN
    // A Windows session always has its desktop; DISPLAY is an X11 name that
    // only Wine happens to pass on.
    return true;
#else
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#endif
}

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
        waiting_.insert(window);
        shownAt_.reset();
        window->installEventFilter(this);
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
        // Queued, so that the time is taken once the paint is done.
        if (event->type() == QEvent::Paint && waiting_.contains(watched))
            QMetaObject::invokeMethod(this, [this, watched] { painted(watched); }, Qt::QueuedConnection);
        return false;
    }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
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

// The program's exit status for a command line it cannot follow.
constexpr int kUsageError = 2;
// And for a bank another copy of the program is drawing from.
constexpr int kBankInUse = 2;

} // namespace

QScreen* findScreen(const QString& wanted, QString* error)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    bool isNumber = false;
    const int number = wanted.trimmed().toInt(&isNumber);
    if (isNumber && number >= 1 && number <= screens.size())
        return screens.at(number - 1);
    for (QScreen* screen : screens) {
        if (screen->name() == wanted)
            return screen;
    }
    QStringList known;
    for (int i = 0; i < screens.size(); ++i) {
        const QSize size = screens.at(i)->geometry().size();
        known << QStringLiteral("%1 %2（%3 × %4）").arg(i + 1).arg(screens.at(i)->name()).arg(size.width()).arg(size.height());
    }
    *error = QStringLiteral("没有屏幕“%1”。现有的屏幕：%2。请在 --screen 后写其中一个的编号或名称。")
                 .arg(wanted, known.isEmpty() ? QStringLiteral("无") : known.join(QStringLiteral("，")));
    return nullptr;
}

QStringList qtTranslationFolders()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool loadQtTranslations(QTranslator& translator, const QStringList& folders)
{
    for (const QString& folder : folders) {
        // The exact file: QTranslator's own search would settle for a less specific one.
        const QString file = QDir(folder).filePath(QStringLiteral("qtbase_zh_CN.qm"));
        if (QFileInfo::exists(file) && translator.load(file))
            return true;
    }
    return false;
}

#ifdef Q_OS_WIN
// Loading the image plugins on the key's thread sets up Qt's per-thread stack
// for regular expressions there, and under MinGW freeing it when the thread
// ended crashed about half the starts (under Wine). Windows decodes the
// background on the GUI thread, at the first paint.
constexpr bool kDecodeBackgroundAhead = false;
#else
constexpr bool kDecodeBackgroundAhead = true;
#endif

int runProgram(int argc, char** argv)
{
    if (!hasDisplay()) {
        QTextStream(stderr) << QStringLiteral("知识竞赛抽题程序需要图形桌面：没有找到显示器（DISPLAY 未设置）。"
                                              "请在桌面环境中运行，或用 xvfb-run 运行。\n");
        return 1;
    }
    QApplication application(argc, argv);
    installChineseFonts();
    auto* qtTexts = new QTranslator(&application);
    if (loadQtTranslations(*qtTexts, qtTranslationFolders()))
        QCoreApplication::installTranslator(qtTexts);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("知识竞赛抽题程序"));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption fullScreenOption(QStringLiteral("fullscreen"), QStringLiteral("全屏显示抽题窗口（F11 切换）。"));
    const QCommandLineOption screenOption(QStringLiteral("screen"),
                                          QStringLiteral("在这个屏幕上显示抽题窗口：编号（从 1 数起）或名称。"),
                                          QStringLiteral("编号或名称"));
    const QCommandLineOption consoleOption(QStringLiteral("console"),
                                           QStringLiteral("同时打开主持人控制台（Ctrl+P 也可打开）。"));
    parser.addOption(fullScreenOption);
    parser.addOption(screenOption);
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("使用这个文件夹里的题库、组别列表、设置和抽题记录（也可用环境变量 QUIZDRAW_DATA 指定）。"),
        QStringLiteral("文件夹"));
    parser.addOption(consoleOption);
    parser.addOption(dataOption);
    if (!parser.parse(QCoreApplication::arguments())) {
        QTextStream(stderr) << QStringLiteral("命令行有误：%1。用 --help 查看可用的选项。\n").arg(parser.errorText());
        return kUsageError;
    }
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    // Without a choice the window starts where it always has, at (0, 0).
    QScreen* screen = QGuiApplication::screenAt(QPoint(0, 0));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (parser.isSet(screenOption)) {
        QString screenError;
        screen = findScreen(parser.value(screenOption), &screenError);
        if (!screen) {
            QTextStream(stderr) << screenError << '\n';
            return kUsageError;
        }
    }

    const DataFolder data = chooseDataFolder(processDataFolderSources(parser.value(dataOption)));
    QString dataError;
    QString firstStartNotice;
    bool sampleBankNeeded = false;
    if (!prepareDataFolder(data, &sampleBankNeeded, &dataError)) {
        QTextStream(stderr) << dataError << '\n';
        return kUsageError;
    }
    // Before anything reads or builds the bank: a second copy drawing from
    // it could show a question the first one has just drawn.
    BankLock lock(data.paths.bankFile());
    {
        MessageBoxNotices boxes;
        ErrorStreamNotices lines;
        const bool unseen = QGuiApplication::platformName() == QStringLiteral("offscreen");
        if (!lockBank(lock, data.paths.bankFile(), unseen ? static_cast<Notices&>(lines) : boxes))
            return kBankInUse;
    }
    removeStaleSaves(data.paths);
    // Only a first start needs the readers; every other start leaves them unloaded.
    if (sampleBankNeeded) {
        QString why;
        ReaderModule* readers = readersModule(&why);
        if (!readers || !readers->buildSampleBank(data, &why))
            firstStartNotice = sampleBankNotice(why);
    }
    const ProgramPaths& paths = data.paths;
    // Deriving the bank's key from its password takes longer than building
    // the windows, so the two run side by side, and the window may paint
    // before the key is done; the bank is still open before any input is
    // handled, where openBank waits for it. Declared first: the future's end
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
                                                  password = bankPassword()]() mutable {
            // Posted however the opening ends, so that the wait for it ends too.
            const auto done = qScopeGuard([&firstPaintWhileKeying] { firstPaintWhileKeying.keyDone(); });
            // Given up once set, so that the window holds the only reference.
            if (kDecodeBackgroundAhead)
                std::promise<DecodedPicture>(std::move(background)).set_value(decodeBackgroundPicture(paths));
            return openBankFile(paths.bankFile(), password);
        });
    }
    QuestionStore store;
    Contest contest(store);
    contest.setRecord(ContestRecord(paths.contestRecordFile()));
    MessageBoxNotices notices;
    SystemKeyring keyring;
    ContestWindows windows(contest, paths, notices);
    windows.setKeyring(keyring);
    MainWindow& window = windows.audience();
    if (backgroundDecoded.valid())
        window.useBackgroundDecodedAhead(std::move(backgroundDecoded));
    SteadyClock clock;
    DeferredSound sound(windows.notices(), &window);
    AnswerTimer timer(clock, sound);
    timer.setSettingsSource([&paths] { return readTimerSettings(paths.displaySettingsFile(), paths.programDirectory); });
    timer.follow(contest);
    windows.showTimer(timer);
    windows.setBuzzSound(sound, [&paths] { return readTimerSettings(paths.displaySettingsFile(), paths.programDirectory); });
    QObject::connect(&windows, &ContestWindows::quitRequested, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    windows.showOn(screen, parser.isSet(fullScreenOption));
    // For measuring start-up: the program ends once its windows have painted.
    FirstPaintQuit firstPaint;
    const bool quitWhenShown = qEnvironmentVariableIsSet("QUIZDRAW_QUIT_WHEN_SHOWN");
    if (quitWhenShown)
        firstPaint.watch(&window);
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
    const bool opened = openBank(paths, store, &error, &window, &keyring, early ? &*early : nullptr);
    // The record gets the journal entries it lacks, say after a kill.
    contest.refreshFromBank();
    if (parser.isSet(consoleOption)) {
        windows.openConsole();
        if (quitWhenShown)
            firstPaint.watch(windows.console());
    }
    if (!firstStartNotice.isEmpty())
        windows.notices().notice(&window, firstStartNotice);
    // An opened bank may still have something to say: a password that could not be remembered.
    if (!opened || !error.isEmpty())
        windows.notices().notice(&window, error);
    // A read-only bank is open too (opened is false for it, to say so).
    if (store.isOpen() && !damage.isEmpty())
        windows.notices().notice(&window, damagedBankNotice(paths.bankFile(), damage));
    if (quitWhenShown)
        firstPaint.quitWhenShown();
    return application.exec();
}
