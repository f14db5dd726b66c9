// The bank tool as a presenter runs it: arguments, messages, exit status,
// the default bank path and the password setting.
#include "ToolTestSupport.h"

#include "core/bank/BankLock.h"
#include "core/bank/Database.h"
#include "core/contest/ContestRecord.h"
#include "tests/support/EnvironmentText.h"
#include "tests/support/PermissionsBind.h"
#include "tools/BankTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Answers each prompt for a secret with the next of answers.
ToolOutput answering(const QStringList& answers, int* asked)
{
    ToolOutput output;
    // The answers are copied into the callback, but asked stays a pointer and must outlive the
    // run. Once the answers are used up it returns nullopt, which stands for having no terminal;
    // an empty list does so at the first prompt.
    output.readSecret = [answers, asked](const QString&) -> std::optional<QString> {
        if (*asked >= answers.size())
            return std::nullopt;
        return answers[(*asked)++];
    };
    return output;
}

// Holds 11 questions, a number that many tests below rely on in messages and row counts.
const QString kUtf8Csv = QStringLiteral("spreadsheets/questions-utf8.csv");

} // namespace

// Most tests call the tool in-process through runTool(). Those about exit codes, the bank's lock
// or process limits start the real executable instead, because they need a second process.
// Relative paths such as p.db lie in the fresh directory that init() sets up.
class TestBankTool : public QObject {
    Q_OBJECT

private slots:
    void readingCommandsOnAReadOnlyFolder_data();
    void readingCommandsOnAReadOnlyFolder();
    void init();
    void cleanup();

    void importIntoDefaultBank();
    void importFailureIsOneLine_data();
    void importFailureIsOneLine();
    void usageErrors_data();
    void usageErrors();
    void help_data();
    void help();
    void passwordSetting();
    void executableExitStatus();
    void writingWhileTheProgramHoldsTheBank_data();
    void writingWhileTheProgramHoldsTheBank();
    void writingWithoutTheBanksLock_data();
    void writingWithoutTheBanksLock();

    void importFormatsByContent_data();
    void importFormatsByContent();
    void refusedImportNamesBothModes();
    void progressOnLargeImport();
    void list();
    void resetAllOrOneGroup_data();
    void resetAllOrOneGroup();
    void resetUnknownGroup();
    void passwdFromEnvironment();
    void passwdFromTerminal_data();
    void passwdFromTerminal();
    void check_data();
    void check();
    void exportAndTemplateKeepExistingFiles_data();
    void exportAndTemplateKeepExistingFiles();
    void commandsOnNoBank_data();
    void commandsOnNoBank();
    void checkFindsMissingColumns();
    void checkReadsEveryMediaByte();
    void importKeepsGroupListInStep_data();
    void importKeepsGroupListInStep();
    void replacingImportNamesGroupsLeftEmpty_data();
    void replacingImportNamesGroupsLeftEmpty();
    void eachBankHasItsRecordLine();
    void groups_data();
    void groups();
    void dataFolder_data();
    void dataFolder();

private:
    // Each test runs in a program directory of its own.
    std::unique_ptr<TestDirectories> dir_;
};

// Removing the password setting makes every test start from the default password, whatever the
// developer's shell has set. A QProcess started later inherits this environment too.
void TestBankTool::init()
{
    dir_ = std::make_unique<TestDirectories>();
    qunsetenv("QUIZDRAW_BANK_PASSWORD");
}

// Qt Test calls this even when a check has failed and the test has returned early, so a password
// set by one test cannot reach the next.
void TestBankTool::cleanup()
{
    dir_.reset();
    qunsetenv("QUIZDRAW_BANK_PASSWORD");
}

// Without --bank the tool has to create both the data folder and the bank below the current
// directory.
void TestBankTool::importIntoDefaultBank()
{
    const Run run = runTool({"import", fixturePath(kUtf8Csv)});
    QCOMPARE(run.status, 0);
    // The line after it, if any, is about the group list, which the program directory decides.
    QCOMPARE(run.out.value(0), QStringLiteral("已导入 11 道题到 data/数据库.db"));
    QVERIFY(run.err.isEmpty());
    QVERIFY(QFileInfo::exists(dir_->bankPath()));

    // The second import into the now full bank needs a mode.
    const Run again = runTool({"import", fixturePath(kUtf8Csv)});
    // A full bank is not touched without a mode: the tool prints nothing on the normal output and
    // one error line that offers --replace.
    QCOMPARE(again.status, 1);
    QVERIFY(again.out.isEmpty());
    QCOMPARE(again.err.size(), 1);
    QVERIFY(again.err[0].contains("--replace"));

    // The count of 10 is that of the new file by itself.
    const Run replaced = runTool({"import", fixturePath("spreadsheets/questions-gb18030.csv"), "--replace"});
    QCOMPARE(replaced.status, 0);
    QCOMPARE(replaced.out.value(0), QStringLiteral("已导入 10 道题到 data/数据库.db"));
}

// Each row puts a line break into a different place that the error message quotes or counts.
void TestBankTool::importFailureIsOneLine_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("mention");
    QTest::newRow("bad flag after a two-line stem")
        << QByteArray("组别,题干,答案,是否抽过\n甲,\"两\n行\",A,否\n甲,问,A,maybe\n") << QStringLiteral("第 4 行");
    // A break inside a quoted name is shown as ↵, so the message can repeat the name and still
    // stay on one line.
    QTest::newRow("column name with a line break")
        << QByteArray("组别,题干,答案,\"难\n度\"\n甲,问,A,1\n") << QStringLiteral("难↵度");
    QTest::newRow("flag cell with a line break")
        << QByteArray("组别,题干,答案,是否抽过\n甲,问,A,\"是\n否\"\n") << QStringLiteral("是↵否");
}

// The message must name the file and the place, and a failed import must not leave a new bank
// behind.
void TestBankTool::importFailureIsOneLine()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, mention);
    writeFile("bad.csv", csv);
    const Run run = runTool({"import", "bad.csv", "--bank", "b.db"});
    QVERIFY(run.status != 0);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.size(), 1);
    QVERIFY2(!run.err[0].contains(u'\n') && !run.err[0].contains(u'\r'), qPrintable(run.err[0]));
    QVERIFY2(run.err[0].contains(mention), qPrintable(run.err[0]));
    QVERIFY2(run.err[0].contains(QStringLiteral("bad.csv")), qPrintable(run.err[0]));
    QVERIFY(!QFileInfo::exists("b.db"));
}

// The rows cover the command itself, its file arguments, its options and the values of the groups
// command. The files named here do not exist, so the arguments have to be judged before any file
// is opened.
void TestBankTool::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mention");

    QTest::newRow("no command") << QStringList{} << QStringLiteral("用法");
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << QStringLiteral("frobnicate");
    QTest::newRow("import without a file") << QStringList{"import"} << QStringLiteral("一个");
    QTest::newRow("import two files") << QStringList{"import", "a.csv", "b.csv"} << QStringLiteral("一个");
    // The two modes exclude each other, so giving both is a usage error rather than the last one
    // winning.
    QTest::newRow("both modes") << QStringList{"import", "a.csv", "--replace", "--append"} << QStringLiteral("只能选一个");
    QTest::newRow("unknown option") << QStringList{"import", "a.csv", "--yes"} << QStringLiteral("--yes");
    QTest::newRow("--bank without a path") << QStringList{"import", "a.csv", "--bank"} << QStringLiteral("--bank");
    QTest::newRow("groups: unknown action") << QStringList{"groups", "rename", "甲"} << QStringLiteral("rename");
    QTest::newRow("groups add without a name") << QStringList{"groups", "add"} << QStringLiteral("至少一个组别");
    // A name of blanks counts as empty, so the single space is refused as well.
    QTest::newRow("groups add an empty name") << QStringList{"groups", "add", " "} << QStringLiteral("不能是空的");
    // The group list holds one name per line, so a name with a break in it would turn into two
    // groups.
    QTest::newRow("groups add a name with a line break") << QStringList{"groups", "add", "甲\n乙"} << QStringLiteral("换行");
    QTest::newRow("--force outside remove") << QStringList{"groups", "add", "甲", "--force"} << QStringLiteral("--force");
}

