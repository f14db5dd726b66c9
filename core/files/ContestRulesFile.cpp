#include "core/files/ContestRulesFile.h"

#include "core/contest/RoundPlan.h"
#include "core/phones/PhoneSettings.h"

#include "core/files/SettingsFile.h"

#include "core/files/Files.h"
#include "core/text/TextCodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <map>

namespace {

using namespace ContestRulesLines;

// One line of the file: its text without the line break, and the break it had.
struct Line {
    QString text;
    QString ending;  // "\r\n", "\n", or "" for a last line without one
    QString section; // the section it is in (lower case); for a header, its own
    bool header = false;
    bool value = false; // a "name=value" line
    QString key;        // the name of a value line, trimmed, punctuation made plain
    bool removed = false;
    int round = -1; // which of the rounds written it holds now
};

struct AddedLine {
    QString text;
    int round = -1;
};

struct Lines {
    QList<Line> lines;
    QString ending = QStringLiteral("\r\n");
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = true;
    // Lines to add before line i (i == lines.size(): at the end).
    std::map<qsizetype, QList<AddedLine>> added;

    void addBefore(qsizetype index, const QStringList& text, int round = -1)
    {
        for (const QString& line : text)
            added[index] << AddedLine{line, round};
    }

    qsizetype firstHeader(const QString& section) const
    {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].header && lines[i].section == section)
                return i;
        return -1;
    }
    // Where a new setting of section goes: after the last value line of its
    // first appearance, else right under its header; -1 without the section.
    qsizetype endOfFirst(const QString& section) const
    {
        const qsizetype header = firstHeader(section);
        if (header < 0)
            return -1;
        qsizetype end = header + 1;
        for (qsizetype i = header + 1; i < lines.size() && !lines[i].header; ++i)
            if (lines[i].value)
                end = i + 1;
        return end;
    }
    QList<qsizetype> valueLines(const QString& section, const QString& key, Qt::CaseSensitivity cs) const
    {
        QList<qsizetype> found;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].value && lines[i].section == section && lines[i].key.compare(key, cs) == 0)
                found << i;
        return found;
    }
};

Lines splitLines(const DecodedText& decoded)
{
    Lines file;
    file.encoding = decoded.encoding;
    file.bom = decoded.hadBom;
    const QString& text = decoded.text;
    file.ending = lineEndingOf(text);
    QString section;
    qsizetype start = 0;
    while (start < text.size()) {
        // A line ends at CR LF, LF or CR alike, and keeps its own ending.
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        Line line;
        line.text = text.mid(start, end - start);
        if (end < text.size()) {
            const bool crlf = text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n';
            line.ending = crlf ? QStringLiteral("\r\n") : QString(text[end]);
            end += crlf ? 2 : 1;
        }
        start = end;
        const QString trimmed = plainPunctuation(line.text.trimmed());
        QString name;
        if (!isComment(trimmed) && sectionName(trimmed, &name)) {
            section = name;
            line.header = true;
        } else if (!isComment(trimmed) && trimmed.indexOf(u'=') > 0) {
            line.value = true;
            line.key = trimmed.left(trimmed.indexOf(u'=')).trimmed();
        }
        line.section = section;
        file.lines << line;
    }
    return file;
}

// The file's text; *roundLines (when given) gets the line number of each
// round written, as a reader counts the lines.
QString joinLines(const Lines& file, QList<int>* roundLines = nullptr)
{
    QString text;
    int lineNumber = 0;
    const auto count = [&](int round) {
        ++lineNumber;
        if (roundLines && round >= 0 && round < roundLines->size())
            (*roundLines)[round] = lineNumber;
    };
    auto addNew = [&](qsizetype before) {
        const auto found = file.added.find(before);
        if (found == file.added.end())
            return;
        // A last line without a break gets one before anything follows it.
        if (before > 0 && before == file.lines.size() && file.lines.last().ending.isEmpty() && !file.lines.last().removed)
            text += file.ending;
        for (const AddedLine& line : found->second) {
            text += line.text + file.ending;
            count(line.round);
        }
    };
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        addNew(i);
        if (!file.lines[i].removed) {
            text += file.lines[i].text + file.lines[i].ending;
            count(file.lines[i].round);
        }
    }
    addNew(file.lines.size());
    return text;
}

