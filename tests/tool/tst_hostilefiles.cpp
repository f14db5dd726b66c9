// Files made to hurt the import, each generated here: the tool must stop
// with one clear line and exit status 1, create no bank, and stay within a
// bound on memory. The tool runs as a child process so that its peak memory
// (the Access reader's own child included) can be read from wait4.
#include "ToolTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ChildRun {
    bool exited = false;
    int status = -1;
    qint64 peakMb = 0;
    QByteArray out;
    QByteArray err;
};

ChildRun runToolProcess(const QStringList& args, const QString& dir)
{
    QList<QByteArray> owned{QByteArrayLiteral(QUIZDRAW_BANK_TOOL)};
    for (const QString& a : args)
        owned << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray workDir = QFile::encodeName(dir);
    const QByteArray outPath = QFile::encodeName(dir + "/stdout.txt");
    const QByteArray errPath = QFile::encodeName(dir + "/stderr.txt");

    ChildRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        // A regression must not take the machine down with it.
        rlimit memory{rlim_t(4) << 30, rlim_t(4) << 30};
        setrlimit(RLIMIT_AS, &memory);
        const int out = open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (chdir(workDir.constData()) != 0 || out < 0 || err < 0)
            _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    run.peakMb = qint64(usage.ru_maxrss) / 1024;
    run.out = fileBytes(dir + "/stdout.txt");
    run.err = fileBytes(dir + "/stderr.txt");
    return run;
}

QByteArray inlineCell(const QByteArray& ref, const QByteArray& text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

QByteArray headerRow()
{
    return "<row r=\"1\">" + inlineCell("A1", "组别") + inlineCell("B1", "题干") + inlineCell("C1", "答案") + "</row>";
}

// Every row holds one more cell far right, at the last column a sheet has.
QByteArray wideRowWorkbook(int rows)
{
    QByteArray sheet = headerRow();
    for (int r = 2; r <= rows + 1; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\">" + inlineCell("A" + n, "甲") + inlineCell("B" + n, "问") + inlineCell("C" + n, "A")
            + inlineCell("XFD" + n, "x") + "</row>";
    }
    return workbookWith(sheet);
}

// One shared string of about a megabyte, used as the stem of every row.
QByteArray amplifiedWorkbook(int rows)
{
    QByteArray sheet = headerRow();
    for (int r = 2; r <= rows + 1; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\">" + inlineCell("A" + n, "甲") + "<c r=\"B" + n + "\" t=\"s\"><v>0</v></c>"
            + inlineCell("C" + n, "A") + "</row>";
    }
    return workbookWith(sheet, "<si><t>" + QByteArray(1000 * 1000, 'x') + "</t></si>");
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT

private slots:
    void failsCleanly_data();
    void failsCleanly();
};

void TestHostileFiles::failsCleanly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<int>("peakMb");

    QTest::newRow("workbook: a cell at XFD in every row")
        << "宽.xlsx" << wideRowWorkbook(20000) << QStringList{"XFD 列", "没有列名"} << 200;
    QTest::newRow("workbook: a 1 MB shared string in 800 rows")
        << "放大.xlsx" << amplifiedWorkbook(800) << QStringList{"512 MB", "分成几个文件"} << 300;
    QTest::newRow("CSV: 20,000 cells in a row")
        << "宽.csv" << QByteArray("组别,题干,答案\n甲,问,A" + QByteArray(20000, ',') + "\n")
        << QStringList{"第 2 行", "超出了 XFD 列"} << 200;
    QTest::newRow("CSV: a cell over a megabyte")
        << "长.csv" << QByteArray("组别,题干,答案\n甲,\"" + QByteArray(1100 * 1000, 'x') + "\",A\n")
        << QStringList{"第 2 行 B 列", "个字符"} << 200;
    // The issue's own recipe: 2% of the bytes after the first page overwritten.
    // This seed sends the library into an endless read of the catalog.
    QTest::newRow("Access: damaged")
        << "坏.mdb" << damagedCopy(fileBytes(fixturePath("access/V1997_no-password.mdb")), 54)
        << QStringList{"已损坏", ".xlsx"} << 300;
}

void TestHostileFiles::failsCleanly()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, mentions);
    QFETCH(int, peakMb);

    QTemporaryDir dir;
    writeFile(dir.filePath(name), bytes);
    const ChildRun run = runToolProcess({"import", name, "--bank", "新题库.db"}, dir.path());
    const QString err = QString::fromLocal8Bit(run.err);
    QVERIFY2(run.exited, "the tool died instead of failing");
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.isEmpty(), run.out.constData());
    // One line: nothing the libraries print gets in.
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY2(err.startsWith(QStringLiteral("导入失败：")), qPrintable(err));
    for (const QString& m : mentions)
        QVERIFY2(err.contains(m), qPrintable(err));
    QVERIFY2(run.peakMb < peakMb, qPrintable(QStringLiteral("peak %1 MB").arg(run.peakMb)));
    QVERIFY(!QFileInfo::exists(dir.filePath("新题库.db")));
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
