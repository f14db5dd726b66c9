/*
 * Shows a notice as a modal box on the stack, returning once it is closed.
 */
#include "gui/Notices.h"

#include <QMessageBox>

void MessageBoxNotices::notice(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("提示框"));
    box.exec();
}
