#include "tools/BankTool.h"

#include "core/ContestRecord.h"
#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/DisplaySettingsFile.h"
#include "formats/Export.h"
#include "formats/FirstStart.h"
#include "core/GroupListFile.h"
#include "core/ProgramPaths.h"
#include "formats/Import.h"
#include "core/QuestionStore.h"
#include "core/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

#include <sqlite3.h>

#include <algorithm>

namespace {

enum Status { Done = 0, Failed = 1, Usage = 2, ProblemsFound = 3 };

const QString kBankOption = QStringLiteral("  --bank 路径   题库文件，默认是数据文件夹里的 数据库.db（where 显示它在哪里）\n");

const QString kUsage = QStringLiteral(
    "用法：quizdraw-bank 命令 [选项]\n"
    "命令：\n"
    "  import 文件       从 CSV、Excel 工作簿（.xlsx、.xls）、OpenDocument 表格（.ods）或 Access 数据库导入题目\n"
    "  export 文件       把题库导出为 .csv 或 .xlsx\n"
    "  template 文件     写出一个可填写的空白题目表（.csv 或 .xlsx）\n"
    "  list              列出各组的题数、未抽题数和预设的题\n"
    "  reset             把题目重置为未抽\n"
    "  passwd            修改题库的密码\n"
    "  check             检查题库里的问题\n"
    "  groups            查看组别列表，groups add / groups remove 增删组别\n"
    "  where             显示正在使用的数据文件夹和其中各文件的路径\n"
    "每个命令都可加 --bank 路径 指定题库文件（默认是数据文件夹里的 数据库.db），\n"
    "加 --help（或 -h）查看该命令的说明；--version 显示版本。题库密码取自设置 QUIZDRAW_BANK_PASSWORD。\n"
    "--data 文件夹（或环境变量 QUIZDRAW_DATA）使用另一个数据文件夹，题库、组别列表和设置都在其中。");

struct Command {
    QString help;
    QStringList valueOptions;
    QStringList flagOptions;
    int minPositional = 0;
    int maxPositional = 0;
    QString positionalHint;
};

// Shown relative to the current directory when the file lies under it, as
// the presenter typed it; otherwise in full.
QString shownPath(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString relative = QDir::current().relativeFilePath(absolute);
    return relative.startsWith(QStringLiteral("..")) ? absolute : relative;
}

struct Arguments {
    DataFolder data;
    ProgramPaths paths;
    QStringList positional;
    QHash<QString, QString> values;
    QSet<QString> flags;

    bool has(const QString& flag) const { return flags.contains(flag); }
    QString bankPath() const
    {
        return values.contains(QStringLiteral("--bank")) ? values.value(QStringLiteral("--bank")) : paths.bankFile();
    }
};

// Splits args by the options a command knows; *error names what is wrong.
bool parseArguments(const QStringList& args, const Command& command, Arguments* parsed, QString* error)
{
    const QStringList values = command.valueOptions + QStringList{QStringLiteral("--bank")};
    const QStringList flags = command.flagOptions + QStringList{QStringLiteral("--help")};
    bool onlyPositional = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!onlyPositional && a == QStringLiteral("-h")) {
            parsed->flags.insert(QStringLiteral("--help"));
            continue;
        }
        if (onlyPositional || !a.startsWith(QStringLiteral("--"))) {
            parsed->positional << a;
            continue;
        }
        if (a == QStringLiteral("--")) {
            onlyPositional = true;
            continue;
        }
        QString name = a;
        QString value;
        bool inlineValue = false;
        if (const qsizetype eq = a.indexOf(u'='); eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
            inlineValue = true;
        }
        if (values.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    *error = QStringLiteral("选项 %1 后面缺少值。").arg(name);
                    return false;
                }
                value = args[++i];
            }
            parsed->values.insert(name, value);
        } else if (flags.contains(name) && !inlineValue) {
            parsed->flags.insert(name);
        } else {
            *error = QStringLiteral("不认识的选项 %1。").arg(a);
            return false;
        }
    }
    if (parsed->has(QStringLiteral("--help")))
        return true;
    if (parsed->positional.size() < command.minPositional || parsed->positional.size() > command.maxPositional) {
        *error = command.maxPositional == 0
            ? QStringLiteral("这个命令不需要 %1 这样的参数。").arg(parsed->positional.join(u' '))
            : QStringLiteral("需要且只需要一个%1。").arg(command.positionalHint);
        return false;
    }
    return true;
}

enum class Use { Read, Write };

bool openBank(const Arguments& a, DatabaseConnection* connection, QString* error, Use use = Use::Read)
{
    if (!connection->open(a.bankPath(), bankPassword(), error) || !verifyQuestionTable(*connection, error))
        return false;
    if (use == Use::Write && connection->isReadOnly()) {
        *error = readOnlyReasonText(connection->readOnlyReason(), a.bankPath())
            + QStringLiteral("题库没有改动。请把题库放到可以写入的地方再运行。");
        connection->close();
        return false;
    }
    return true;
}