// Sets section's key to line: over the first line that names it, the
// others dropped; a missing one where the section's settings end. False
// when the section is missing too.
// A line as the reader sees it: blanks around its parts and full-width
// punctuation do not count.
QStringList settled(const QString& line)
{
    QStringList parts;
    for (const QString& part : plainPunctuation(line).split(QRegularExpression(QStringLiteral("[=,/]"))))
        parts << part.trimmed();
    return parts;
}

// Puts line over the line at index, unless the two say the same: a setting
// the presenter did not change keeps its bytes.
void setLine(Lines& file, qsizetype index, const QString& line)
{
    if (settled(file.lines[index].text) != settled(line))
        file.lines[index].text = line;
}

bool replaceSetting(Lines& file, const QString& section, const QString& key, Qt::CaseSensitivity cs, const QString& line)
{
    const QList<qsizetype> found = file.valueLines(section, key, cs);
    if (!found.isEmpty()) {
        setLine(file, found.first(), line);
        for (qsizetype i = 1; i < found.size(); ++i)
            file.lines[found[i]].removed = true;
        return true;
    }
    const qsizetype end = file.endOfFirst(section);
    if (end < 0)
        return false;
    file.addBefore(end, {line});
    return true;
}

QString teamLine(int number, const TeamSpec& team)
{
    return QStringLiteral("%1=%2").arg(number).arg(team.name)
         + (team.key.key == Qt::Key_unknown ? QString() : QStringLiteral(",") + team.key.text);
}

const QString kJudgesKey = QStringLiteral("judges");

QString judgesLine(int judges)
{
    return kJudgesKey + u'=' + QString::number(judges);
}

QStringList newFileHeader()
{
    return {QStringLiteral("; 比赛设置：开始分数、抢答方式、队伍和抢答键、每个组别的计分规则。"),
            QStringLiteral("; 由程序的“比赛设置”窗口写入，也可以用记事本修改；写法见程序 data 文件夹里的 比赛示例.ini。"),
            QStringLiteral("; 删除这个文件，程序就不分队伍、不计分。"), QString()};
}

QStringList orderedGroups(const ContestRules& rules, const QStringList& groupOrder)
{
    QStringList order;
    for (const QString& group : groupOrder)
        if (rules.groups.contains(group) && !order.contains(group))
            order << group;
    QStringList others = rules.groups.keys();
    others.sort();
    for (const QString& group : std::as_const(others))
        if (!order.contains(group))
            order << group;
    return order;
}

bool save(const QString& path, const Lines& file, QString* error)
{
    QString why;
    if (!saveFileAtomically(path, encodeText(joinLines(file), file.encoding, file.bom), &why)) {
        *error = QStringLiteral("无法保存比赛设置文件 %1（%2）。请检查 data 文件夹是否存在、是否可写，然后再保存一次。")
                     .arg(shownPath(path), why);
        return false;
    }
    return true;
}

} // namespace

QString ruleText(const GroupRule& rule)
{
    switch (rule.kind) {
    case GroupRule::Kind::Stakes: {
        QStringList stakes;
        for (const qint64 stake : rule.stakes)
            stakes << QString::number(stake);
        return stakes.size() == 1 ? stakes.first() + u'/' : stakes.join(u'/');
    }
    case GroupRule::Kind::BuzzIn:
        return QStringLiteral("%1,%2,%3").arg(rule.right).arg(rule.wrong).arg(rule.foul);
    case GroupRule::Kind::Plain:
        break;
    }
    return QStringLiteral("%1,%2").arg(rule.right).arg(rule.wrong);
}

bool sameRule(const GroupRule& a, const GroupRule& b)
{
    return ruleText(a) == ruleText(b);
}

