/*
 * Keeps the state of a question that every team answers at once, by folding the journal rather
 * than storing the state apart. Signals of the contest and the scores set the on-screen flag and
 * lead to reload(), which folds the journal's entries into the newest draw, finds its question and
 * works out the letters offered. A submitted choice is checked against that offer, journaled as
 * bits and then added to the fold; the reveal compares each team's choice with the question's key
 * and hands all the rulings to the scores in one call. Answers are held by team name, while
 * callers name teams by index.
 */
#include "core/contest/AnswerPads.h"

#include "core/bank/ContestBank.h"
#include "core/bank/Database.h"
#include "core/bank/QuestionEdit.h"
#include "core/contest/Contest.h"
#include "core/contest/RoundLog.h"
#include "core/contest/Scores.h"

namespace {

// A letter's place here is its bit in the journal and, for ABCD, the index of its option.
// Reordering the string would change what journaled answers mean.
const QString kChoiceLetters = QStringLiteral("ABCD");
const QString kTrueFalse = QStringLiteral("对错");

PadOffer::Kind kindOfType(const QString& type)
{
    if (type.contains(QStringLiteral("判断")) || type.contains(QStringLiteral("是非")))
        return PadOffer::Kind::TrueFalse;
    // Tested before the single kinds: 多项选择题 also contains 选择 and would otherwise be taken for a
    // single choice.
    if (type.contains(QStringLiteral("多选")) || type.contains(QStringLiteral("多项")) || type.contains(QStringLiteral("不定项")))
        return PadOffer::Kind::Multiple;
    if (type.contains(QStringLiteral("单选")) || type.contains(QStringLiteral("单项")) || type.contains(QStringLiteral("选择")))
        return PadOffer::Kind::Single;
    return PadOffer::Kind::None;
}

// The letters a choice is made of, for decoding bits: the offer's own, or all four.
QString lettersOfKind(PadOffer::Kind kind)
{
    return kind == PadOffer::Kind::TrueFalse ? kTrueFalse : kChoiceLetters;
}

// Ｃ (U+FF23) is 2 past Ａ and becomes C; full-width lower case goes straight to the capital.
QChar plainLetter(QChar c)
{
    // Full-width Ａ–Ｄ as typed in a Chinese input method, and lower case.
    if (c.unicode() >= 0xFF21 && c.unicode() <= 0xFF3A)
        c = QChar(c.unicode() - 0xFF21 + u'A');
    if (c.unicode() >= 0xFF41 && c.unicode() <= 0xFF5A)
        c = QChar(c.unicode() - 0xFF41 + u'A');
    return c.toUpper();
}

} // namespace

PadOffer padOfferFor(const Question& question)
{
    PadOffer offer;
    // A subjective question gets no offer, whatever its type says.
    if (question.subjective)
        return offer;
    offer.kind = kindOfType(question.type);
    if (offer.kind == PadOffer::Kind::None)
        return offer;
    if (offer.kind == PadOffer::Kind::TrueFalse) {
        offer.letters = kTrueFalse;
        return offer;
    }
    // A blank option leaves a gap and the rest keep their letters: with B empty the offer is
    // "ACD", so C still means the third option.
    for (int i = 0; i < 4; ++i)
        if (!question.options[size_t(i)].trimmed().isEmpty())
            offer.letters += kChoiceLetters[i];
    // A choice question needs two options at least to be a choice.
    if (offer.letters.size() < 2)
        return PadOffer{};
    return offer;
}

std::optional<QString> padChoice(const PadOffer& offer, const QString& choice)
{
    if (offer.isNone() || choice.isEmpty() || choice.size() > offer.letters.size())
        return std::nullopt;
    // Walking the offer instead of the choice gives the order and drops what does not fit. With
    // "ABD" offered, "DA" becomes "AD", but "CA" leaves only "A", shorter than what was given, and
    // is refused below.
    QString ordered;
    for (const QChar letter : offer.letters)
        if (choice.contains(letter))
            ordered += letter;
    if (ordered.size() != choice.size())
        return std::nullopt; // a letter not offered, or one twice
    if (offer.kind != PadOffer::Kind::Multiple && ordered.size() != 1)
        return std::nullopt;
    return ordered;
}

