// phones: each team's link for joining from a phone, and new links.
#include "tools/commands/Commands.h"

#include "tools/Command.h"

#include "core/bank/Database.h"
#include "core/contest/ContestRules.h"
#include "core/phones/PhonePin.h"
#include "core/phones/PhoneSettings.h"
#include "core/phones/PhoneTokens.h"
#include "formats/LocalNetworks.h"
#ifdef QUIZDRAW_PHONE_SHEET
#include "formats/PhoneSheet.h"
#endif

namespace {

// Works in stages: the rules and phone settings, the address for the links, the tokens, the PIN,
// then the output. Whatever can be refused from the arguments and settings alone is refused before
// the bank is opened, so such a mistake never costs the teams their old links.
int run(const Command& command, const Arguments& a, const ToolOutput& io)
{
    const QString rulesFile = a.paths.contestRulesFile();
    QStringList problems;
    // Both readers go through the same file and add to one list, so a single run reports the
    // problems of both.
    const ContestRules rules = readContestRules(rulesFile, &problems);
    const PhoneSettings settings = readPhoneSettings(rulesFile, &problems);
    if (!problems.isEmpty())
        return command.fail(io, problems.join(u'\n'), ExitStatus::ProblemsFound);
    if (!rules.hasTeams())
        return command.fail(io, QStringLiteral("比赛设置文件 %1 里没有队伍，所以没有手机链接。请在它的 [teams] 一节里每队写一行，"
                                               "例如 1=红队,1。")
                                    .arg(nearPath(rulesFile)));
    const QString sheet = a.values.value(QStringLiteral("--pdf"));
    // Checked this early because --renew replaces the tokens further down: finding the file in the
    // way only then would leave new links without their sheet.
    if (!sheet.isEmpty() && refuseExisting(command, a, sheet, io))
        return ExitStatus::Failed;
#ifndef QUIZDRAW_PHONE_SHEET
    // A build without the sheet writer stops here for --pdf, also before any token or PIN is
    // changed.
    if (!sheet.isEmpty())
        return command.fail(io, QStringLiteral("这一版 quizdraw-bank 不能生成二维码，没有写 %1。请在 Linux 版上运行，"
                                               "或去掉 --pdf 只列出链接。")
                                    .arg(nearPath(sheet)));
#endif
    // The order of choice is --address, then the address from the settings, then the first local
    // network address, then 127.0.0.1.
    QString address = a.values.value(QStringLiteral("--address"), settings.address);
    // Only an address from the command line is tested here. A host name or an empty value does not
    // parse as IPv4 and is a usage error; the message quotes at most 40 characters of it.
    if (a.values.contains(QStringLiteral("--address")) && QHostAddress(address).protocol() != QAbstractSocket::IPv4Protocol)
        return command.fail(io,
                            QStringLiteral("--address 后面的“%1”不是 IPv4 地址。请写本机在会场网络里的地址，例如 "
                                           "192.168.1.20。")
                                .arg(address.left(40)),
                            ExitStatus::Usage);
    // Reached with an empty address only when --address was not given, since an empty value for it
    // was refused above.
    if (address.isEmpty()) {
        const QStringList found = localNetworkAddresses();
        if (found.isEmpty()) {
            address = QStringLiteral("127.0.0.1");
            io.err(QStringLiteral("本机没有连上局域网，链接里暂用 127.0.0.1（只有本机能打开）。连上会场的无线网后再运行一次，"
                                  "或用 --address 写出本机的地址。"));
        } else {
            // With several networks the first one found is used, and the notice names them all. It
            // goes to err, so the tab-separated list on out stays clear of it.
            address = found.first();
            if (found.size() > 1)
                io.err(QStringLiteral("本机有几个局域网地址：%1，链接里用的是 %2。手机连的不是这个网时，请用 --address "
                                      "或 比赛.ini 的 [phones] address= 选一个。")
                           .arg(found.join(QStringLiteral("、")), address));
        }
    }

    // The names keep the order of the rules and serve as the keys of tokens, so a team renamed in
    // the rules counts as one without a link.
    QStringList teams;
    for (const TeamSpec& team : rules.teams)
        teams << team.name;
    const bool renew = a.has(QStringLiteral("--renew"));
    // --renew implies a new PIN, so testing newPin alone is enough to take the lock for both
    // options.
    const bool newPin = renew || a.has(QStringLiteral("--new-pin"));
    DatabaseConnection connection;
    QHash<QString, QString> tokens;
    QString error;
    // Declared at function level, not inside the if, so that the object lives until run returns
    // and spans the token and PIN writes.
    BankLock lock(a.bankPath());
    // New links make the old ones useless: never while the program serves them.
    if (newPin && !lockForWriting(a, lock, &error))
        return command.fail(io, error);
    // Opened with Use::Read even for --renew; whether the bank can be written is asked of the
    // connection later, and only when something has to be stored.
    if (!connectToBank(a, &connection, &error, Use::Read) || !readPhoneTokens(connection, &tokens, &error))
        return command.fail(io, error);
    // One team without a token is enough. If 红队 has one and a second team was just added to the
    // rules, missing becomes true and ensurePhoneTokens runs with renew false.
    bool missing = false;
    for (const QString& team : teams)
        missing = missing || !tokens.contains(team);
    if (renew || missing) {
        // A read-only bank is an obstacle only here, where tokens must be stored. When every team
        // already has one, the links can still be listed from it.
        if (connection.isReadOnly())
            return command.fail(io,
                                readOnlyReasonText(connection.readOnlyReason(), a.bankPath())
                                    + QStringLiteral("手机链接要记在题库里，题库没有改动。请把题库放到可以写入的地方再运行。"));
        if (!ensurePhoneTokens(connection, teams, renew, &tokens, &error))
            return command.fail(io, error);
    }
    // The hall's PIN: shown while join=open, or made anew when asked.
    QString pin;
    // --new-pin works even when open joining is off; the PIN then appears only in the closing
    // message, not in the list.
    if (settings.openJoin || newPin) {
        if (!readPhonePin(connection, &pin, &error))
            return command.fail(io, error);
        // ensurePhonePin needs the current contest to tell whether the stored PIN still belongs to
        // it.
        qint64 contest = 0;
        if (!currentContestId(connection, &contest, &error))
            return command.fail(io, error);
        // The same code as the program's, which makes a new one for each new contest.
        if (!connection.isReadOnly() || newPin || pin.isEmpty()) {
            // A read-only bank gets this far only if a new PIN was asked for or none is stored.
            // Otherwise the block is skipped and the stored PIN is shown as it is.
            if (connection.isReadOnly())
                return command.fail(
                    io, readOnlyReasonText(connection.readOnlyReason(), a.bankPath())
                            + QStringLiteral("手机加入码要记在题库里，题库没有改动。请把题库放到可以写入的地方再运行。"));
            if (!ensurePhonePin(connection, contest, newPin, &pin, &error))
                return command.fail(io, error);
        }
    }

    io.out(QStringLiteral("队伍\t手机链接"));
    // Collects the same pairs that are printed, so the PDF sheet and the list cannot differ in
    // links or order.
    QList<std::pair<QString, QString>> links;
    for (const QString& team : teams) {
        links.append({team, phoneLink(address, settings.port, tokens.value(team))});
        io.out(team + u'\t' + links.last().second);
    }
    if (settings.openJoin)
        io.out(QStringLiteral("全场\t%1\tPIN %2").arg(phoneOpenLink(address, settings.port), pin));
#ifdef QUIZDRAW_PHONE_SHEET
    // The tokens are stored and the links printed by now, so a failure to write the PDF loses only
    // the sheet.
    if (!sheet.isEmpty()) {
        if (!writePhoneSheet(sheet, QStringLiteral("手机抢答：每队用手机扫自己的二维码"), links, &error))
            return command.fail(io, error);
        io.out(
            QStringLiteral("已把 %1 支队伍的链接和二维码写到 %2，打印后剪开发给各队。").arg(links.size()).arg(nearPath(sheet)));
    }
#endif
    // --renew prints this message and the one about the PIN, since it sets newPin as well.
    if (renew)
        io.out(QStringLiteral("已换了 %1 支队伍的链接，以前打印的链接不再能用。").arg(teams.size()));
    if (newPin)
        io.out(QStringLiteral("已换了手机加入码（PIN），新的是 %1；程序开着时要重新打开手机答题才用新的。").arg(pin));
    // Links are made whether or not phone answering is switched on, so this reminder follows an
    // otherwise complete run.
    if (!settings.on)
        io.out(QStringLiteral("手机答题还没有打开：在 %1 的 [phones] 一节写 on=1。").arg(nearPath(rulesFile)));
    return ExitStatus::Done;
}

} // namespace

