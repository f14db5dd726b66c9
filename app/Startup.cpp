#include "app/Startup.h"

#include "app/ApplicationState.h"
#include "app/Paths.h"
#include "bank/Groups.h"
#include "formats/Import.h"
#include "bank/QuestionBank.h"
#include "draw/Draw.h"
#include "draw/DrawButton.h"
#include "draw/Presentation.h"
#include "settings/DisplaySettings.h"
#include "settings/SettingsWindowHandlers.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"
#include "ui/Notice.h"
#include "ui/PictureBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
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

namespace {

// Key presses on the three controls that take the focus: the preset keys
// are the presenter's own and go no further (a letter would otherwise pick a
// group in the chooser); Enter on a button presses it, as a remote clicker expects.
class KeyBinding : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (presetKey(key->key()))
            return true;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && !key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            button->click();
            return true;
        }
        return false;
    }
};

} // namespace

void bindMainWindow(MainWindow& window)
{
    auto* keys = new KeyBinding(&window);
    for (QWidget* control : std::initializer_list<QWidget*>{window.组合框1, window.按钮抽题, window.按钮答案})
        control->installEventFilter(keys);
    QObject::connect(window.按钮抽题, &QPushButton::clicked, &window, [&window] { drawButtonClicked(window); });
    QObject::connect(window.时钟1, &QTimer::timeout, &window, [&window] { rollingTick(window); });
    QObject::connect(window.按钮答案, &QPushButton::clicked, &window, [&window] { answerButtonClicked(window); });
    QObject::connect(window.组合框1, &QComboBox::activated, &window,
                     [&window](int) { groupChosen(window.bank, *window.组合框1, *window.透明标签2); });
    QObject::connect(window.图片框1, &PictureBox::doubleClicked, &window, [&window] { openSettingsWindow(window); });
    QObject::connect(&window, &MainWindow::aboutToBeDestroyed, &window,
                     [&window] { mainWindowDestroying(window); });
}

bool migrateOldBank(QString* error)
{
    const QString bank = bankFilePath();
    const QString access = currentDirectory() + QStringLiteral("/data/数据库.mdb");
    if (QFileInfo::exists(bank) || !QFileInfo::exists(access))
        return true;
    return migrateAccessBank(access, bank, error);
}

void mainWindowCreated(MainWindow& window)
{
    // A missing or broken picture file leaves the built-in picture in place
    // rather than an empty window.
    QPixmap background;
    if (loadPictureFile(programDirectory() + QStringLiteral("/image/背景.jpg"), &background))
        window.setBackgroundPicture(background);
    QPixmap header;
    if (loadPictureFile(programDirectory() + QStringLiteral("/image/题头.jpg"), &header))
        window.图片框1->setPixmap(header);

    QString error;
    if (!migrateOldBank(&error) || !connectBank(window.bank, bankFilePath(), &error))
        showNotice(&window, error);

    applyStemFontSize(*window.透明标签题干, *window.透明标签题干滚动);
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