std::optional<QString> padKey(const PadOffer& offer, const QString& answer)
{
    const QString text = answer.trimmed();
    if (offer.kind == PadOffer::Kind::TrueFalse) {
        static const QStringList right{QStringLiteral("对"), QStringLiteral("正确"), QStringLiteral("√"),
                                       QStringLiteral("✓"),  QStringLiteral("✔"),    QStringLiteral("T"),
                                       QStringLiteral("是"), QStringLiteral("TRUE")};
        static const QStringList wrong{QStringLiteral("错"), QStringLiteral("错误"),  QStringLiteral("×"),
                                       QStringLiteral("✗"),  QStringLiteral("✘"),     QStringLiteral("F"),
                                       QStringLiteral("否"), QStringLiteral("FALSE"), QStringLiteral("X")};
        // Lets "t" and "true" match the capital entries of both lists.
        const QString upper = text.toUpper();
        if (right.contains(upper))
            return QStringLiteral("对");
        if (wrong.contains(upper))
            return QStringLiteral("错");
        return std::nullopt;
    }
    if (offer.isNone())
        return std::nullopt;
    // Letters with separators between them ("A、C", "A,C", "AC"); anything else is no key.
    QString letters;
    // "a，c" gives "AC", while a full stop or any other word in the answer makes it unreadable as a
    // key.
    for (const QChar c : text) {
        const QChar plain = plainLetter(c);
        if (kChoiceLetters.contains(plain))
            letters += plain;
        else if (!c.isSpace() && !QStringLiteral(",，、;；/").contains(c))
            return std::nullopt;
    }
    // The key passes the same check as a team's choice: an empty answer, a repeated letter, a
    // blank option's letter or two letters for a single choice give no key. It also comes out in
    // the offer's order, so results() can compare plain strings.
    return padChoice(offer, letters);
}

// Bits count from the full letter set, not from the offer's letters: "AC" is 1 + 4 = 5 even when B
// is not offered. An option blanked later therefore does not shift stored answers.
qint64 padChoiceBits(const PadOffer& offer, const QString& choice)
{
    const QString letters = lettersOfKind(offer.kind);
    qint64 bits = 0;
    for (const QChar c : choice)
        if (const qsizetype at = letters.indexOf(c); at >= 0)
            bits |= qint64(1) << at;
    return bits;
}

// Reads only the offer's kind, which lets foldPads() pass an offer without letters. 5 gives "AC";
// bits beyond the set are ignored.
QString padChoiceFromBits(const PadOffer& offer, qint64 bits)
{
    const QString letters = lettersOfKind(offer.kind);
    QString choice;
    for (qsizetype i = 0; i < letters.size(); ++i)
        if (bits & (qint64(1) << i))
            choice += letters[i];
    return choice;
}

PadFold foldPads(const QList<JournalEntry>& entries)
{
    PadFold fold;
    // Parallel to entries: names[i] is the present name of the team in entries[i].
    const QStringList names = currentTeamNames(entries);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const JournalEntry& entry = entries[i];
        if (entry.kind == JournalKind::Draw) {
            // An undone draw clears the fold too, so undoing the newest draw leaves no question
            // instead of bringing back the one before.
            fold = PadFold{};
            if (!entry.undone) {
                fold.draw = entry.id;
                fold.question = entry.question;
                fold.group = entry.group;
                fold.number = entry.number;
                fold.type = entry.type;
            }
            continue;
        }
        // An answer or reveal carries its draw's entry id in total; those of other draws are
        // passed over.
        if (fold.draw == 0 || entry.total != fold.draw)
            continue;
        // Stands before the undone check, so that a struck-out reveal still keeps the answers
        // closed.
        if (entry.kind == JournalKind::PadReveal)
            fold.everRevealed = true;
        if (entry.undone)
            continue;
        if (entry.kind == JournalKind::PadAnswer) {
            PadOffer offer;
            offer.kind = kindOfType(entry.type);
            // The first journaled choice stands.
            if (!fold.answers.contains(names[i]))
                fold.answers.insert(names[i], padChoiceFromBits(offer, entry.value));
        } else if (entry.kind == JournalKind::PadReveal) {
            fold.reveal = entry.id;
        }
    }
    return fold;
}