// Status 2 marks a command line the tool did not understand, as opposed to 1 for a command that
// failed. The message may take several lines, hence the join.
void TestBankTool::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mention);
    const Run run = runTool(args);
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY(!run.err.isEmpty());
    QVERIFY2(run.err.join("\n").contains(mention), qPrintable(run.err.join("\n")));
    // Each message points to the help at most once.
    QVERIFY2(run.err.join("\n").count(QStringLiteral("--help")) <= 1, qPrintable(run.err.join("\n")));
    // A wrong command line must be turned down before the default bank is created.
    QVERIFY(!QFileInfo::exists("data/数据库.db"));
}

// Help has to work in any position and with incomplete arguments.
void TestBankTool::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mention");
    QTest::newRow("tool") << QStringList{"--help"} << QStringLiteral("passwd");
    QTest::newRow("import") << QStringList{"import", "--help"} << QStringLiteral("--append");
    QTest::newRow("export") << QStringList{"export", "--help"} << QStringLiteral(".xlsx");
    QTest::newRow("template") << QStringList{"template", "--help"} << QStringLiteral("示例题");
    QTest::newRow("list") << QStringList{"list", "--help"} << QStringLiteral("未抽");
    QTest::newRow("reset") << QStringList{"reset", "--help"} << QStringLiteral("--group");
    QTest::newRow("passwd") << QStringList{"passwd", "--help"} << QStringLiteral("--new-password-env");
    QTest::newRow("check") << QStringList{"check", "--help"} << QStringLiteral("组别列表");
    // export normally needs a file name; with --help its absence is not an error.
    QTest::newRow("help wins over a missing file") << QStringList{"export", "--help"} << QStringLiteral("--bank");
    QTest::newRow("-h for the tool") << QStringList{"-h"} << QStringLiteral("passwd");
    // a.csv does not exist here, so this also shows that help is answered before the import looks
    // at its file.
    QTest::newRow("-h for a command") << QStringList{"import", "a.csv", "-h"} << QStringLiteral("--add-groups");
    QTest::newRow("groups") << QStringList{"groups", "--help"} << QStringLiteral("groups remove");
    QTest::newRow("version") << QStringList{"--version"} << QString::fromUtf8("quizdraw-bank " QUIZDRAW_VERSION);
}

void TestBankTool::help()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mention);
    const Run run = runTool(args);
    QCOMPARE(run.status, 0);
    QVERIFY(run.err.isEmpty());
    QVERIFY(run.out.join("\n").contains(mention));
}

// The password from the environment must be the one the bank is created with, and must not turn up
// in what the tool prints.
void TestBankTool::passwordSetting()
{
    const QByteArray password = "s3cret-Pa55";
    qputenv("QUIZDRAW_BANK_PASSWORD", password);
    const Run run = runTool({"import", fixturePath(kUtf8Csv), "--bank", "p.db"});
    QCOMPARE(run.status, 0);
    QVERIFY(!run.out.join("").contains(QString::fromUtf8(password)));

    DatabaseConnection connection;
    QString error;
    QVERIFY2(connection.open("p.db", QString::fromUtf8(password), &error), qPrintable(error));
    connection.close();
    // Failing to open with the default password proves that the setting was used when the bank was
    // made; success with the setting alone would not show that the default is shut out.
    QVERIFY(!connection.open("p.db", QStringLiteral("640215"), &error));

    // A wrong password names the file and never shows either password.
    qputenv("QUIZDRAW_BANK_PASSWORD", "wrong-one");
    // --replace would discard the old questions anyway, yet a bank that cannot be opened must stay
    // as it is: the password is checked before anything is replaced.
    const QByteArray before = fileBytes("p.db");
    const Run wrong = runTool({"import", fixturePath(kUtf8Csv), "--bank", "p.db", "--replace"});
    QCOMPARE(wrong.status, 1);
    QCOMPARE(wrong.err.size(), 1);
    QVERIFY(wrong.err[0].contains("p.db"));
    QVERIFY(!wrong.err[0].contains("wrong-one") && !wrong.err[0].contains(QString::fromUtf8(password)));
    QCOMPARE(fileBytes("p.db"), before);
}

// Checks what runTool() cannot: the exit code of the real process and the encoding of its output
// through a pipe.
void TestBankTool::executableExitStatus()
{
    QProcess tool;
    tool.setProgram(QStringLiteral(QUIZDRAW_BANK_TOOL));
    tool.setArguments({"import", fixturePath(kUtf8Csv), "--bank", "x.db"});
    tool.start();
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(toolText(tool.readAllStandardOutput()).startsWith(QStringLiteral("已导入 11 道题")));

    // QProcess keeps its program and arguments, so this repeats the same import. The bank now has
    // 11 questions and no mode is given, so it fails with status 1.
    tool.start();
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 1);
    const QString err = toolText(tool.readAllStandardError());
    // One line feed means one complete line of error output.
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY(err.startsWith(QStringLiteral("导入失败")));
}

// The commands that write must stop while another process holds the lock; list may go on.
void TestBankTool::writingWhileTheProgramHoldsTheBank_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("refused");
    QTest::newRow("reset") << QStringList{"reset"} << true;
    QTest::newRow("reset one group") << QStringList{"reset", "--group", QStringLiteral("必答题")} << true;
    QTest::newRow("import --replace") << QStringList{"import", fixturePath(kUtf8Csv), "--replace"} << true;
    QTest::newRow("passwd") << QStringList{"passwd", "--new-password-env", "QUIZDRAW_NEW"} << true;
    QTest::newRow("passwd --migrate") << QStringList{"passwd", "--migrate"} << true;
    // Adding questions writes the same bank, journal and record the program writes.
    QTest::newRow("import --append") << QStringList{"import", fixturePath(kUtf8Csv), "--append"} << true;
    // Reading changes nothing.
    QTest::newRow("list") << QStringList{"list"} << false;
}

