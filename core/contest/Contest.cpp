#include "core/contest/Contest.h"

#include "core/bank/BankIdentity.h"
#include "core/bank/QuestionEdit.h"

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

// A draw that keeps losing its question to another program gives up after this many picks.
constexpr int kMaxPicks = 100;

} // namespace

Contest::Contest(ContestBank& bank, QObject* parent)
    : QObject(parent)
    , bank_(bank)
    , store_(bank.store())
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

bool Contest::syncWithBank()
{
    if (!store_.isOpen())
        return false;
    DatabaseConnection& connection = store_.connection();
    bool dropped = false;
    const bool anotherBank = store_.generation() != seenGeneration_;
    if (anotherBank) {
        // Another bank, or the first: the draws before it are not its draws,
        // and the record gets whatever of its journal it lacks.
        seenGeneration_ = store_.generation();
        seenDataVersion_ = store_.dataVersion();
        seenJournalId_ = latestJournalId(connection);
        dropped = dropDraws([](qsizetype) { return true; });
        bank_.catchUpRecord();
    } else {
        const qint64 version = store_.dataVersion();
        if (version == seenDataVersion_)
            return false;
        seenDataVersion_ = version;
        // After an import that replaced the rows, they hold other questions:
        // nothing of this run can be taken back.
        const bool replaced = questionsReplacedSince(connection, seenJournalId_);
        dropped = dropDraws([&](qsizetype i) { return replaced || (drawEntries_[i] != 0 && !store_.stillDrawn(draws_[i])); });
        const qint64 latest = latestJournalId(connection);
        // What the 题库 window or the bank tool journaled (an import, a
        // reset) goes into the record now, before this contest's next line.
        if (latest > seenJournalId_)
            bank_.catchUpRecord();
        seenJournalId_ = latest;
    }
    if (dropped)
        emit drawsChanged();
    if (anotherBank)
        emit bankOpened();
    else
        emit bankChangedOutside();
    return true;
}

bool Contest::dropDraws(const std::function<bool(qsizetype)>& gone)
{
    bool dropped = false;
    for (qsizetype i = draws_.size() - 1; i >= 0; --i) {
        if (gone(i)) {
            draws_.removeAt(i);
            drawEntries_.removeAt(i);
            dropped = true;
        }
    }
    return dropped;
}