// ---- the group list --------------------------------------------------------

// The bank's groups in the order their first question was imported, with
// how many questions each has. A bank file that does not exist has none.
bool bankGroups(const QString& bankPath, QStringList* order, QHash<QString, int>* counts, QString* error)
{
    if (!QFileInfo::exists(bankPath))
        return true;
    DatabaseConnection connection;
    if (!connection.open(bankPath, bankPassword(), error) || !verifyQuestionTable(connection, error))
        return false;
    StatementHandle select = connection.prepare(
        "SELECT \"组别\", count(*) FROM \"题库\" GROUP BY \"组别\" ORDER BY min(rowid)", error);
    if (!select)
        return false;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const QString group = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0)),
                                                sqlite3_column_bytes(select.get(), 0));
        *order << group;
        counts->insert(group, sqlite3_column_int(select.get(), 1));
    }
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("读取题库 %1 的组别失败%2。")
                     .arg(QFileInfo(bankPath).absoluteFilePath(), sqliteErrorText(connection.handle(), rc));
        return false;
    }
    return true;
}

// The groups as the program's chooser lists them.
QStringList listedGroups(const QString& listPath)
{
    return splitGroups(readGroupListFile(listPath).text);
}

// A name as it can be typed back into a shell.
QString typable(const QString& name)
{
    static const QString plain = QStringLiteral("-_./:+,=@%");
    const bool safe = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() > 0x7F || c.isLetterOrNumber() || plain.contains(c);
    });
    return safe ? name : u'\'' + QString(name).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
}

// After an import: names the bank's groups the group list leaves out (the
// program cannot draw their questions) or, with add, appends them.
int keepGroupListInStep(const QString& bankPath, const QString& listPath, bool add, const ToolOutput& io)
{
    QStringList order;
    QHash<QString, int> counts;
    QString error;
    if (!bankGroups(bankPath, &order, &counts, &error)) {
        io.err(QStringLiteral("导入已完成，但无法检查组别列表：%1").arg(error));
        return Failed;
    }
    const QStringList listed = listedGroups(listPath);
    QStringList missing;
    for (const QString& group : order)
        if (!group.isEmpty() && !listed.contains(group))
            missing << group;
    if (missing.isEmpty())
        return Done;
    const QString listFile = shownPath(listPath);
    if (add) {
        if (!appendGroups(listPath, missing, &error)) {
            io.err(QStringLiteral("导入已完成，但组别没有加进组别列表：%1").arg(error));
            return Failed;
        }
        io.out(QStringLiteral("已把组别 %1 加进组别列表 %2").arg(missing.join(QStringLiteral("、")), listFile));
        return Done;
    }
    QStringList typed;
    for (const QString& group : missing)
        typed << typable(group);
    io.out(QStringLiteral("这些组别不在组别列表中，程序里选不到：%1。要加进组别列表 %2，请运行 quizdraw-bank groups add %3，"
                          "或导入时加 --add-groups。")
               .arg(missing.join(QStringLiteral("、")), listFile, typed.join(u' ')));
    return Done;
}

const Command kGroups{
    QStringLiteral("用法：quizdraw-bank groups [add 组别… | remove 组别… [--force]] [--bank 路径]\n"
                   "组别列表文件（程序目录下 data/组别列表.txt）决定程序的组别下拉框里有哪些组别。\n"
                   "  groups               列出组别列表里的组别和各组在题库里的题数，\n"
                   "                       以及题库里有、列表里没有的组别\n"
                   "  groups add 组别…     把这些组别加到列表末尾（列表里已有的跳过）\n"
                   "  groups remove 组别…  从列表中删去这些组别；题库里还有这个组别的题时不删\n"
                   "  --force              题库里还有题也删去（只改列表，题目留在题库里）\n")
        + kBankOption
        + QStringLiteral("列表保持原来的编码（GBK 或 UTF-8）和行尾；先写好新文件再替换旧文件，写坏时旧文件不变。"),
    {},
    {QStringLiteral("--force")},
    0, 100000, QStringLiteral("组别")};

