// Controls are found by the names the handlers use, which are their object names.
#pragma once

#include <QString>
#include <QWidget>

template <typename T>
T* namedControl(QWidget* window, const char16_t* name)
{
    return window->findChild<T*>(QString::fromUtf16(name));
}
