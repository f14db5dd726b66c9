/*
 * Turns the [phones] section of the contest file into a PhoneSettings. The text is walked once,
 * line by line: the current section is remembered, lines outside [phones] are passed over, and a
 * key=value line is checked and stored by the branch for its key. A rejected value is reported in
 * *problems and the walk goes on, so one reading gathers the complaints about the whole section.
 * isIpv4 serves the address key.
 */
#include "core/phones/PhoneSettings.h"

#include "core/contest/ContestRules.h"
#include "core/files/Files.h"
#include "core/files/SettingsFile.h"

#include <QRegularExpression>

namespace {

// Four numbers 0 to 255 with dots, in the plain form (no leading zeros, no
// spaces): core has no network library to ask.
bool isIpv4(const QString& text)
{
    // split keeps empty parts, so 1..2.3 has four of them and is turned down at the empty one.
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        // toInt also takes signs, so +5 or -0 would pass the range and is stopped by the check on
        // the first character; 01 is stopped by the leading zero rule. The empty test has to come
        // before front(), which needs a character.
        if (!ok || part.isEmpty() || part.size() > 3 || n < 0 || n > 255 || (part.size() > 1 && part.startsWith(u'0'))
            || !part.front().isDigit())
            return false;
    }
    return true;
}

} // namespace

PhoneSettings readPhoneSettings(const QString& path, QStringList* problems)
{
    using namespace ContestRulesLines;
    PhoneSettings settings;
    const SettingsFileText file = readSettingsFile(path, kContestRulesKind);
    // Without a file the defaults of PhoneSettings stand and no problem is added here.
    if (!file.exists)
        return settings;
    const auto complain = [&](int line, const QString& what, const QString& write) {
        *problems << QStringLiteral("比赛设置文件 %1 第 %2 行：%3。请写成 %4。").arg(shownPath(path)).arg(line).arg(what, write);
    };
    // Empty until the first header, so keys above it belong to no section and are skipped.
    QString section;
    const QStringList lines = splitLines(file.decoded.text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        QString name;
        if (isComment(trimmed))
            continue;
        if (sectionName(trimmed, &name)) {
            section = name;
            continue;
        }
        if (section != kPhonesSection)
            continue;
        const QString line = plainPunctuation(trimmed);
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        // Tested before the keys: left(-1) returns the whole line, so a bare “on” would otherwise
        // match the key on.
        if (equals < 0) {
            complain(i + 1, QStringLiteral("这一行没有“=”"), QStringLiteral("on=1、port=18080 或 address=192.168.1.20"));
        } else if (key == QStringLiteral("on")) {
            // When a key occurs twice the later valid line wins; a bad one leaves the earlier
            // value in place.
            if (value == QStringLiteral("1") || value == QStringLiteral("0"))
                settings.on = value == QStringLiteral("1");
            else
                complain(i + 1, QStringLiteral("手机答题开关“%1”不是 0 或 1").arg(value.left(20)),
                         QStringLiteral("on=1（打开）或 on=0（关闭）"));
        } else if (key == QStringLiteral("port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (ok && port >= 1024 && port <= 65535)
                settings.port = port;
            else
                complain(i + 1, QStringLiteral("端口“%1”不是 1024 到 65535 之间的整数").arg(value.left(20)),
                         QStringLiteral("port=18080"));
        } else if (key == QStringLiteral("per_team")) {
            bool ok = false;
            const int count = value.toInt(&ok);
            if (ok && count >= 1 && count <= 10)
                settings.phonesPerTeam = count;
            else
                complain(i + 1, QStringLiteral("每队手机数“%1”不是 1 到 10 之间的整数").arg(value.left(20)),
                         QStringLiteral("per_team=1"));
        } else if (key == QStringLiteral("tie")) {
            bool ok = false;
            const int ms = value.toInt(&ok);
            // auto also undoes an earlier tie= line. The number needs the ok test as well as the
            // range: text that does not parse yields 0, which lies within 0 to 1000.
            if (value.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0)
                settings.tieMs.reset();
            else if (ok && ms >= 0 && ms <= 1000)
                settings.tieMs = ms;
            else
                complain(i + 1, QStringLiteral("同时判定“%1”不是 0 到 1000 之间的毫秒数").arg(value.left(20)),
                         QStringLiteral("tie=auto（按精度）或 tie=10（10 毫秒内算同时）"));
        } else if (key == QStringLiteral("pads")) {
            // Group names as the group list writes them; a comma or 、 between them.
            settings.padGroups.clear();
            // Blank and repeated names are dropped and the first order is kept: “单选,判断、单选,” gives
            // 单选 and 判断. An empty value leaves no groups, since the list was cleared above.
            for (const QString& group : value.split(QRegularExpression(QStringLiteral("[,、]"))))
                if (!group.trimmed().isEmpty() && !settings.padGroups.contains(group.trimmed()))
                    settings.padGroups << group.trimmed();
        } else if (key == QStringLiteral("join")) {
            if (value.compare(QStringLiteral("open"), Qt::CaseInsensitive) == 0)
                settings.openJoin = true;
            else if (value.compare(QStringLiteral("team"), Qt::CaseInsensitive) == 0)
                settings.openJoin = false;
            else
                complain(i + 1, QStringLiteral("加入方式“%1”不是 open 或 team").arg(value.left(20)),
                         QStringLiteral("join=open（大屏上一个二维码加 PIN）或 join=team（每队自己的链接）"));
        } else if (key == QStringLiteral("address")) {
            if (isIpv4(value))
                settings.address = value;
            else
                complain(i + 1, QStringLiteral("地址“%1”不是 IPv4 地址").arg(value.left(40)),
                         QStringLiteral("本机在会场网络里的地址，例如 address=192.168.1.20"));
        }
        // Other keys belong to later versions.
    }
    return settings;
}