int groupsCommand(const Arguments& a, const ToolOutput& io)
{
    const QString path = a.paths.groupListFile();
    const QString listFile = shownPath(path);
    const QString action = a.positional.value(0);
    const QStringList names = a.positional.mid(1);
    QStringList order;
    QHash<QString, int> counts;
    QString error;

    if (action.isEmpty()) {
        if (!QFileInfo::exists(path))
            io.out(QStringLiteral("找不到组别列表文件 %1：程序的组别下拉框会是空的。用 quizdraw-bank groups add 组别 新建它。")
                       .arg(listFile));
        const bool haveBank = bankGroups(a.bankPath(), &order, &counts, &error);
        const DecodedText text = readGroupListFile(path);
        const QStringList listed = QFileInfo::exists(path) ? splitGroups(text.text) : QStringList{};
        if (QFileInfo::exists(path))
            io.out(QStringLiteral("组别列表 %1（%2 编码）：%3 个组别")
                       .arg(listFile, text.encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK"))
                       .arg(listed.size()));
        for (const QString& group : listed) {
            const QString name = group.isEmpty() ? QStringLiteral("（空行）") : group;
            if (!haveBank)
                io.out(QStringLiteral("  %1").arg(name));
            else if (counts.value(group) > 0)
                io.out(QStringLiteral("  %1：题库里 %2 道题").arg(name).arg(counts.value(group)));
            else
                io.out(QStringLiteral("  %1：题库里没有这个组别的题").arg(name));
        }
        if (!haveBank) {
            io.out(QStringLiteral("（没有显示各组题数：%1）").arg(error));
            return Done;
        }
        QStringList missing;
        for (const QString& group : order)
            if (!group.isEmpty() && !listed.contains(group))
                missing << group;
        if (!missing.isEmpty())
            io.out(QStringLiteral("这些组别不在组别列表中，程序里选不到：%1。用 quizdraw-bank groups add 组别 把它们加进来。")
                       .arg(missing.join(QStringLiteral("、"))));
        return Done;
    }

    auto fail = [&](const QString& why, int status = Failed) {
        io.err(QStringLiteral("修改组别列表失败：%1").arg(why));
        return status;
    };
    if (action != QStringLiteral("add") && action != QStringLiteral("remove"))
        return fail(QStringLiteral("不认识的操作 %1：只能是 add 或 remove。用 quizdraw-bank groups --help 查看用法。").arg(action), Usage);
    if (names.isEmpty())
        return fail(QStringLiteral("groups %1 后面要写至少一个组别。").arg(action), Usage);
    for (const QString& name : names)
        if (name.trimmed().isEmpty() || name.contains(u'\r') || name.contains(u'\n'))
            return fail(QStringLiteral("组别名不能是空的，也不能含换行。"), Usage);
    if (action != QStringLiteral("remove") && a.has(QStringLiteral("--force")))
        return fail(QStringLiteral("--force 只用于 groups remove。"), Usage);

    const QStringList listed = QFileInfo::exists(path) ? listedGroups(path) : QStringList{};
    if (action == QStringLiteral("add")) {
        QStringList added, already;
        for (const QString& name : names) {
            if (listed.contains(name) || added.contains(name))
                already << name;
            else
                added << name;
        }
        if (!added.isEmpty() && !appendGroups(path, added, &error))
            return fail(error);
        if (!added.isEmpty())
            io.out(QStringLiteral("已把组别 %1 加进组别列表 %2").arg(added.join(QStringLiteral("、")), listFile));
        if (!already.isEmpty())
            io.out(QStringLiteral("组别 %1 已经在组别列表里，没有重复添加").arg(already.join(QStringLiteral("、"))));
        return Done;
    }

    QStringList unknown;
    for (const QString& name : names)
        if (!listed.contains(name))
            unknown << QStringLiteral("“%1”").arg(name);
    if (!unknown.isEmpty())
        return fail(QStringLiteral("组别列表 %1 里没有 %2，什么也没有删。用 quizdraw-bank groups 查看列表里的组别。")
                        .arg(QFileInfo(path).absoluteFilePath(), unknown.join(QStringLiteral("、"))));
    if (!a.has(QStringLiteral("--force"))) {
        if (!bankGroups(a.bankPath(), &order, &counts, &error))
            return fail(QStringLiteral("%1 无法确认这些组别在题库里没有题，什么也没有删；确实要删请加 --force。").arg(error));
        QStringList used;
        for (const QString& name : names)
            if (counts.value(name) > 0)
                used << QStringLiteral("“%1”（%2 道题）").arg(name).arg(counts.value(name));
        if (!used.isEmpty())
            return fail(QStringLiteral("题库 %1 里还有组别 %2 的题，删去后程序里就选不到它们，什么也没有删。"
                                       "确实要删请加 --force（题目仍留在题库里）。")
                            .arg(QFileInfo(a.bankPath()).absoluteFilePath(), used.join(QStringLiteral("、"))));
    }
    if (!removeGroups(path, names, &error))
        return fail(error);
    io.out(QStringLiteral("已从组别列表 %1 删去组别 %2").arg(listFile, names.join(QStringLiteral("、"))));
    return Done;
}

// ---- import ----------------------------------------------------------------

const Command kImport{
    QStringLiteral("用法：quizdraw-bank import 文件 [--replace | --append] [--sheet 工作表] [--table 表] [--bank 路径]\n"
                   "把文件里的题目导入题库；题库文件不存在时会新建。\n"
                   "文件可以是 CSV（UTF-8 或 GBK/GB18030）、Excel 工作簿（.xlsx、.xls）、OpenDocument 表格（.ods）\n"
                   "或 Access 数据库（.mdb/.accdb），按文件内容识别，不看扩展名。\n"
                   "设成日期或时间格式的单元格按表格里显示的样子导入，如 2024-01-01、13:45:00。\n"
                   "第一行（Access 为各列）是列名：题号、组别、是否主观题、题型、题干、选项一至选项四、答案、\n"
                   "是否抽过、是否作弊一至是否作弊三，顺序不限；组别、题干、答案必须有，没有题号时按顺序编号。\n"
                   "是否列可填 是/否、1/0、TRUE/FALSE、Y/N 或勾选框，留空表示否。\n"
                   "  --replace     先清空题库里原有的题目再导入\n"
                   "  --append      导入的题目加在原有题目后面\n"
                   "  --sheet 名称  工作簿里要导入的工作表，默认是“题库”，没有时取第一张\n"
                   "  --table 名称  Access 数据库里要导入的表，默认是“题库”\n"
                   "  --add-groups  把题库里有、组别列表（程序目录下 data/组别列表.txt）里没有的组别加进列表\n"
                   "导入后会列出题库里有、组别列表里没有的组别：程序里选不到它们的题。\n")
        + kBankOption
        + QStringLiteral("题库里已有题目时，必须选 --replace 或 --append 之一。任何一处有错都不会改动题库。"),
    {QStringLiteral("--sheet"), QStringLiteral("--table")},
    {QStringLiteral("--replace"), QStringLiteral("--append"), QStringLiteral("--add-groups")},
    1, 1, QStringLiteral("要导入的文件，例如 quizdraw-bank import 题目.xlsx")};

int importCommand(const Arguments& a, const ToolOutput& io)
{
    const bool replace = a.has(QStringLiteral("--replace"));
    const bool append = a.has(QStringLiteral("--append"));
    if (replace && append) {
        io.err(QStringLiteral("导入失败：--replace 和 --append 只能选一个。"));
        return Usage;
    }
    const ImportMode mode = replace ? ImportMode::Replace : append ? ImportMode::Append : ImportMode::Refuse;
    ReadOptions options;
    options.sheet = a.values.value(QStringLiteral("--sheet"));
    options.table = a.values.value(QStringLiteral("--table"));

    ImportProgress progress;
    bool progressShown = false;
    if (io.progress) {
        progress = [&](qint64 done, qint64 total) {
            // Small files finish before a progress line could help.
            if (std::max(done, total) < 20000)
                return;
            progressShown = true;
            io.progress(total > 0 ? QStringLiteral("正在写入题库：%1 / %2 道题").arg(done).arg(total)
                                  : QStringLiteral("正在写入题库：已写入 %1 道题").arg(done));
        };
    }
    const QString bank = a.bankPath();
    int imported = 0;
    QString error;
    const bool ok = importFileIntoBank(a.positional.front(), options, bank, bankPassword(), mode, &imported, &error,
                                       progress);
    if (progressShown)
        io.progress(QString());
    if (!ok) {
        io.err(QStringLiteral("导入失败：%1").arg(error));
        return Failed;
    }
    io.out(QStringLiteral("已导入 %1 道题到 %2").arg(imported).arg(shownPath(bank)));
    return keepGroupListInStep(bank, a.paths.groupListFile(), a.has(QStringLiteral("--add-groups")), io);
}

// ---- export and template ----------------------------------------------------

const Command kExport{
    QStringLiteral("用法：quizdraw-bank export 文件.csv|文件.xlsx [--overwrite] [--bank 路径]\n"
                   "把题库里的全部题目连同表头写到文件里，格式按扩展名：\n"
                   "  .csv   UTF-8 文本（带 BOM），表格软件可直接打开\n"
                   "  .xlsx  Excel 工作簿，工作表名为“题库”\n"
                   "导出的文件改好后可用 import --replace 导回。\n"
                   "  --overwrite  文件已存在时覆盖它\n")
        + kBankOption,
    {},
    {QStringLiteral("--overwrite")},
    1, 1, QStringLiteral("要写出的文件，例如 quizdraw-bank export 题目.xlsx")};

bool refuseExisting(const Arguments& a, const QString& path, const QString& failed, const ToolOutput& io)
{
    if (QFileInfo::exists(path) && !a.has(QStringLiteral("--overwrite"))) {
        io.err(QStringLiteral("%1：文件 %2 已经存在。要覆盖它请加 --overwrite，或换个文件名。")
                   .arg(failed, QFileInfo(path).absoluteFilePath()));
        return true;
    }
    return false;
}

int exportCommand(const Arguments& a, const ToolOutput& io)
{
    const QString target = a.positional.front();
    const QString failed = QStringLiteral("导出失败");
    if (refuseExisting(a, target, failed, io))
        return Failed;
    DatabaseConnection connection;
    qint64 count = 0;
    QString error;
    if (!openBank(a, &connection, &error) || !exportBank(connection, target, &count, &error)) {
        io.err(QStringLiteral("%1：%2").arg(failed, error));
        return Failed;
    }
    io.out(QStringLiteral("已导出 %1 道题到 %2").arg(count).arg(shownPath(target)));
    return Done;
}

const Command kTemplate{
    QStringLiteral("用法：quizdraw-bank template 文件.xlsx|文件.csv [--overwrite]\n"
                   "写出一个题目表：表头和一道示例题。填好后用 import 导入。\n"
                   "  --overwrite  文件已存在时覆盖它\n"
                   "（--bank 可以写，但这个命令不用题库。）"),
    {},
    {QStringLiteral("--overwrite")},
    1, 1, QStringLiteral("要写出的文件，例如 quizdraw-bank template 题目.xlsx")};

int templateCommand(const Arguments& a, const ToolOutput& io)
{
    const QString target = a.positional.front();
    const QString failed = QStringLiteral("写出模板失败");
    if (refuseExisting(a, target, failed, io))
        return Failed;
    QString error;
    if (!writeTemplate(target, &error)) {
        io.err(QStringLiteral("%1：%2").arg(failed, error));
        return Failed;
    }
    io.out(QStringLiteral("已写出题目模板 %1（表头和一道示例题）").arg(shownPath(target)));
    return Done;
}

// ---- list ------------------------------------------------------------------

const Command kList{
    QStringLiteral("用法：quizdraw-bank list [--bank 路径]\n"
                   "列出题库里每个组别的题数和未抽的题数，以及预设（是否作弊一至三）标记的题。\n")
        + kBankOption,
    {}, {}, 0, 0, {}};

QString excerpt(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return shown.size() > 24 ? shown.left(24) + QStringLiteral("…") : shown;
}

int listCommand(const Arguments& a, const ToolOutput& io)
{
    DatabaseConnection connection;
    QList<QuestionRow> rows;
    QString error;
    if (!openBank(a, &connection, &error) || !readAllQuestions(connection, &rows, &error)) {
        io.err(QStringLiteral("列出失败：%1").arg(error));
        return Failed;
    }
    // Groups in the order their first question was imported.
    QStringList order;
    QHash<QString, std::pair<int, int>> counts;
    int undrawn = 0;
    for (const QuestionRow& row : rows) {
        if (!counts.contains(row.group))
            order << row.group;
        auto& c = counts[row.group];
        ++c.first;
        if (!row.drawn) {
            ++c.second;
            ++undrawn;
        }
    }
    io.out(QStringLiteral("题库 %1：共 %2 道题，未抽 %3 道，%4 个组别")
               .arg(shownPath(a.bankPath()))
               .arg(rows.size())
               .arg(undrawn)
               .arg(order.size()));
    for (const QString& group : order)
        io.out(QStringLiteral("  %1：共 %2 道，未抽 %3 道")
                   .arg(group.isEmpty() ? QStringLiteral("（空组别）") : group)
                   .arg(counts[group].first)
                   .arg(counts[group].second));
    const QStringList presetNames = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    for (int k = 0; k < 3; ++k) {
        QStringList flagged;
        for (const QuestionRow& row : rows)
            if (row.presets[k])
                flagged << QStringLiteral("%1 第 %2 题%3「%4」")
                               .arg(row.group, row.number, row.drawn ? QStringLiteral("（已抽）") : QString(),
                                    excerpt(row.stem));
        io.out(QStringLiteral("预设%1（是否作弊%1）：%2")
                   .arg(presetNames[k], flagged.isEmpty() ? QStringLiteral("无") : flagged.join(QStringLiteral("；"))));
    }
    return Done;
}

// ---- reset -----------------------------------------------------------------

const Command kReset{
    QStringLiteral("用法：quizdraw-bank reset [--group 组别] [--bank 路径]\n"
                   "把题目的“是否抽过”改回否，让它们可以再被抽到。\n"
                   "  --group 组别  只重置这个组别的题，默认重置全部\n")
        + kBankOption,
    {QStringLiteral("--group")}, {}, 0, 0, {}};

int resetCommand(const Arguments& a, const ToolOutput& io)
{
    DatabaseConnection connection;
    QString error;
    const bool oneGroup = a.values.contains(QStringLiteral("--group"));
    const QString group = a.values.value(QStringLiteral("--group"));
    auto fail = [&](const QString& why) {
        io.err(QStringLiteral("重置失败：%1").arg(why));
        return Failed;
    };
    if (!openBank(a, &connection, &error, Use::Write))
        return fail(error);

    if (oneGroup) {
        StatementHandle exists = connection.prepare("SELECT count(*) FROM \"题库\" WHERE \"组别\" = ?", &error);
        if (!exists)
            return fail(error);
        const QByteArray name = group.toUtf8();
        sqlite3_bind_text(exists.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(exists.get()) != SQLITE_ROW)
            return fail(sqliteErrorText(connection.handle(), sqlite3_errcode(connection.handle())));
        if (sqlite3_column_int(exists.get(), 0) == 0)
            return fail(QStringLiteral("题库 %1 里没有组别“%2”的题。用 quizdraw-bank list 查看有哪些组别。")
                            .arg(QFileInfo(a.bankPath()).absoluteFilePath(), group));
    }

    int changed = 0;
    if (!resetDrawnMarks(connection, oneGroup ? &group : nullptr, &changed, &error))
        return fail(error);
    // The reset stands even when the record cannot say so; the presenter is told.
    if (!ContestRecord(contestRecordFileBeside(a.bankPath())).recordReset(oneGroup ? &group : nullptr, &error))
        io.err(error);
    io.out(oneGroup ? QStringLiteral("已把组别“%1”的 %2 道题重置为未抽").arg(group).arg(changed)
                    : QStringLiteral("已把 %1 道题重置为未抽").arg(changed));
    return Done;
}

// ---- passwd ----------------------------------------------------------------

const Command kPasswd{
    QStringLiteral("用法：quizdraw-bank passwd [--new-password-env 变量名 | --migrate] [--bank 路径]\n"
                   "修改题库文件的密码。当前密码取自设置 QUIZDRAW_BANK_PASSWORD（未设置时为默认密码）。\n"
                   "新密码在终端上输入两次（不显示），或取自 --new-password-env 指定的环境变量。\n"
                   "改好后，程序和本工具都要用新密码：请把设置 QUIZDRAW_BANK_PASSWORD 改为新密码。\n"
                   "  --migrate  不改密码，把 SQLCipher 4 自身格式的题库转换为 SQLCipher 3 和 4 都能读的格式\n"
                   "             （需要在装有 SQLCipher 4 的电脑上运行）\n")
        + kBankOption,
    {QStringLiteral("--new-password-env")}, {QStringLiteral("--migrate")}, 0, 0, {}};

int migrateCommand(const Arguments& a, const ToolOutput& io)
{
    auto fail = [&](const QString& why) {
        io.err(QStringLiteral("转换格式失败：%1").arg(why));
        return Failed;
    };
    if (a.values.contains(QStringLiteral("--new-password-env")))
        return fail(QStringLiteral("--migrate 只转换格式、不改密码，不能和 --new-password-env 一起用。"
                                   "请先转换，再运行 quizdraw-bank passwd 改密码。"));
    bool converted = false;
    QString error;
    if (!convertToCompatibleFormat(a.bankPath(), bankPassword(), &converted, &error))
        return fail(error);
    io.out(converted ? QStringLiteral("已把题库 %1 转换为 SQLCipher 3 和 4 都能读的格式，密码没有改变。")
                           .arg(shownPath(a.bankPath()))
                     : QStringLiteral("题库 %1 已经是 SQLCipher 3 和 4 都能读的格式，不需要转换。")
                           .arg(shownPath(a.bankPath())));
    return Done;
}

int passwdCommand(const Arguments& a, const ToolOutput& io)
{
    auto fail = [&](const QString& why) {
        io.err(QStringLiteral("修改密码失败：%1").arg(why));
        return Failed;
    };
    if (a.has(QStringLiteral("--migrate")))
        return migrateCommand(a, io);
    DatabaseConnection connection;
    QString error;
    if (!openBank(a, &connection, &error, Use::Write))
        return fail(error);

    QString password;
    if (a.values.contains(QStringLiteral("--new-password-env"))) {
        const QString variable = a.values.value(QStringLiteral("--new-password-env"));
        password = qEnvironmentVariable(variable.toLocal8Bit().constData());
        if (password.isEmpty())
            return fail(QStringLiteral("环境变量 %1 没有设置或是空的。请先设置它为新密码。").arg(variable));
    } else {
        if (!io.readSecret)
            return fail(QStringLiteral("没有终端可以输入新密码。请用 --new-password-env 变量名 给出新密码。"));
        const std::optional<QString> first = io.readSecret(QStringLiteral("新密码："));
        if (!first)
            return fail(QStringLiteral("没有终端可以输入新密码。请用 --new-password-env 变量名 给出新密码。"));
        const std::optional<QString> second = io.readSecret(QStringLiteral("再输入一次新密码："));
        if (!second || *first != *second)
            return fail(QStringLiteral("两次输入的新密码不一样，密码没有修改。请重新运行 passwd。"));
        password = *first;
        if (password.isEmpty())
            return fail(QStringLiteral("新密码不能是空的，密码没有修改。"));
    }

    const QByteArray key = password.toUtf8();
    const int rc = sqlite3_rekey(connection.handle(), key.constData(), int(key.size()));
    const QString file = QFileInfo(a.bankPath()).absoluteFilePath();
    if (rc != SQLITE_OK)
        return fail(QStringLiteral("题库 %1 重新加密失败%2，密码没有修改。").arg(file, sqliteErrorText(connection.handle(), rc)));
    connection.close();
    // Proves the file opens with the new password before saying so.
    DatabaseConnection check;
    if (!check.open(a.bankPath(), password, &error) || !verifyQuestionTable(check, &error))
        return fail(QStringLiteral("题库 %1 用新密码打不开（%2）。").arg(file, error));
    io.out(QStringLiteral("已修改题库 %1 的密码。请把设置 QUIZDRAW_BANK_PASSWORD 改为新密码，程序才能打开题库。")
               .arg(shownPath(a.bankPath())));
    return Done;
}

// ---- check -----------------------------------------------------------------

const Command kCheck{
    QStringLiteral("用法：quizdraw-bank check [--bank 路径]\n"
                   "打开题库，检查题目表和各列是否齐全，并报告：题干或答案为空的题、同一组别里重复的题号、\n"
                   "题库里有但组别列表文件（程序目录下 data/组别列表.txt）没有的组别，以及反过来的情况；\n"
                   "显示设置文件（data/字号大小.ini）里不是 1 到 2000 之间整数的尺寸。\n"
                   "没有问题时退出码为 0，发现问题时为 3，无法检查时为 1。\n")
        + kBankOption,
    {}, {}, 0, 0, {}};

int checkCommand(const Arguments& a, const ToolOutput& io)
{
    DatabaseConnection connection;
    QList<QuestionRow> rows;
    QString error;
    if (!openBank(a, &connection, &error) || !readAllQuestions(connection, &rows, &error)) {
        io.err(QStringLiteral("检查失败：%1").arg(error));
        return Failed;
    }
    QStringList problems;
    auto where = [](const QuestionRow& row, int ordinal) {
        return QStringLiteral("第 %1 道题（组别“%2”，题号 %3）").arg(ordinal).arg(row.group, row.number);
    };
    QHash<QString, QMap<QString, int>> numbers; // group -> number -> count
    QStringList bankGroups;
    for (int i = 0; i < rows.size(); ++i) {
        const QuestionRow& row = rows[i];
        if (row.stem.trimmed().isEmpty())
            problems << QStringLiteral("%1的题干是空的").arg(where(row, i + 1));
        if (row.answer.trimmed().isEmpty())
            problems << QStringLiteral("%1的答案是空的").arg(where(row, i + 1));
        if (!numbers.contains(row.group))
            bankGroups << row.group;
        ++numbers[row.group][row.number];
    }
    for (const QString& group : bankGroups)
        for (auto it = numbers[group].cbegin(); it != numbers[group].cend(); ++it)
            if (it.value() > 1)
                problems << QStringLiteral("组别“%1”里题号 %2 出现了 %3 次").arg(group, it.key()).arg(it.value());

    const QString listFile = QFileInfo(a.paths.groupListFile()).absoluteFilePath();
    QStringList listed;
    if (QFileInfo::exists(listFile)) {
        for (const QString& g : splitGroups(readGroupListFile(listFile).text))
            if (!g.isEmpty())
                listed << g;
    } else {
        problems << QStringLiteral("找不到组别列表文件 %1，程序的组别下拉框会是空的").arg(listFile);
    }
    if (QFileInfo::exists(listFile)) {
        for (const QString& g : bankGroups)
            if (!listed.contains(g))
                problems << QStringLiteral("题库里的组别“%1”不在组别列表文件 %2 里，程序里选不到它").arg(g, listFile);
        for (const QString& g : listed)
            if (!numbers.contains(g))
                problems << QStringLiteral("组别列表文件里的“%1”在题库里没有题").arg(g);
    }

    problems << invalidDisplaySizes(a.paths.displaySettingsFile());

    io.out(QStringLiteral("题库 %1：题目表和各列齐全，共 %2 道题，%3 个组别")
               .arg(shownPath(a.bankPath()))
               .arg(rows.size())
               .arg(bankGroups.size()));
    // Reminders do not make the bank faulty: the exit status stays as it is.
    if (bankPasswordIsDefault())
        io.out(QStringLiteral("提醒：题库还在用默认密码，拿到题库文件的人都能打开它。请用 quizdraw-bank passwd "
                              "设置新密码，再把设置 QUIZDRAW_BANK_PASSWORD 改为新密码。"));
    if (connection.cipherFormat() == CipherFormat::Sqlcipher4)
        io.out(QStringLiteral("提醒：题库用的是 SQLCipher 4 自身的格式，装 SQLCipher 3 的电脑（如 Debian 12）打不开它。"
                              "请用 quizdraw-bank passwd --migrate 把它转换为两者都能读的格式。"));
    if (connection.isReadOnly())
        io.out(QStringLiteral("提醒：%1抽题程序只能读它，不会记录抽过的题。")
                   .arg(readOnlyReasonText(connection.readOnlyReason(), a.bankPath())));
    for (const QString& p : problems)
        io.out(QStringLiteral("问题：%1").arg(p));
    io.out(problems.isEmpty() ? QStringLiteral("没有发现问题")
                              : QStringLiteral("发现 %1 个问题").arg(problems.size()));
    return problems.isEmpty() ? Done : ProblemsFound;
}

// ---- where ------------------------------------------------------------------

const Command kWhere{
    QStringLiteral("用法：quizdraw-bank where [--bank 路径]\n"
                   "显示正在使用的数据文件夹、为什么是它，以及其中每个文件的路径。\n")
        + kBankOption,
    {}, {}, 0, 0, {}};

int whereCommand(const Arguments& a, const ToolOutput& io)
{
    auto full = [](const QString& path) { return QFileInfo(path).absoluteFilePath(); };
    io.out(QStringLiteral("数据文件夹：%1").arg(full(a.data.folder)));
    io.out(QStringLiteral("原因：%1").arg(dataFolderReasonText(a.data.reason)));
    io.out(QStringLiteral("题库：%1").arg(full(a.bankPath())));
    io.out(QStringLiteral("组别列表：%1").arg(full(a.paths.groupListFile())));
    io.out(QStringLiteral("字号和计时设置：%1").arg(full(a.paths.displaySettingsFile())));
    io.out(QStringLiteral("抽题记录：%1").arg(full(a.paths.contestRecordFile())));
    io.out(QStringLiteral("背景图片：%1").arg(full(a.paths.backgroundPicture())));
    io.out(QStringLiteral("题头图片：%1").arg(full(a.paths.headerPicture())));
    return Done;
}

struct Entry {
    const Command* command;
    int (*run)(const Arguments&, const ToolOutput&);
    QString failed;
};

const QHash<QString, Entry>& commands()
{
    static const QHash<QString, Entry> table = {
        {QStringLiteral("import"), {&kImport, importCommand, QStringLiteral("导入失败")}},
        {QStringLiteral("export"), {&kExport, exportCommand, QStringLiteral("导出失败")}},
        {QStringLiteral("template"), {&kTemplate, templateCommand, QStringLiteral("写出模板失败")}},
        {QStringLiteral("list"), {&kList, listCommand, QStringLiteral("列出失败")}},
        {QStringLiteral("reset"), {&kReset, resetCommand, QStringLiteral("重置失败")}},
        {QStringLiteral("passwd"), {&kPasswd, passwdCommand, QStringLiteral("修改密码失败")}},
        {QStringLiteral("check"), {&kCheck, checkCommand, QStringLiteral("检查失败")}},
        {QStringLiteral("groups"), {&kGroups, groupsCommand, QStringLiteral("修改组别列表失败")}},
        {QStringLiteral("where"), {&kWhere, whereCommand, QStringLiteral("查看数据文件夹失败")}},
    };
    return table;
}

} // namespace