const Command& phonesCommand()
{
    // The two value options are read from a.values; the four flags only count as present or
    // absent.
    static const Command command{
        .name = QStringLiteral("phones"),
        .synopsis = QStringLiteral("[--renew] [--new-pin] [--pdf 文件] [--address 地址]"),
        .summary = QStringLiteral("列出各队手机抢答的链接，或换新链接"),
        .help =
            QStringLiteral(
                "用法：quizdraw-bank phones [--renew] [--new-pin] [--pdf 文件.pdf] [--overwrite] [--address 地址] [--force] [--bank 路径]\n"
                "每行是一支队伍和它的手机链接，用制表符隔开。链接里的口令是随机的，记在题库里，\n"
                "所以前一天打印的链接第二天照样能用；拿到链接的手机只能替这一队抢答。\n"
                "队伍取自数据文件夹里的 比赛.ini，端口取自它的 [phones] port=（默认 18080）。\n"
                "  --renew        给每队换一个新口令，以前的链接全部作废（链接外传了时用），也换 PIN\n"
                "  --new-pin      只换全场的手机加入码（PIN，join=open 时用），程序在“新比赛”时也自己换\n"
                "比赛.ini 的 [phones] 写了 join=open 时，最后一行是全场的链接和 PIN。\n"
                "  --pdf 文件     另外写一页 A4 的 PDF：每队的队名、链接和二维码，打印后剪开发给各队\n"
                "  --overwrite    PDF 文件已存在时覆盖它\n"
                "  --address 地址 链接里写的本机地址，默认是 [phones] address=，\n"
                "                 再没有就用本机的第一个局域网地址\n")
            + forceOptionHelp() + bankOptionHelp(),
        .valueOptions = {QStringLiteral("--address"), QStringLiteral("--pdf")},
        .flagOptions = {QStringLiteral("--renew"), QStringLiteral("--new-pin"), QStringLiteral("--force"),
                        QStringLiteral("--overwrite")},
        .failed = QStringLiteral("手机链接生成失败"),
        .run = run,
    };
    return command;
}
