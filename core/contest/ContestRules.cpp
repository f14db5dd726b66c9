/*
 * Turns the text of a contest settings file into ContestRules with a list of problems, and writes
 * teams and the start score back into such a file. Reading is one pass that hands each line to its
 * section's method, followed by checks that need the whole file; a single complaint is enough to
 * drop teams, rounds and members, while the other settings read so far are kept. Saving rewrites
 * the team lines and the start line and copies the other lines as they stand. Both directions
 * share the same tests for comments, headings and full-width punctuation, so they agree on what a
 * line is.
 */
#include "core/contest/ContestRules.h"

#include "core/contest/RoundPlan.h"
#include "core/files/Files.h"
#include "core/files/SettingsFile.h"
#include "core/text/TextCodec.h"

#include <QSet>

#include <algorithm>

namespace {

// Beyond this a value is a typing slip, and sums of thousands of events stay far from overflow.
constexpr qint64 kLargestPoints = 1000000;

using namespace ContestRulesLines;

// Both limits are allowed. Empty text, a fraction such as 1.5 and a number out of range all give
// nullopt, so callers need one test for every kind of bad number.
std::optional<qint64> points(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < -kLargestPoints || value > kLargestPoints)
        return std::nullopt;
    return value;
}

// Reads one text and is then used up: the counters, line_ and the half-built rules are not reset.
// The whole-file checks point line_ back at the line they are about before they complain.
class Reader {
public:
    // Neither list is owned, and both must outlive the Reader. problems is written without a test
    // and must not be null; located may be null.
    Reader(const QString& path, QStringList* problems, QList<RulesProblem>* located)
        : path_(path)
        , problems_(problems)
        , located_(located)
    {
    }

    ContestRules read(const QString& text)
    {
        const QStringList lines = splitLines(text);
        if (!hasSections(lines)) {
            // Another file altogether (a link to the wrong file): none of its
            // lines is quoted, whatever it holds.
            *problems_ << QStringLiteral("比赛设置文件 %1 里没有 [contest]、[teams] 或 [rules] 这样的节，不像比赛设置文件，"
                                         "程序按没有这个文件处理。请检查是不是放错了文件。")
                              .arg(shownPath(path_));
            return {};
        }
        QString section;
        // Lines count from 1, so 0 means that no [teams] heading was seen.
        int teamsLine = 0;
        for (int i = 0; i < lines.size(); ++i) {
            line_ = i + 1;
            // Done before any other test, so a line typed with full-width signs, such as 1＝红队，1,
            // reads the same as 1=红队,1.
            const QString line = plainPunctuation(lines[i].trimmed());
            if (isComment(line))
                continue;
            if (sectionName(line, &section)) {
                // The first heading is kept for messages; lines under a repeated heading are read
                // all the same.
                if (section == kTeamsSection && teamsLine == 0)
                    teamsLine = line_;
                if (section == kRoundsSection && roundsLine_ == 0)
                    roundsLine_ = line_;
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            // Refuses both a line without an equals sign (-1) and one with nothing before it (0).
            // Later equals signs stay in the value.
            if (equals <= 0) {
                complain(QStringLiteral("看不懂“%1”").arg(excerpt(line)), QStringLiteral("“名称=值”，例如 start=0"));
                continue;
            }
            const QString key = line.left(equals).trimmed();
            const QString value = line.mid(equals + 1).trimmed();
            if (section == kContestSection)
                readContestLine(key, value);
            else if (section == kTeamsSection)
                readTeamLine(value);
            else if (section == kRulesSection)
                readRuleLine(key, value);
            else if (section == kRoundsSection)
                readRoundLine(key, value);
            else if (section == kMembersSection)
                readMembersLine(key, value);
            else if (section.isEmpty())
                complain(QStringLiteral("这一行不在任何一节里"), QStringLiteral("在它前面加上 [contest]、[teams] 或 [rules]"));
            // Other sections belong to later versions or to the presenter's own notes.
        }
        // These wait for the end of the loop because their counts are complete only then. All
        // checks must run before the teams are cleared below, as any of them may add a complaint.
        noteExtraTeams();
        noteExtraRules();
        checkPlan(teamsLine);
        // With a team line already refused, the count would only repeat that message.
        if (teamsLine > 0 && complaints_ == 0 && rules_.teams.size() < 2) {
            line_ = teamsLine;
            complain(QStringLiteral("只有 %1 支队伍").arg(rules_.teams.size()),
                     QStringLiteral("2 到 12 支队伍，每队一行，例如 1=红队,1"));
        }
        if (complaints_ > kShownProblems)
            *problems_ << QStringLiteral("比赛设置文件 %1 里还有 %2 处问题没有列出。")
                              .arg(shownPath(path_))
                              .arg(complaints_ - kShownProblems);
        // A complaint from any section counts, even one about a group's rule. The start score,
        // buzz mode, number of judges and group rules already accepted still reach the caller.
        if (complaints_ > 0 || teamsLine == 0) {
            // Without its teams a plan has nobody to run for: the flow by group, as without one.
            rules_.teams.clear();
            rules_.rounds.clear();
            rules_.members.clear();
        }
        return rules_;
    }

private:
    // A file with nothing but blank lines and comments passes as an empty settings file. It takes
    // at least one other line, and no heading anywhere, to be treated as the wrong file.
    static bool hasSections(const QStringList& lines)
    {
        bool anySetting = false;
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            QString name;
            if (sectionName(line, &name))
                return true;
            anySetting = anySetting || !isComment(line);
        }
        return !anySetting;
    }

