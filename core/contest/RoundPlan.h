// How a round of the contest plan reads as a line of [rounds] in 比赛.ini,
// for its reader and its writer alike:
//
//   环节名=组别,类型,题数,答题时间,计分[,淘汰=N][,分步]
//   第一环节=必答题,必答,每队2题,30秒,10,0
//   第二环节=抢答题,抢答,共10题,20秒,10,-10,-10
//   第三环节=风险题,风险,每队1题,60秒,10/20/30,淘汰=2
//   第四环节=选答题,选答,共12题,30秒,20,0
//   第五环节=评委题,评委,每队1题,120秒
//
// 分步: the stage shows the stem first, the options on a key, the answer
// last. 计分 is the group's [rules] value; a 评委 round has none (the judges'
// marks are the points). Full-width commas and equals signs read as plain.
#pragma once

#include "core/contest/ContestRules.h"

#include <QString>

#include <optional>

// Far above a real plan; a board of more tiles would not fit the stage.
inline constexpr int kMaxRounds = 50;
inline constexpr int kMaxRoundQuestions = 200;
inline constexpr int kMaxRoundSeconds = 3600;
inline constexpr int kMaxJudges = 15;
// A mark is 0 to 100 points with at most one decimal.
inline constexpr qint64 kMaxMarkTenths = 1000;

// "必答", "抢答", "风险", "选答", "评委".
QString roundKindName(RoundPlan::Kind kind);
std::optional<RoundPlan::Kind> roundKindNamed(const QString& name);
// Which rule each kind takes: a buzz-in round needs its foul points, a
// stakes round its menu, and the rest plain right and wrong points.
GroupRule::Kind ruleKindFor(RoundPlan::Kind kind);

// What is wrong with a line, in the words of the contest file's problem
// messages: what (e.g. "题数“两题”看不懂") and what to write instead.
struct RoundLineProblem {
    QString what;
    QString write;
};

// The round a [rounds] line names: name is the part before "=", value the
// rest. Nothing, with *problem, when the line is wrong.
std::optional<RoundPlan> parseRoundLine(const QString& name, const QString& value, RoundLineProblem* problem);
// The line that reads back as round: "第一环节=必答题,必答,每队2题,30秒,10,0".
QString roundLineText(const RoundPlan& round);
// The round's rule in one line, for the presenter and the title card:
// "必答 每队2题，每题30秒；答对 10 分，答错 0 分".
QString roundRuleSummary(const RoundPlan& round);
