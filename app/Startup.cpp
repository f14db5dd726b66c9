#include "app/Startup.h"

#include "app/ApplicationState.h"
#include "app/Paths.h"
#include "bank/Groups.h"
#include "bank/QuestionBank.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"
#include "ui/Notice.h"
#include "ui/PictureBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPixmap>
#include <QTextStream>

#include <cstdlib>

bool loadPictureFile(const QString& path, QPixmap* picture)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QPixmap decoded;
    if (!decoded.loadFromData(file.readAll()))
        return false;
    *picture = decoded;
    return true;
}

void bindMainWindow(MainWindow& window)
{
    QObject::connect(window.组合框1, &QComboBox::activated, &window,
                     [&window](int) { groupChosen(window.bank, *window.组合框1, *window.透明标签2); });
    QObject::connect(&window, &MainWindow::aboutToBeDestroyed, &window,
                     [&window] { mainWindowDestroying(window); });
}

void mainWindowCreated(MainWindow& window)
{
    // A missing or broken picture file leaves the built-in picture in place
    // rather than an empty window.
    QPixmap background;
    if (loadPictureFile(programDirectory() + QStringLiteral("/image/背景.jpg"), &background))
        window.setBackgroundPicture(background, 3);
    QPixmap header;
    if (loadPictureFile(programDirectory() + QStringLiteral("/image/题头.jpg"), &header))
        window.图片框1->setPixmap(header);

    QString error;
    if (!connectBank(window.bank, bankFilePath(), &error))
        showNotice(&window, error);

    fillGroups(*window.组合框1);
}

void mainWindowDestroying(MainWindow& window)
{
    disconnectBank(window.bank);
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
    std::atexit(releaseApplicationState);
    QApplication application(argc, argv);
    installChineseFonts();

    int status;
    {
        MainWindow window;
        bindMainWindow(window);
        window.move(0, 0);
        window.show();
        mainWindowCreated(window);
        status = application.exec();
    }
    return status;
}