    // A file with thousands of bad lines makes a message of its first few
    // and a count: a box with a line per problem would not fit any screen.
    void complain(const QString& what, const QString& write)
    {
        // located_ gets every complaint, while problems_ stops at kShownProblems. The count goes
        // on past that limit because read() needs it for the closing message and to decide whether
        // the teams are kept.
        if (located_)
            *located_ << RulesProblem{line_, QStringLiteral("%1。请写成 %2。").arg(what, write)};
        if (++complaints_ > kShownProblems)
            return;
        *problems_
            << QStringLiteral("比赛设置文件 %1 第 %2 行：%3。请写成 %4。").arg(shownPath(path_)).arg(line_).arg(what, write);
    }

    // One message for all the team lines beyond the twelfth, at the first of them.
    void noteExtraTeams()
    {
        // Fourteen acceptable team lines make one complaint, placed at the thirteenth and speaking
        // of two too many.
        if (extraTeams_ == 0)
            return;
        line_ = firstExtraTeamLine_;
        complain(QStringLiteral("从这一行起队伍超过了 12 支（多了 %1 支）").arg(extraTeams_),
                 QStringLiteral("最多 12 支队伍，删去多余的行"));
    }

    // Works as noteExtraTeams does: one complaint at the first surplus line, with the number of
    // lines over the limit.
    void noteExtraRules()
    {
        if (extraRules_ == 0)
            return;
        line_ = firstExtraRuleLine_;
        complain(QStringLiteral("从这一行起规则超过了 %1 条（多了 %2 条）").arg(kMaxGroupRules).arg(extraRules_),
                 QStringLiteral("每个用到的组别一行，删去多余的行"));
    }

