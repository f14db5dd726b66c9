/*
 * Turns a double-click on the picture into a signal and consumes the event.
 */
#include "gui/stage/PictureBox.h"

#include <QMouseEvent>

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit doubleClicked();
    event->accept();
}
