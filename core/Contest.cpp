#include "core/Contest.h"

#include "core/BankIdentity.h"

#include <QTimer>

namespace {

// The status line's texts.
QString statusText(int total, int undrawn)
{
    return QStringLiteral("该组题库共有") + QString::number(total) + QStringLiteral("题，还有") + QString::number(undrawn)
         + QStringLiteral("题未抽");
}

QString groupExhaustedText()
{
    return QStringLiteral("该组题已经抽完了！");
}

QString noGroupChosenText()
{
    return QStringLiteral("请先选择组别");
}

QString bankNotOpenText()
{
    return QStringLiteral("题库没有打开，不能抽题");
}

} // namespace

Contest::Contest(QuestionStore& store, QObject* parent)
    : QObject(parent)
    , store_(store)
    , timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("时钟1"));
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &Contest::tick);
}

void Contest::recount()
{
    counts_ = store_.counts(group_);
    emit countsChanged(counts_);
}

void Contest::followBankFile()
{
    QString notice;
    if (!followReplacedBank(store_, &notice))
        return;
    // This run's draws were marks in the old file: none can be undone in the new one.
    forgetDraws();
    recount();
    if (!group_.isEmpty())
        emit statusChanged(statusText(counts_.total, counts_.undrawn));
    emit failed(notice);
}

void Contest::chooseGroup(const QString& group)
{
    followBankFile();
    group_ = group;
    emit groupChosen(group_);
    recount();
    emit statusChanged(statusText(counts_.total, counts_.undrawn));
}

void Contest::armPreset(Preset preset)
{
    preset_ = preset;
    emit presetChanged(preset_);
}

void Contest::pressDraw()
{
    followBankFile();
    if (phase_ == Phase::Idle) {
        phase_ = Phase::Rolling;
        timer_->start();
        emit rollingStarted();
        return;
    }
    timer_->stop();
    phase_ = Phase::Idle;
    emit rollingStopped();
    stopAndDraw();
}

void Contest::setAnswerShown(bool shown)
{
    answerShown_ = shown;
    emit answerShownChanged(shown);
}

void Contest::toggleAnswer()
{
    setAnswerShown(!answerShown_);
}

void Contest::tick()
{
    // The preview ignores the group and the preset and writes nothing.
    setAnswerShown(false);
    current_ = store_.pickAnyUndrawn(generator_);
    if (current_)
        emit previewed(*current_);
    else
        emit previewEmpty();
}

void Contest::stopAndDraw()
{
    setAnswerShown(false);
    // The preset is used up by this draw, whatever it finds.
    const Preset preset = preset_;
    if (preset_ != Preset::None) {
        preset_ = Preset::None;
        emit presetChanged(preset_);
    }
    current_ = store_.pickUndrawn(group_, preset, generator_);
    if (!store_.isOpen()) {
        // The presenter was told why at start; a used-up group would be the wrong story.
        emit nothingLeft(Shortfall::BankNotOpen, bankNotOpenText());
        emit statusChanged(bankNotOpenText());
        return;
    }
    if (!current_ && group_.isEmpty()) {
        // Nothing to count either: the chooser is what the presenter must use first.
        emit nothingLeft(Shortfall::NoGroupChosen, noGroupChosenText());
        emit statusChanged(noGroupChosenText());
        return;
    }
    if (!current_) {
        emit nothingLeft(Shortfall::GroupUsedUp, groupExhaustedText());
    } else {
        // The mark goes to disk before the audience sees the question. A
        // read-only bank was announced at start: its draws are shown but
        // nothing claims to be kept.
        QString error;
        const bool readOnly = store_.isReadOnly();
        const bool marked = !readOnly && store_.setDrawn(current_->id, true, &error);
        if (marked) {
            current_->drawn = true;
            draws_.append(*current_);
        }
        // The record, like the mark, is on disk before the audience sees the
        // question; a record that cannot be written never stops the contest.
        QString recordError;
        const bool recorded = readOnly || record_.recordDraw(*current_, &recordError);
        emit drawn(*current_);
        if (marked)
            emit drawsChanged();
        if (!marked && !readOnly)
            emit failed(QStringLiteral("这道题没能标记为已抽过，下次可能再被抽到：") + error);
        if (!recorded)
            emit failed(recordError);
    }
    // The recount already excludes the question just drawn.
    recount();
    emit statusChanged(counts_.undrawn <= 0 ? groupExhaustedText() : statusText(counts_.total, counts_.undrawn));
}

std::optional<Question> Contest::undoableDraw() const
{
    if (phase_ != Phase::Idle || draws_.isEmpty())
        return std::nullopt;
    return draws_.last();
}

bool Contest::undoLastDraw()
{
    followBankFile();
    const std::optional<Question> last = undoableDraw();
    if (!last)
        return false;
    QString error;
    if (!store_.setDrawn(last->id, false, &error)) {
        emit failed(QStringLiteral("没能撤销第%1题（%2）的抽题，它仍记为已抽过：%3").arg(last->number, last->group, error));
        return false;
    }
    draws_.removeLast();
    QString recordError;
    const bool recorded = record_.recordUndo(*last, &recordError);
    current_.reset();
    setAnswerShown(false);
    Question undrawn = *last;
    undrawn.drawn = false;
    emit undone(undrawn);
    emit drawsChanged();
    recount();
    emit statusChanged(statusText(counts_.total, counts_.undrawn));
    if (!recorded)
        emit failed(recordError);
    return true;
}

void Contest::forgetDraws()
{
    draws_.clear();
    emit drawsChanged();
}

bool Contest::resetMarks(QString* error)
{
    followBankFile();
    QString recordError;
    if (!resetDrawnMarksAndRecord(store_.connection(), record_, nullptr, nullptr, error, &recordError))
        return false;
    forgetDraws();
    recount();
    // Before any group is chosen the status line has nothing to count yet.
    if (!group_.isEmpty())
        emit statusChanged(statusText(counts_.total, counts_.undrawn));
    if (!recordError.isEmpty())
        emit failed(recordError);
    return true;
}
