/*
 * Carries settings between the window's boxes and two files, the group list and the display
 * settings, and clears the drawn marks in the bank through the window's own record set.
 * openSettingsWindow binds the buttons, fills the boxes and then runs the modal loop, so the
 * handlers work on a window that is still on its stack. Saving writes the group list first, then
 * the sizes one by one, and closes the window only after the last.
 */
#include "settings/SettingsWindowHandlers.h"

#include "bank/Groups.h"
#include "bank/QuestionBank.h"
#include "core/Schema.h"
#include "settings/DisplaySettings.h"
#include "ui/MainWindow.h"
#include "ui/Notice.h"
#include "ui/SettingsWindow.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>

namespace {

// Ties a key of the file to a box through a pointer to member, so one loop serves all sizes: for
// "1a", settings.*size.box is 编辑框8. Both tables need the same pairs; one found only in kWriteOrder
// would save a box never filled from the file.
struct SizeBox {
    const char* key;
    QLineEdit* SettingsWindow::*box;
};

// The order in which the boxes are filled from the file.
constexpr SizeBox kReadOrder[] = {
    {"q", &SettingsWindow::编辑框2},  {"2a", &SettingsWindow::编辑框3}, {"1a", &SettingsWindow::编辑框8},
    {"1h", &SettingsWindow::编辑框4}, {"1w", &SettingsWindow::编辑框5}, {"2h", &SettingsWindow::编辑框6},
    {"2w", &SettingsWindow::编辑框7},
};

// The order in which they are written back.
constexpr SizeBox kWriteOrder[] = {
    {"q", &SettingsWindow::编辑框2},  {"1a", &SettingsWindow::编辑框8}, {"2a", &SettingsWindow::编辑框3},
    {"1h", &SettingsWindow::编辑框4}, {"1w", &SettingsWindow::编辑框5}, {"2h", &SettingsWindow::编辑框6},
    {"2w", &SettingsWindow::编辑框7},
};

QString emptyGroupListText()
{
    return QStringLiteral("请设置组别！");
}

QString resetDoneText()
{
    return QStringLiteral("所有题目已被设为未抽过！退出并重启软件生效");
}

} // namespace

void openSettingsWindow(MainWindow& window)
{
    SettingsWindow settings(&window);
    bindSettingsWindow(settings, window);
    settingsWindowCreated(settings);
    settings.exec();
}

void bindSettingsWindow(SettingsWindow& settings, MainWindow& window)
{
    settings.记录集1.setConnection(&window.bank.数据库连接1);
    // The window is also the context object, so the connections end with it and the captured
    // reference is not used after that.
    QObject::connect(settings.按钮1, &QPushButton::clicked, &settings, [&settings] { saveButtonClicked(settings); });
    QObject::connect(settings.按钮2, &QPushButton::clicked, &settings, [&settings] { cancelButtonClicked(settings); });
    QObject::connect(settings.按钮3, &QPushButton::clicked, &settings,
                     [&settings, &window] { resetButtonClicked(settings, window); });
}

void settingsWindowCreated(SettingsWindow& settings)
{
    settings.setGroupListText(readGroupListFile().text);
    // A missing key leaves its box empty, and a later save writes that key with an empty value.
    for (const SizeBox& size : kReadOrder)
        (settings.*size.box)->setText(readDisplaySettingText(QString::fromLatin1(size.key)));
}

void saveButtonClicked(SettingsWindow& settings)
{
    const QString groups = settings.groupListText();
    // Only a box with nothing in it at all: blanks or a lone line break are a
    // list the presenter typed on purpose and are saved as they are.
    if (groups.isEmpty()) {
        showNotice(&settings, emptyGroupListText());
        return;
    }
    QString error;
    if (!writeGroupListFile(groupListFilePath(), groups, &error)) {
        showNotice(&settings, error);
        return;
    }
    // The first failure stops the loop and what came before stays written: if "1h" fails, the
    // group list, "q", "1a" and "2a" are already on disk. Saving again starts over from the group
    // list.
    for (const SizeBox& size : kWriteOrder) {
        if (!writeDisplaySetting(QString::fromLatin1(size.key), (settings.*size.box)->text(), &error)) {
            showNotice(&settings, error);
            return;
        }
    }
    settings.accept();
}

void cancelButtonClicked(SettingsWindow& settings)
{
    settings.reject();
}

void resetButtonClicked(SettingsWindow& settings, MainWindow& window)
{
    RecordSet& 记录集1 = settings.记录集1;
    记录集1.close();
    记录集1.setConnection(&window.bank.数据库连接1);
    QString error;
    // The error text comes from the record set when the table does not open, and from
    // writeBoolToAll when the write fails; both end in the same notice.
    bool done = 记录集1.open(kQuestionTable);
    if (!done)
        error = 记录集1.lastError();
    else
        done = 记录集1.writeBoolToAll(QStringLiteral("是否抽过"), false, &error);
    if (done)
        showNotice(&settings, resetDoneText());
    else
        showNotice(&settings, QStringLiteral("重设失败：%1请检查题库文件 %2 是否存在、是否可写，然后重新启动软件再试。")
                                  .arg(error, QFileInfo(bankFilePath()).absoluteFilePath()));
    记录集1.close();
}