// The test process takes the lock and the tool runs as a child. The first run must be refused
// without a change to the bank; the second, with --force, must go through and leave the lock in
// place.
void TestBankTool::writingWhileTheProgramHoldsTheBank()
{
    QFETCH(QStringList, args);
    QFETCH(bool, refused);
    QCOMPARE(runTool({"import", fixturePath(kUtf8Csv), "--bank", "p.db"}).status, 0);
    const QByteArray before = fileBytes("p.db");
    // This process stands for the program: the tool runs as its own process and must see it.
    BankLock program("p.db");
    QCOMPARE(program.tryLock(), BankLock::Outcome::Taken);

    QProcess tool;
    tool.setProgram(QStringLiteral(QUIZDRAW_BANK_TOOL));
    // The new password is put into the child's environment alone, so there is nothing to clean up
    // in this process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUIZDRAW_NEW", QStringLiteral("新的密码-3"));
    tool.setProcessEnvironment(environment);
    tool.setArguments(args + QStringList{"--bank", "p.db"});
    tool.start();
    QVERIFY(tool.waitForFinished(30000));
    const QString err = toolText(tool.readAllStandardError());
    if (!refused) {
        QVERIFY2(tool.exitCode() == 0, qPrintable(err));
        // A reading command is done here: it has nothing to refuse and needs no --force.
        return;
    }
    QCOMPARE(tool.exitCode(), 1);
    QCOMPARE(err.count(u'\n'), 1);
    // The lock was taken by this process, so its number is the one the message has to give.
    QVERIFY2(err.contains(QStringLiteral("进程号 %1").arg(QCoreApplication::applicationPid())), qPrintable(err));
    // The absolute path tells which bank is meant, and the mention of --force tells how to go on
    // regardless.
    QVERIFY2(err.contains(QFileInfo("p.db").absoluteFilePath()) && err.contains("--force"), qPrintable(err));
    QCOMPARE(fileBytes("p.db"), before);

    // The same command again with --force added must now succeed although the lock is still held.
    tool.setArguments(args + QStringList{"--bank", "p.db", "--force"});
    tool.start();
    QVERIFY(tool.waitForFinished(30000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    // The lock stays the program's: the tool neither took it nor removed it.
    QVERIFY(QFileInfo::exists(program.lockFilePath()));
    // A second BankLock on the same path is refused even within this process, so HeldByOther shows
    // that the first lock still stands after the forced run.
    BankLock another("p.db");
    QCOMPARE(another.tryLock(), BankLock::Outcome::HeldByOther);
}

void TestBankTool::writingWithoutTheBanksLock_data()
{
    QTest::addColumn<bool>("diskFull");
    // The program holds the bank; the tool is given another name of it.
    QTest::newRow("the bank named through a symbolic link") << false;
    // No byte can be written, as on a full disk: the lock file cannot be made.
    QTest::newRow("no lock file can be written") << true;
}

// Two ways in which the tool cannot get the lock. In both it must stop before it writes, say that
// the bank was not changed and mention --force.
void TestBankTool::writingWithoutTheBanksLock()
{
    QFETCH(bool, diskFull);
    QCOMPARE(runTool({"import", fixturePath(kUtf8Csv), "--bank", "p.db"}).status, 0);
    const QByteArray before = fileBytes("p.db");
    QProcess tool;
    tool.setProgram(QStringLiteral(QUIZDRAW_BANK_TOOL));
    // Created for both rows but locked just for the link row; in the other row nobody holds the
    // bank, and the failure comes from the lock file alone.
    BankLock program("p.db");
    QString bank = QStringLiteral("p.db");
    if (diskFull) {
#ifndef Q_OS_UNIX
        QSKIP("A full disk is simulated with a file size limit of 0, which only POSIX has");
#else
        // The modifier runs in the child between fork and exec, so the limit binds the tool and
        // leaves the test process free to write.
        tool.setChildProcessModifier([] {
            // Going over the size limit raises SIGXFSZ, which would kill the tool. Ignored, and
            // that survives exec, the write fails with an error the tool can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // A soft limit of 0 bytes stops files from growing. Pipes are not subject to it, so
            // the error message still reaches the test.
            rlimit none{0, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &none);
        });
#endif
    } else {
        // The lock is taken under the real name while the tool gets the link, so it must resolve
        // the link to find the same lock.
        QCOMPARE(program.tryLock(), BankLock::Outcome::Taken);
        bank = QStringLiteral("链接.db");
        if (!makeSymbolicLink(QFileInfo("p.db").absoluteFilePath(), bank))
            QSKIP("This file system cannot make symbolic links");
    }
    tool.setArguments({"reset", "--bank", bank});
    tool.start();
    QVERIFY(tool.waitForFinished(30000));
    const QString err = toolText(tool.readAllStandardError());
    QCOMPARE(tool.exitCode(), 1);
    // On the simulated full disk the message names the lock file that could not be made; through
    // the link it names the process that holds the lock.
    QVERIFY2(err.contains(diskFull ? QStringLiteral("无法建立题库锁文件 %1").arg(BankLock::lockFilePathFor("p.db"))
                                   : QStringLiteral("进程号 %1").arg(QCoreApplication::applicationPid()))
                 && err.contains(QStringLiteral("题库没有改动")) && err.contains("--force"),
             qPrintable(err));
    QCOMPARE(fileBytes("p.db"), before);
}

// The file name is deliberately at odds with the content in several rows, since the content
// decides how a file is read.
void TestBankTool::importFormatsByContent_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("copyAs"); // empty: read in place
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("workbook") << fixturePath("spreadsheets/questions.xlsx") << QString() << QStringList{}
                              << QStringLiteral("已导入 12 道题");
    // A zip package under a .csv name must be read as a workbook; the next row is the reverse
    // case.
    QTest::newRow("workbook named .csv") << fixturePath("spreadsheets/questions.xlsx") << "题目.csv" << QStringList{}
                                         << QStringLiteral("已导入 12 道题");
    QTest::newRow("CSV named .xlsx") << fixturePath(kUtf8Csv) << "题目.xlsx" << QStringList{} << QStringLiteral("已导入 11 道题");
    // Told by its content either way; a build without the Access reader says how to get the table out.
    QTest::newRow("Access named .csv, table chosen")
        << fixturePath("access/V2000_with-password.mdb") << "旧题库.csv" << QStringList{"--table", "Table1"}
        << (QUIZDRAW_HAS_ACCESS ? QStringLiteral("表“Table1”的表头有不认识的列")
                                : QStringLiteral("不能直接读取 Access 数据库"));
    // Choosing the other sheet reaches it, which the message proves by naming it, but it yields no
    // import.
    QTest::newRow("sheet chosen") << fixturePath("spreadsheets/questions.xlsx") << QString() << QStringList{"--sheet", "说明"}
                                  << QStringLiteral("工作表“说明”");
    // No source: the test writes the first bytes of a PNG file itself.
    QTest::newRow("picture") << QString() << "图.png" << QStringList{} << QStringLiteral("是图片，不是工作簿");
}

void TestBankTool::importFormatsByContent()
{
    QFETCH(QString, source);
    QFETCH(QString, copyAs);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QString path = source;
    if (!copyAs.isEmpty()) {
        path = copyAs;
        // The length of 16 is needed because the literal contains zero bytes: 8 bytes of PNG
        // signature, 4 of chunk length and 4 for IHDR. Without it the array would end at the first
        // zero, after the signature.
        writeFile(path, source.isEmpty() ? QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) : fileBytes(source));
    }
    const Run run = runTool(QStringList{"import", path, "--bank", "b.db"} + args);
    const QString said = (run.out + run.err).join("\n");
    QVERIFY2(said.contains(expected), qPrintable(said));
    // The status follows from the expected text: the rows that announce an import must return 0
    // and the others 1.
    QCOMPARE(run.status, expected.startsWith(QStringLiteral("已导入")) ? 0 : 1);
}

