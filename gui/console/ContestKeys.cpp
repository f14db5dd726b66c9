/*
 * Gives the contest's actions their ids, texts and default shortcuts in one table, and supplies
 * the undo that asks first and Enter as a click on a button. The table is only data: it is built
 * on first use and handed out by reference, and nothing here runs an action from it. Undo takes
 * one of two paths, depending on whether scores are passed in.
 */
#include "gui/console/ContestKeys.h"

#include "core/contest/Contest.h"
#include "core/contest/Scores.h"
#include "gui/common/Notices.h"
#include "gui/scores/ScoreWindows.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// An event filter that turns Enter into a click, needed because a QPushButton that is not
// auto-default answers only to Space. It may be installed on push buttons alone, since it casts
// the watched object without a check.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter. Repeats are passed
        // over, or holding Enter on the draw button would start and stop the draw again and again.
        if (key->isAutoRepeat() || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
            return false;
        // click() does nothing on a disabled button, so Enter cannot get past the disabled undo
        // button.
        static_cast<QPushButton*>(watched)->click();
        // The press is used up here and does not go on to the button or its parents.
        return true;
    }
};

} // namespace

void pressOnEnter(QPushButton& button)
{
    // The button owns the filter as its child, so both go away together.
    button.installEventFilter(new EnterPressesButton(&button));
}

void askAndUndo(Contest& contest, Scores* scores, Notices& notices, QWidget* parent)
{
    // With teams the newest entry of this run goes back first, a draw or a score event.
    if (scores) {
        askAndUndoNewest(*scores, notices, parent);
        return;
    }
    // A copy, so that after the dialog it still names the draw the presenter was asked about and
    // can be compared with the current one.
    const std::optional<Question> last = contest.undoableDraw();
    if (!last)
        return;
    if (!notices.confirm(parent, QStringLiteral("撤销上一次抽题：第%1题（%2）？").arg(last->number, last->group), true))
        return;
    // The contest may have moved on while the question was open.
    if (contest.undoableDraw() == last)
        contest.undoLastDraw();
}

// Turns an index from 0 into an id counted from 1: index 0 gives 动作押分1. The table below builds its
// stake entries with it, so look them up through it too.
QString stakeActionId(int index)
{
    return QStringLiteral("动作押分%1").arg(index + 1);
}

const QList<ContestActionSpec>& contestActionSpecs()
{
    static const QList<ContestActionSpec> specs = [] {
        const auto key = [](QKeyCombination keys) { return QKeySequence(keys); };
        QList<ContestActionSpec> all = {
            {QStringLiteral("动作抽题"), QStringLiteral("随机抽题 / 停止"), key(Qt::Key_PageDown)},
            {QStringLiteral("动作答案"), QStringLiteral("显示 / 隐藏答案"), key(Qt::Key_PageUp)},
            {QStringLiteral("动作单独显示图片"), QStringLiteral("单独显示题目的图片 / 回到题目"), key(Qt::Key_Z)},
            {QStringLiteral("动作播放"), QStringLiteral("播放 / 暂停题目的声音或视频"), key(Qt::Key_P)},
            {QStringLiteral("动作撤销"), QStringLiteral("撤销（先询问）"), key(Qt::CTRL | Qt::Key_Z)},
            {QStringLiteral("动作预设一"), QStringLiteral("预设下一题：作弊一"), key(Qt::Key_A), false, true},
            {QStringLiteral("动作预设二"), QStringLiteral("预设下一题：作弊二"), key(Qt::Key_S)},
            {QStringLiteral("动作预设三"), QStringLiteral("预设下一题：作弊三"), key(Qt::Key_D)},
            {QStringLiteral("动作取消预设"), QStringLiteral("取消预设"), key(Qt::Key_F)},
            {QStringLiteral("动作计时"), QStringLiteral("答题计时：开始 / 暂停 / 继续"), key(Qt::Key_T), false, true},
            {QStringLiteral("动作重新计时"), QStringLiteral("重新计时"), key(Qt::Key_R)},
            {QStringLiteral("动作对"), QStringLiteral("判答题队“对”"), key(Qt::Key_Y), true, true},
            {QStringLiteral("动作错"), QStringLiteral("判答题队“错”"), key(Qt::Key_N), true},
        };
        // Ctrl+1 belongs to i = 0, Ctrl+3 to i = 2. Qt's digit codes run on only as far as Key_9,
        // so kStakeKeys must stay at 9 or less.
        for (int i = 0; i < kStakeKeys; ++i)
            all << ContestActionSpec{stakeActionId(i), QStringLiteral("押分：第%1个选项").arg(i + 1),
                                     key(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), true};
        all << QList<ContestActionSpec>{
            {QStringLiteral("动作开始抢答"), QStringLiteral("开始抢答 / 补答"), key(Qt::Key_B), true, true},
            {QStringLiteral("动作确认犯规"), QStringLiteral("确认最新的一次犯规"), key(Qt::Key_K), true},
            {QStringLiteral("动作揭晓作答"), QStringLiteral("全员作答：揭晓各队的答案并一起评判"), key(Qt::CTRL | Qt::Key_J),
             true},
            {QStringLiteral("动作比分榜"), QStringLiteral("显示 / 收起比分榜"), key(Qt::Key_F2), true},
            {QStringLiteral("动作出选项"), QStringLiteral("分步出题：显示选项"), key(Qt::Key_O), true, false, true},
            {QStringLiteral("动作下一环节"), QStringLiteral("下一环节：结束这个环节，显示下一环节的标题"),
             key(Qt::CTRL | Qt::Key_Right), true, false, true},
            {QStringLiteral("动作名次"), QStringLiteral("最终名次：从最后一名起每按一次出一名，最后一起出冠军"),
             key(Qt::CTRL | Qt::Key_M), true},
            {QStringLiteral("动作手机加入码"), QStringLiteral("手机加入：大屏上显示 / 收起全场的二维码和 PIN"),
             key(Qt::CTRL | Qt::Key_L), true},
            {QStringLiteral("动作全屏"), QStringLiteral("大屏幕全屏 / 回到窗口"), key(Qt::Key_F11), false, true},
            {QStringLiteral("动作控制台"), QStringLiteral("打开主持人控制台"), key(Qt::CTRL | Qt::Key_P)},
            {QStringLiteral("动作题库"), QStringLiteral("题库…"), key(Qt::CTRL | Qt::Key_I)},
            {QStringLiteral("动作设置"), QStringLiteral("设置…"), QKeySequence()},
            {QStringLiteral("动作比赛设置"), QStringLiteral("比赛设置（队伍、计分、计时）…"), QKeySequence()},
            {QStringLiteral("动作按键一览"), QStringLiteral("按键一览"), key(Qt::Key_F1), false, true},
            {QStringLiteral("动作退出"), QStringLiteral("退出程序"), key(Qt::CTRL | Qt::Key_Q), false, true},
        };
        return all;
    }();
    return specs;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    // Not a modifier, but Qt's code for a key it could not identify; it gets the same answer.
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}
