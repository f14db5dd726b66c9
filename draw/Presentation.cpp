/*
 * Fills the labels from the question held in applicationState and toggles the answer box.
 * presentQuestion stores the four option lines first, because composeStemText reads them from
 * there. It then sizes, styles and places the answer box before setting the texts.
 */
#include "draw/Presentation.h"

#include "app/ApplicationState.h"
#include "settings/DisplaySettings.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"

#include <QLabel>

namespace {

QString optionLine(const QString& letter, const QString& option)
{
    // An empty option gives an empty string without a line break, so the four slots can be joined
    // blindly: with B empty, C follows A directly.
    if (option.isEmpty())
        return {};
    return letter + QStringLiteral(".") + option + QStringLiteral("\r\n");
}

} // namespace

void setCaption(QLabel& label, const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label.setText(shown);
}

QString composeStemText()
{
    const auto& lines = applicationState.optionLines;
    return applicationState.CurrentQuestion.题干 + QStringLiteral("\r\n\r\n") + lines[0] + lines[1] + lines[2]
        + lines[3];
}

void presentQuestion(MainWindow& window, QLabel& stemLabel)
{
    const CurrentQuestion& question = applicationState.CurrentQuestion;
    auto& lines = applicationState.optionLines;
    lines[0] = optionLine(QStringLiteral("A"), question.选项一);
    lines[1] = optionLine(QStringLiteral("B"), question.选项二);
    lines[2] = optionLine(QStringLiteral("C"), question.选项三);
    lines[3] = optionLine(QStringLiteral("D"), question.选项四);

    // An objective answer (a letter or a short text) sits in the middle of
    // its box on one line; a subjective one starts at the top and wraps.
    QLabel& answer = *window.标签答案;
    const bool subjective = question.是否主观题;
    const QString kind = subjective ? QStringLiteral("2") : QStringLiteral("1");
    // Each resize changes one side and keeps the other. Both must come before the move below,
    // which centres by the final size.
    answer.resize(answer.width(), readDisplaySetting(kind + QStringLiteral("h")));
    answer.resize(readDisplaySetting(kind + QStringLiteral("w")), answer.height());
    answer.setAlignment(Qt::AlignHCenter | (subjective ? Qt::AlignTop : Qt::AlignVCenter));
    answer.setWordWrap(subjective);
    setFontPoints(&answer, readDisplaySetting(kind + QStringLiteral("a")));

    // Centred on the 1024 × 768 screen, 20 px lower; truncated toward zero.
    const int w = answer.width();
    const int h = answer.height();
    // A box 301 wide and 200 high goes to x 361 (from 361.5) and y 304 (284 + 20).
    answer.move(int((1024 - w) / 2.0), int((768 - h) / 2.0 + 20));

    setCaption(*window.透明标签题型, question.题型);
    setCaption(stemLabel, composeStemText());
    setCaption(answer, question.答案);
}

void answerButtonClicked(MainWindow& window)
{
    window.标签答案->setVisible(!window.标签答案->isVisible());
}
