#include "tools/BankTool.h"

#include "bank/Database.h"
#include "bank/Import.h"
#include "bank/QuestionBank.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

const QString kUsage = QStringLiteral(
    "用法：quizdraw-bank 命令 [选项]\n"
    "命令：\n"
    "  import 文件    从 CSV 文件导入题目\n"
    "每个命令都可加 --bank 路径 指定题库文件（默认是当前目录下的 data/数据库.db），\n"
    "加 --help 查看该命令的说明。");

const QString kImportHelp = QStringLiteral(
    "用法：quizdraw-bank import 文件.csv [--bank 路径] [--replace | --append]\n"
    "把文件里的题目导入题库；题库文件不存在时会新建。\n"
    "文件第一行是列名（题号、组别、是否主观题、题型、题干、选项一至选项四、答案、\n"
    "是否抽过、是否作弊一至是否作弊三，顺序不限；组别、题干、答案必须有）。\n"
    "是否列可填 是/否、1/0、TRUE/FALSE、Y/N，留空表示否。\n"
    "  --replace  先清空题库里原有的题目再导入\n"
    "  --append   导入的题目加在原有题目后面\n"
    "题库里已有题目时，必须选 --replace 或 --append 之一。\n"
    "任何一行有错都不会写入题库。");

// Shown relative to the current directory when the bank lies under it, as
// the presenter typed it; otherwise in full.
QString shownPath(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString relative = QDir::current().relativeFilePath(absolute);
    return relative.startsWith(QStringLiteral("..")) ? absolute : relative;
}

struct Arguments {
    QStringList positional;
    QHash<QString, QString> values; // options that take a value
    QStringList flags;              // options that do not
};

// Splits args by the options a command knows; *error names an unknown one.
bool parseArguments(const QStringList& args, const QStringList& valueOptions, const QStringList& flagOptions,
                    Arguments* parsed, QString* error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QStringLiteral("--")) || a == QStringLiteral("--")) {
            parsed->positional << a;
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
        if (valueOptions.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    *error = QStringLiteral("选项 %1 后面缺少值。").arg(name);
                    return false;
                }
                value = args[++i];
            }
            parsed->values.insert(name, value);
        } else if (flagOptions.contains(name) && !inlineValue) {
            parsed->flags << name;
        } else {
            *error = QStringLiteral("不认识的选项 %1。用 --help 查看这个命令能用的选项。").arg(a);
            return false;
        }
    }
    return true;
}

QString bankPathOf(const Arguments& a)
{
    return a.values.contains(QStringLiteral("--bank")) ? a.values.value(QStringLiteral("--bank")) : bankFilePath();
}

int importCommand(const QStringList& args, const ToolOutput& io)
{
    Arguments a;
    QString error;
    if (!parseArguments(args, {QStringLiteral("--bank")},
                        {QStringLiteral("--replace"), QStringLiteral("--append"), QStringLiteral("--help")}, &a,
                        &error)) {
        io.err(QStringLiteral("导入失败：%1").arg(error));
        return 2;
    }
    if (a.flags.contains(QStringLiteral("--help"))) {
        io.out(kImportHelp);
        return 0;
    }
    if (a.positional.size() != 1) {
        io.err(QStringLiteral("导入失败：需要且只需要一个要导入的文件，例如 quizdraw-bank import 题目.csv。"));
        return 2;
    }
    const bool replace = a.flags.contains(QStringLiteral("--replace"));
    const bool append = a.flags.contains(QStringLiteral("--append"));
    if (replace && append) {
        io.err(QStringLiteral("导入失败：--replace 和 --append 只能选一个。"));
        return 2;
    }
    const ImportMode mode = replace ? ImportMode::Replace : append ? ImportMode::Append : ImportMode::Refuse;
    const QString bank = bankPathOf(a);
    int imported = 0;
    if (!importFileIntoBank(a.positional.front(), ReadOptions{}, bank, bankPassword(), mode, &imported, &error)) {
        io.err(QStringLiteral("导入失败：%1").arg(error));
        return 1;
    }
    io.out(QStringLiteral("已导入 %1 道题到 %2").arg(imported).arg(shownPath(bank)));
    return 0;
}

} // namespace

int runBankTool(const QStringList& args, const ToolOutput& output)
{
    if (args.isEmpty() || args.front() == QStringLiteral("--help") || args.front() == QStringLiteral("help")) {
        (args.isEmpty() ? output.err : output.out)(kUsage);
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.front();
    const QStringList rest = args.mid(1);
    if (command == QStringLiteral("import"))
        return importCommand(rest, output);
    output.err(QStringLiteral("不认识的命令 %1。用 quizdraw-bank --help 查看所有命令。").arg(command));
    return 2;
}
