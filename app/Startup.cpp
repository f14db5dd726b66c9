/*
 * Carries the program from main to its event loop and supplies the steps that Program::start calls
 * back into. runProgram checks for a display, sets up fonts and Qt's texts, turns the command line
 * into ProgramOptions and hands them to a Program. Program::start then calls lockBank before
 * anything touches the bank, and loadBank once the audience window shows. Failures come back as a
 * false or null result with a text for the presenter, and runProgram turns those it meets into
 * exit statuses.
 */
#include "app/Startup.h"

#include "app/Program.h"
#include "core/bank/BankLock.h"
#include "core/bank/QuestionStore.h"
#include "core/files/DataFolder.h"
#include "core/files/ProgramPaths.h"
#include "gui/bank/Keyring.h"
#include "gui/bank/MigrationProgress.h"
#include "gui/bank/PasswordDialog.h"
#include "gui/common/FileDialogs.h"
#include "gui/common/Fonts.h"
#include "gui/common/Notices.h"
#include "gui/modules/ReaderModuleLoader.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <QTextStream>
#include <QTranslator>

#include <optional>
#include <utility>

bool loadBank(const ProgramPaths& paths, QuestionStore& store, QString* error, QWidget* progressParent, Keyring* keyring,
              BankOpening* early)
{
    const QString bank = paths.bankFile();
    // Moving over needs both conditions: no bank file yet and an Access file present. With both
    // files there, the Access file is ignored; with neither, the code goes straight on to the
    // opening below.
    const QString access = paths.oldAccessBankFile();
    if (!QFileInfo::exists(bank) && QFileInfo::exists(access)) {
        // Whatever was opened before, the moved bank is another file.
        early = nullptr;
        if (progressParent) {
            if (!migrateWithProgress(progressParent, access, bank, error))
                return false;
        } else {
            ReaderModule* readers = readerModuleForMigration(access, error);
            if (!readers || !readers->migrateAccessBank(access, bank, error, {}))
                return false;
        }
    }
    // Only this path can ask for a password; without a keyring bankPassword() is the single try.
    // Either path may consume *early, so a caller copies out what it still needs first, as
    // Program::start does with damage.
    if (keyring) {
        if (!openBankAskingPassword(store, bank, *keyring, progressParent, error, early))
            return false;
    } else if (!(early ? store.open(std::move(*early), bankPassword(), error) : store.open(bank, bankPassword(), error))) {
        return false;
    }
    // Said once, before any draw, so that no draw later pretends to be kept.
    if (store.isReadOnly()) {
        *error = readOnlyBankNotice(store.connection().readOnlyReason(), bank);
        // The store stays open here. False only makes sure *error is shown, so callers must ask
        // store.isOpen() whether there is a bank to draw from.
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
        // No parent window is given because Program::start takes the lock before it builds any.
        notices.notice(nullptr, bankInUseNotice(bankPath, lock.holderPid()));
        return false;
    case BankLock::Outcome::Failed:
        // Never run unlocked on a bank that can be written: once the disk
        // has room again, a second copy would lock it and both would draw.
        notices.notice(nullptr, bankLockFailedNotice(bankPath, lock.lockFilePath(), QStringLiteral("本程序不会启动，题库没有改动")));
        return false;
    }
    // Reached only by a value outside the enumerators, which counts as not locked.
    return false;
}

namespace {

bool hasDisplay()
{
#ifdef Q_OS_WIN
    // A Windows session always has its desktop; DISPLAY is an X11 name that
    // only Wine happens to pass on.
    return true;
#else
    // A variable set to an empty value counts as unset. QT_QPA_PLATFORM is enough by itself, so
    // the offscreen platform starts without a display server.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#endif
}

} // namespace

QScreen* findScreen(const QString& wanted, QString* error)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    bool isNumber = false;
    const int number = wanted.trimmed().toInt(&isNumber);
    // With two screens, "2" gives screens.at(1), while "0" and "3" fail the range test and are
    // then tried as names. A valid number therefore wins over a screen whose name is that same
    // number. Spaces around a number are dropped, but a name must match exactly, including case.
    if (isNumber && number >= 1 && number <= screens.size())
        return screens.at(number - 1);
    for (QScreen* screen : screens) {
        if (screen->name() == wanted)
            return screen;
    }
    QStringList known;
    for (int i = 0; i < screens.size(); ++i) {
        // These are device-independent pixels, so a 3840 × 2160 screen scaled to 200% is listed as
        // 1920 × 1080.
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
        // A file that exists but does not load is passed over, and the next folder gets its turn.
        if (QFileInfo::exists(file) && translator.load(file))
            return true;
    }
    return false;
}


int runProgram(int argc, char** argv)
{
    // Must come before QApplication, whose constructor aborts the process when it cannot reach a
    // display.
    if (!hasDisplay()) {
        QTextStream(stderr) << QStringLiteral("知识竞赛抽题程序需要图形桌面：没有找到显示器（DISPLAY 未设置）。"
                                              "请在桌面环境中运行，或用 xvfb-run 运行。\n");
        return 1;
    }
    QApplication application(argc, argv);
    installChineseFonts();
    useChineseTexts(&application);
    // Owned by the application, because an installed translator must live as long as its texts are
    // in use.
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
    // parse() only reports, where process() would print and exit by itself, so the message and the
    // status are chosen here. QApplication has already taken out Qt's own options, such as
    // -platform.
    if (!parser.parse(QCoreApplication::arguments())) {
        QTextStream(stderr) << QStringLiteral("命令行有误：%1。用 --help 查看可用的选项。\n").arg(parser.errorText());
        return Program::kUsageError;
    }
    // Looked at only after a successful parse: --help beside an unknown option ends with the usage
    // error instead.
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    ProgramOptions options;
    if (parser.isSet(screenOption)) {
        QString screenError;
        options.screen = findScreen(parser.value(screenOption), &screenError);
        if (!options.screen) {
            QTextStream(stderr) << screenError << '\n';
            return Program::kUsageError;
        }
    }
    options.data = chooseDataFolder(processDataFolderSources(parser.value(dataOption)));
    options.fullScreen = parser.isSet(fullScreenOption);
    options.console = parser.isSet(consoleOption);
    // Only the variable's presence counts; even "0" turns this on.
    options.quitWhenShown = qEnvironmentVariableIsSet("QUIZDRAW_QUIT_WHEN_SHOWN");
    // Declared after application, so that its windows are destroyed while the QApplication still
    // exists, on the early return below too.
    Program program(std::move(options));
    if (const std::optional<int> status = program.start())
        return *status;
    return application.exec();
}