    // Names of settings ignore case. When a setting is repeated, the last valid value wins, and a
    // refused value leaves the earlier one in place.
    void readContestLine(const QString& key, const QString& value)
    {
        const QString name = key.toLower();
        if (name == QStringLiteral("start")) {
            if (const auto start = points(value))
                rules_.start = *start;
            else
                complain(QStringLiteral("开始分数“%1”不是整数").arg(excerpt(value)),
                         QStringLiteral("start=0 或 start=100 这样的整数"));
        } else if (name == QStringLiteral("buzz")) {
            if (value.compare(QStringLiteral("after"), Qt::CaseInsensitive) == 0)
                rules_.buzz = BuzzMode::After;
            else if (value.compare(QStringLiteral("during"), Qt::CaseInsensitive) == 0)
                rules_.buzz = BuzzMode::During;
            else
                complain(QStringLiteral("抢答方式“%1”不认识").arg(excerpt(value)),
                         QStringLiteral("buzz=after（读完题按 B 开始抢答）或 buzz=during（题目一出现就可以抢答）"));
        } else if (name == QStringLiteral("judges")) {
            bool ok = false;
            const int judges = value.toInt(&ok);
            if (ok && judges >= 1 && judges <= kMaxJudges)
                rules_.judges = judges;
            else
                complain(QStringLiteral("评委人数“%1”不对").arg(excerpt(value)),
                         QStringLiteral("judges=5 这样 1 到 %1 的整数").arg(kMaxJudges));
        } else {
            complain(QStringLiteral("[contest] 里没有“%1”这一项").arg(excerpt(key)),
                     QStringLiteral("start=分数、buzz=after/during 或 judges=评委人数"));
        }
    }

    // What stands left of the equals sign is not passed in: the order of the lines sets the order
    // of the teams. A line is either added whole or not at all, so no team enters without the key
    // it asked for.
    void readTeamLine(const QString& value)
    {
        const QStringList parts = value.split(u',');
        const QString name = parts.value(0).trimmed();
        if (parts.size() > 2) {
            complain(QStringLiteral("“%1”里的逗号太多").arg(excerpt(value)),
                     QStringLiteral("队名,抢答键，例如 1=红队,1（队名里不能有逗号）"));
            return;
        }
        if (name.isEmpty()) {
            complain(QStringLiteral("队名是空的"), QStringLiteral("队名,抢答键，例如 1=红队,1"));
            return;
        }
        // size() counts UTF-16 units, so a character outside the Basic Multilingual Plane counts
        // as two.
        if (name.size() > kMaxTeamNameChars) {
            complain(QStringLiteral("队名“%1”超过了 %2 个字").arg(excerpt(name)).arg(kMaxTeamNameChars),
                     QStringLiteral("短一些的队名，例如 1=红队,1"));
            return;
        }
        for (const TeamSpec& team : std::as_const(rules_.teams)) {
            if (team.name == name) {
                complain(QStringLiteral("队伍“%1”写了两次").arg(excerpt(name)), QStringLiteral("每支队伍只写一行，名字各不相同"));
                return;
            }
        }
        // Tested after the name and before the key: a surplus line with a bad name gets its own
        // complaint and is not counted here, and the key of a surplus line is not looked at.
        if (rules_.teams.size() == 12) {
            if (extraTeams_++ == 0)
                firstExtraTeamLine_ = line_;
            return;
        }
        TeamSpec team{name, {}};
        // A blank key after the comma is the same as no key, so 红队 and 红队, give the same team.
        if (parts.size() == 2 && !parts[1].trimmed().isEmpty()) {
            const QString keyText = parts[1].trimmed();
            const std::optional<TeamKey> key = parseTeamKey(keyText);
            if (!key) {
                complain(QStringLiteral("抢答键“%1”不认识").arg(excerpt(keyText)),
                         QStringLiteral("一个数字、一个字母、F1 到 F12，或小键盘的键如 Num+1、小键盘1"));
                return;
            }
            if (isReservedKey(*key)) {
                complain(QStringLiteral("抢答键“%1”是程序自己用的键").arg(key->text),
                         QStringLiteral("别的键；A S D F T R B Y N K、PageUp、PageDown、空格、回车、F2、F11 都不能用"));
                return;
            }
            // Compared with the teams already accepted, so the first to claim a key keeps it and
            // the later line is refused.
            for (const TeamSpec& other : std::as_const(rules_.teams)) {
                if (other.key == *key) {
                    complain(QStringLiteral("抢答键“%1”已经给了%2").arg(key->text, excerpt(other.name)),
                             QStringLiteral("每队一个不同的键"));
                    return;
                }
            }
            team.key = *key;
        }
        rules_.teams << team;
    }

