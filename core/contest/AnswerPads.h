// Every team answers a choice question at once (全员作答): a group named in
// [phones] pads= shows each of its 单选, 多选 and 判断 questions on the teams'
// phones as letters only; a team's submitted choice is a journal row before
// anyone is told, and the presenter's reveal rules every team in one
// transaction, undone as one step. The state is the journal's fold, so a
// restart between the answers and the reveal loses none of them.
#pragma once

#include "core/bank/Journal.h"
#include "core/bank/Question.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Contest;
class ContestBank;
class Scores;

namespace JournalKind {
// A team's submitted choice: team the team, value the letters as bits (A is
// 1, B 2, C 4, D 8; 对 1, 错 2), total the entry id of the draw it answers.
// Its record line says only that the team answered.
inline const QString PadAnswer = QStringLiteral("手机作答");
// The presenter revealed the answers of a draw (total its entry id); value
// rulings follow it in the same transaction, one per team. Struck out with
// them as one step.
inline const QString PadReveal = QStringLiteral("揭晓作答");
} // namespace JournalKind

// What the phones offer for a question: the letters of its options (only
// those it has), or 对 and 错; several letters only for a 多选 question.
struct PadOffer {
    enum class Kind { None, Single, Multiple, TrueFalse };
    Kind kind = Kind::None;
    QString letters; // "ABCD", "AB", "对错"
    bool isNone() const { return kind == Kind::None; }
    bool operator==(const PadOffer&) const = default;
};

// By the question's type (单选题, 多选题 or 不定项, 判断题 or 是非题; a plain 选择题
// is single) and the options it has; Kind::None for every other question.
PadOffer padOfferFor(const Question& question);
// choice in the offer's order without repeats ("CA" reads "AC"); nothing when
// it is empty, names a letter the offer lacks, or holds more than one for a
// single choice.
std::optional<QString> padChoice(const PadOffer& offer, const QString& choice);
// The question's answer as a choice of the offer ("A、C" is "AC"; √, 正确, T are
// 对); nothing when the answer names none.
std::optional<QString> padKey(const PadOffer& offer, const QString& answer);
// A choice as the journal keeps it, and back.
qint64 padChoiceBits(const PadOffer& offer, const QString& choice);
QString padChoiceFromBits(const PadOffer& offer, qint64 bits);

// Where the newest draw stands, as the journal holds it.
struct PadFold {
    qint64 draw = 0;     // the newest draw's entry id; 0: none, or it was undone
    qint64 question = 0; // its row
    QString group;
    QString number;
    QString type;
    QHash<QString, QString> answers; // team name (as it is now) -> choice
    qint64 reveal = 0;               // the standing reveal's entry id; 0: not revealed
    bool everRevealed = false;       // revealed once, even if undone since: the hall has seen the answers
};
// entries oldest first, every kind; renames carry an answer to the team's new name.
PadFold foldPads(const QList<JournalEntry>& entries);

struct PadResult {
    int team = -1;
    QString name;
    QString choice; // empty: no answer
    bool right = false;
    bool operator==(const PadResult&) const = default;
};

class AnswerPads : public QObject {
    Q_OBJECT
public:
    // groups: the [phones] pads= groups. Reads the journal of the bank now
    // open, and again whenever it opens another or the scores change.
    AnswerPads(ContestBank& bank, Contest& contest, Scores& scores, const QStringList& groups, QObject* parent = nullptr);

    const QStringList& groups() const { return groups_; }
    // Teams whose phones are not asked (out of the contest): not ruled either.
    void setBarred(std::function<bool(int team)> barred) { barred_ = std::move(barred); }

    // A pad question is waiting: on screen, or answered and not yet revealed
    // (a restart keeps it waiting for the reveal).
    bool hasQuestion() const { return question_.has_value(); }
    const std::optional<Question>& question() const { return question_; }
    PadOffer offer() const { return offer_; }
    // The phones may answer: the question is on screen, not yet revealed.
    // Once revealed, even if undone since, no more answers: the hall has seen them.
    bool isOpen() const { return question_ && onScreen_ && !fold_.everRevealed; }
    bool revealed() const { return fold_.reveal != 0; }
    // The teams (indices into the rules' teams) that may answer, and which of
    // them have; what they chose stays inside until the reveal.
    QList<int> teams() const;
    bool hasAnswered(int team) const;
    // The team's name in the rules.
    QString teamName(int team) const;
    // The team's own choice, for its own phones; empty when it has none.
    QString choiceOf(int team) const;

    // A team's choice, final once journaled. False with *error (in the
    // phone's words) when the question is closed, the team has answered, the
    // choice is not one of the offer's, or the bank did not take it.
    bool submit(int team, const QString& choice, QString* error);
    // Every team ruled by the group's rule at once: a team without an
    // answer as wrong. False with *error when there is nothing to reveal, the
    // answer names no letter, or the journal did not take it.
    bool reveal(QString* error);
    // After a reveal: each team's choice and whether it was right.
    QList<PadResult> results() const;

signals:
    // Anything above changed: a question, an answer, a reveal or its undo.
    void changed();
    void failed(const QString& message);

private:
    void reload();
    void setOnScreen(bool onScreen);
    QList<JournalEntry> readEntries() const;
    std::optional<QString> keyOfQuestion() const;

    ContestBank& bank_;
    Contest& contest_;
    Scores& scores_;
    QStringList groups_;
    std::function<bool(int)> barred_;
    PadFold fold_;
    std::optional<Question> question_;
    PadOffer offer_;
    bool onScreen_ = false;
    qint64 heldDraw_ = 0; // the draw question_ is of
};
