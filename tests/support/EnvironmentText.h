// Sets an environment variable as text, the way a presenter sets one.
// Windows would take bytes in its ANSI code page, which cannot spell a
// Chinese password; the program reads the value back as text.
#pragma once

#include <QString>

#ifdef _WIN32
#include <cstdlib>
#else
#include <QByteArray>
#include <QtGlobal>
#endif

inline void setEnvironmentText(const char* name, const QString& value)
{
#ifdef _WIN32
    _wputenv_s(reinterpret_cast<const wchar_t*>(QString::fromLatin1(name).utf16()),
               reinterpret_cast<const wchar_t*>(value.utf16()));
#else
    qputenv(name, value.toUtf8());
#endif
}
