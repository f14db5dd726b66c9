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
};

enum class BuzzMode { After, During }; // [contest] buzz=after (default) | during

struct ContestRules {
    qint64 start = 0; // [contest] start
    BuzzMode buzz = BuzzMode::After;
    QList<TeamSpec> teams; // empty: no teams; every window and the record as without the file
    QHash<QString, GroupRule> groups;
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
// Rewrites [contest] start and [teams] (names, order, keys kept), preserving
// every other line and comment; atomic save.
bool saveContestTeams(const QString& path, const QList<TeamSpec>& teams, qint64 start, QString* error);
// The keys the program itself uses: A S D F T R B Y N K, PageUp, PageDown,
// Space, Enter/Return, F2, F11.
bool isReservedKey(const TeamKey& key);
// The key a [teams] value names ("1", "q", "F5", "Num+1", "小键盘1"); nothing
// for text that names no key.
std::optional<TeamKey> parseTeamKey(const QString& text);
