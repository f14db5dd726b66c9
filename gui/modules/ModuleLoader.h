// The program's parts that only some contests use (the sound at zero, the
// file readers) live in module files loaded the first time they are needed,
// so that a start loads neither the sound system nor the readers' libraries.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Where modules are looked for, in order: beside the program first (a build
// tree or an unpacked copy is a complete program folder), then the folder
// the program was installed with.
QStringList moduleDirectories();

// The module object of the module file fileName, from the first of dirs that
// holds it. A loaded module stays loaded until the program ends. Null with
// *error saying which file is missing or broken, where it was looked for, and
// to install the program again.
QObject* loadModule(const QString& fileName, QString* error, const QStringList& dirs = moduleDirectories());

template <class Interface>
Interface* loadModuleAs(const QString& fileName, QString* error, const QStringList& dirs = moduleDirectories())
{
    QObject* module = loadModule(fileName, error, dirs);
    if (!module)
        return nullptr;
    if (auto* wanted = qobject_cast<Interface*>(module))
        return wanted;
    *error = QStringLiteral("程序模块 %1 与程序的版本不符。请重新安装知识竞赛抽题程序。").arg(fileName);
    return nullptr;
}
