// The bank tool as a presenter runs it: arguments, messages, exit status,
// the default bank path and the password setting.
#include "ToolTestSupport.h"

#include "bank/Database.h"
#include "tools/BankTool.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int status = -1;
    QStringList out;
    QStringList err;
};

Run runTool(const QStringList& args)
{
    Run run;
    ToolOutput output;
    output.out = [&](const QString& s) { run.out << s; };
    output.err = [&](const QString& s) { run.err << s; };
    run.status = runBankTool(args, output);
    return run;
}

const QString kUtf8Csv = QStringLiteral("spreadsheets/questions-utf8.csv");

} // namespace

class TestBankTool : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void importIntoDefaultBank();
    void importFailureIsOneLine();
    void usageErrors_data();
    void usageErrors();
    void help_data();
    void help();
    void passwordSetting();
    void executableExitStatus();

private:
    QTemporaryDir* dir_ = nullptr;
    QString previousDir_;
};

void TestBankTool::init()
{
    dir_ = new QTemporaryDir;
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    qunsetenv("QUIZDRAW_BANK_PASSWORD");
}

void TestBankTool::cleanup()
{
    QDir::setCurrent(previousDir_);
    delete dir_;
    dir_ = nullptr;
    qunsetenv("QUIZDRAW_BANK_PASSWORD");
}

void TestBankTool::importIntoDefaultBank()
{
    const Run run = runTool({"import", fixturePath(kUtf8Csv)});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QStringList{QStringLiteral("已导入 11 道题到 data/数据库.db")});
    QVERIFY(run.err.isEmpty());
    QVERIFY(QFileInfo::exists(dir_->filePath("data/数据库.db")));

    // The second import into the now full bank needs a mode.
    const Run again = runTool({"import", fixturePath(kUtf8Csv)});
    QCOMPARE(again.status, 1);
    QVERIFY(again.out.isEmpty());
    QCOMPARE(again.err.size(), 1);
    QVERIFY(again.err[0].contains("--replace"));

    const Run replaced = runTool({"import", fixturePath("spreadsheets/questions-gb18030.csv"), "--replace"});
    QCOMPARE(replaced.status, 0);
    QCOMPARE(replaced.out, QStringList{QStringLiteral("已导入 10 道题到 data/数据库.db")});
}

void TestBankTool::importFailureIsOneLine()
{
    writeFile("bad.csv", "组别,题干,答案,是否抽过\n甲,\"两\n行\",A,否\n甲,问,A,maybe\n");
    const Run run = runTool({"import", "bad.csv", "--bank", "b.db"});
    QVERIFY(run.status != 0);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.size(), 1);
    QVERIFY2(!run.err[0].contains(u'\n'), qPrintable(run.err[0]));
    QVERIFY2(run.err[0].contains(QStringLiteral("第 4 行")), qPrintable(run.err[0]));
    QVERIFY2(run.err[0].contains(QStringLiteral("bad.csv")), qPrintable(run.err[0]));
    QVERIFY(!QFileInfo::exists("b.db"));
}

void TestBankTool::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mention");

    QTest::newRow("no command") << QStringList{} << QStringLiteral("用法");
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << QStringLiteral("frobnicate");
    QTest::newRow("import without a file") << QStringList{"import"} << QStringLiteral("一个");
    QTest::newRow("import two files") << QStringList{"import", "a.csv", "b.csv"} << QStringLiteral("一个");
    QTest::newRow("both modes") << QStringList{"import", "a.csv", "--replace", "--append"}
                                << QStringLiteral("只能选一个");
    QTest::newRow("unknown option") << QStringList{"import", "a.csv", "--force"} << QStringLiteral("--force");
    QTest::newRow("--bank without a path") << QStringList{"import", "a.csv", "--bank"} << QStringLiteral("--bank");
}

void TestBankTool::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mention);
    const Run run = runTool(args);
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY(!run.err.isEmpty());
    QVERIFY2(run.err.join("\n").contains(mention), qPrintable(run.err.join("\n")));
    QVERIFY(!QFileInfo::exists("data/数据库.db"));
}

void TestBankTool::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mention");
    QTest::newRow("tool") << QStringList{"--help"} << QStringLiteral("import");
    QTest::newRow("import") << QStringList{"import", "--help"} << QStringLiteral("--replace");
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
    QVERIFY(!connection.open("p.db", QStringLiteral("640215"), &error));

    // A wrong password names the file and never shows either password.
    qputenv("QUIZDRAW_BANK_PASSWORD", "wrong-one");
    const QByteArray before = fileBytes("p.db");
    const Run wrong = runTool({"import", fixturePath(kUtf8Csv), "--bank", "p.db", "--replace"});
    QCOMPARE(wrong.status, 1);
    QCOMPARE(wrong.err.size(), 1);
    QVERIFY(wrong.err[0].contains("p.db"));
    QVERIFY(!wrong.err[0].contains("wrong-one") && !wrong.err[0].contains(QString::fromUtf8(password)));
    QCOMPARE(fileBytes("p.db"), before);
}

void TestBankTool::executableExitStatus()
{
    QProcess tool;
    tool.setProgram(QStringLiteral(QUIZDRAW_BANK_TOOL));
    tool.setArguments({"import", fixturePath(kUtf8Csv), "--bank", "x.db"});
    tool.start();
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(QString::fromLocal8Bit(tool.readAllStandardOutput()).startsWith(QStringLiteral("已导入 11 道题")));

    tool.start();
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY(err.startsWith(QStringLiteral("导入失败")));
}

QTEST_GUILESS_MAIN(TestBankTool)
#include "tst_banktool.moc"
