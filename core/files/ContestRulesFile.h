// 比赛.ini as the 比赛设置 dialog edits it: every setting the file holds
// (start score, buzz mode, teams with their keys, the rule of each group),
// written back with each changed line edited where it stands, so that the
// presenter's comments, blank lines, order and own sections stay.
#pragma once

#include "core/contest/ContestRules.h"

#include <QStringList>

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

// Writes start, buzz, the teams (numbered from 1, in order) and the rule of
// every group in rules.groups into path, in one atomic save:
// - a setting that has a line gets that line replaced where it stands; a
//   repeated line of the same setting is dropped;
// - the team lines take the places of the old team lines in order; more
//   teams go after the last of them, fewer leave the rest out; no teams
//   removes [teams] altogether (the reader takes an empty [teams] for a slip);
// - a group with no line and the rule every group has without one (10,0)
//   gets no line; other new groups go after the last rule, in groupOrder;
// - buzz=after, the default, is written only over an existing line;
// - a missing file is created with a commented header, in UTF-8 with CRLF.
// The file keeps its encoding, byte order mark and line endings. False,
// with *error naming the file and what to do, when it could not be written;
// the old file is then unchanged.
bool saveContestRules(const QString& path, const ContestRules& rules, const QStringList& groupOrder, QString* error);

// Sets each (key, value) of [phones] in path the same way, line by line
// where it stands; a missing [phones] goes at the end of the file.
bool savePhoneSettingLines(const QString& path, const QList<std::pair<QString, QString>>& values, QString* error);
