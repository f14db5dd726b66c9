#include "app/Startup.h"

#include "core/AnswerTimer.h"
#include "core/Contest.h"
#include "core/ContestRecord.h"
#include "core/ProgramPaths.h"
#include "core/QuestionStore.h"
#include "formats/Import.h"
#include "gui/EffectSound.h"
#include "gui/Fonts.h"
#include "gui/MainWindow.h"
#include "gui/MigrationProgress.h"
#include "gui/Notices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

bool openBank(const ProgramPaths& paths, QuestionStore& store, QString* error, QWidget* progressParent)
{
    const QString bank = paths.bankFile();
    const QString access = paths.oldAccessBankFile();
    if (!QFileInfo::exists(bank) && QFileInfo::exists(access)) {
        const bool moved = progressParent ? migrateWithProgress(progressParent, access, bank, error)
                                          : migrateAccessBank(access, bank, error);
        if (!moved)
            return false;
    }
    if (!store.open(bank, bankPassword(), error))
        return false;
    // Said once, before any draw, so that no draw later pretends to be kept.
    if (store.isReadOnly()) {
        *error = readOnlyBankNotice(store.connection().readOnlyReason(), bank);
        return false;
    }
    return true;
}

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int runProgram(int argc, char** argv)
{
    if (!hasDisplay()) {
        QTextStream(stderr) << QStringLiteral("知识竞赛抽题程序需要图形桌面：没有找到显示器（DISPLAY 未设置）。"
                                              "请在桌面环境中运行，或用 xvfb-run 运行。\n");
        return 1;
    }
    QApplication application(argc, argv);
    installChineseFonts();

    const ProgramPaths paths = ProgramPaths::at(QCoreApplication::applicationDirPath(), QDir::currentPath());
    QuestionStore store;
    Contest contest(store);
    contest.setRecord(ContestRecord(paths.contestRecordFile()));
    MessageBoxNotices notices;
    MainWindow window(contest, paths, notices);
    SteadyClock clock;
    EffectSound sound(notices, &window);
    AnswerTimer timer(clock, sound);
    timer.setSettingsSource([&paths] { return readTimerSettings(paths.displaySettingsFile(), paths.programDirectory); });
    timer.follow(contest);
    window.showTimer(timer);
    window.move(0, 0);
    window.show();
    // Opened once the window shows, so that moving an old bank over has a
    // window to show its progress on.
    QString error;
    const bool opened = openBank(paths, store, &error, &window);
    if (QCoreApplication::arguments().contains(QStringLiteral("--console")))
        window.openConsole();
    if (!opened)
        notices.notice(&window, error);
    return application.exec();
}
