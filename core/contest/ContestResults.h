// What a contest came to, for the ranking screen, the workbook and the
// printed report: the final ranking with shared ranks, each team's total
// after every stage of the contest (a round of the plan, or without a plan
// a run of rulings in one group), and every ruling with the question it was
// about. One reading of the journal serves all three, so that the hall, the
// workbook and the paper never disagree.
#pragma once

#include "core/bank/Journal.h"
#include "core/contest/ContestRules.h"
#include "core/contest/Rounds.h"

#include <QList>
#include <QString>
#include <QStringList>

class DatabaseConnection;

struct ContestRuling {
    QString time;
    QString kind; // JournalKind::Ruling, Adjust, JudgesMarks, Stake or NewContest
    QString team;
    QString group;
    QString number;
    QString question;  // the stem's beginning as drawn; empty when the journal has no draw of it
    qint64 change = 0; // tenths; 0 for a stake or a new contest
    qint64 stake = 0;  // a stake chosen, in points
    qint64 total = 0;  // tenths: the team's total after it; a new contest's start
    QString note;      // 答对, 答错, the reason of a manual change, the judges' marks
    bool undone = false;
};

struct ContestResults {
    bool plan = false;
    QStringList teams;
    // Best first, totals in tenths; with a plan the plan's ranking (teams out after those standing).
    QList<RankedTeam> ranking;
    // Each stage's name ("第一环节", or a group) and per team the total in
    // tenths at its end; the totals at the start come first, named "开始".
    QStringList stages;
    QList<QList<qint64>> totals;
    // Whether the totals show with one decimal: the plan has a round of judges' marks.
    bool fractional = false;
    // Every ruling, manual change, judges' marks, stake and new contest the
    // journal holds, earlier contests too, oldest first, struck ones flagged.
    QList<ContestRuling> rulings;

    // A stage's points of team: its total at the stage's end less at its start.
    qint64 pointsIn(int stage, int team) const { return totals[stage + 1][team] - totals[stage][team]; }
    int stageCount() const { return int(stages.size()) - 1; }
};

// entries: the whole journal, oldest first.
ContestResults contestResults(const ContestRules& rules, const QList<JournalEntry>& entries);
// Reads the bank's journal and folds it as above.
bool readContestResults(DatabaseConnection& connection, const ContestRules& rules, ContestResults* results, QString* error);
// A total as the results show it: with one decimal when fractional (a plan
// with judges' marks), else in whole points.
QString resultTotalText(qint64 tenths, bool fractional);
// "第一", "并列第二": a place as the hall hears it, shared when another team has the same rank.
QString placeText(const QList<RankedTeam>& ranking, int row);
// "第三", or "并列第三" for a place shared; in Chinese numerals below 100.
QString placeName(int rank, bool shared);
