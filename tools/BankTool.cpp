/*
 * Turns a command line into one run of a bank command and returns its exit status.
 * runBankToolFrom() first takes out the data folder option, chooses the folder and opens it if a
 * command will really run; the runBankTool() overloads are given their folder and do not open it.
 * Both ways end in dispatch(), which answers help and version itself, finds the command in a fixed
 * table, parses its arguments and runs it. Error output passes through a wrapper that keeps each
 * message to one line.
 */
#include "tools/BankTool.h"

#include "tools/Command.h"
#include "tools/commands/Commands.h"

#include "core/files/DataFolder.h"
#include "formats/FirstStart.h"

#include <QList>

#include <algorithm>

namespace {

// In the order the usage text lists them.
const QList<const Command*>& commands()
{
    // Built on the first call, and holds pointers to command objects it does not own. Lookup and
    // usage text share this table, so a command added here appears in both.
    static const QList<const Command*> table = {
        &importCommand(), &exportCommand(), &templateCommand(), &listCommand(),   &resetCommand(),  &passwdCommand(),
        &checkCommand(),  &groupsCommand(), &whereCommand(),    &scoresCommand(), &phonesCommand(),
    };
    return table;
}

const Command* findCommand(const QString& name)
{
    for (const Command* command : commands())
        if (command->name == name)
            return command;
    return nullptr;
}

// Columns as a terminal shows them: a Chinese character takes two.
int displayWidth(const QString& text)
{
    // Code units from 0x2E80 up count as two columns, so 题库 a is 2 + 2 + 1 + 1 = 6 wide.
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

QString usageText()
{
    QString text = QStringLiteral("用法：quizdraw-bank 命令 [选项]\n命令：\n");
    for (const Command* command : commands()) {
        const QString call = command->synopsis.isEmpty() ? command->name : command->name + u' ' + command->synopsis;
        // Summaries line up 18 columns after the indent: a call 10 wide gets 8 spaces, and one of
        // 18 or more still gets one.
        text += QStringLiteral("  ") + call + QString(std::max(1, 18 - displayWidth(call)), u' ') + command->summary + u'\n';
    }
    return text
         + QStringLiteral("每个命令都可加 --bank 路径 指定题库文件（默认是数据文件夹里的 数据库.db），\n"
                          "加 --help（或 -h）查看该命令的说明；--version 显示版本。题库密码取自设置 QUIZDRAW_BANK_PASSWORD。\n"
                          "--data 文件夹（或环境变量 QUIZDRAW_DATA）使用另一个数据文件夹，题库、组别列表和设置都在其中。");
}

// A failure is one line whatever a file's names or cells hold.
QString oneLine(QString text)
{
    // The CRLF pair is replaced first; otherwise one line break would become two arrows.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("↵")).replace(u'\n', u'↵').replace(u'\r', u'↵');
}

int dispatch(const QStringList& args, const DataFolder& data, const ToolOutput& output)
{
    // The same usage text is an error when nothing was asked for, but normal output when help was
    // requested.
    if (args.isEmpty()) {
        output.err(usageText());
        return ExitStatus::Usage;
    }
    const QString name = args.front();
    if (name == QStringLiteral("--help") || name == QStringLiteral("-h") || name == QStringLiteral("help")) {
        output.out(usageText());
        return ExitStatus::Done;
    }
    if (name == QStringLiteral("--version")) {
        output.out(QStringLiteral("quizdraw-bank %1").arg(QStringLiteral(QUIZDRAW_VERSION)));
        return ExitStatus::Done;
    }
    const Command* command = findCommand(name);
    if (!command) {
        output.err(QStringLiteral("不认识的命令 %1。用 quizdraw-bank --help 查看所有命令。").arg(name));
        return ExitStatus::Usage;
    }
    Arguments parsed;
    parsed.data = data;
    parsed.paths = data.paths;
    QString error;
    // The command's name is skipped, so only its own arguments are parsed.
    if (!parseArguments(args.mid(1), *command, &parsed, &error))
        return command->fail(output, QStringLiteral("%1用 quizdraw-bank %2 --help 查看用法。").arg(error, name), ExitStatus::Usage);
    // Asked after parsing, because has() reads the parsed result, and before run(), so help never
    // starts the command.
    if (parsed.has(QStringLiteral("--help"))) {
        output.out(command->help);
        return ExitStatus::Done;
    }
    return command->run(*command, parsed, output);
}

ToolOutput oneLineErrors(const ToolOutput& given)
{
    ToolOutput output = given;
    // The wrapper refers to given instead of copying it, so the result must not outlive that
    // object; the callers use it only within their own call.
    output.err = [&given](const QString& text) {
        // The usage text is the one message meant to span lines.
        given.err(text.startsWith(QStringLiteral("用法")) ? text : oneLine(text));
    };
    return output;
}

// Whether args run a command, which needs its data folder; help and the
// version are shown without touching any folder.
bool runsCommand(const QStringList& args)
{
    static const QStringList shownOnly = {QStringLiteral("--help"), QStringLiteral("-h"), QStringLiteral("help"),
                                          QStringLiteral("--version")};
    if (args.isEmpty() || shownOnly.contains(args.front()))
        return false;
    // What follows a bare -- is not an option: with X -- --help, only X is searched and the
    // command runs.
    const qsizetype end = args.indexOf(QStringLiteral("--"));
    const QStringList options = end < 0 ? args : args.first(end);
    return !options.contains(QStringLiteral("--help")) && !options.contains(QStringLiteral("-h"));
}

} // namespace

int runBankTool(const QStringList& args, const ProgramPaths& paths, const ToolOutput& given)
{
    DataFolder data;
    data.paths = paths;
    data.folder = paths.dataFolder();
    return runBankTool(args, data, given);
}

int runBankTool(const QStringList& args, const DataFolder& data, const ToolOutput& given)
{
    const ToolOutput output = oneLineErrors(given);
    return dispatch(args, data, output);
}

int runBankToolFrom(const QStringList& given, DataFolderSources sources, const ToolOutput& io)
{
    const ToolOutput output = oneLineErrors(io);
    // --data belongs to every command, so it may stand before the command too.
    QStringList args;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QString& a = given[i];
        // The separator and everything after it are copied unchanged, so a later --data there
        // stays an ordinary argument.
        if (a == QStringLiteral("--")) {
            args << given.mid(i);
            break;
        }
        if (a == QStringLiteral("--data") || a.startsWith(QStringLiteral("--data="))) {
            // --data alone has 6 characters, so anything longer that got here has the = form. For
            // --data=x, mid(7) gives x; for --data= it gives an empty text, refused below.
            const bool inlineValue = a.size() > 6;
            if (!inlineValue && i + 1 >= given.size()) {
                output.err(QStringLiteral("选项 --data 后面缺少文件夹。用 quizdraw-bank --help 查看用法。"));
                return ExitStatus::Usage;
            }
            // The separate form also consumes the next argument. If the option is repeated, the
            // last folder wins.
            sources.option = inlineValue ? a.mid(7) : given[++i];
            if (sources.option.isEmpty()) {
                output.err(QStringLiteral("选项 --data 的文件夹是空的。请写出文件夹的路径。"));
                return ExitStatus::Usage;
            }
            continue;
        }
        args << a;
    }
    const DataFolder data = chooseDataFolder(sources);
    if (runsCommand(args)) {
        QString error;
        QString notice;
        // Null for an unknown name; the folder is still opened, and dispatch() reports the name
        // afterwards.
        const Command* command = findCommand(args.front());
        // A reading command still fills a new folder as a first start does,
        // where it can; where it cannot, it reads what is there.
        const bool opened = openDataFolder(data, &error, &notice);
        // The failed opening has already set error, so it is cleared once the folder proves
        // readable and the command may go on.
        if (!opened && command && command->readsOnly && dataFolderReadable(data, &error)) {
            error.clear();
        } else if (!opened) {
            output.err(error);
            return ExitStatus::Usage;
        }
        // Sent to the error output, so it does not mix with the command's results.
        if (!notice.isEmpty())
            output.err(notice);
    }
    return dispatch(args, data, output);
}
