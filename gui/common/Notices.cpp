/*
 * Shows notices and yes-or-no questions as modal message boxes, blocking the caller until the box
 * is answered.
 */
#include "gui/common/Notices.h"

#include <QMessageBox>
#include <QPushButton>

void MessageBoxNotices::notice(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("提示框"));
    box.exec();
}

bool MessageBoxNotices::confirm(QWidget* parent, const QString& text, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("确认"), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("确认框"));
    // Own buttons replace the standard ones, so the wording does not depend on Qt's translation.
    QPushButton* yes = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    yes->setObjectName(QStringLiteral("按钮确定"));
    no->setObjectName(QStringLiteral("按钮取消"));
    box.setDefaultButton(defaultYes ? yes : no);
    // Esc and the window's close are always the safe answer.
    box.setEscapeButton(no);
    box.exec();
    // Esc and closing the box count as 取消, so they return false even when 确定 is the default.
    return box.clickedButton() == yes;
}
