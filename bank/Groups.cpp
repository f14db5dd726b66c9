#include "bank/Groups.h"

#include "app/ApplicationState.h"
#include "app/Paths.h"
#include "bank/QuestionBank.h"
#include "ui/FitText.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>

QString groupListFilePath()
{
    return programDirectory() + QStringLiteral("/data/组别列表.txt");
}

DecodedText readGroupListFile()
{
    return readGroupListFile(groupListFilePath());
}

namespace {

// The status line must be read whole: a long count shrinks the text a
// little rather than cutting it off at the label's edge.
void setStatusCaption(QLabel& label, const QString& text)
{
    label.setText(text);
    fitLabelFont(label);
}

} // namespace

void fillGroups(QComboBox& 组合框1)
{
    const QStringList pieces = splitGroups(readGroupListFile().text);
    for (const QString& group : pieces)
        组合框1.addItem(group);
    组合框1.setCurrentIndex(-1);
}

void groupChosen(QuestionBank& bank, const QComboBox& 组合框1, QLabel& 透明标签2)
{
    applicationState.currentGroup = 组合框1.currentText();
    countGroup(bank);
    setStatusCaption(透明标签2, statusText(applicationState.groupTotal, applicationState.groupUndrawn));
}

void refreshStatusAfterDraw(QuestionBank& bank, QLabel& 透明标签2)
{
    countGroup(bank);
    if (applicationState.groupUndrawn <= 0)
        setStatusCaption(透明标签2, groupExhaustedText());
    else
        setStatusCaption(透明标签2, statusText(applicationState.groupTotal, applicationState.groupUndrawn));
}
