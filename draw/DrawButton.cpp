/*
 * The timer's interval is the whole state of the draw: a click at zero starts the rolling preview,
 * and the next click stops it, draws a question for good and refreshes the status.
 */
#include "draw/DrawButton.h"

#include "app/ApplicationState.h"
#include "bank/Groups.h"
#include "bank/QuestionBank.h"
#include "core/Schema.h"
#include "draw/Draw.h"
#include "draw/Presentation.h"
#include "ui/MainWindow.h"
#include "ui/Timer.h"

#include <QLabel>

void drawButtonClicked(MainWindow& window)
{
    window.透明标签题干滚动->setVisible(!window.透明标签题干滚动->isVisible());
    window.透明标签题干->setVisible(!window.透明标签题干->isVisible());
    if (timerInterval(window.时钟1) == 0) {
        setTimerInterval(window.时钟1, 100);
        return;
    }
    setTimerInterval(window.时钟1, 0);
    drawQuestion(window);
    refreshStatusAfterDraw(window.bank, *window.透明标签2);
}

void rollingTick(MainWindow& window)
{
    window.透明标签题干滚动->setVisible(true);
    window.标签答案->setVisible(false);

    RecordSet& r = window.bank.记录集1;
    // drawQuestion uses this same record set, so each opens it afresh with its own condition and
    // closes it on both ways out.
    r.close();
    r.setConnection(&window.bank.数据库连接1);
    r.open(kQuestionTable, Condition{QStringLiteral("是否抽过"), 0});
    r.callP();
    r.callQ();

    if (!r.goToRandom(window.randomGenerator)) {
        window.透明标签题型->clear();
        window.透明标签题干滚动->clear();
        r.close();
        return;
    }
    readCurrentQuestion(r);
    presentQuestion(window, *window.透明标签题干滚动);
    r.close();
}
