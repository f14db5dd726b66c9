/*
 * Reads a stopped timer as 0, and stops the timer when given 0 or less.
 */
#include "ui/Timer.h"

#include <QTimer>

int timerInterval(const QTimer* timer)
{
    return timer->isActive() ? timer->interval() : 0;
}

void setTimerInterval(QTimer* timer, int milliseconds)
{
    if (milliseconds <= 0)
        timer->stop();
    else
        timer->start(milliseconds);
}