ContestRules readContestRulesForEditing(const QString& path, QStringList* problems)
{
    ContestRules rules = readContestRules(path, problems);
    if (rules.hasTeams() || problems->isEmpty())
        return rules;
    const SettingsFileText file = readSettingsFile(path, kContestRulesKind);
    if (!file.exists)
        return rules;
    const Lines lines = splitLines(file.decoded);
    for (const Line& line : lines.lines) {
        if (!line.value || line.section != kTeamsSection)
            continue;
        const QString value = plainPunctuation(line.text.trimmed()).section(u'=', 1).trimmed();
        const QString name = value.section(u',', 0, 0).trimmed();
        if (name.isEmpty())
            continue;
        TeamSpec team{name, {}};
        if (const std::optional<TeamKey> key = parseTeamKey(value.section(u',', 1, 1)); key && !isReservedKey(*key))
            team.key = *key;
        rules.teams << team;
    }
    return rules;
}

namespace {

// One line, whatever the editor let through.
QString oneLine(const QString& text)
{
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    return line;
}

// The rule each group gets from the first round of it that has points.
QHash<QString, GroupRule> roundRules(const QList<RoundLineEdit>& rounds)
{
    QHash<QString, GroupRule> rules;
    for (const RoundLineEdit& edit : rounds) {
        const QString line = plainPunctuation(edit.line);
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        RoundLineProblem problem;
        const std::optional<RoundPlan> round = parseRoundLine(line.left(equals), line.mid(equals + 1), &problem);
        if (round && round->kind != RoundPlan::Kind::Judges && !rules.contains(round->group))
            rules.insert(round->group, round->rule);
    }
    return rules;
}

QString changedMeanwhile(const QString& path)
{
    return QStringLiteral("比赛设置文件 %1 在打开“比赛设置”之后被别的程序改过了，环节没有保存（文件没有改动）。"
                          "请关闭“比赛设置”再打开，把环节重新改一次再保存。")
        .arg(shownPath(path));
}

// The rounds in [rounds], as saveContestRules says.
bool placeRounds(const QString& path, Lines& file, const QList<RoundLineEdit>& rounds, QString* error)
{
    QList<qsizetype> old;
    for (qsizetype i = 0; i < file.lines.size(); ++i)
        if (file.lines[i].value && file.lines[i].section == kRoundsSection)
            old << i;
    QList<int> origins;
    QSet<int> kept;
    for (const RoundLineEdit& edit : rounds) {
        int origin = edit.origin;
        if (origin >= 0 && (origin >= old.size() || file.lines[old[origin]].text != edit.read)) {
            *error = changedMeanwhile(path);
            return false;
        }
        // A line is one round's: a second claim on it is a new round.
        if (kept.contains(origin))
            origin = -1;
        if (origin >= 0)
            kept.insert(origin);
        origins << origin;
    }
    QList<qsizetype> places;
    for (int k = 0; k < old.size(); ++k) {
        if (kept.contains(k))
            places << old[k];
        else
            file.lines[old[k]].removed = true;
    }
    int nextPlace = 0;
    qsizetype after = -1;
    QList<int> newSection;
    for (int r = 0; r < rounds.size(); ++r) {
        const QString line = oneLine(rounds[r].line);
        if (origins[r] >= 0) {
            const qsizetype at = places[nextPlace++];
            setLine(file, at, line);
            file.lines[at].round = r;
            after = at;
        } else if (after >= 0) {
            file.addBefore(after + 1, {line}, r);
        } else if (!places.isEmpty()) {
            file.addBefore(places.first(), {line}, r);
        } else if (const qsizetype end = file.endOfFirst(kRoundsSection); end >= 0) {
            file.addBefore(end, {line}, r);
        } else {
            newSection << r;
        }
    }
    if (rounds.isEmpty()) {
        for (Line& line : file.lines)
            if (line.header && line.section == kRoundsSection)
                line.removed = true;
    }
    if (!newSection.isEmpty()) {
        file.addBefore(file.lines.size(), {QString(), QStringLiteral("[rounds]")});
        for (const int r : std::as_const(newSection))
            file.addBefore(file.lines.size(), {oneLine(rounds[r].line)}, r);
    }
    return true;
}

bool buildFile(const QString& path, const ContestRules& rules, const QStringList& groupOrder,
               const std::optional<QList<RoundLineEdit>>& rounds, Lines* out, QString* error)
{
    Lines& file = *out;
    const QHash<QString, GroupRule> fromRounds = rounds ? roundRules(*rounds) : QHash<QString, GroupRule>();
    // Closed again before the save: Windows will not replace a file that is open.
    bool existed = false;
    // Read as every settings file is: a device, a pipe or a huge file at its
    // name is not read, and is replaced by the save like a missing file.
    const SettingsFileText old = readSettingsFile(path, kContestRulesKind);
    if (old.unreadable) {
        *error = old.problem;
        return false;
    }
    if (old.exists) {
        existed = true;
        file = splitLines(old.decoded);
    }
    if (file.lines.isEmpty()) {
        // A new (or empty) file: UTF-8 with a BOM, so that Notepad shows the
        // Chinese right, and every section written out, so that the presenter
        // who opens it sees where each setting goes.
        file.encoding = TextEncoding::Utf8;
        file.bom = true;
        file.ending = QStringLiteral("\r\n");
        QStringList text = existed ? QStringList() : newFileHeader();
        text << QStringLiteral("[contest]") << QStringLiteral("start=%1").arg(rules.start)
             << QStringLiteral("buzz=%1").arg(rules.buzz == BuzzMode::During ? QStringLiteral("during")
                                                                             : QStringLiteral("after"));
        if (rules.judges != ContestRules{}.judges)
            text << judgesLine(rules.judges);
        if (!rules.teams.isEmpty()) {
            text << QString() << QStringLiteral("[teams]");
            for (qsizetype i = 0; i < rules.teams.size(); ++i)
                text << teamLine(int(i) + 1, rules.teams[i]);
        }
        text << QString() << QStringLiteral("[rules]");
        for (const QString& group : orderedGroups(rules, groupOrder))
            if (!fromRounds.contains(group) || !sameRule(fromRounds[group], rules.groups[group]))
                text << group + u'=' + ruleText(rules.groups[group]);
        file.addBefore(0, text);
        if (rounds && !rounds->isEmpty()) {
            file.addBefore(0, {QString(), QStringLiteral("[rounds]")});
            for (int r = 0; r < rounds->size(); ++r)
                file.addBefore(0, {oneLine((*rounds)[r].line)}, r);
        }
        return true;
    }

    // [contest]
    QStringList contest{QStringLiteral("start=%1").arg(rules.start)};
    const bool during = rules.buzz == BuzzMode::During;
    if (during || !file.valueLines(kContestSection, QStringLiteral("buzz"), Qt::CaseInsensitive).isEmpty())
        contest << QStringLiteral("buzz=%1").arg(during ? QStringLiteral("during") : QStringLiteral("after"));
    // The default number of judges, like buzz=after, only over a line that is there.
    if (rules.judges != ContestRules{}.judges || !file.valueLines(kContestSection, kJudgesKey, Qt::CaseInsensitive).isEmpty())
        contest << judgesLine(rules.judges);
    if (file.firstHeader(kContestSection) < 0) {
        // Ahead of the first section, under the comments that open the file.
        qsizetype at = 0;
        while (at < file.lines.size() && !file.lines[at].header)
            ++at;
        file.addBefore(at, QStringList{QStringLiteral("[contest]")} + contest + QStringList{QString()});
    } else {
        for (const QString& line : std::as_const(contest))
            replaceSetting(file, kContestSection, line.section(u'=', 0, 0), Qt::CaseInsensitive, line);
    }

    // [teams]: the team lines in the old team lines' places.
    QList<qsizetype> places;
    for (qsizetype i = 0; i < file.lines.size(); ++i)
        if (file.lines[i].value && file.lines[i].section == kTeamsSection)
            places << i;
    for (qsizetype i = 0; i < places.size(); ++i) {
        if (i < rules.teams.size())
            setLine(file, places[i], teamLine(int(i) + 1, rules.teams[i]));
        else
            file.lines[places[i]].removed = true;
    }
    QStringList moreTeams;
    for (qsizetype i = places.size(); i < rules.teams.size(); ++i)
        moreTeams << teamLine(int(i) + 1, rules.teams[i]);
    if (rules.teams.isEmpty()) {
        for (Line& line : file.lines)
            if (line.header && line.section == kTeamsSection)
                line.removed = true;
    } else if (!places.isEmpty()) {
        file.addBefore(places.last() + 1, moreTeams);
    } else if (const qsizetype header = file.firstHeader(kTeamsSection); header >= 0) {
        file.addBefore(header + 1, moreTeams);
    } else {
        // Before [rules] when there is one, where the reader of the file expects it.
        const qsizetype rulesHeader = file.firstHeader(kRulesSection);
        if (rulesHeader >= 0)
            file.addBefore(rulesHeader, QStringList{QStringLiteral("[teams]")} + moreTeams + QStringList{QString()});
        else
            file.addBefore(file.lines.size(), QStringList{QString(), QStringLiteral("[teams]")} + moreTeams);
    }

    // [rules], in the order of the group list, then any other group in name order.
    QStringList newRules;
    for (const QString& group : orderedGroups(rules, groupOrder)) {
        const GroupRule& rule = rules.groups[group];
        const QString line = group + u'=' + ruleText(rule);
        if (!file.valueLines(kRulesSection, group, Qt::CaseSensitive).isEmpty())
            replaceSetting(file, kRulesSection, group, Qt::CaseSensitive, line);
        else if (!sameRule(rule, GroupRule{}) && !(fromRounds.contains(group) && sameRule(fromRounds[group], rule)))
            newRules << line;
    }
    if (!newRules.isEmpty()) {
        const qsizetype end = file.endOfFirst(kRulesSection);
        if (end >= 0)
            file.addBefore(end, newRules);
        else
            file.addBefore(file.lines.size(), QStringList{QString(), QStringLiteral("[rules]")} + newRules);
    }

    return !rounds || placeRounds(path, file, *rounds, error);
}

} // namespace