// The refusal has to offer both ways on and say how many questions are at stake, here 11.
void TestBankTool::refusedImportNamesBothModes()
{
    QCOMPARE(runTool({"import", fixturePath(kUtf8Csv), "--bank", "b.db"}).status, 0);
    const QByteArray before = fileBytes("b.db");
    const Run run = runTool({"import", fixturePath("spreadsheets/questions.xlsx"), "--bank", "b.db"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.size(), 1);
    QVERIFY(run.err[0].contains("--append") && run.err[0].contains("--replace") && run.err[0].contains("11"));
    QCOMPARE(fileBytes("b.db"), before);

    const Run appended = runTool({"import", fixturePath("spreadsheets/questions.xlsx"), "--bank", "b.db", "--append"});
    QCOMPARE(appended.status, 0);
    bool ok = false;
    // 11 questions from the CSV file and 12 from the workbook make 23, so appending keeps the old
    // ones and drops no new ones.
    QCOMPARE(bankRows("b.db", bankPassword(), &ok).size(), 23);
}

// Progress goes through a callback of its own, so it can be collected here apart from the normal
// output.
void TestBankTool::progressOnLargeImport()
{
    QByteArray csv = "组别,题干,答案\n";
    for (int i = 0; i < 25000; ++i)
        csv += "甲,问" + QByteArray::number(i) + ",A\n";
    writeFile("大.csv", csv);
    QStringList lines;
    ToolOutput terminal;
    terminal.progress = [&](const QString& line) { lines << line; };
    const Run run = runTool({"import", "大.csv", "--bank", "b.db"}, terminal);
    QCOMPARE(run.status, 0);
    QVERIFY(lines.size() >= 3);
    // The last count reported must reach the total, not stop at the last full step before it.
    QVERIFY2(lines.contains(QStringLiteral("正在写入题库：25000 / 25000 道题")), qPrintable(lines.join("|")));
    QCOMPARE(lines.back(), QString()); // the line is cleared before the result

    // Small files finish too fast to need it.
    lines.clear();
    // The same callback is passed again, so an empty list means that the tool chose to stay silent
    // for 11 questions.
    QCOMPARE(runTool({"import", fixturePath(kUtf8Csv), "--bank", "c.db"}, terminal).status, 0);
    QVERIFY(lines.isEmpty());
}

// The first line sums up what follows: 4 + 4 + 3 + 1 = 12 questions, of which 4 + 3 + 3 + 1 = 11
// are undrawn.
void TestBankTool::list()
{
    QCOMPARE(runTool({"import", fixturePath("spreadsheets/questions.xlsx")}).status, 0);
    const Run run = runTool({"list"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out.mid(0, 5), (QStringList{
                                    QStringLiteral("题库 data/数据库.db：共 12 道题，未抽 11 道，4 个组别"),
                                    QStringLiteral("  必答题：共 4 道，未抽 4 道"),
                                    QStringLiteral("  抢答题：共 4 道，未抽 3 道"),
                                    QStringLiteral("  风险题：共 3 道，未抽 3 道"),
                                    QStringLiteral("  O'Brien组：共 1 道，未抽 1 道"),
                                }));
    // One summary line, four groups and three presets make 8 lines.
    QCOMPARE(run.out.size(), 8);
    QVERIFY(run.out[5].startsWith(QStringLiteral("预设一（是否作弊一）：必答题 第 2 题「一年中白天")));
    QVERIFY(run.out[6].startsWith(QStringLiteral("预设二（是否作弊二）：必答题 第 4 题")));
    QVERIFY(run.out[7].startsWith(QStringLiteral("预设三（是否作弊三）：抢答题 第 5 题")));
}

// Questions 1, 7 and 10 are drawn before the reset, in three different groups, so resetting one
// group must leave the other two numbers.
void TestBankTool::resetAllOrOneGroup_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("stillDrawn"); // numbers
    QTest::addColumn<QString>("said");
    QTest::addColumn<QByteArray>("recorded"); // the record's line after its time

    QTest::newRow("all") << QStringList{} << QStringList{} << QStringLiteral("已把 3 道题重置为未抽")
                         << QByteArray(",重设,全部组别,,,所有题目重设为未抽\r\n");
    // The drawn question of 抢答题 is number 7, so 1 and 10 remain.
    QTest::newRow("one group") << QStringList{"--group", "抢答题"} << QStringList{"1", "10"}
                               << QStringLiteral("已把组别“抢答题”的 1 道题重置为未抽")
                               << QByteArray(",重设,抢答题,,,该组题目重设为未抽\r\n");
    // The group name is bound, never spliced: a quote is just a character.
    QTest::newRow("group with a quote") << QStringList{"--group", "O'Brien组"} << QStringList{"1", "7"}
                                        << QStringLiteral("已把组别“O'Brien组”的 1 道题重置为未抽")
                                        << QByteArray(",重设,O'Brien组,,,该组题目重设为未抽\r\n");
}

// The bank is built directly from the fixture's rows, because two of them must be marked as drawn
// first.
void TestBankTool::resetAllOrOneGroup()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, stillDrawn);
    QFETCH(QString, said);
    QFETCH(QByteArray, recorded);
    QList<Question> rows;
    QString error;
    QVERIFY(readQuestionFile(fixturePath("spreadsheets/questions.xlsx"), {}, &rows, &error));
    rows[0].drawn = true; // 必答题 1
    rows[9].drawn = true; // O'Brien组 10; 抢答题 7 is drawn already
    // createBank() is given a path inside data, so the folder is made beforehand.
    QVERIFY(QDir().mkpath("data"));
    QVERIFY(createBank("data/数据库.db", rows, bankPassword()));

    const Run run = runTool(QStringList{"reset"} + args);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QStringList{said});
    bool ok = false;
    QStringList drawn;
    // The rows come back in bank order, which is also the order of the expected numbers.
    for (const Question& row : bankRows("data/数据库.db", bankPassword(), &ok))
        if (row.drawn)
            drawn << row.number;
    QCOMPARE(drawn, stillDrawn);
    // The tool does not ask, but the contest record beside the bank gets one line.
    QFile record("data/抽题记录.csv");
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray bytes = record.readAll();
    // The record starts with a byte order mark and its header. Two line ends in total mean the
    // header and one entry; the time of the entry lies between the two compared parts and is not
    // checked here.
    QVERIFY2(bytes.startsWith("\xEF\xBB\xBF" + contestRecordHeader()) && bytes.endsWith(recorded) && bytes.count("\r\n") == 2,
             bytes.constData());
}

// Spliced into an SQL statement, this name would make the condition true for every question and
// reset the whole bank. As a bound value it is just the name of a group that does not exist.
void TestBankTool::resetUnknownGroup()
{
    QCOMPARE(runTool({"import", fixturePath(kUtf8Csv)}).status, 0);
    const QByteArray before = fileBytes("data/数据库.db");
    const Run run = runTool({"reset", "--group", "必答题' OR '1'='1"});
    QCOMPARE(run.status, 1);
    QVERIFY(run.err[0].contains(QStringLiteral("没有组别")));
    QCOMPARE(fileBytes("data/数据库.db"), before);
}

// The password is changed from the default to the text in a named variable. The output must not
// show it, the new one must open the bank and the old one must not.
void TestBankTool::passwdFromEnvironment()
{
    QCOMPARE(runTool({"import", fixturePath(kUtf8Csv), "--bank", "p.db"}).status, 0);
    setEnvironmentText("QUIZDRAW_NEW", QStringLiteral("新的密码-2"));
    const Run run = runTool({"passwd", "--bank", "p.db", "--new-password-env", "QUIZDRAW_NEW"});
    QCOMPARE(run.status, 0);
    QVERIFY(!run.out.join("").contains(QStringLiteral("新的密码")));
    bool ok = false;
    QCOMPARE(bankRows("p.db", QStringLiteral("新的密码-2"), &ok).size(), 11);
    QVERIFY(ok);
    DatabaseConnection old;
    QString error;
    QVERIFY(!old.open("p.db", bankPassword(), &error));

    // The tool now needs the new password; an unset variable changes nothing.
    setEnvironmentText("QUIZDRAW_BANK_PASSWORD", QStringLiteral("新的密码-2"));
    // The bank password was switched just above, so this run gets past opening the bank and can
    // fail for the unset variable alone.
    const QByteArray before = fileBytes("p.db");
    const Run unset = runTool({"passwd", "--bank", "p.db", "--new-password-env", "QUIZDRAW_NOT_SET_ANYWHERE"});
    QCOMPARE(unset.status, 1);
    QVERIFY(unset.err[0].contains("QUIZDRAW_NOT_SET_ANYWHERE"));
    QCOMPARE(fileBytes("p.db"), before);
    // cleanup() clears the bank password and not this variable, so it is removed here.
    qunsetenv("QUIZDRAW_NEW");
}

// A new password must be typed twice alike and must not be empty. The empty row gives two equal
// answers, so it fails for being empty and not for a mismatch.
void TestBankTool::passwdFromTerminal_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("changed");
    QTest::newRow("typed twice") << QStringList{"abc123", "abc123"} << true;
    QTest::newRow("typed differently") << QStringList{"abc123", "abc124"} << false;
    QTest::newRow("empty") << QStringList{"", ""} << false;
    QTest::newRow("no terminal") << QStringList{} << false;
}

