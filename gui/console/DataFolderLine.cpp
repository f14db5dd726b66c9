#include "gui/console/DataFolderLine.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

DataFolderLine makeDataFolderLine(const QString& folder, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("数据文件夹：%1").arg(QDir::toNativeSeparators(folder)), parent);
    label->setObjectName(QStringLiteral("标签数据文件夹"));
    label->setTextFormat(Qt::PlainText);
    // The whole path in the tip too, for a path longer than the line.
    label->setToolTip(QDir::toNativeSeparators(folder));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont small = label->font();
    // The program's own font is sized in pixels, and then has no point size
    // (pointSizeF() is -1); a desktop's font is sized in points.
    if (small.pixelSize() > 0)
        small.setPixelSize(std::max(1, qRound(small.pixelSize() * 0.85)));
    else
        small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);

    auto* button = new QPushButton(QStringLiteral("打开文件夹"), parent);
    button->setObjectName(QStringLiteral("按钮打开数据文件夹"));
    button->setAutoDefault(false);
    // Out of the tab order: the keys keep walking the window's own controls,
    // and the folder is opened with the mouse.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(small);
    QObject::connect(button, &QPushButton::clicked, parent, [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    return {label, button};
}
