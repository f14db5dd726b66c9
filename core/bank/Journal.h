// The contest journal: a table inside the bank that holds one row for every
// draw, undo, reset and import, written in the same transaction as the marks
// it changes, so a mark and its row reach the disk together or not at all.
// The contest record file is written from these rows. Rows carry a team and a
// value as well, so that later kinds of entry (a team's score) fit the same table.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class DatabaseConnection;
struct Question;

inline const QString kJournalTable = QStringLiteral("比赛日志");

// The kinds of entry; each is also the 动作 column of the record file.
namespace JournalKind {
inline const QString Draw = QStringLiteral("抽题");
inline const QString Undo = QStringLiteral("撤销");
inline const QString Reset = QStringLiteral("重设");
// A bank of its own: an import that emptied the table first, or the first
// into an empty bank. The rows the contest drew from are gone, and the record
// line (the source file, the count) parts one bank's lines from the next.
inline const QString NewBank = QStringLiteral("换题库");
// What a replacing import was journaled as before; its rows are read as NewBank's.
inline const QString ReplacingImport = QStringLiteral("替换导入");
// Questions added to those already there.
inline const QString Import = QStringLiteral("导入");
// A team's score: a ruling (value the change, about the question on screen),
// a stake chosen before the ruling (value the stake), a manual change (its
// reason kept) and a new contest (every total back to the start).
inline const QString Ruling = QStringLiteral("评判");
inline const QString Stake = QStringLiteral("押分");
inline const QString Adjust = QStringLiteral("加减分");
inline const QString NewContest = QStringLiteral("新比赛");
// A team took another name: its points and turn go on under the new one.
// team is the new name, text the old one, total the team's total then.
inline const QString Rename = QStringLiteral("改名");
// A question's texts were fixed in the 题库 window; text names the fields
// changed and the stem as it reads now. Changes no mark, score or turn.
inline const QString FixText = QStringLiteral("改题");
} // namespace JournalKind

struct JournalEntry {
    qint64 id = 0;
    QString time; // ISO 8601 with the offset; the record shows it in local time
    QString kind;
    QString group;
    qint64 question = 0; // the question's rowid; 0 when the entry is about no single question
    // The question as it was shown: an import may put another question into the row later.
    QString number;
    QString type;
    QString text; // the stem's first 40 characters, or what a reset or an import did
    QString team;
    qint64 value = 0;
    // A score event's team total after it; a new contest's start.
    qint64 total = 0;
    bool undone = false;
};

// A team's score changed, or all of them: the entry's record line carries
// 队伍, 分数变化 and 总分. An undo of a score event names its team.
bool isScoreEntry(const JournalEntry& entry);

// An entry about question, at time.
JournalEntry journalEntryFor(const QString& kind, const Question& question, const QString& time);
// The undo of struck, at time: about the same question, saying what it takes
// back ("撤销计分：…"); the caller adds the team and the change it reverses.
JournalEntry undoEntryFor(const JournalEntry& struck, const QString& time);

// Creates the table where it is missing.
bool createJournalTable(DatabaseConnection& connection, QString* error);
// Adds entry inside the caller's transaction and sets its id.
bool addJournalEntry(DatabaseConnection& connection, JournalEntry* entry, QString* error);
// Flags the entry id undone, inside the caller's transaction.
bool markJournalEntryUndone(DatabaseConnection& connection, qint64 id, QString* error);
// The newest entry's id; 0 when there is none or no table (a read-only old bank).
qint64 latestJournalId(DatabaseConnection& connection);
// Whether an entry newer than afterId replaced the questions (NewBank, or an older ReplacingImport).
bool questionsReplacedSince(DatabaseConnection& connection, qint64 afterId);
// Every entry in order; stops when each returns false.
bool forEachJournalEntry(DatabaseConnection& connection, const std::function<bool(const JournalEntry&)>& each, QString* error);

// The record file's line for entry; tenths: the score columns show one
// decimal (a plan with judges' marks), else whole points.
QByteArray journalRecordLine(const JournalEntry& entry, bool tenths = false);

// Appends to the record file every entry whose line it lacks. The file is
// matched line for line (a line holds the entry's time to the second, its kind
// and its question), counting repeats, so a line written before a kill is
// never written twice and one lost to a kill is written now. A line written
// with the time in ISO 8601, as older versions wrote it, matches its entry
// too. *appended, when given, counts the lines added.
bool catchUpRecordFile(DatabaseConnection& connection, const QString& recordPath, int* appended, QString* error,
                       bool tenths = false);

// Where a write of the journal stands; a test stops the process at each step.
enum class JournalStep { Changed, Journaled, Committed, Recorded };
void setJournalStepHook(std::function<void(JournalStep)> hook);
void journalStep(JournalStep step);