// Feeds the answers through readSecret, as if they were typed at a terminal.
void TestBankTool::passwdFromTerminal()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, changed);
    QCOMPARE(runTool({"import", fixturePath(kUtf8Csv), "--bank", "p.db"}).status, 0);
    const QByteArray before = fileBytes("p.db");
    int asked = 0;
    const Run run = runTool({"passwd", "--bank", "p.db"}, answering(answers, &asked));
    QCOMPARE(run.status, changed ? 0 : 1);
    DatabaseConnection connection;
    QString error;
    // After a change the bank must open with the new password, and after a refusal still with the
    // old one.
    QCOMPARE(connection.open("p.db", changed ? answers[0] : bankPassword(), &error), true);
    if (!changed)
        QCOMPARE(fileBytes("p.db"), before);
    // Nothing typed may be repeated in either output. Empty answers are left out, because any line
    // contains the empty string.
    for (const QString& line : run.out + run.err)
        for (const QString& answer : answers)
            QVERIFY(answer.isEmpty() || !line.contains(answer));
}

// Each row gives the three files that check compares and the problems it must report, in order.
// Status 0 stands for none found and 3 for some.
void TestBankTool::check_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("groupList"); // empty: no group list file
    QTest::addColumn<QByteArray>("settings");  // empty: no display settings file
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("problems");

    const QByteArray clean = "题号,组别,题干,答案\n1,甲,问,A\n1,乙,问,B\n";
    QTest::newRow("clean; the same number in two groups is fine")
        << clean << QByteArray("甲\r\n乙") << QByteArray() << 0 << QStringList{};
    // The third question's answer is a single space, which counts as empty. Problems name the
    // position in the bank as well as the number, since a number alone may not be unique.
    QTest::newRow("empty stem and answer") << QByteArray("题号,组别,题干,答案\n1,甲,问,A\n2,甲,,B\n3,甲,问, \n")
                                           << QByteArray("甲") << QByteArray() << 3
                                           << QStringList{QStringLiteral("第 2 道题（组别“甲”，题号 2）的题干是空的"),
                                                          QStringLiteral("第 3 道题（组别“甲”，题号 3）的答案是空的")};
    // Three questions with the same number are one problem with a count, not three problems.
    QTest::newRow("duplicate number within a group")
        << QByteArray("题号,组别,题干,答案\n5,甲,问,A\n5,甲,问,B\n5,甲,问,C\n") << QByteArray("甲") << QByteArray() << 3
        << QStringList{QStringLiteral("组别“甲”里题号 5 出现了 3 次")};
    // The comparison runs both ways: 乙 has questions but is not listed, and 丙 is listed but has no
    // questions.
    QTest::newRow("groups the list leaves out, and the reverse")
        << clean << QByteArray("甲\r\n丙") << QByteArray() << 3
        << QStringList{QStringLiteral("题库里的组别“乙”不在组别列表文件"), QStringLiteral("组别列表文件里的“丙”在题库里没有题")};
    QTest::newRow("group list in the Chinese code page")
        << clean << QByteArray("\xBC\xD7\r\n\xD2\xD2") << QByteArray() << 0 << QStringList{};
    // A missing list is reported once, instead of once for each of the bank's two groups.
    QTest::newRow("no group list file") << clean << QByteArray() << QByteArray() << 3
                                        << QStringList{QStringLiteral("找不到组别列表文件")};
    QTest::newRow("shipped display settings")
        << clean << QByteArray("甲\r\n乙")
        << QByteArray("[myset]\r\nq=24\r\n1a=72\r\n1h=180\r\n1w=320\r\n2a=28\r\n2h=300\r\n2w=760\r\n") << 0 << QStringList{};
    // 0 and 2001 lie just outside the range from 1 to 2000, and abc is no number. The fallback
    // sizes are those of the row above, and the four valid sizes stay unmentioned.
    QTest::newRow("display sizes the program cannot use")
        << clean << QByteArray("甲\r\n乙")
        << QByteArray("[myset]\r\nq=abc\r\n1a=72\r\n1h=0\r\n1w=320\r\n2a=28\r\n2h=300\r\n2w=2001\r\n") << 3
        << QStringList{QStringLiteral("q 的值“abc”不是 1 到 2000 之间的整数，程序改用 24"),
                       QStringLiteral("1h 的值“0”不是 1 到 2000 之间的整数，程序改用 180"),
                       QStringLiteral("2w 的值“2001”不是 1 到 2000 之间的整数，程序改用 760")};
}

void TestBankTool::check()
{
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, groupList);
    QFETCH(QByteArray, settings);
    QFETCH(int, status);
    QFETCH(QStringList, problems);

    // The group list follows the program's directory, not the current one.
    QTemporaryDir programDir;
    // The group list and the display settings are written below this folder, while q.csv and the
    // bank stay under the current directory.
    QDir(programDir.path()).mkpath("data");
    if (!groupList.isEmpty())
        writeFile(programDir.filePath("data/组别列表.txt"), groupList);
    if (!settings.isEmpty())
        writeFile(programDir.filePath("data/字号大小.ini"), settings);
    writeFile("q.csv", csv);
    // The import takes questions with an empty stem, an empty answer or a repeated number; finding
    // those is left to check.
    QCOMPARE(runTool({"import", "q.csv"}, {}, programDir.path()).status, 0);

    const Run run = runTool({"check"}, {}, programDir.path());
    // The bank has the default password here. The reminder about that is no problem, so a row
    // without problems still expects status 0.
    QCOMPARE(run.status, status);
    QVERIFY(run.out.value(0).contains(QStringLiteral("题目表和各列齐全")));
    QStringList reported;
    for (const QString& line : run.out)
        if (line.startsWith(QStringLiteral("问题：")))
            reported << line;
    // Comparing the sizes first also guards the loop: a mismatch ends the test before reported[i]
    // can run past its end.
    QCOMPARE(reported.size(), problems.size());
    for (int i = 0; i < problems.size(); ++i)
        QVERIFY2(reported[i].contains(problems[i]), qPrintable(reported[i]));
    // The last line repeats the result as a count, or says that nothing was found.
    QCOMPARE(run.out.back(),
             problems.isEmpty() ? QStringLiteral("没有发现问题") : QStringLiteral("发现 %1 个问题").arg(problems.size()));
}

void TestBankTool::exportAndTemplateKeepExistingFiles_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::newRow("export csv") << "export"
                                << "出.csv";
    QTest::newRow("export xlsx") << "export"
                                 << "出.xlsx";
    QTest::newRow("template xlsx") << "template"
                                   << "模板.xlsx";
}

// An existing file survives unless --overwrite is given. The result is then read back with the
// importer, which shows that the tool can read what it wrote.
void TestBankTool::exportAndTemplateKeepExistingFiles()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QCOMPARE(runTool({"import", fixturePath(kUtf8Csv)}).status, 0);
    writeFile(name, "presenter's own file");
    const Run refused = runTool({command, name});
    QCOMPARE(refused.status, 1);
    QVERIFY(refused.err[0].contains("--overwrite"));
    QCOMPARE(fileBytes(name), QByteArray("presenter's own file"));

    const Run done = runTool({command, name, "--overwrite"});
    QCOMPARE(done.status, 0);
    QList<Question> rows;
    QString error;
    QVERIFY2(readQuestionFile(name, {}, &rows, &error), qPrintable(error));
    // The export holds the 11 imported questions, and the template a single sample question.
    QCOMPARE(rows.size(), command == u"export" ? 11 : 1);
}

// Five commands, each on a missing file and on a text file, and one import into a text file: 11
// rows.
void TestBankTool::commandsOnNoBank_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("bank"); // contents of the --bank file; empty: missing
    QTest::addColumn<QString>("mention");
    for (const char* command : {"list", "check", "reset", "export", "passwd"}) {
        QStringList args{QString::fromLatin1(command)};
        // export needs a target and passwd a new password; without them these rows would fail
        // before the bank is looked at.
        if (args[0] == u"export")
            args << "出.csv";
        // HOME merely serves as a variable that is likely to be set; its value is not used as a
        // password in the end, because opening the bank fails first.
        if (args[0] == u"passwd")
            args << "--new-password-env"
                 << "HOME";
        QTest::newRow(qPrintable(args[0] + " on a missing bank")) << args << QString() << QStringLiteral("找不到题库文件");
        QTest::newRow(qPrintable(args[0] + " on a text file"))
            << args << QStringLiteral("not a bank") << QStringLiteral("密码不对");
    }
    QTest::newRow("import into a text file") << QStringList{"import", fixturePath(kUtf8Csv), "--replace"}
                                             << QStringLiteral("not a bank") << QStringLiteral("密码不对");
}