    void readRuleLine(const QString& group, const QString& value)
    {
        // Group names must match exactly, case included. Since this comes before the limit, a
        // repeated group is reported as a repeat and not counted among the surplus rules.
        if (rules_.groups.contains(group)) {
            complain(QStringLiteral("组别“%1”的规则写了两次").arg(excerpt(group)), QStringLiteral("每个组别只写一行"));
            return;
        }
        if (rules_.groups.size() == kMaxGroupRules) {
            if (extraRules_++ == 0)
                firstExtraRuleLine_ = line_;
            return;
        }
        QString what;
        bool stakes = false;
        // stakes is filled in even when the value is refused, and picks the form the complaint
        // suggests: stakes for 10/x, points for 10,x.
        const std::optional<GroupRule> rule = parseRuleValue(value, &what, &stakes);
        if (!rule) {
            complain(what, stakes ? QStringLiteral("%1=10/20/30 这样用 / 隔开的正整数").arg(excerpt(group))
                                  : QStringLiteral(
                                        "%1=10,0（答对,答错）、%1=10,-10,-10（抢答题：答对,答错,犯规）或 %1=10/20/30（押分）")
                                        .arg(excerpt(group)));
            return;
        }
        rules_.groups.insert(group, *rule);
    }

    void readRoundLine(const QString& name, const QString& value)
    {
        // Unlike surplus teams and rules, every round line beyond the limit makes a complaint of
        // its own, and it is not parsed.
        if (rules_.rounds.size() == kMaxRounds) {
            complain(QStringLiteral("环节超过了 %1 个").arg(kMaxRounds),
                     QStringLiteral("最多 %1 个环节，删去多余的行").arg(kMaxRounds));
            return;
        }
        RoundLineProblem problem;
        const std::optional<RoundPlan> round = parseRoundLine(name, value, &problem);
        if (!round) {
            complain(problem.what, problem.write);
            return;
        }
        for (const RoundPlan& other : std::as_const(rules_.rounds)) {
            if (other.name == round->name) {
                complain(QStringLiteral("环节“%1”写了两次").arg(excerpt(round->name)),
                         QStringLiteral("每个环节一行，名字各不相同"));
                return;
            }
        }
        rules_.rounds << *round;
        // Added together with the round, so that roundLines_[i] stays the line of rounds[i] when
        // checkPlan looks it up.
        roundLines_ << line_;
    }

    // 红队=张三,李四,王五: the members answer in turn for their team in a 必答 round.
    void readMembersLine(const QString& team, const QString& value)
    {
        QStringList members;
        // Full-width commas were already replaced in read(); the enumeration comma is handled here
        // alone. Empty parts are skipped, so 甲、乙,,丙 gives three members.
        for (const QString& part : QString(value).replace(u'、', u',').split(u',')) {
            const QString member = part.trimmed();
            if (member.isEmpty())
                continue;
            // One bad name refuses the whole line, since a team with a member left out would
            // answer in the wrong turn.
            if (member.size() > kMaxTeamNameChars || members.contains(member)) {
                complain(QStringLiteral("队员“%1”%2")
                             .arg(excerpt(member),
                                  members.contains(member) ? QStringLiteral("写了两次") : QStringLiteral("的名字太长")),
                         QStringLiteral("队名=队员,队员，例如 红队=张三,李四,王五"));
                return;
            }
            members << member;
        }
        if (members.isEmpty()) {
            complain(QStringLiteral("“%1”没有写队员").arg(excerpt(team)),
                     QStringLiteral("队名=队员,队员，例如 红队=张三,李四,王五"));
            return;
        }
        // Lines refused above were not recorded, so a correct line after a refused one is not
        // called a repeat.
        if (memberLines_.contains(team)) {
            complain(QStringLiteral("队伍“%1”的队员写了两次").arg(excerpt(team)), QStringLiteral("每队的队员写在一行里"));
            return;
        }
        // Kept aside rather than put in rules_, because [members] may stand before [teams] and the
        // team names are not all known yet.
        memberLines_.insert(team, line_);
        members_.insert(team, members);
    }

