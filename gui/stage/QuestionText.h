// How a question's texts read on screen, the same in every window that shows one.
#pragma once

#include <QString>

class QLabel;
struct Question;

// The stem text: the stem, a blank line, then "A." to "D." for every option
// that is not empty; letters are not renumbered.
QString composeStemText(const Question& question);
// text with its "\r\n" line breaks as the "\n" that a widget shows as line breaks.
QString shownLines(QString text);
// Sets a label's text; the texts keep "\r\n" line breaks, the label shows them as line breaks.
void setCaption(QLabel& label, const QString& text);