// A command that fails on its bank must change nothing: a missing bank is not created, a text file
// keeps its bytes, and export leaves no target file.
void TestBankTool::commandsOnNoBank()
{
    QFETCH(QStringList, args);
    QFETCH(QString, bank);
    QFETCH(QString, mention);
    // Ten characters repeated 200 times make a file of 2000 bytes. An encrypted bank has no
    // readable header to check, so such a file gets the same message as a wrong password.
    if (!bank.isEmpty())
        writeFile("x.db", bank.toUtf8().repeated(200));
    const QByteArray before = fileBytes("x.db");
    const Run run = runTool(args + QStringList{"--bank", "x.db"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.size(), 1);
    QVERIFY2(run.err[0].contains(mention) && run.err[0].contains("x.db"), qPrintable(run.err[0]));
    QCOMPARE(fileBytes("x.db"), before);
    // For a missing bank both byte arrays above are empty, so this line is what shows that none
    // was created.
    QCOMPARE(QFileInfo::exists("x.db"), !bank.isEmpty());
    QVERIFY(!QFileInfo::exists("出.csv"));
}

// Runs check on an intact copy first and then on one with damaged media, so the second result can
// be put down to the damage.
void TestBankTool::checkReadsEveryMediaByte()
{
    QTemporaryDir programDir;
    QDir(programDir.path()).mkpath("data");
    // The list names the groups of the fixture, so the first run can end with status 0.
    writeFile(programDir.filePath("data/组别列表.txt"), QByteArray("必答题\r\n抢答题"));
    const QString bank = programDir.filePath("data/数据库.db");
    // Writing the bytes anew, rather than copying the file, avoids taking over a read-only mode
    // from the fixture.
    writeFile(bank, fileBytes(fixturePath("banks/media.db")));
    Run run = runTool({"check", "--bank", bank}, {}, programDir.path());
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(QStringLiteral("题库里有 2 个图片、声音或视频文件，共 0.0 MB")), qPrintable(run.out.join(u'\n')));

    {
        // The block ends the life of this connection before the tool opens the bank again.
        DatabaseConnection connection;
        QString error;
        QVERIFY2(connection.open(bank, bankPassword(), &error), qPrintable(error));
        // zeroblob(length(...)) keeps the size and changes just the content, so comparing sizes
        // would not notice the damage.
        QVERIFY2(connection.exec("UPDATE \"媒体数据\" SET \"数据\" = zeroblob(length(\"数据\")) WHERE \"内容\" = 1", &error),
                 qPrintable(error));
    }
    run = runTool({"check", "--bank", bank}, {}, programDir.path());
    QCOMPARE(run.status, 3);
    QVERIFY2(run.out.contains(QStringLiteral("问题：媒体“a.png”（内容 1）的内容和存入时不同，已损坏")),
             qPrintable(run.out.join(u'\n')));
}

// The table lacks the three preset columns. Reading and appending commands alike must stop with a
// message that names them, and must not add them on their own.
void TestBankTool::checkFindsMissingColumns()
{
    // A bank made by some other tool, without the preset columns.
    DatabaseConnection connection;
    QString error;
    // CreateIfMissing is needed because old.db does not exist yet; the default password is used,
    // as the tool will use it too.
    QVERIFY(connection.open("old.db", bankPassword(), &error, DatabaseConnection::OpenMode::CreateIfMissing));
    QVERIFY(connection.exec("CREATE TABLE \"题库\" (\"题号\", \"组别\", \"是否主观题\", \"题型\", \"题干\", \"选项一\", "
                            "\"选项二\", \"选项三\", \"选项四\", \"答案\", \"是否抽过\")",
                            &error));
    // Closed before the loop, so the tool works on a finished file with no second connection open.
    connection.close();
    for (const QStringList& args :
         {QStringList{"check"}, QStringList{"list"}, QStringList{"import", fixturePath(kUtf8Csv), "--append"}}) {
        const QByteArray before = fileBytes("old.db");
        const Run run = runTool(args + QStringList{"--bank", "old.db"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.value(0).contains(QStringLiteral("缺少列：是否作弊一、是否作弊二、是否作弊三")),
                 qPrintable(run.err.value(0)));
        QCOMPARE(fileBytes("old.db"), before);
    }
}

// Each starting list appears with and without --add-groups. Without it the file must stay as it is
// and the missing groups are named in a warning.
void TestBankTool::importKeepsGroupListInStep_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no group list file
    QTest::addColumn<bool>("add");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("said"); // empty: nothing said about groups

    // The bank gets the groups 甲 and 乙; 甲 BCD7, 乙 D2D2, 丙 B1FB in the Chinese code page.
    const QByteArray gbk = "\xBC\xD7\r\n\xB1\xFB";
    // The same two groups as above, in UTF-8 with a byte order mark; a group added later must be
    // written in the encoding the list already has.
    const QByteArray utf8 = "\xEF\xBB\xBF甲\r\n丙";
    const QString warned = QStringLiteral("这些组别不在组别列表中，程序里选不到：乙。");
    QTest::newRow("Chinese code page, warned") << gbk << false << gbk << warned;
    QTest::newRow("Chinese code page, added")
        << gbk << true << gbk + "\r\n\xD2\xD2" << QStringLiteral("已把组别 乙 加进组别列表");
    QTest::newRow("UTF-8 with BOM, warned") << utf8 << false << utf8 << warned;
    QTest::newRow("UTF-8 with BOM, added") << utf8 << true << utf8 + "\r\n乙" << QStringLiteral("已把组别 乙 加进组别列表");
    // The style of the ending is kept: a list that ends with a line break ends with one after the
    // addition, and the others above still end without.
    QTest::newRow("a list ending with a line break keeps it")
        << QByteArray("甲\r\n丙\r\n") << true << QByteArray("甲\r\n丙\r\n乙\r\n") << QStringLiteral("乙");
    // With no list to follow, both groups are added and the new file gets no final line break.
    QTest::newRow("no list, added: a new list in the Chinese code page")
        << QByteArray() << true << QByteArray("\xBC\xD7\r\n\xD2\xD2") << QStringLiteral("已把组别 甲、乙 加进组别列表");
    QTest::newRow("no list, warned") << QByteArray() << false << QByteArray() << QStringLiteral("程序里选不到：甲、乙。");
    // With nothing to add, --add-groups must leave the file alone and the tool must not mention
    // groups.
    QTest::newRow("every group listed") << QByteArray("甲\r\n乙") << true << QByteArray("甲\r\n乙") << QString();
}

// The group list is placed in a program folder of its own, apart from the bank, and compared byte
// for byte after the import.
void TestBankTool::importKeepsGroupListInStep()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, add);
    QFETCH(QByteArray, after);
    QFETCH(QString, said);

    QTemporaryDir programDir;
    QDir(programDir.path()).mkpath("data");
    const QString list = programDir.filePath("data/组别列表.txt");
    if (!before.isEmpty())
        writeFile(list, before);
    // 甲 occurs in two questions, yet the messages and the list must name it once.
    writeFile("q.csv", "题号,组别,题干,答案\n1,甲,问,A\n2,乙,问,B\n3,甲,问,C\n");
    QStringList args = {"import", "q.csv"};
    if (add)
        args << "--add-groups";
    const Run run = runTool(args, {}, programDir.path());
    QCOMPARE(run.status, 0);
    QVERIFY(run.err.isEmpty());
    QVERIFY(run.out.value(0).startsWith(QStringLiteral("已导入 3 道题")));
    // The import itself takes one line of output, and the remark about groups at most one more.
    if (said.isEmpty())
        QCOMPARE(run.out.size(), 1);
    else
        QVERIFY2(run.out.size() == 2 && run.out[1].contains(said), qPrintable(run.out.join("\n")));
    // Needed beside the comparison of bytes, since a missing file and an empty one read the same.
    // A warning must not create the list.
    QCOMPARE(QFileInfo::exists(list), !after.isEmpty());
    QCOMPARE(fileBytes(list), after);
}