    // What needs the whole file: the teams the members and the plan run
    // for, and the one rule a group scores by.
    void checkPlan(int teamsLine)
    {
        // QHash has no fixed order, so complaints about several unknown teams need not follow the
        // order of the file.
        for (auto member = members_.cbegin(); member != members_.cend(); ++member) {
            const auto team = std::find_if(rules_.teams.begin(), rules_.teams.end(),
                                           [&](const TeamSpec& named) { return named.name == member.key(); });
            if (team == rules_.teams.end()) {
                line_ = memberLines_.value(member.key());
                complain(QStringLiteral("[members] 里的“%1”不是 [teams] 里的队伍").arg(excerpt(member.key())),
                         QStringLiteral("[teams] 里的队名=队员,队员"));
                continue;
            }
            rules_.members.insert(member.key(), member.value());
        }
        // With a round line already refused, the empty plan is only its result, and a second
        // message would mislead.
        if (roundsLine_ > 0 && rules_.rounds.isEmpty() && complaints_ == 0) {
            line_ = roundsLine_;
            complain(QStringLiteral("[rounds] 里一个环节也没有"),
                     QStringLiteral("每个环节一行，例如 第一环节=必答题,必答,每队2题,30秒,10,0；"
                                    "不按环节比赛就删去 [rounds]"));
        }
        if (rules_.rounds.isEmpty())
            return;
        // Any accepted round means a [rounds] heading was seen, so roundsLine_ is a real line
        // here.
        if (teamsLine == 0) {
            line_ = roundsLine_;
            complain(QStringLiteral("有环节却没有队伍"), QStringLiteral("在 [teams] 里写上参赛的队伍"));
            return;
        }
        // Counts the teams still in after each round. With 4 teams and two rounds that each put
        // out 2, it goes 4, 2, 0 and the second round is refused. With no team accepted the test
        // is skipped, as the trouble lies in [teams].
        int left = int(rules_.teams.size());
        for (qsizetype i = 0; i < rules_.rounds.size(); ++i) {
            const RoundPlan& round = rules_.rounds[i];
            line_ = roundLines_[i];
            left -= round.eliminate;
            if (round.eliminate > 0 && left < 1 && !rules_.teams.isEmpty()) {
                complain(QStringLiteral("淘汰到“%1”就一支队伍也不剩了").arg(excerpt(round.name)),
                         QStringLiteral("少淘汰几队，整场比赛淘汰的队伍要比参赛的队伍少"));
                // Stops at the first such round, since the count cannot rise again and the later
                // rounds that put teams out would all repeat the message.
                return;
            }
            if (round.kind == RoundPlan::Kind::Judges)
                continue;
            // A ruling scores by its group's rule: a round gives the rule to a
            // group that has none, and must agree with one that has.
            const auto rule = rules_.groups.constFind(round.group);
            // Once added, the rule binds later rounds of the same group: after a first round with
            // 10,0, one with 20,0 is refused. Rules added here are not held to kMaxGroupRules,
            // which limits the lines of [rules].
            if (rule == rules_.groups.cend()) {
                rules_.groups.insert(round.group, round.rule);
            } else if (!(*rule == round.rule)) {
                complain(QStringLiteral("组别“%1”的计分和 [rules] 或前面的环节里写的不一样").arg(excerpt(round.group)),
                         QStringLiteral("同一组别的环节写一样的计分，或者给这个环节另用一个组别"));
            }
        }
    }

    QString path_;
    QStringList* problems_;
    QList<RulesProblem>* located_;
    ContestRules rules_;
    // The line that complain() names, counted from 1.
    int line_ = 0;
    // Every complaint, including those not shown in problems_.
    int complaints_ = 0;
    int extraTeams_ = 0;
    int firstExtraTeamLine_ = 0;
    int extraRules_ = 0;
    int firstExtraRuleLine_ = 0;
    int roundsLine_ = 0;
    QList<int> roundLines_; // the line of each of rules_.rounds
    // Members by team as written, until checkPlan has matched the teams.
    QHash<QString, QStringList> members_;
    QHash<QString, int> memberLines_;
};

