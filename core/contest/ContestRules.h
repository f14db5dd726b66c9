// The teams and the scoring rules of a contest, read from 比赛.ini beside the
// group list, and the teams written back with every other line kept.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qnamespace.h>

#include <optional>

inline const QString kContestRulesFileName = QStringLiteral("比赛.ini");

// How a line of 比赛.ini reads, for its reader and its writer alike: a line
// the writer takes for a setting must be the line the reader takes for it.
namespace ContestRulesLines {
inline const QString kContestSection = QStringLiteral("contest");
inline const QString kTeamsSection = QStringLiteral("teams");
inline const QString kRulesSection = QStringLiteral("rules");
// The plan of rounds (环节), one line a round, and the members of each team.
inline const QString kRoundsSection = QStringLiteral("rounds");
inline const QString kMembersSection = QStringLiteral("members");
// Empty, or starting with ";" or "#".
bool isComment(const QString& line);
// "[name]": the name in lower case.
bool sectionName(const QString& line, QString* name);
// Editors in a Chinese input method type the full-width comma, slash and
// equals sign as often as the plain ones.
QString plainPunctuation(QString text);
} // namespace ContestRulesLines
inline const QString kContestRulesKind = QStringLiteral("比赛设置文件");

// A buzz-in key as written in the file.
struct TeamKey {
    Qt::Key key = Qt::Key_unknown; // Key_unknown: the team has no key
    bool keypad = false;           // keypad 1 and the main 1 differ ("Num+1" / "小键盘1" in the file)
    QString text;                  // as the console names it, e.g. "1", "Q", "F5", "小键盘1"
    bool operator==(const TeamKey&) const = default;
};

struct TeamSpec {
    QString name;
    TeamKey key;
};

struct GroupRule {
    enum class Kind { Plain, BuzzIn, Stakes };
    Kind kind = Kind::Plain;
    qint64 right = 10;    // Plain and BuzzIn
    qint64 wrong = 0;     // also a timeout
    qint64 foul = 0;      // BuzzIn only
    QList<qint64> stakes; // Stakes only: the menu, e.g. {10,20,30}; right adds the stake, wrong takes it
    bool operator==(const GroupRule&) const = default;
};

// One round (环节) of the plan in [rounds]; see core/contest/RoundPlan.h for its line.
struct RoundPlan {
    enum class Kind {
        InTurn, // 必答: the teams in order, nobody buzzes
        BuzzIn, // 抢答
        Stakes, // 风险: a stake or a pass, in turn
        Board,  // 选答: the team in turn picks a numbered tile
        Judges, // 评委: the judges' marks are the points, in turn
    };
    QString name; // 第一环节
    QString group;
    Kind kind = Kind::InTurn;
    int count = 1; // questions: per team (perTeam) or in all
    bool perTeam = true;
    int seconds = 0;   // the answer time; 0: none
    GroupRule rule;    // the points, as the group's [rules] value; unused for Judges
    int eliminate = 0; // 淘汰=N: the lowest N teams are out when the round ends
    // 分步: the stem first, the options on a key, the answer last; otherwise all at once.
    bool stepwise = false;
    bool operator==(const RoundPlan& other) const = default;
};

namespace ContestRulesLines {
// A [rules] value ("10,0", "10,-10,-10", "10/20/30"). Nothing when it is
// wrong, with *what saying what (in the words of a problem message) and
// *stakes whether it was meant as stakes.
std::optional<GroupRule> parseRuleValue(const QString& value, QString* what, bool* stakes);
} // namespace ContestRulesLines

enum class BuzzMode { After, During }; // [contest] buzz=after (default) | during

struct ContestRules {
    qint64 start = 0; // [contest] start
    BuzzMode buzz = BuzzMode::After;
    QList<TeamSpec> teams; // empty: no teams; every window and the record as without the file
    QHash<QString, GroupRule> groups;
    // [rounds], in the file's order; empty: the flow by group, as without a plan.
    QList<RoundPlan> rounds;
    int judges = 5; // [contest] judges: how many judges mark a 评委 question
    // [members]: by team name, who answers in turn for the team in a round
    // taken in turn; a team without a line answers as one.
    QHash<QString, QStringList> members;
    // A group with no line: Plain 10,0.
    GroupRule ruleFor(const QString& group) const;
    bool hasTeams() const { return !teams.isEmpty(); }
};

// Reads the file (UTF-8 with optional BOM, or GB18030, like the group list).
// Every bad line adds one message to *problems naming the file, the line
// number and what to write, quoting at most a short piece of the line; past
// the first few, one line counts the rest. A file that is no contest file
// at all (a folder, a device, binary, huge, or text without a single
// section) gives one message and quotes nothing. Any problem: the result has
// no teams (the program starts without teams). A missing file: no teams, no
// problem.
ContestRules readContestRules(const QString& path, QStringList* problems);
// One problem of a contest file: its line (1 is the first) and what its
// message says after the line number: what is wrong and what to write.
struct RulesProblem {
    int line = 0;
    QString text;
};
// As readContestRules, on the file's text as decoded; path only names the
// file in the messages. *located (when given) gets every problem of a line,
// those past the first few too, so that an editor can put each by its line.
ContestRules readContestRulesText(const QString& text, const QString& path, QStringList* problems,
                                  QList<RulesProblem>* located = nullptr);
// Rewrites [contest] start and [teams] (names, order, keys kept), preserving
// every other line and comment; atomic save.
bool saveContestTeams(const QString& path, const QList<TeamSpec>& teams, qint64 start, QString* error);
// The keys the program itself uses: A S D F T R B Y N K, PageUp, PageDown,
// Space, Enter/Return, F2, F11.
bool isReservedKey(const TeamKey& key);
// The key a [teams] value names ("1", "q", "F5", "Num+1", "小键盘1"); nothing
// for text that names no key.
std::optional<TeamKey> parseTeamKey(const QString& text);