// After a replacing import, groups can be listed that no longer have questions. The tool names
// them and gives the command that removes them.
void TestBankTool::replacingImportNamesGroupsLeftEmpty_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<QString>("said"); // empty: nothing said about groups left empty

    // The list holds 甲, 乙 and 丙 组; the first bank has all three, the new file only 甲.
    QTest::newRow("replace") << QStringList{"--replace"}
                             << QStringLiteral("里的这些组别在新题库中没有题：乙、丙 组。不再用它们时，请运行 "
                                               "quizdraw-bank groups remove 乙 '丙 组'。");
    // --add-groups changes nothing here, since 甲, the one group in the new file, is listed
    // already; the hint must appear all the same.
    QTest::newRow("replace, adding groups") << QStringList{"--replace", "--add-groups"}
                                            << QStringLiteral("在新题库中没有题：乙、丙 组");
    QTest::newRow("append leaves every group its questions") << QStringList{"--append"} << QString();
}

// 丙 组 has a space in its name, so the suggested command must put it in quotes to be usable as it
// is printed.
void TestBankTool::replacingImportNamesGroupsLeftEmpty()
{
    QFETCH(QStringList, mode);
    QFETCH(QString, said);
    QTemporaryDir programDir;
    QDir(programDir.path()).mkpath("data");
    const QString list = programDir.filePath("data/组别列表.txt");
    writeFile(list, "甲\r\n乙\r\n丙 组");
    writeFile("old.csv", "题号,组别,题干,答案\n1,甲,问,A\n2,乙,问,B\n3,丙 组,问,C\n");
    writeFile("new.csv", "题号,组别,题干,答案\n1,甲,新问,A\n");
    QCOMPARE(runTool({"import", "old.csv"}, {}, programDir.path()).status, 0);
    const Run run = runTool(QStringList{"import", "new.csv"} + mode, {}, programDir.path());
    QCOMPARE(run.status, 0);
    QVERIFY(run.err.isEmpty());
    const QString all = run.out.join(u'\n');
    if (said.isEmpty())
        QVERIFY2(!all.contains(QStringLiteral("没有题")), qPrintable(all));
    else
        QVERIFY2(all.contains(said), qPrintable(all));
    // Naming them leaves the list alone: removing is the presenter's choice.
    QCOMPARE(fileBytes(list), QByteArray("甲\r\n乙\r\n丙 组"));
}

// Three imports into one bank path must leave three lines in the contest record, in the order they
// were made.
void TestBankTool::eachBankHasItsRecordLine()
{
    writeFile("first.csv", "题号,组别,题干,答案\n1,甲,问,A\n2,甲,问,B\n");
    writeFile("more.csv", "题号,组别,题干,答案\n3,甲,问,C\n");
    writeFile("second.csv", "题号,组别,题干,答案\n1,乙,问,A\n");
    QCOMPARE(runTool({"import", "first.csv"}).status, 0);
    QCOMPARE(runTool({"import", "more.csv", "--append"}).status, 0);
    QCOMPARE(runTool({"import", "second.csv", "--replace"}).status, 0);

    const QByteArray bytes = fileBytes("data/抽题记录.csv");
    QVERIFY2(bytes.startsWith("\xEF\xBB\xBF" + contestRecordHeader()), bytes.constData());
    // mid(3) drops the byte order mark. Splitting at the line feed leaves a carriage return at the
    // end of each line, which the expected texts include, and an empty piece after the last line.
    QList<QByteArray> lines = bytes.mid(3).split('\n');
    lines.removeFirst(); // the header
    lines.removeLast();  // after the last line break
    // The first import and the replacing one are both recorded as a change of bank with its total,
    // 2 and 1. Appending is recorded as an import of the 1 question added.
    const QList<QByteArray> expected = {
        QStringLiteral(",换题库,全部组别,,,共2题，来自 first.csv\r").toUtf8(),
        QStringLiteral(",导入,全部组别,,,导入1题，来自 more.csv\r").toUtf8(),
        QStringLiteral(",换题库,全部组别,,,共1题，来自 second.csv\r").toUtf8(),
    };
    QCOMPARE(lines.size(), expected.size());
    // The time of the run is not known in advance, so its form is checked rather than its value.
    static const QRegularExpression localTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (int i = 0; i < lines.size(); ++i) {
        // The time is the text before the first comma; the rest is compared with the expected
        // ending.
        const QByteArray time = lines[i].left(lines[i].indexOf(','));
        QVERIFY2(localTime.match(QString::fromLatin1(time)).hasMatch(), lines[i].constData());
        QVERIFY2(lines[i].endsWith(expected[i]), lines[i].constData());
    }
}

// Each row runs one groups command and gives the exact bytes the list must have afterwards.
void TestBankTool::groups_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("said");

    // The list starts as 甲, 丙 in the Chinese code page; the bank holds 甲 (2) and 乙 (1).
    const QByteArray before = "\xBC\xD7\r\n\xB1\xFB";
    QTest::newRow("show") << QStringList{"groups"} << 0 << before
                          << QStringList{"GBK", "甲：题库里 2 道题", "丙：题库里没有这个组别的题", "程序里选不到：乙"};
    // 甲 is listed already; it is skipped with a remark, the other name is still added, and the
    // status stays 0.
    QTest::newRow("add one, skip one listed") << QStringList{"groups", "add", "乙", "甲"} << 0 << before + "\r\n\xD2\xD2"
                                              << QStringList{"已把组别 乙", "甲 已经在组别列表里"};
    QTest::newRow("remove one without questions")
        << QStringList{"groups", "remove", "丙"} << 0 << QByteArray("\xBC\xD7") << QStringList{"删去组别 丙"};
    // All or nothing: 丙 could be removed, but 甲 has 2 questions, so neither is.
    QTest::newRow("remove one with questions: refused")
        << QStringList{"groups", "remove", "甲", "丙"} << 1 << before << QStringList{"“甲”（2 道题）", "--force", "什么也没有删"};
    // Removing the first name takes its line break along, so the file starts directly with 丙.
    QTest::newRow("remove one with questions: forced")
        << QStringList{"groups", "remove", "甲", "--force"} << 0 << QByteArray("\xB1\xFB") << QStringList{"删去组别 甲"};
    QTest::newRow("remove one not listed") << QStringList{"groups", "remove", "丁"} << 1 << before
                                           << QStringList{"“丁”", "什么也没有删"};
}

void TestBankTool::groups()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, said);

    QTemporaryDir programDir;
    QDir(programDir.path()).mkpath("data");
    const QString list = programDir.filePath("data/组别列表.txt");
    writeFile(list, "\xBC\xD7\r\n\xB1\xFB");
    writeFile("q.csv", "题号,组别,题干,答案\n1,甲,问,A\n2,乙,问,B\n3,甲,问,C\n");
    // This import mentions that 乙 is not listed but leaves the list alone, so the rows start from
    // the bytes written above.
    QCOMPARE(runTool({"import", "q.csv"}, {}, programDir.path()).status, 0);
    const Run run = runTool(args, {}, programDir.path());
    const QString all = (run.out + run.err).join("\n");
    QVERIFY2(run.status == status, qPrintable(all));
    for (const QString& s : said)
        QVERIFY2(all.contains(s), qPrintable(all));
    QCOMPARE(fileBytes(list), after);
}