AnswerPads::AnswerPads(ContestBank& bank, Contest& contest, Scores& scores, const QStringList& groups, QObject* parent)
    : QObject(parent)
    , bank_(bank)
    , contest_(contest)
    , scores_(scores)
    , groups_(groups)
{
    // Shown once the draw is journaled and on the stage; never while the preview rolls.
    connect(&contest_, &Contest::drawn, this, [this] {
        // Set before reload(), which reads the flag to decide whether the question is waiting.
        onScreen_ = true;
        reload();
    });
    for (auto signal : {&Contest::rollingStarted, &Contest::bankOpened})
        connect(&contest_, signal, this, [this] { setOnScreen(false); });
    connect(&contest_, &Contest::undone, this, [this] { setOnScreen(false); });
    connect(&contest_, &Contest::nothingLeft, this, [this] { setOnScreen(false); });
    // A reveal undone, a bank read again: the journal says where the answers stand.
    connect(&scores_, &Scores::eventsChanged, this, &AnswerPads::reload);
    connect(&scores_, &Scores::reloaded, this, &AnswerPads::reload);
    // Picks up a bank that was open before this object was made.
    reload();
}

// Reloads even when the flag keeps its value, since the journal may have changed with the signal,
// as after an undo.
void AnswerPads::setOnScreen(bool onScreen)
{
    onScreen_ = onScreen;
    reload();
}

// Returns an empty list for a closed bank, and also when reading fails midway, so that half a
// journal is never folded into a wrong state.
QList<JournalEntry> AnswerPads::readEntries() const
{
    QList<JournalEntry> entries;
    DatabaseConnection& connection = bank_.store().connection();
    if (!connection.isOpen())
        return entries;
    QString error;
    // A journal that cannot be read has no answers to show; the next write says what is wrong.
    if (!forEachJournalEntry(
            connection,
            [&](const JournalEntry& entry) {
                entries << entry;
                return true;
            },
            &error))
        entries.clear();
    return entries;
}

void AnswerPads::reload()
{
    // Without a pads= group there is nothing to read the journal for, on the draw's path least of all.
    const PadFold fold = groups_.isEmpty() ? PadFold{} : foldPads(readEntries());
    std::optional<Question> question;
    PadOffer offer;
    // On screen; or answered and not revealed (across a restart); or revealed in this run, until the next question.
    const bool waiting = onScreen_ || (!fold.answers.isEmpty() && (fold.reveal == 0 || fold.draw == heldDraw_));
    if (fold.draw != 0 && groups_.contains(fold.group) && waiting) {
        const std::optional<Question>& current = contest_.current();
        // The contest's current question is used only if it is the one the journal drew; otherwise
        // its row is read from the bank, and a failed read leaves no question.
        if (onScreen_ && current && current->id == fold.question) {
            question = current;
        } else {
            Question read;
            QString error;
            if (readQuestionRow(bank_.store().connection(), fold.question, &read, &error))
                question = read;
        }
        if (question) {
            offer = padOfferFor(*question);
            if (offer.isNone())
                question.reset();
        }
    }
    // The members are replaced together before changed() goes out, so listeners do not see a new
    // question with an old fold or offer.
    fold_ = fold;
    question_ = question;
    // The next reload compares against this. Once a revealed question is let go this is 0, and off
    // screen it does not come back unless its reveal is undone.
    heldDraw_ = question ? fold.draw : 0;
    offer_ = question ? offer : PadOffer{};
    emit changed();
}

QList<int> AnswerPads::teams() const
{
    QList<int> teams;
    for (int i = 0; i < scores_.rules().teams.size(); ++i)
        if (!barred_ || !barred_(i))
            teams << i;
    return teams;
}

bool AnswerPads::hasAnswered(int team) const
{
    // The range check must come before the index. The lookup by the rules' name works after a
    // rename because foldPads() uses the present names.
    return question_ && team >= 0 && team < scores_.rules().teams.size()
        && fold_.answers.contains(scores_.rules().teams[team].name);
}

QString AnswerPads::teamName(int team) const
{
    return scores_.rules().teams.value(team).name;
}

QString AnswerPads::choiceOf(int team) const
{
    if (!question_ || team < 0 || team >= scores_.rules().teams.size())
        return {};
    return fold_.answers.value(scores_.rules().teams[team].name);
}

