// A timer whose interval 0 means stopped: a plain Qt timer started with 0
// would fire on every pass of the event loop instead.
#pragma once

class QTimer;

int timerInterval(const QTimer* timer);
void setTimerInterval(QTimer* timer, int milliseconds);
