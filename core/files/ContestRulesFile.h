// 比赛.ini as the 比赛设置 dialog edits it: every setting the file holds
// (start score, buzz mode, number of judges, teams with their keys, the rule
// of each group), written back with each changed line edited where it
// stands, so that the presenter's comments, blank lines, order and own
// sections stay.
#pragma once

#include "core/contest/ContestRules.h"

#include <QStringList>

#include <optional>

// The rules as the dialog shows them. Like readContestRules, except that the
// teams are kept when some line of the file is wrong (a key it cannot use is
// dropped from its team): the dialog must show what the presenter wrote, and
// saving it must not wipe the teams. The problems are those readContestRules
// reports.
ContestRules readContestRulesForEditing(const QString& path, QStringList* problems);

// A rule as a [rules] value: "10,0", "10,-10,-10" or "10/20/30" (one stake
// is written "10/", so that it still reads back as a stake).
QString ruleText(const GroupRule& rule);
bool sameRule(const GroupRule& a, const GroupRule& b);

// Writes start, buzz, judges, the teams (numbered from 1, in order) and the
// rule of every group in rules.groups into path, in one atomic save:
// - a setting that has a line gets that line replaced where it stands; a
//   repeated line of the same setting is dropped;
// - the team lines take the places of the old team lines in order; more
//   teams go after the last of them, fewer leave the rest out; no teams
//   removes [teams] altogether (the reader takes an empty [teams] for a slip);
// - a group with no line and the rule every group has without one (10,0)
//   gets no line; other new groups go after the last rule, in groupOrder;
// - buzz=after and judges=5, the defaults, are written only over an
//   existing line; another number of judges gets a line in [contest];
// - a missing file is created with a commented header, in UTF-8 with CRLF.
// The file keeps its encoding, byte order mark and line endings. False,
// with *error naming the file and what to do, when it could not be written;
// the old file is then unchanged.
//
// With rounds, [rounds] is written too, one line a round in the order given:
// - a round read from the file (origin) is written over the line it came
//   from, which keeps its bytes when its settings did not change; moved
//   rounds fill the places of the old round lines in the new order, so the
//   comments between them stay where they stand;
// - a removed round removes its line only; no rounds left removes the
//   [rounds] header (the reader takes an empty [rounds] for a slip);
// - a new round goes after the line of the round before it in the order,
//   before the first round line when it is first, or at the end of the
//   section; a new [rounds] goes at the end of the file;
// - a group whose rule only a round gives gets no [rules] line for it.
// A round line that is no longer the line the editor read (the file was
// changed meanwhile) is refused with *error, nothing written.
struct RoundLineEdit {
    QString line;    // "第一环节=必答题,必答,每队2题,30秒,10,0"
    int origin = -1; // its index in readRoundLinesForEditing; -1 for a new round
    QString read;    // the text of that line as read, to find a file changed meanwhile
};
bool saveContestRules(const QString& path, const ContestRules& rules, const QStringList& groupOrder, QString* error,
                      const std::optional<QList<RoundLineEdit>>& rounds = std::nullopt);

// What saveContestRules would write, as text, without writing it: for the
// checks the reader makes. *roundLines gets the line number (1 is the first)
// of each of rounds in that text.
bool contestRulesTextWith(const QString& path, const ContestRules& rules, const QStringList& groupOrder,
                          const QList<RoundLineEdit>& rounds, QString* text, QList<int>* roundLines, QString* error);

// The lines of [rounds] as the file holds them, in order, for the editor:
// the name before "=", the value after it, and the line's text.
struct RoundFileLine {
    QString name;
    QString value;
    QString text;
};
QList<RoundFileLine> readRoundLinesForEditing(const QString& path);

// Sets each (key, value) of [phones] in path the same way, line by line
// where it stands; a missing [phones] goes at the end of the file.
bool savePhoneSettingLines(const QString& path, const QList<std::pair<QString, QString>>& values, QString* error);
