/*
 * Joins a question's stem and lettered options into one text with "\r\n" breaks, which become "\n"
 * only on the way into a label.
 */
#include "gui/stage/QuestionText.h"

#include "core/bank/Question.h"

#include <QLabel>

namespace {

QString optionLine(const QString& letter, const QString& option)
{
    // An empty option adds no line, not even its letter: with B empty, "A." is followed by "C.".
    if (option.isEmpty())
        return {};
    return letter + QStringLiteral(".") + option + QStringLiteral("\r\n");
}

} // namespace

QString composeStemText(const Question& question)
{
    return question.stem + QStringLiteral("\r\n\r\n") + optionLine(QStringLiteral("A"), question.options[0])
         + optionLine(QStringLiteral("B"), question.options[1]) + optionLine(QStringLiteral("C"), question.options[2])
         + optionLine(QStringLiteral("D"), question.options[3]);
}

QString shownLines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void setCaption(QLabel& label, const QString& text)
{
    label.setText(shownLines(text));
}