bool AnswerPads::submit(int team, const QString& choice, QString* error)
{
    if (!isOpen()) {
        *error = QStringLiteral("现在没有要作答的题目。");
        return false;
    }
    // Also rejects an index out of range, which the lookup of the team's name below relies on.
    if (!teams().contains(team)) {
        *error = QStringLiteral("这一队不在这题的作答队伍里。");
        return false;
    }
    if (hasAnswered(team)) {
        *error = QStringLiteral("这一队已经提交过了，提交后不能再改。");
        return false;
    }
    const std::optional<QString> chosen = padChoice(offer_, choice);
    if (!chosen) {
        *error = offer_.kind == PadOffer::Kind::Multiple ? QStringLiteral("请从 %1 里选一个或几个再提交。").arg(offer_.letters)
                                                         : QStringLiteral("请从 %1 里选一个再提交。").arg(offer_.letters);
        return false;
    }
    const QString name = scores_.rules().teams[team].name;
    JournalEntry entry = journalEntryFor(JournalKind::PadAnswer, *question_, bank_.now());
    entry.team = name;
    entry.value = padChoiceBits(offer_, *chosen);
    // Ties the answer to this draw; without it foldPads() would skip the entry.
    entry.total = fold_.draw;
    // The record tells who answered; what stays in the bank until the reveal.
    entry.text = QStringLiteral("%1 已提交").arg(name);
    // The full reason goes out through failed(), while the phone gets only a short request to try
    // again.
    QString why;
    if (!journalRoundEntry(bank_, &entry, 0, QStringLiteral("%1的作答").arg(name), &why)) {
        emit failed(why);
        *error = QStringLiteral("没有记下，请再提交一次。");
        return false;
    }
    // Only after the journal took the entry, so a failed write leaves the team free to submit
    // again.
    fold_.answers.insert(name, *chosen);
    emit changed();
    return true;
}

std::optional<QString> AnswerPads::keyOfQuestion() const
{
    return question_ ? padKey(offer_, question_->answer) : std::nullopt;
}

QList<PadResult> AnswerPads::results() const
{
    QList<PadResult> results;
    const std::optional<QString> key = keyOfQuestion();
    for (const int team : teams()) {
        PadResult result;
        result.team = team;
        result.name = scores_.rules().teams[team].name;
        result.choice = fold_.answers.value(result.name);
        // Needs the exact set: "AB" against a key of "ABC" is wrong. A key is never empty, so a
        // team without an answer is wrong as well.
        result.right = key && result.choice == *key;
        results << result;
    }
    return results;
}

bool AnswerPads::reveal(QString* error)
{
    const auto refuse = [&](const QString& message) {
        *error = message;
        emit failed(message);
        return false;
    };
    if (!question_)
        return refuse(QStringLiteral("现在没有全员作答的题目可以揭晓。"));
    // Looks at the standing reveal only; after an undo the same question can be revealed again,
    // though no new answers are taken.
    if (revealed())
        return refuse(QStringLiteral("第%1题已经揭晓过了。要重新评判，请先撤销这次揭晓。").arg(question_->number));
    // Without this stop a missing key would rule every team wrong.
    if (!keyOfQuestion())
        return refuse(
            QStringLiteral("第%1题的答案“%2”里读不出 %3，不能自动评判。请在题库窗口里把答案改成选项字母（判断题写对或错），"
                           "或用“对”“错”键逐队评判。")
                .arg(question_->number, question_->answer.left(20), offer_.letters));
    QList<TeamRuling> rulings;
    QStringList shown;
    for (const PadResult& result : results()) {
        rulings << TeamRuling{result.team, result.right};
        shown << QStringLiteral("%1 %2 %3")
                     .arg(result.name, result.choice.isEmpty() ? QStringLiteral("未答") : result.choice,
                          result.right ? QStringLiteral("对") : QStringLiteral("错"));
    }
    // Must carry the draw's id like the answers do, or the fold would not see the question as
    // revealed.
    JournalEntry reveal = journalEntryFor(JournalKind::PadReveal, *question_, bank_.now());
    reveal.total = fold_.draw;
    reveal.text = QStringLiteral("答案 %1：%2").arg(*keyOfQuestion(), shown.join(QStringLiteral("；")));
    if (!scores_.ruleAll(&reveal, rulings, error))
        return false;
    // Takes the new reveal from the journal into the fold, after which revealed() is true and the
    // question stays held for showing results.
    reload();
    return true;
}
