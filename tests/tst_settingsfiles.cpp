// Whatever sits at the names of the settings files (the group list, the
// display settings, the contest rules): each reader ends in bounded time and
// memory with at most one message for a file that is no settings file, and
// the program goes on with its defaults. Each reading runs in a child process
// under a timer and a limit on memory, so that a reader that hangs on a pipe
// or reads a device for ever fails the case instead of the test run.
#include "core/contest/ContestRules.h"
#include "core/files/DisplaySettingsFile.h"
#include "core/files/Files.h"
#include "core/files/GroupListFile.h"
#include "core/files/SettingsFile.h"
#include "tests/support/PermissionsBind.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// ThreadSanitizer-style builds aside, the address sanitizer reserves a huge range of address space
// at start, so under it only the timer bounds the child.
constexpr bool kMemoryLimited = false; // the sanitizer cannot start under a limit on address space
#else
constexpr bool kMemoryLimited = true;
#endif

// Selects which reader a row exercises. The test tables carry it as an int column, and the test
// functions cast it back.
enum class Reader { GroupList, Display, Contest };

// What the parent learns about one reading. A failed fork, a child killed by a signal and a
// non-zero exit code all leave the defaults: not finished, no problems, an empty value.
struct Outcome {
    bool finished = false; // the child exited by itself, within its time and memory
    QStringList problems;
    QString value; // what the program goes on with
};

// Runs one reader and reduces its result to a single string, so that one table column can hold the
// expected value for all three. Group names and team names are joined with "|"; the display
// settings give the point size, "|" and the title, so "24|" means 24 points and no title.
QStringList read(Reader reader, const QString& path, QString* value)
{
    QStringList problems;
    switch (reader) {
    case Reader::GroupList:
        *value = readGroupList(path, &problems).join(u'|');
        break;
    case Reader::Display: {
        // This reader returns its message inside the settings instead of appending to a list, so
        // the message is moved over to give callers the same shape as the other two.
        const DisplaySettings display = readDisplaySettings(path);
        if (!display.fileProblem.isEmpty())
            problems << display.fileProblem;
        *value = QString::number(display.stemPoints) + u'|' + display.title.text;
        break;
    }
    case Reader::Contest: {
        QStringList names;
        for (const TeamSpec& team : readContestRules(path, &problems).teams)
            names << team.name;
        *value = names.join(u'|');
        break;
    }
    }
    return problems;
}

// Forks, lets the child run read() under its limits, and gets the result back through resultFile.
// The child writes the value, a newline, then the problems separated by a line holding only the
// character 0x1E. Two groups and one problem arrive as "甲|乙", newline, problem text.
Outcome readInChild(Reader reader, const QString& path, const QString& resultFile)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // Nothing handles SIGALRM here, so its default action kills a child that is still running
        // after 20 seconds. The parent then sees a death by signal, not an exit, and finished
        // stays false.
        alarm(20);
        // 1 << 30 is 1073741824 bytes, set as both the soft and the hard limit. It counts the
        // whole address space of the child, including what it took over from the parent at the
        // fork.
        rlimit memory{rlim_t(1) << 30, rlim_t(1) << 30};
        if (kMemoryLimited)
            setrlimit(RLIMIT_AS, &memory);
        QString value;
        const QStringList problems = read(reader, path, &value);
        QFile out(resultFile);
        if (!out.open(QIODevice::WriteOnly))
            _exit(3);
        // The value comes first because the parent cuts at the first newline; the value must
        // therefore hold no newline itself, while a problem may.
        out.write((value + u'\n' + problems.join(QStringLiteral("\n\x1e\n"))).toUtf8());
        // The close flushes QFile's buffer. It has to be explicit, since _exit runs no destructors
        // and the text would be lost.
        out.close();
        // _exit, not exit or return: the child must neither go on with the remaining test cases
        // nor run the exit handlers and flush the output buffers it inherited from the parent.
        _exit(0);
    }
    Outcome outcome;
    if (pid < 0)
        return outcome;
    int status = 0;
    // A signal that reaches the parent can interrupt waitpid before the child has ended; the wait
    // is then simply repeated, so that status is filled in and no zombie is left.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Both tests are needed: WEXITSTATUS means something only when the child exited by itself, and
    // code 3 reports that the result file could not be opened.
    outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    QFile in(resultFile);
    if (outcome.finished && in.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(in.readAll());
        const qsizetype newline = text.indexOf(u'\n');
        outcome.value = text.left(newline);
        const QString rest = text.mid(newline + 1);
        // Splitting an empty string gives a list with one empty entry, which would count as a
        // problem where there was none.
        if (!rest.isEmpty())
            outcome.problems = rest.split(QStringLiteral("\n\x1e\n"));
    }
    return outcome;
}