bool saveContestRules(const QString& path, const ContestRules& rules, const QStringList& groupOrder, QString* error,
                      const std::optional<QList<RoundLineEdit>>& rounds)
{
    Lines file;
    return buildFile(path, rules, groupOrder, rounds, &file, error) && save(path, file, error);
}

bool contestRulesTextWith(const QString& path, const ContestRules& rules, const QStringList& groupOrder,
                          const QList<RoundLineEdit>& rounds, QString* text, QList<int>* roundLines, QString* error)
{
    Lines file;
    if (!buildFile(path, rules, groupOrder, rounds, &file, error))
        return false;
    *roundLines = QList<int>(rounds.size(), 0);
    *text = joinLines(file, roundLines);
    return true;
}

QList<RoundFileLine> readRoundLinesForEditing(const QString& path)
{
    QList<RoundFileLine> found;
    const SettingsFileText file = readSettingsFile(path, kContestRulesKind);
    if (!file.exists)
        return found;
    for (const Line& line : splitLines(file.decoded).lines) {
        if (!line.value || line.section != kRoundsSection)
            continue;
        const QString plain = plainPunctuation(line.text.trimmed());
        const qsizetype equals = plain.indexOf(u'=');
        found << RoundFileLine{plain.left(equals).trimmed(), plain.mid(equals + 1).trimmed(), line.text};
    }
    return found;
}

bool savePhoneSettingLines(const QString& path, const QList<std::pair<QString, QString>>& values, QString* error)
{
    const SettingsFileText old = readSettingsFile(path, kContestRulesKind);
    if (old.unreadable) {
        *error = old.problem;
        return false;
    }
    Lines file;
    if (old.exists)
        file = splitLines(old.decoded);
    if (file.lines.isEmpty()) {
        file.encoding = TextEncoding::Utf8;
        file.bom = true;
        file.ending = QStringLiteral("\r\n");
    }
    const QString section = kPhonesSection;
    QStringList fresh;
    for (const auto& [key, value] : values) {
        const QString line = key + u'=' + value;
        if (!replaceSetting(file, section, key, Qt::CaseInsensitive, line))
            fresh << line;
    }
    if (!fresh.isEmpty())
        file.addBefore(file.lines.size(), QStringList{QString(), QStringLiteral("[phones]")} + fresh);
    return save(path, file, error);
}