namespace {

// A failure is one line whatever a file's names or cells hold.
QString oneLine(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("↵")).replace(u'\n', u'↵').replace(u'\r', u'↵');
}

int dispatch(const QStringList& args, const DataFolder& data, const ToolOutput& output);

ToolOutput oneLineErrors(const ToolOutput& given)
{
    ToolOutput output = given;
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
        if (a == QStringLiteral("--")) {
            args << given.mid(i);
            break;
        }
        if (a == QStringLiteral("--data") || a.startsWith(QStringLiteral("--data="))) {
            const bool inlineValue = a.size() > 6;
            if (!inlineValue && i + 1 >= given.size()) {
                output.err(QStringLiteral("选项 --data 后面缺少文件夹。用 quizdraw-bank --help 查看用法。"));
                return Usage;
            }
            sources.option = inlineValue ? a.mid(7) : given[++i];
            if (sources.option.isEmpty()) {
                output.err(QStringLiteral("选项 --data 的文件夹是空的。请写出文件夹的路径。"));
                return Usage;
            }
            continue;
        }
        args << a;
    }
    const DataFolder data = chooseDataFolder(sources);
    if (runsCommand(args)) {
        QString error;
        QString notice;
        if (!openDataFolder(data, &error, &notice)) {
            output.err(error);
            return Usage;
        }
        if (!notice.isEmpty())
            output.err(notice);
    }
    return dispatch(args, data, output);
}