bool Contest::refreshFromBank()
{
    const qsizetype drawsBefore = draws_.size();
    const bool seen = syncWithBank();
    if (!seen || group_.isEmpty())
        return seen && draws_.size() != drawsBefore;
    const GroupCounts before = counts_;
    recount();
    emit statusChanged(statusText(counts_.total, counts_.undrawn));
    return counts_ != before || draws_.size() != drawsBefore;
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
    syncWithBank();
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
        if (const std::optional<DrawRefusal> refused = drawRefusal_ ? drawRefusal_() : std::nullopt) {
            emit statusChanged(refused->status);
            emit drawRefused(refused->detail);
            return;
        }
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

bool Contest::drawChosen(const Question& question, QString* error)
{
    followBankFile();
    if (phase_ != Phase::Idle) {
        *error = QStringLiteral("正在滚动预览，先停下再选题。");
        return false;
    }
    if (question.drawn || (store_.isOpen() && !store_.isReadOnly() && store_.stillDrawn(question))) {
        *error = QStringLiteral("第%1题（%2）已经抽过了。请选别的题，或在题库窗口里重设这一组。")
                     .arg(question.number, question.group);
        return false;
    }
    chosen_ = question;
    chosen_->drawn = false;
    stopAndDraw();
    chosen_.reset();
    if (!current_ || current_->id != question.id || !current_->drawn) {
        *error = QStringLiteral("第%1题（%2）没能抽出来：可能刚被别的程序抽走了。").arg(question.number, question.group);
        return false;
    }
    return true;
}

void Contest::setAnswerShown(bool shown)
{
    answerShown_ = shown;
    emit answerShownChanged(shown);
}

void Contest::toggleAnswer()
{
    // With no question there is no answer to show: the box would be empty.
    if (!current_ && !answerShown_)
        return;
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
    // The preset is used up by this draw, whatever it finds; a question chosen leaves it for the next.
    const Preset preset = preset_;
    if (preset_ != Preset::None && !chosen_) {
        preset_ = Preset::None;
        emit presetChanged(preset_);
    }
    syncWithBank();
    QString error;
    JournalEntry entry;
    auto outcome = QuestionStore::MarkOutcome::Failed;
    for (int pick = 0; pick < kMaxPicks; ++pick) {
        current_ = chosen_ ? chosen_ : store_.pickUndrawn(group_, preset, generator_);
        if (!current_ || store_.isReadOnly())
            break;
        entry = journalEntryFor(JournalKind::Draw, *current_, bank_.now());
        outcome = store_.markDrawn(*current_, &entry, &bank_, &error);
        if (outcome != QuestionStore::MarkOutcome::Lost)
            break;
        if (chosen_) {
            // Drawn by another program meanwhile: there is no other question to pick.
            current_.reset();
            break;
        }
        // Another program drew it first: its mark stands, this draw picks again.
        current_.reset();
    }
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
        // The mark and its journal entry are on disk, and the record line
        // after them (markDrawn wrote it), before the audience sees the question. A read-only
        // bank keeps its draws in memory for this run.
        const bool readOnly = store_.isReadOnly();
        const bool kept = readOnly || outcome == QuestionStore::MarkOutcome::Done;
        if (kept) {
            current_->drawn = true;
            draws_.append(*current_);
            drawEntries_.append(readOnly ? 0 : entry.id);
        }
        if (readOnly)
            store_.rememberDrawn(*current_);
        emit drawn(*current_);
        if (kept)
            emit drawsChanged();
        else
            emit failed(QStringLiteral("这道题没能标记为已抽过，下次可能再被抽到：") + error);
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

qint64 Contest::undoableDrawEntryId() const
{
    return undoableDraw() ? drawEntries_.last() : 0;
}

bool Contest::undoLastDraw()
{
    followBankFile();
    const std::optional<Question> last = undoableDraw();
    if (!last)
        return false;
    auto noLongerStands = [&] {
        recount();
        emit statusChanged(statusText(counts_.total, counts_.undrawn));
        emit failed(QStringLiteral("第%1题（%2）已经不再记为已抽过：题库在别处被重设或重新导入过。没有撤销。")
                        .arg(last->number, last->group));
        return false;
    };
    // What the presenter agreed to take back must still be the newest draw.
    syncWithBank();
    if (draws_.isEmpty() || draws_.last().id != last->id)
        return noLongerStands();
    if (store_.isReadOnly()) {
        store_.forgetDrawn(last->id);
    } else {
        QString error;
        JournalEntry entry = journalEntryFor(JournalKind::Undo, *last, bank_.now());
        switch (store_.clearDrawn(*last, drawEntries_.last(), &entry, &bank_, &error)) {
        case QuestionStore::MarkOutcome::Failed:
            emit failed(QStringLiteral("没能撤销第%1题（%2）的抽题，它仍记为已抽过：%3").arg(last->number, last->group, error));
            return false;
        case QuestionStore::MarkOutcome::Lost:
            draws_.removeLast();
            drawEntries_.removeLast();
            emit drawsChanged();
            return noLongerStands();
        case QuestionStore::MarkOutcome::Done:
            break;
        }
    }
    draws_.removeLast();
    drawEntries_.removeLast();
    current_.reset();
    setAnswerShown(false);
    Question undrawn = *last;
    undrawn.drawn = false;
    emit undone(undrawn);
    emit drawsChanged();
    recount();
    emit statusChanged(statusText(counts_.total, counts_.undrawn));
    return true;
}

void Contest::forgetDraws()
{
    draws_.clear();
    drawEntries_.clear();
    emit drawsChanged();
}

bool Contest::resetMarks(QString* error)
{
    return resetAndForget(nullptr, error);
}

bool Contest::resetGroupMarks(const QString& group, QString* error)
{
    return resetAndForget(&group, error);
}

bool Contest::fixQuestionText(const Question& before, const Question& fixed, QString* error)
{
    followBankFile();
    JournalEntry entry;
    if (!::fixQuestionText(store_.connection(), before, fixed, bank_.now(), &entry, &bank_, error))
        return false;
    auto takeTexts = [&](Question& held) {
        if (held.id != before.id || held.number != before.number || held.group != before.group)
            return;
        held.type = fixed.type;
        held.stem = fixed.stem;
        held.options = fixed.options;
        held.answer = fixed.answer;
    };
    for (Question& draw : draws_)
        takeTexts(draw);
    if (current_)
        takeTexts(*current_);
    return true;
}

bool Contest::resetAndForget(const QString* group, QString* error)
{
    followBankFile();
    JournalEntry entry = resetJournalEntry(group, bank_.now());
    if (!resetDrawnMarks(store_.connection(), group, nullptr, error, &entry, &bank_))
        return false;
    if (!group)
        forgetDraws();
    else if (dropDraws([&](qsizetype i) { return draws_[i].group == *group; }))
        emit drawsChanged();
    recount();
    // Before any group is chosen the status line has nothing to count yet.
    if (!group_.isEmpty())
        emit statusChanged(statusText(counts_.total, counts_.undrawn));
    return true;
}