// The key names a [teams] line may use, beyond single digits and letters.
const QString kKeypadPrefixes[] = {QStringLiteral("num+"), QStringLiteral("小键盘")};

} // namespace

// A group without a rule gets a default-constructed GroupRule, so callers need no test for a
// missing one.
GroupRule ContestRules::ruleFor(const QString& group) const
{
    return groups.value(group);
}

// Tries a digit, then a letter, then F1 to F12. The text stored in the key is the tidy form: Num+1
// becomes 小键盘1, and a becomes A. saveContestTeams writes that text, so it must stay readable here.
std::optional<TeamKey> parseTeamKey(const QString& written)
{
    QString text = written.trimmed();
    bool keypad = false;
    for (const QString& prefix : kKeypadPrefixes) {
        if (text.startsWith(prefix, Qt::CaseInsensitive)) {
            keypad = true;
            text = text.mid(prefix.size()).trimmed();
        }
    }
    // isDigit() also accepts digits of other scripts, for which the offset from '0' would give a
    // wrong key; the limit of 128 keeps them out.
    if (text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128) {
        const int digit = text[0].unicode() - '0';
        // Qt uses the same key code for a digit on the keypad and in the top row, so the flag is
        // what tells the two apart.
        return TeamKey{Qt::Key(Qt::Key_0 + digit), keypad, keypad ? QStringLiteral("小键盘") + text : text};
    }
    // The keypad has digits only here; without this, Num+A would pass as the plain letter A.
    if (keypad)
        return std::nullopt;
    if (text.size() == 1 && text[0].unicode() < 128 && text[0].isLetter()) {
        const QString upper = text.toUpper();
        return TeamKey{Qt::Key(Qt::Key_A + (upper[0].unicode() - 'A')), false, upper};
    }
    if (text.size() >= 2 && (text[0] == u'F' || text[0] == u'f')) {
        bool ok = false;
        const int number = text.mid(1).toInt(&ok);
        // Comparing with the number written afresh refuses F01 and F+1, which toInt reads as 1.
        if (ok && number >= 1 && number <= 12 && text.mid(1) == QString::number(number))
            return TeamKey{Qt::Key(Qt::Key_F1 + number - 1), false, QStringLiteral("F%1").arg(number)};
    }
    return std::nullopt;
}

bool isReservedKey(const TeamKey& key)
{
    // The first group is reserved wherever the key sits. The letters are reserved off the keypad,
    // which covers every letter parseTeamKey gives, as it never marks one as a keypad key. Digits
    // are free for teams.
    switch (key.key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_F2:
    case Qt::Key_F11:
        return true;
    case Qt::Key_A:
    case Qt::Key_S:
    case Qt::Key_D:
    case Qt::Key_F:
    case Qt::Key_T:
    case Qt::Key_R:
    case Qt::Key_B:
    case Qt::Key_Y:
    case Qt::Key_N:
    case Qt::Key_K: // the console's 确认犯规
        return !key.keypad;
    default:
        return false;
    }
}

ContestRules readContestRules(const QString& path, QStringList* problems)
{
    const SettingsFileText file = readSettingsFile(path, kContestRulesKind);
    // Passed on before the test for existence, so a problem with reading is reported even when the
    // rules come back as defaults.
    if (!file.problem.isEmpty())
        *problems << file.problem;
    if (!file.exists)
        return {};
    QStringList found;
    ContestRules rules = Reader(path, &found, nullptr).read(file.decoded.text);
    *problems << found;
    return rules;
}

// Reads no file: path serves the messages alone. With located given, the caller gets every
// complaint with its line, beyond those that problems shows.
ContestRules readContestRulesText(const QString& text, const QString& path, QStringList* problems, QList<RulesProblem>* located)
{
    return Reader(path, problems, located).read(text);
}