void TestBankTool::readingCommandsOnAReadOnlyFolder_data()
{
    // "@": the test's temporary folder. A write-protected stick given with
    // --data, or an installed program whose home folder cannot be written.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mention");
    QTest::newRow("list") << QStringList{"list", "--data", "@stick"} << "甲";
    QTest::newRow("where") << QStringList{"where", "--data", "@stick"} << "数据文件夹：@stick";
    QTest::newRow("scores") << QStringList{"scores", "--data", "@stick"} << "红队";
    QTest::newRow("check") << QStringList{"check", "--data", "@stick"} << "没有发现问题";
    QTest::newRow("where, home not writable") << QStringList{"where"} << "数据文件夹：@home/quizdraw";
}

// Sets up a data folder and a home folder without write permission, then runs commands that merely
// read. They must succeed and leave no lock, journal or other file behind.
void TestBankTool::readingCommandsOnAReadOnlyFolder()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mention);
    const QString root = QDir::currentPath();
    // Replaces the marker with the root of the test's folder: @stick becomes root/stick. The text
    // is taken by value, so the row's own data stays unchanged.
    auto resolved = [&](QString text) { return text.replace(QStringLiteral("@"), root + u'/'); };
    for (QString& a : args)
        a = resolved(a);
    QVERIFY(QDir().mkpath("program") && QDir().mkpath("stick") && QDir().mkpath("home"));
    // Bank, group list and teams are written while the folder still accepts new files.
    QVERIFY(createBank("stick/数据库.db", {sampleRow("1", "甲")}, bankPassword()));
    writeFile("stick/组别列表.txt", "甲\r\n");
    writeFile("stick/比赛.ini", "[teams]\r\n1=红队,1\r\n2=蓝队,2\r\n");
    const QStringList before = QDir("stick").entryList(QDir::Files | QDir::Hidden);
    const auto wasMode = QFile::permissions("stick");
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner;
    QVERIFY(QFile::setPermissions("stick", readOnly) && QFile::setPermissions("home", readOnly));
    // One saved mode serves both folders, since both were made in the same way just above. They
    // must be unlocked on every way out, or the temporary folder could not be removed.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions("stick", wasMode);
        QFile::setPermissions("home", wasMode);
    });
    PermissionsBind bind;
    // If this file can be created, the permissions do not hold for the process and the test would
    // prove nothing.
    if (QFile probe("stick/probe"); probe.open(QIODevice::WriteOnly))
        QSKIP("File permissions do not bind this process (a privileged user whose capabilities cannot be dropped)");

    // The choice of the data folder is part of what is tested, so the test gives its sources
    // explicitly and calls runBankToolFrom() instead of runTool().
    const DataFolderSources sources{root + QStringLiteral("/program"), root, {}, {}, root + QStringLiteral("/home/quizdraw"),
                                    QStringLiteral(QUIZDRAW_SOURCE_DIR)};
    Run run;
    ToolOutput output;
    output.out = [&](const QString& s) { run.out << s; };
    output.err = [&](const QString& s) { run.err << s; };
    run.status = runBankToolFrom(args, sources, output);
    const QString all = (run.out + run.err).join(u'\n');
    QVERIFY2(run.status == 0, qPrintable(all));
    QVERIFY2(all.contains(resolved(mention)), qPrintable(all));
    QCOMPARE(QDir("stick").entryList(QDir::Files | QDir::Hidden), before);
}

// The macro needs just the class declaration, so the two member functions that follow can be
// defined after it.
QTEST_GUILESS_MAIN(TestBankTool)
void TestBankTool::dataFolder_data()
{
    // "@name": that folder of the test's temporary folder. The program's
    // folder has no data/, as when installed; the user's folder is user/quizdraw.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("mentions"); // in the output on success, in the one error line otherwise
    QTest::addColumn<bool>("userFolderMade");

    // The reason the tool gives when it picks the user's folder because the program's own folder
    // has no data.
    const QString installed = QStringLiteral("原因：程序是安装的");
    QTest::newRow("first start: where names the user's folder")
        << QStringList{"where"} << 0 << QStringList{"数据文件夹：@user/quizdraw", installed, "题库：@user/quizdraw/数据库.db"}
        << true;
    QTest::newRow("first start: list shows the sample bank") << QStringList{"list"} << 0 << QStringList{"必答题"} << true;
    QTest::newRow("--data before the command")
        << QStringList{"--data", "@stick", "where"} << 0
        << QStringList{"数据文件夹：@stick", "原因：命令行的 --data", "组别列表：@stick/组别列表.txt",
                       "队伍和比分：@stick/比赛.ini"}
        << false;
    QTest::newRow("--data= after the command")
        << QStringList{"where", "--data=@stick"} << 0 << QStringList{"数据文件夹：@stick"} << false;
    // The bank follows --bank, while the group list still follows --data.
    QTest::newRow("--bank still names the bank alone")
        << QStringList{"where", "--data", "@stick", "--bank", "@other.db"} << 0
        << QStringList{"题库：@other.db", "组别列表：@stick/组别列表.txt"} << false;
    // A folder named on the command line must exist. The tool does not create it but reports a
    // usage error with status 2.
    QTest::newRow("--data folder missing") << QStringList{"list", "--data", "@missing"} << 2 << QStringList{"@missing", "不存在"}
                                           << false;
    QTest::newRow("--data without a folder") << QStringList{"where", "--data"} << 2 << QStringList{"--data"} << false;
    // Asking for help must not count as a first start, so the user's folder is not created.
    QTest::newRow("help touches no folder") << QStringList{"--help"} << 0 << QStringList{"where"} << false;
    QTest::newRow("a command's help touches no folder")
        << QStringList{"where", "--help"} << 0 << QStringList{"数据文件夹"} << false;
}

// Runs the tool as if it were installed: program has no data folder inside, and user/quizdraw does
// not exist until a first start makes it.
void TestBankTool::dataFolder()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, mentions);
    QFETCH(bool, userFolderMade);
    QVERIFY(QDir().mkpath("program") && QDir().mkpath("stick") && QDir().mkpath("user"));
    const QString root = QDir::currentPath();
    auto resolved = [&](QString text) { return text.replace(QStringLiteral("@"), root + u'/'); };
    for (QString& a : args)
        a = resolved(a);
    const DataFolderSources sources{root + QStringLiteral("/program"),  root, {}, {}, root + QStringLiteral("/user/quizdraw"),
                                    QStringLiteral(QUIZDRAW_SOURCE_DIR)};

    Run run;
    ToolOutput output;
    output.out = [&](const QString& s) { run.out << s; };
    output.err = [&](const QString& s) { run.err << s; };
    run.status = runBankToolFrom(args, sources, output);

    QCOMPARE(run.status, status);
    // Both choices are members of run, so the reference is bound without a copy. A success is
    // looked up in the normal output and a failure in its one error line.
    const QStringList& shown = status == 0 ? run.out : run.err;
    if (status != 0)
        QCOMPARE(run.err.size(), 1);
    else
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err.join('\n')));
    for (const QString& mention : mentions) {
        const QString wanted = resolved(mention);
        // Each mention has to be found whole within one line; the lines are not joined for the
        // search.
        QVERIFY2(std::any_of(shown.begin(), shown.end(), [&](const QString& line) { return line.contains(wanted); }),
                 qPrintable(wanted + QStringLiteral(" not in:\n") + shown.join('\n')));
    }
    // Checked in both directions: a first start makes the folder, and runs with --data, with a
    // wrong option or for help must not.
    QCOMPARE(QFileInfo::exists("user/quizdraw"), userFolderMade);
    // A first start also gives the folder the shipped group list and a bank.
    if (userFolderMade) {
        // The list must be the shipped one byte for byte, whereas for the bank it is enough here
        // that it exists.
        QCOMPARE(fileBytes("user/quizdraw/组别列表.txt"), fileBytes(sourcePath("data/组别列表.txt")));
        QVERIFY(QFileInfo::exists("user/quizdraw/数据库.db"));
    }
}

#include "tst_banktool.moc"
