// Builds a window's controls from its table of rows: the member a row names
// gives the control's kind and receives the control, and the row's name
// becomes its object name, which tests and accessibility find it by.
#pragma once

#include <QString>
#include <QWidget>

#include <type_traits>
#include <variant>

// Gives control its object name and hands it back, so that a control can be
// created, named and stored in one line.
template <typename Control> Control* named(Control* control, const char16_t* name)
{
    control->setObjectName(QString::fromUtf16(name));
    return control;
}

// member is a std::variant of pointers to the window's control members.
// make(static_cast<Kind*>(nullptr)) creates a control of the member's kind.
template <typename Window, typename Member, typename Make>
QWidget* makeControl(Window& window, const Member& member, const char16_t* name, Make&& make)
{
    return named(std::visit(
                     [&](auto m) -> QWidget* {
                         using Control = std::remove_pointer_t<std::remove_reference_t<decltype(window.*m)>>;
                         Control* control = make(static_cast<Control*>(nullptr));
                         window.*m = control;
                         return control;
                     },
                     member),
                 name);
}