// Names and keys are written as given, without the checks the Reader makes, so the caller must
// pass teams that would be accepted on reading: a comma in a name, for one, would split it.
bool saveContestTeams(const QString& path, const QList<TeamSpec>& teams, qint64 start, QString* error)
{
    // The file is closed again before the save: Windows will not replace a
    // file that is open.
    const SettingsFileText file = readSettingsFile(path, kContestRulesKind);
    if (file.unreadable) {
        *error = QStringLiteral("无法保存比赛设置文件 %1：原来的文件读不出来，为了不丢掉其中的设置，没有覆盖它。"
                                "请检查它的读取权限，然后再保存一次。")
                     .arg(shownPath(path));
        return false;
    }
    DecodedText decoded = file.decoded;
    if (!file.exists)
        decoded.encoding = TextEncoding::Utf8; // a new file: team names need no code page
    // Lines end at CR LF, LF or CR alike; the rewrite uses the first one the file has.
    const QString ending = lineEndingOf(decoded.text);
    // An empty text must give no lines at all, so that a new file does not begin with a blank one.
    // The piece after a final line break is taken off and the break put back below, which keeps
    // the file from growing at every save.
    QStringList lines = decoded.text.isEmpty() ? QStringList() : splitLines(decoded.text);
    const bool endsWithBreak = decoded.text.endsWith(u'\n') || decoded.text.endsWith(u'\r');
    if (endsWithBreak)
        lines.removeLast();

    QStringList teamLines;
    for (int i = 0; i < teams.size(); ++i) {
        // Key_unknown stands for a team without a key and leaves the comma out: 1=红队 against
        // 2=蓝队,小键盘1.
        const TeamKey& key = teams[i].key;
        teamLines << QStringLiteral("%1=%2").arg(i + 1).arg(teams[i].name)
                         + (key.key == Qt::Key_unknown ? QString() : QStringLiteral(",") + key.text);
    }
    const QString startLine = QStringLiteral("start=%1").arg(start);

    // The team lines replace the old ones right under [teams]; the start
    // replaces its old line, or follows the last setting of [contest].
    QStringList out;
    QString section;
    bool teamsWritten = false, startWritten = false;
    // Where in out a missing start line would go; -1 while no [contest] heading has been seen.
    qsizetype contestEnd = -1;
    for (const QString& line : std::as_const(lines)) {
        // The replaced punctuation serves the tests only; lines that are kept go out as they were
        // typed.
        const QString trimmed = plainPunctuation(line.trimmed());
        QString name;
        if (sectionName(trimmed, &name)) {
            section = name;
            out << line;
            if (section == kContestSection && contestEnd < 0)
                contestEnd = out.size();
            // All teams go under the first [teams] heading. Old team lines are dropped under every
            // such heading, while comments and lines without a value stay, now below the new
            // lines.
            if (section == kTeamsSection && !teamsWritten) {
                out << teamLines;
                teamsWritten = true;
            }
            continue;
        }
        const bool valueLine = !isComment(trimmed) && trimmed.indexOf(u'=') > 0;
        if (section == kTeamsSection && valueLine)
            continue;
        if (section == kContestSection && valueLine) {
            if (trimmed.section(u'=', 0, 0).trimmed().toLower() == QStringLiteral("start")) {
                // Several old start lines become one, in the place of the first.
                if (!startWritten)
                    out << startLine;
                startWritten = true;
                continue;
            }
            // One more than the size, because this line is itself added just below. With only the
            // heading in out, a buzz line sets 2, the place right after it.
            if (!startWritten)
                contestEnd = out.size() + 1;
        }
        out << line;
    }
    // Inserted after the loop, when the last setting of [contest] is known. A file without that
    // section gets one at the very top, followed by a blank line.
    if (!startWritten && contestEnd >= 0)
        out.insert(contestEnd, startLine);
    else if (!startWritten)
        out = QStringList{QStringLiteral("[contest]"), startLine, QString()} + out;
    // Comes after the start line is placed, so out holds at least one line and last() is valid. In
    // a new file that last line is already blank, and no second one is added.
    if (!teamsWritten) {
        if (!out.last().isEmpty())
            out << QString();
        out << QStringLiteral("[teams]") << teamLines;
    }

    QString text = out.join(ending);
    if (endsWithBreak || decoded.text.isEmpty())
        text += ending;
    // A mark the file had is kept and a new or empty UTF-8 file gets one; other encodings are
    // written without.
    const bool bom = decoded.encoding == TextEncoding::Utf8 && (decoded.hadBom || decoded.text.isEmpty());
    QString why;
    if (!saveFileAtomically(path, encodeText(text, decoded.encoding, bom), &why)) {
        *error = QStringLiteral("无法保存比赛设置文件 %1（%2）。请检查 data 目录是否存在、是否可写，然后再保存一次。")
                     .arg(shownPath(path), why);
        return false;
    }
    return true;
}