namespace {

int dispatch(const QStringList& args, const DataFolder& data, const ToolOutput& output)
{
    if (args.isEmpty()) {
        output.err(kUsage);
        return Usage;
    }
    const QString name = args.front();
    if (name == QStringLiteral("--help") || name == QStringLiteral("-h") || name == QStringLiteral("help")) {
        output.out(kUsage);
        return Done;
    }
    if (name == QStringLiteral("--version")) {
        output.out(QStringLiteral("quizdraw-bank %1").arg(QStringLiteral(QUIZDRAW_VERSION)));
        return Done;
    }
    const auto found = commands().constFind(name);
    if (found == commands().cend()) {
        output.err(QStringLiteral("不认识的命令 %1。用 quizdraw-bank --help 查看所有命令。").arg(name));
        return Usage;
    }
    Arguments parsed;
    parsed.data = data;
    parsed.paths = data.paths;
    QString error;
    if (!parseArguments(args.mid(1), *found->command, &parsed, &error)) {
        output.err(QStringLiteral("%1：%2用 quizdraw-bank %3 --help 查看用法。").arg(found->failed, error, name));
        return Usage;
    }
    if (parsed.has(QStringLiteral("--help"))) {
        output.out(found->command->help);
        return Done;
    }
    return found->run(parsed, output);
}

} // namespace
