/*
 * Keeps two views of one round of answers in step with AnswerPads: a panel in the console and a
 * banner on the audience window. Each change signal leads to show(), which reads the whole state
 * afresh and keeps none of its own. The reveal goes the other way: the button calls reveal(),
 * which asks AnswerPads to rule and then puts the result on the banner. The panel exists only
 * after attachConsole(), so code that touches its labels checks panel_ first.
 */
#include "gui/phones/PadWindows.h"

#include "core/contest/AnswerPads.h"
#include "core/contest/Scores.h"
#include "gui/buzz/BuzzBanner.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/stage/MainWindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The reveal stays up while the presenter talks it through; the next question takes it down.
constexpr int kRevealShownMs = 60'000;

} // namespace

PadWindows::PadWindows(AnswerPads& pads, MainWindow& audience)
    : pads_(pads)
    , banner_(new BuzzBanner(audience))
{
    banner_->setObjectName(QStringLiteral("全员作答横幅"));
    banner_->setShownMs(kRevealShownMs);
    connect(&pads_, &AnswerPads::changed, this, &PadWindows::show);
    connect(&pads_, &AnswerPads::failed, this, [this](const QString& message) {
        // The labels are children of the panel and live only as long as it does, so panel_ stands
        // guard for them too. A failure reported while there is no panel is not shown here.
        if (panel_) {
            problem_->setText(message);
            problem_->show();
        }
    });
}

PadWindows::~PadWindows()
{
    delete banner_;
    // The QPointer is null if the panel has already gone, with its Qt parent for instance, so it
    // is not deleted twice.
    delete panel_;
}

void PadWindows::attachConsole(ConsoleWindow& console)
{
    if (panel_)
        return;
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("全员作答面板"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("全员作答"), panel);
    column->addWidget(box);
    auto* inside = new QVBoxLayout(box);
    teams_ = new QLabel(box);
    teams_->setObjectName(QStringLiteral("标签全员作答"));
    teams_->setWordWrap(true);
    inside->addWidget(teams_);
    problem_ = new QLabel(box);
    problem_->setObjectName(QStringLiteral("标签全员作答问题"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b42318;"));
    problem_->hide();
    inside->addWidget(problem_);
    revealButton_ = new QPushButton(QStringLiteral("揭晓答案并评判 (Ctrl+J)"), box);
    revealButton_->setObjectName(QStringLiteral("按钮揭晓作答"));
    inside->addWidget(revealButton_);
    connect(revealButton_, &QPushButton::clicked, this, &PadWindows::reveal);
    panel_ = panel;
    console.addSidePanel(panel);
    // A question may already be out when the console is attached; the panel must not wait for the
    // next change to show it.
    show();
}

QString PadWindows::revealText() const
{
    if (!pads_.revealed() || !pads_.question())
        return {};
    const std::optional<QString> key = padKey(pads_.offer(), pads_.question()->answer);
    QStringList parts{QStringLiteral("答案 %1").arg(key.value_or(QString()))};
    for (const PadResult& result : pads_.results())
        parts << QStringLiteral("%1 %2 %3")
                     .arg(result.name, result.choice.isEmpty() ? QStringLiteral("未答") : result.choice,
                          result.right ? QStringLiteral("✓") : QStringLiteral("✗"));
    return parts.join(QStringLiteral("　"));
}

void PadWindows::reveal()
{
    QString error;
    if (!pads_.hasQuestion() || !pads_.reveal(&error))
        return;
    // The text is built only after the reveal succeeded, since revealText() is empty before that.
    // A refused reveal leaves the banner as it was.
    banner_->showText(revealText(), BuzzBanner::Tone::Winner);
}

void PadWindows::show()
{
    // A new question, or the reveal undone: its choices leave the stage.
    if (!pads_.revealed() && !banner_->text().isEmpty())
        banner_->clear();
    if (!panel_)
        return;
    panel_->setVisible(pads_.hasQuestion());
    if (!pads_.hasQuestion()) {
        // Hidden here as well, or the old problem would reappear with the next question's panel.
        problem_->hide();
        return;
    }
    QStringList lines;
    int answered = 0;
    const QList<PadResult> results = pads_.revealed() ? pads_.results() : QList<PadResult>();
    for (const int team : pads_.teams()) {
        // Before the reveal only the fact of an answer is read, never the choice, so the console
        // cannot give it away.
        const bool has = pads_.hasAnswered(team);
        answered += has ? 1 : 0;
        QString line;
        if (pads_.revealed()) {
            for (const PadResult& result : results)
                if (result.team == team)
                    line = QStringLiteral("%1：%2 %3")
                               .arg(result.name, result.choice.isEmpty() ? QStringLiteral("未答") : result.choice,
                                    result.right ? QStringLiteral("对") : QStringLiteral("错"));
        } else {
            line = QStringLiteral("%1：%2").arg(pads_.teamName(team), has ? QStringLiteral("已提交") : QStringLiteral("未提交"));
        }
        // Every team adds a line, so lines.size() is the number of teams: with three asked and two
        // submitted, the heading reads 2/3.
        lines << line;
    }
    const QString head =
        pads_.revealed() ? QStringLiteral("第%1题已揭晓（撤销可重新评判）").arg(pads_.question()->number)
        : pads_.isOpen()
            ? QStringLiteral("第%1题：%2/%3 队已提交").arg(pads_.question()->number).arg(answered).arg(lines.size())
            : QStringLiteral("第%1题：%2/%3 队已提交，不再收答案").arg(pads_.question()->number).arg(answered).arg(lines.size());
    teams_->setText(head + u'\n' + lines.join(u'\n'));
    // Undoing the reveal makes the button usable again, for a second ruling.
    revealButton_->setEnabled(!pads_.revealed());
    if (pads_.revealed())
        problem_->hide();
}