// A slash anywhere makes the value a list of stakes, else it is two or three points. On failure
// *what says why; *stakes is set either way, so the caller can suggest the right form.
std::optional<GroupRule> ContestRulesLines::parseRuleValue(const QString& value, QString* what, bool* stakes)
{
    GroupRule rule;
    *stakes = value.contains(u'/');
    if (*stakes) {
        rule.kind = GroupRule::Kind::Stakes;
        // Empty parts are skipped, so 10//20/ offers 10 and 20; a lone slash leaves nothing and is
        // refused below.
        for (const QString& part : value.split(u'/', Qt::SkipEmptyParts)) {
            const std::optional<qint64> stake = points(part);
            if (!stake || *stake <= 0) {
                *what = QStringLiteral("押分“%1”不是正整数").arg(excerpt(part.trimmed()));
                return std::nullopt;
            }
            rule.stakes << *stake;
        }
        if (rule.stakes.isEmpty()) {
            *what = QStringLiteral("押分选项一个也没有");
            return std::nullopt;
        }
        return rule;
    }
    // Empty parts count here: 10, has a second part that is no number and is refused, not read as
    // a rule with one value.
    const QStringList parts = value.split(u',');
    QList<qint64> values;
    for (const QString& part : parts) {
        const std::optional<qint64> value = points(part);
        // Stopping early leaves fewer values than parts, which the size test below catches.
        if (!value)
            break;
        values << *value;
    }
    if (values.size() != parts.size() || (values.size() != 2 && values.size() != 3)) {
        *what = QStringLiteral("规则“%1”看不懂").arg(excerpt(value));
        return std::nullopt;
    }
    // Signs are kept as written: 10,-10,-5 gives right 10, wrong -10 and foul -5. The third value
    // alone makes it a buzz-in rule; with two the kind keeps its default.
    rule.right = values[0];
    rule.wrong = values[1];
    if (values.size() == 3) {
        rule.kind = GroupRule::Kind::BuzzIn;
        rule.foul = values[2];
    }
    return rule;
}

// Expects a line already trimmed: spaces before the ; would hide it. A blank line counts as a
// comment, so callers skip both with one test.
bool ContestRulesLines::isComment(const QString& line)
{
    return line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#');
}

// *name is written on success only, which lets read() pass its current section directly and keep
// it on ordinary lines. [ Teams ] gives teams, so headings ignore case and inner spaces.
bool ContestRulesLines::sectionName(const QString& line, QString* name)
{
    if (!line.startsWith(u'[') || !line.endsWith(u']'))
        return false;
    *name = line.mid(1, line.size() - 2).trimmed().toLower();
    return true;
}

// Replaces one character by one, and just the three signs the settings format uses as separators;
// other full-width characters in a name are kept.
QString ContestRulesLines::plainPunctuation(QString text)
{
    return text.replace(u'，', u',').replace(u'／', u'/').replace(u'＝', u'=');
}
