// Turns the current question into what the audience sees: type, stem with
// its options, and the sized, centred answer box.
#pragma once

class MainWindow;
class QLabel;
class QString;

// The stem text: the stem, a blank line, then "A." to "D." for every option
// that is not empty; letters are not renumbered.
QString composeStemText();

// stemLabel is the drawn-question label or the rolling one; the caller has
// already hidden the answer box.
void presentQuestion(MainWindow& window, QLabel& stemLabel);

// Shows the answer box if it is hidden and hides it if it is shown.
void answerButtonClicked(MainWindow& window);

// Sets a label's text; the texts keep "\r\n" line breaks, the label shows them as line breaks.
void setCaption(QLabel& label, const QString& text);
