// The buzz-in round's record: every opening, press, confirmed foul and 补答
// becomes a row of the bank's journal, committed before the windows show
// it, and then a line of the contest record.
#pragma once

#include "core/bank/Journal.h"
#include "core/contest/BuzzRound.h"

#include <QList>

class Contest;
class ContestBank;

namespace JournalKind {
// Buzzing opened (B, 开始抢答, or the question itself in the during mode).
inline const QString BuzzOpen = QStringLiteral("抢答开始");
// One press: the team, its key, the time after the opening and what it was.
inline const QString BuzzPress = QStringLiteral("抢答");
// The presenter confirmed a foul.
inline const QString BuzzFoul = QStringLiteral("犯规");
// Buzzing opened again after a wrong answer.
inline const QString BuzzSecondChance = QStringLiteral("补答");
} // namespace JournalKind

// Whether record belongs in the journal: an auto-repeat is the same press
// still held, and a press with no buzz-in question on screen is no press of
// any round.
bool isBuzzRecordKept(const BuzzRecord& record);

// The journal entry of record about the question on screen, at time;
// teamNames in the rules' team order. Its text is what the record file shows, e.g.
// "红队（键 1）开始后 0.123 s 抢答成功".
JournalEntry buzzJournalEntry(const Contest& contest, const QString& time, const BuzzRecord& record,
                              const QStringList& teamNames);

// Commits entries in one transaction (durable when this returns true) and
// sets their ids, runs shown, then writes their record lines. False with
// *error, none of them kept and nothing shown.
bool journalBuzz(ContestBank& bank, QList<JournalEntry>* entries, const std::function<void()>& shown, QString* error);
