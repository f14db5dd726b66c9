// The program's message box: a text, the title "提示" and a single OK button.
#pragma once

class QString;
class QWidget;

void showNotice(QWidget* parent, const QString& text);
