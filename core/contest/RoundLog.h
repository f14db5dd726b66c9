// The contest plan's rows of the bank's journal: a move to the next round,
// a pass, a void, a question replaced, a tile picked, the judges' marks.
// Each is committed before the windows show it, like every other row, and
// struck out (never deleted) when undone.
#pragma once

#include "core/bank/Journal.h"
#include "core/contest/ContestRules.h"

class ContestBank;

namespace JournalKind {
// The contest moved on to the next round; value the new round's number from
// 1 (one past the last: the plan is over), text what it was and who went out.
inline const QString RoundAdvance = QStringLiteral("下一环节");
// The team gave up its turn (弃权): no points, the turn moves on.
inline const QString Pass = QStringLiteral("弃权");
// Nobody scored on the question on screen: nobody buzzed in time (作废).
inline const QString Void = QStringLiteral("作废");
// The presenter voided the question on screen for a reason (题目有误) to
// draw another in its place; it stays drawn.
inline const QString Replace = QStringLiteral("换题");
// The team in turn picked tile value of the question board.
inline const QString BoardPick = QStringLiteral("选题");
// The judges' marks of the team's answer: text every judge's mark ("9.5 9.0 8.5"),
// value the points they make in tenths (9.0 is 90).
inline const QString JudgesMarks = QStringLiteral("评委打分");
} // namespace JournalKind

// Whether kind is one of the rows above.
bool isRoundEntryKind(const QString& kind);
// Whether the entry adds points to its team's total: a ruling, a manual change, judges' marks.
bool changesTeamTotal(const QString& kind);
// The points such an entry adds, in tenths: judges' marks keep their tenths,
// a ruling's and a manual change's whole points are ten tenths each.
qint64 entryTenths(const JournalEntry& entry);
// Whether totals are kept with one decimal: the plan has a round of judges' marks.
bool totalsInTenths(const ContestRules& rules);

// Commits entry in one transaction, flagging the entry strikeId undone first
// when it is given (an undo row then), and writes its record line. what
// names the event in a refusal ("红队的弃权"). False with *error, nothing
// kept, when the bank cannot take it.
bool journalRoundEntry(ContestBank& bank, JournalEntry* entry, qint64 strikeId, const QString& what, QString* error);
