// The contest: the chosen group and its counts, the pending preset, the
// rolling preview, the question on screen and its answer, and this run's
// draws. Every view (the audience window, a presenter's console) only shows
// what it signals; none of its behaviour depends on a widget.
#pragma once

#include "core/bank/ContestBank.h"
#include "core/bank/Question.h"
#include "core/bank/QuestionStore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <random>

class QTimer;

class Contest : public QObject {
    Q_OBJECT
public:
    enum class Phase { Idle, Rolling };
    // Why a draw found nothing to show.
    enum class Shortfall { GroupUsedUp, NoGroupChosen, BankNotOpen };
    Q_ENUM(Shortfall)

    // bank: where its draws, undos and resets are journaled and recorded.
    explicit Contest(ContestBank& bank, QObject* parent = nullptr);

    QuestionStore& store() { return store_; }
    // Seeded once from a real entropy source; tests reseed it to pin results.
    std::mt19937& randomGenerator() { return generator_; }

    // The commands, as the presenter gives them.
    void chooseGroup(const QString& group);
    // Arms a preset for the next draw; Preset::None disarms it.
    void armPreset(Preset preset);
    // Starts the rolling preview, or stops it and draws. While the refusal
    // (when set) gives one, the draw key starts nothing: the status line
    // says its status and drawRefused its whole text. A 选答 round's
    // questions come off its board only.
    void pressDraw();
    struct DrawRefusal {
        QString status; // a few words, for the stage's narrow status line
        QString detail; // what to do instead, for the console
    };
    void setDrawRefusal(std::function<std::optional<DrawRefusal>()> refusal) { drawRefusal_ = std::move(refusal); }
    // Draws question itself, as a draw stops on it (a tile of the question
    // board): marked drawn and journaled, shown and undoable like any draw;
    // a preset waits for the next draw. False, drawing nothing, while the
    // preview rolls or when the question is drawn already (*error says which).
    bool drawChosen(const Question& question, QString* error);
    // Shows or hides the current question's answer; nothing to show with no question.
    void toggleAnswer();
    // Takes back the newest draw of this run that is still standing: its mark
    // is cleared on disk first, then the record gets a line and the views
    // clear the question. Marks from earlier runs are never touched. False,
    // changing nothing, while rolling, with nothing to undo, or when the mark
    // could not be cleared (failed says why).
    bool undoLastDraw();
    // The draw undoLastDraw would take back; nothing while rolling.
    std::optional<Question> undoableDraw() const;
    // The journal entry of that draw; 0 when there is none or the bank is
    // read-only. Entries of other kinds compare with it by id, to undo the newest.
    qint64 undoableDrawEntryId() const;
    // Every mark was reset: none of this run's draws is left to take back.
    void forgetDraws();
    // Marks every question of every group not drawn and journals the reset;
    // then forgets this run's draws and signals the new counts. False, with
    // *error, when no mark could be changed.
    bool resetMarks(QString* error);
    // The same for one group: only that group's draws are forgotten.
    bool resetGroupMarks(const QString& group, QString* error);
    // Fixes the texts (type, stem, options, answer) of before's row to
    // fixed's and journals it (fixQuestionText). The question's mark and this
    // run's draws stay as they are; a copy of it held as a draw or on screen
    // takes the new texts, so the next presentation and a later undo see
    // them. False, nothing changed, with *error.
    bool fixQuestionText(const Question& before, const Question& fixed, QString* error);
    // Catches up with changes another program or the bank tool made to the
    // bank: recounts, and drops from this run's draws those that no longer
    // stand (the question is not marked any more, or its row holds another
    // question now); an import that replaced the questions drops them all.
    // True when the counts or the draws changed; the signals say how.
    // Draws and group choices do this themselves.
    bool refreshFromBank();
    // One step of the rolling preview; the rolling timer calls it every 100 ms.
    void tick();

    QString group() const { return group_; }
    GroupCounts counts() const { return counts_; }
    Preset pendingPreset() const { return preset_; }
    Phase phase() const { return phase_; }
    // The question last drawn or previewed; nothing after a draw that found nothing.
    const std::optional<Question>& current() const { return current_; }
    bool answerShown() const { return answerShown_; }
    // This run's draws, oldest first.
    const QList<Question>& draws() const { return draws_; }
    QTimer* rollingTimer() const { return timer_; }

signals:
    // A group was chosen, from whichever window.
    void groupChosen(const QString& group);
    void countsChanged(const GroupCounts& counts);
    // The status line's text: the counts after choosing a group, and after a
    // draw the counts or, with none left, that the group is used up.
    void statusChanged(const QString& text);
    void presetChanged(Preset preset);
    void rollingStarted();
    // The preview stopped, whether it drew a question or found nothing.
    void rollingStopped();
    void previewed(const Question& question);
    // A tick found no undrawn question in any group.
    void previewEmpty();
    // A draw stopped on question, which is marked drawn.
    void drawn(const Question& question);
    // A draw found no undrawn question of the group; nothing was marked.
    // message says why, in the words of the status line.
    void nothingLeft(Contest::Shortfall why, const QString& message);
    void answerShownChanged(bool shown);
    // The draw key did nothing: message, the refusal's detail, says why and what to do.
    void drawRefused(const QString& message);
    // question's draw was taken back; nothing is on screen any more.
    void undone(const Question& question);
    // This run's draws changed: a draw, an undo, or a reset.
    void drawsChanged();
    void failed(const QString& message);
    // The contest has seen a bank it had not seen before: the first one
    // opened, or another after a swap or a file replaced underneath. All that
    // is rebuilt from a bank's journal (the scores, whose turn it is, a stake,
    // what can be undone) must be read from it again.
    void bankOpened();
    // Another program changed the bank this contest has open: what was read
    // from its journal may be out of date.
    void bankChangedOutside();

private:
    // Before a draw and at a group choice: a bank file replaced underneath
    // is told once and followed.
    void followBankFile();
    void stopAndDraw();
    void setAnswerShown(bool shown);
    void recount();
    bool syncWithBank();
    // Takes the draws at the indices gone answers true for out of this run's
    // draws, with their journal entries; true when any went. Signals nothing.
    bool dropDraws(const std::function<bool(qsizetype)>& gone);
    bool resetAndForget(const QString* group, QString* error);

    ContestBank& bank_;
    QuestionStore& store_;
    std::mt19937 generator_{std::random_device{}()};
    QTimer* timer_;
    QString group_;
    GroupCounts counts_;
    Preset preset_ = Preset::None;
    Phase phase_ = Phase::Idle;
    std::optional<Question> current_;
    // The question drawChosen asks for, while its draw runs.
    std::optional<Question> chosen_;
    bool answerShown_ = false;
    std::function<std::optional<DrawRefusal>()> drawRefusal_;
    QList<Question> draws_;
    // The journal entry of each of draws_; 0 for a read-only bank's draw.
    QList<qint64> drawEntries_;
    // What of the bank this contest has seen: which opening, which outside
    // change, and the newest journal entry.
    int seenGeneration_ = -1;
    qint64 seenDataVersion_ = 0;
    qint64 seenJournalId_ = 0;
};