// Creates the file or replaces its content. A failed check here marks the test as failed but
// returns only from this function, so the caller still goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Each test slot is paired with a _data slot that fills its table; Qt Test calls the test once per
// row. The cases share no files, as each makes its own temporary folder.
class TestSettingsFiles : public QObject {
    Q_OBJECT

private slots:
    void hostileFiles_data();
    void hostileFiles();
    void unreadableFile_data();
    void unreadableFile();
    void lineEndingsKept_data();
    void lineEndingsKept();
    void savesBothOrNeither_data();
    void savesBothOrNeither();
};

void TestSettingsFiles::hostileFiles_data()
{
    QTest::addColumn<int>("reader");
    // How the file is made: "missing", "dir", "zero" (a link to /dev/zero),
    // "fifo", or "bytes" (then the bytes column).
    QTest::addColumn<QString>("make");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem"); // a piece of the one message; empty: no message
    QTest::addColumn<QString>("value");   // what the program goes on with
    // A piece of the file's content that must not turn up in any message; empty: nothing to check.
    QTest::addColumn<QString>("notQuoted");

    const int groups = int(Reader::GroupList), display = int(Reader::Display), contest = int(Reader::Contest);
    QByteArray manyGroups, manyTeams, manyKeys;
    for (int i = 0; i < 100000; ++i) {
        manyGroups += "组别" + QByteArray::number(i) + "\r\n";
        manyTeams += QByteArray::number(i) + "=队" + QByteArray::number(i) + "\r\n";
        manyKeys += "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    }
    const QByteArray longName(1000000, 'x');
    // The literal is split after \x7f because a hex escape swallows every hex digit that follows,
    // and the E of "ELF" is one. A readable [teams] section follows the zero bytes, so a reader
    // that skipped over the binary part would find a team.
    static const char kBinary[] = "\x7f" "ELF\x02\x01\x01\0\0\0\0[teams]\n1=a,1\n";
    // The length is given because the bytes contain zeros, at which a plain C string would end;
    // the - 1 drops the literal's own terminating zero.
    const QByteArray binary(kBinary, sizeof kBinary - 1);
    QStringList firstGroups;
    for (int i = 0; i < kMaxListedGroups; ++i)
        firstGroups << QStringLiteral("组别%1").arg(i);

    // One line of the table, with its fields in the order of the columns above, so {} stands for
    // an empty entry.
    struct Row {
        const char* name;
        int reader;
        QString make;
        QByteArray bytes;
        QString problem;
        QString value;
        QString notQuoted;
    };
    // The limits act differently. The group list keeps what is good: the first names of an
    // overlong list, or "甲" after an overlong name. The contest rules drop all teams: one overlong
    // name leaves the value empty although "蓝队" is fine. The display settings ignore unknown keys
    // without a message, and q=30 is still found behind 100000 of them.
    const QList<Row> rows{
        {"group list missing", groups, "missing", {}, {}, {}, {}},
        {"group list empty", groups, "bytes", {}, {}, {}, {}},
        {"group list a folder", groups, "dir", {}, "文件夹", {}, {}},
        {"group list linked to /dev/zero", groups, "zero", {}, "设备", {}, {}},
        {"group list a pipe", groups, "fifo", {}, "管道", {}, {}},
        {"group list binary", groups, "bytes", binary, "不是文本文件", {}, "ELF"},
        {"group list of 100000 lines", groups, "bytes", manyGroups, "只列出前 1000 个", firstGroups.join(u'|'), {}},
        {"group list with a 1000000-character name", groups, "bytes", longName + "\r\n甲", "超过 100 个字", "甲", "xxxxxxxxxxxxxxxxxxxxx"},
        {"group list with LF", groups, "bytes", "甲\n乙\n丙", {}, "甲|乙|丙", {}},
        {"group list with CR", groups, "bytes", "甲\r乙\r丙", {}, "甲|乙|丙", {}},
        {"group list with mixed endings", groups, "bytes", "甲\r\n乙\n丙\r丁", {}, "甲|乙|丙|丁", {}},

        {"display settings missing", display, "missing", {}, {}, "24|", {}},
        {"display settings empty", display, "bytes", {}, {}, "24|", {}},
        {"display settings a folder", display, "dir", {}, "文件夹", "24|", {}},
        {"display settings linked to /dev/zero", display, "zero", {}, "设备", "24|", {}},
        {"display settings a pipe", display, "fifo", {}, "管道", "24|", {}},
        {"display settings binary", display, "bytes", binary, "不是文本文件", "24|", "ELF"},
        {"display settings of 100000 lines", display, "bytes", "[myset]\r\n" + manyKeys + "q=30\r\n", {}, "30|", {}},
        {"display settings with LF", display, "bytes", "[myset]\nq=30\n[title]\ntext=决赛\n", {}, "30|决赛", {}},
        {"display settings with CR", display, "bytes", "[myset]\rq=30\r[title]\rtext=决赛\r", {}, "30|决赛", {}},
        {"display settings with mixed endings", display, "bytes", "[myset]\r\nq=30\n[title]\rtext=决赛", {}, "30|决赛", {}},

        {"contest rules missing", contest, "missing", {}, {}, {}, {}},
        {"contest rules empty", contest, "bytes", {}, {}, {}, {}},
        {"contest rules a folder", contest, "dir", {}, "文件夹", {}, {}},
        {"contest rules linked to /dev/zero", contest, "zero", {}, "设备", {}, {}},
        {"contest rules a pipe", contest, "fifo", {}, "管道", {}, {}},
        {"contest rules binary", contest, "bytes", binary, "不是文本文件", {}, "ELF"},
        {"contest rules of 100000 teams", contest, "bytes", "[teams]\r\n" + manyTeams, "超过了 12 支", {}, {}},
        {"contest rules with a 1000000-character team", contest, "bytes", "[teams]\r\n1=" + longName + ",1\r\n2=蓝队,2\r\n",
         "超过了 50 个字", {}, "xxxxxxxxxxxxxxxxxxxxx"},
        {"contest rules with LF", contest, "bytes", "[teams]\n1=红队,1\n2=蓝队,2\n", {}, "红队|蓝队", {}},
        {"contest rules with CR", contest, "bytes", "[teams]\r1=红队,1\r2=蓝队,2\r", {}, "红队|蓝队", {}},
        {"contest rules with mixed endings", contest, "bytes", "[contest]\r\nstart=0\n[teams]\r1=红队,1\r\n2=蓝队,2\n", {},
         "红队|蓝队", {}},
        // A link to some private file of the system: no line of it is shown.
        {"contest rules that are another file", contest, "bytes", "root:$y$j9T$secret:19000:0:99999:7:::\n", "不像比赛设置文件", {},
         "secret"},
    };
    // newRow takes the values in the order and with the exact types of the addColumn calls; a
    // mismatch shows up only when the test runs.
    for (const Row& row : rows)
        QTest::newRow(row.name) << row.reader << row.make << row.bytes << row.problem << row.value << row.notQuoted;
}

void TestSettingsFiles::hostileFiles()
{
    QFETCH(int, reader);
    QFETCH(QString, make);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QFETCH(QString, value);
    QFETCH(QString, notQuoted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(reader == int(Reader::GroupList) ? QStringLiteral("组别列表.txt")
                                      : reader == int(Reader::Display) ? QStringLiteral("字号大小.ini")
                                                                       : QStringLiteral("比赛.ini"));
    // "missing" matches no branch, so nothing is created. The pipe has no writer, so a plain
    // blocking open for reading would wait for ever, and /dev/zero never reaches an end.
    if (make == QLatin1String("dir"))
        QVERIFY(QDir().mkdir(path));
    else if (make == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (make == QLatin1String("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (make == QLatin1String("bytes"))
        writeBytes(path, bytes);

    // The result file lies in the same temporary folder, under a name that none of the readers is
    // given.
    const Outcome outcome = readInChild(Reader(reader), path, dir.filePath(QStringLiteral("result")));
    QVERIFY2(outcome.finished, "the reader did not end by itself within 20 s and 1 GB");
    const QString said = outcome.problems.join(u'\n');
    if (problem.isEmpty()) {
        QVERIFY2(outcome.problems.isEmpty(), qPrintable(said));
    } else {
        // One message, or a few and a count: never a line per bad line.
        QVERIFY2(!outcome.problems.isEmpty() && outcome.problems.size() <= kShownProblems + 1, qPrintable(said));
        QVERIFY2(outcome.problems.constFirst().contains(problem), qPrintable(said));
        // The message has to name the folder, so that the user can find the file it speaks of.
        QVERIFY2(said.contains(QDir(dir.path()).absolutePath()), qPrintable(said));
        // This bounds all messages together, so neither 100000 bad lines nor a name of a million
        // characters can be poured into them.
        QVERIFY2(said.size() < 2000, qPrintable(said.left(2000)));
    }
    if (!notQuoted.isEmpty())
        QVERIFY2(!said.contains(notQuoted), qPrintable(said.left(2000)));
    QCOMPARE(outcome.value, value);
}

void TestSettingsFiles::unreadableFile_data()
{
    QTest::addColumn<int>("reader");
    QTest::newRow("group list") << int(Reader::GroupList);
    QTest::newRow("display settings") << int(Reader::Display);
    QTest::newRow("contest rules") << int(Reader::Contest);
}

// Runs the reader in this process, without a child, because an ordinary file without permissions
// can neither block nor go on for ever.
void TestSettingsFiles::unreadableFile()
{
    QFETCH(int, reader);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings"));
    // The content is good for the contest rules and the display settings alike, so the message can
    // only come from the missing permissions.
    writeBytes(path, "[teams]\r\n1=红队,1\r\n2=蓝队,2\r\n[myset]\r\nq=30\r\n");
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    PermissionsBind bind;
    // Opening the file is the real test of whether the permissions hold, since a privileged
    // process may read it regardless of its mode.
    if (QFile probe(path); probe.open(QIODevice::ReadOnly))
        QSKIP("File permissions do not bind this process (a privileged user whose capabilities cannot be dropped)");
    QString value;
    const QStringList problems = read(Reader(reader), path, &value);
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].contains(QStringLiteral("读不出来")) && problems[0].contains(QStringLiteral("技术细节：")),
             qPrintable(problems[0]));
    // The save that would replace a file nobody could read refuses instead.
    QString error;
    // Replacing a file by a rename needs write permission on the folder only, which this test has.
    // The system would not stop such a save, so the refusal has to come from the writer itself.
    if (reader == int(Reader::GroupList))
        QVERIFY(!writeGroupListFile(path, QStringLiteral("甲"), &error));
    else if (reader == int(Reader::Display))
        QVERIFY(!writeDisplaySetting(path, QStringLiteral("q"), QStringLiteral("40"), &error));
    else
        QVERIFY(!saveContestTeams(path, {}, 0, &error));
    QVERIFY2(error.contains(QStringLiteral("没有覆盖")), qPrintable(error));
}

void TestSettingsFiles::lineEndingsKept_data()
{
    // Empty means that no file exists before the save.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file: CR LF") << QByteArray() << QByteArray("甲\r\n乙");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("甲\r\n乙");
    QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("甲\n乙");
    QTest::newRow("CR") << QByteArray("a\rb\r") << QByteArray("甲\r乙");
}

// The settings window hands over its lines with CR LF between them; the
// file keeps the ending it has.
void TestSettingsFiles::lineEndingsKept()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("组别列表.txt"));
    if (!before.isEmpty())
        writeBytes(path, before);
    QString error;
    QVERIFY2(writeGroupListFile(path, QStringLiteral("甲\r\n乙"), &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so CR and LF arrive as they were written.
    // Decoding first keeps the comparison to the text and its line endings.
    QCOMPARE(decodeText(file.readAll()).text.toUtf8(), after);
}

void TestSettingsFiles::savesBothOrNeither_data()
{
    QTest::addColumn<QList<int>>("failingRenames"); // which renames fail, counted from 1
    QTest::addColumn<bool>("groupsNew");
    QTest::addColumn<bool>("displayNew");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("all well") << QList<int>{} << true << true << QStringList{};
    QTest::newRow("the first rename fails") << QList<int>{1} << false << false << QStringList{"都还是原来的内容"};
    QTest::newRow("the second rename fails") << QList<int>{2} << false << false << QStringList{"都还是原来的内容"};
    // The second fails and so does putting the first back: the message says which file is which.
    QTest::newRow("the second rename and the restore fail")
        << QList<int>{2, 3} << true << false << QStringList{"只保存了一部分", "组别列表文件", "显示设置文件"};
}

void TestSettingsFiles::savesBothOrNeither()
{
    QFETCH(QList<int>, failingRenames);
    QFETCH(bool, groupsNew);
    QFETCH(bool, displayNew);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    const QString groups = dir.filePath(QStringLiteral("组别列表.txt"));
    const QString display = dir.filePath(QStringLiteral("字号大小.ini"));
    writeBytes(groups, "old groups");
    writeBytes(display, "old display");
    int renames = 0;
    // The hook is asked at each step of the save, and true makes that step fail. The && counts
    // renames only, as other steps never reach ++renames. With {2, 3}, rename 1 puts the new
    // groups in place, rename 2 (display) fails, and rename 3, which would restore the groups,
    // fails too: new groups, old display.
    saveStepFails = [&](SaveStep step) { return step == SaveStep::Rename && failingRenames.contains(++renames); };
    QString error;
    const bool saved = saveFilesTogether(
        {{groups, "new groups", QStringLiteral("组别列表文件")}, {display, "new display", QStringLiteral("显示设置文件")}}, &error);
    // Cleared before the first check, because a failing check returns at once and would leave a
    // global hook holding references to dead local variables.
    saveStepFails = nullptr;
    QCOMPARE(saved, failingRenames.isEmpty());
    // A file that cannot be opened reads as empty, which matches neither the old nor the new
    // content and so fails the comparison.
    auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QCOMPARE(bytes(groups), groupsNew ? QByteArray("new groups") : QByteArray("old groups"));
    QCOMPARE(bytes(display), displayNew ? QByteArray("new display") : QByteArray("old display"));
    for (const QString& piece : said)
        QVERIFY2(error.contains(piece), qPrintable(error));
    // Finding the pieces is not enough for a half-finished save: the group list must be named
    // ahead of the words saying that a file already has the new settings.
    if (groupsNew && !displayNew)
        QVERIFY2(error.indexOf(QStringLiteral("组别列表文件")) < error.indexOf(QStringLiteral("已经是新的设置")), qPrintable(error));
    // Nothing of the save is left beside the files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// The guiless main creates a QCoreApplication, so the tests need no display. The .moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
