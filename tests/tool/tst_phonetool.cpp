// quizdraw-bank phones: each team's link, the same on every run until
// --renew, kept in the bank where the program still finds its questions,
// and the mistakes of 比赛.ini and the command line named.
#include "tests/tool/ToolTestSupport.h"

#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "core/phones/PhonePin.h"
#include "core/phones/PhoneTokens.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kTeams = "[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n";

// Team → token, from the lines the tool printed; fails through *ok when a
// line is not "team<TAB>http://ADDRESS:PORT/j/TOKEN".
QHash<QString, QString> linksOf(const Run& run, const QString& hostAndPort, bool* ok)
{
    *ok = false;
    // A failed header check returns this empty, with *ok still false.
    QHash<QString, QString> tokens;
    // The address is escaped so that its dots match only dots. A token must be exactly 22
    // characters, so a cut or lengthened one does not match.
    const QRegularExpression line(
        QStringLiteral("^(.+)\thttp://%1/j/([A-Za-z0-9_-]{22})$").arg(QRegularExpression::escape(hostAndPort)));
    // The heading must come first; when the tool printed only an error, this is where the reading
    // stops.
    if (run.out.isEmpty() || run.out.first() != QStringLiteral("队伍\t手机链接"))
        return tokens;
    // A line of another form, such as the 全场 line printed with join=open, is passed over. Callers
    // therefore check the number or the names of the teams themselves.
    for (const QString& text : run.out.mid(1)) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            tokens.insert(match.captured(1), match.captured(2));
    }
    *ok = true;
    return tokens;
}

} // namespace

// Qt Test runs init() and cleanup() around each test, and around each row of mistakesAreNamed, so
// tokens and PINs kept in one bank never reach the next test.
class TestPhoneTool : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linksStayUntilRenewed();
    void renamedTeamKeepsItsLink();
    void pageOfLinksToPrint();
    void hallPinStaysUntilRenewed();
    void mistakesAreNamed_data();
    void mistakesAreNamed();

private:
    // Runs the tool with a fixed address and returns team → token. The default port is what the
    // tool prints when 比赛.ini sets none.
    QHash<QString, QString> links(const QStringList& extra, const QString& hostAndPort = "10.0.0.5:18080");
    QTemporaryDir* dir_ = nullptr;
    QString previousDir_;
};

void TestPhoneTool::init()
{
    dir_ = new QTemporaryDir;
    // Saved before the change below, because cleanup() has to go back there.
    previousDir_ = QDir::currentPath();
    // The tests name their files relative to the current directory, so this precedes the first
    // write.
    QVERIFY(QDir::setCurrent(dir_->path()));
    QVERIFY(QDir().mkpath("data"));
    QVERIFY(createBank("data/数据库.db", QList<Question>{sampleRow("1", "必答题"), sampleRow("2", "抢答题")}, bankPassword()));
    writeFile("data/比赛.ini", kTeams);
}

void TestPhoneTool::cleanup()
{
    // Leave the directory before deleting it: Windows does not remove a directory that is some
    // process's current one.
    QDir::setCurrent(previousDir_);
    delete dir_;
    dir_ = nullptr;
}

QHash<QString, QString> TestPhoneTool::links(const QStringList& extra, const QString& hostAndPort)
{
    const Run run = runTool(QStringList{"phones", "--address", "10.0.0.5"} + extra, {}, dir_->path());
    bool ok = false;
    const QHash<QString, QString> tokens = linksOf(run, hostAndPort, &ok);
    // QVERIFY2 returns without a value on failure, which a function returning a hash cannot do,
    // hence the lambda. A failure is recorded, but links() still returns what it read and the
    // calling test goes on to its next check.
    [&] {
        QVERIFY2(run.status == 0, qPrintable(run.err.join(QLatin1Char(10))));
        QVERIFY2(ok, qPrintable(run.out.join('\n')));
    }();
    return tokens;
}

void TestPhoneTool::linksStayUntilRenewed()
{
    const QHash<QString, QString> first = links({});
    QCOMPARE(first.keys().size(), 3);
    QCOMPARE(QSet<QString>(first.keyBegin(), first.keyEnd()), (QSet<QString>{"红队", "黄队", "蓝队"}));
    const QList<QString> values = first.values();
    // A set drops duplicates, so three values left means that no two teams share a token.
    QCOMPARE(QSet<QString>(values.begin(), values.end()).size(), 3);

    // The next day: the printed links still lead to the same teams.
    QCOMPARE(links({}), first);

    const QHash<QString, QString> renewed = links({"--renew"});
    QCOMPARE(renewed.size(), 3);
    for (auto it = renewed.cbegin(); it != renewed.cend(); ++it)
        QVERIFY2(it.value() != first.value(it.key()), qPrintable(it.key()));
    // A plain run after --renew must print the new tokens, which shows that they replaced the old
    // ones in the bank and were not just printed once.
    QCOMPARE(links({}), renewed);

    // The port comes from [phones].
    writeFile("data/比赛.ini", kTeams + "[phones]\nport=20000\n");
    // Only the address part of the link changes with the port; the tokens stay the renewed ones.
    QCOMPARE(links({}, "10.0.0.5:20000"), renewed);

    // The program opens the bank and finds its questions as before.
    QuestionStore store;
    QString error;
    QVERIFY2(store.open("data/数据库.db", bankPassword(), &error), qPrintable(error));
    bool read = false;
    QCOMPARE(countByGroup(bankRows("data/数据库.db", bankPassword(), &read)).value("抢答题"), 1);
    QVERIFY(read);
}

void TestPhoneTool::renamedTeamKeepsItsLink()
{
    // A token goes with the team's name, not its number: 赤队 takes over number 1 but not 红队's
    // token. When 红队 comes back its old link returns, so the bank must keep the token of a team
    // that has left the file.
    const QHash<QString, QString> first = links({});
    writeFile("data/比赛.ini", "[teams]\n1=赤队,1\n2=黄队,2\n3=蓝队,3\n");
    const QHash<QString, QString> renamed = links({});
    QCOMPARE(renamed.value("黄队"), first.value("黄队"));
    QVERIFY(renamed.value("赤队") != first.value("红队"));
    writeFile("data/比赛.ini", kTeams);
    QCOMPARE(links({}), first);
}

void TestPhoneTool::pageOfLinksToPrint()
{
#ifndef QUIZDRAW_PHONE_SHEET
    QSKIP("this build of the bank tool has no libqrencode: it writes no page of links");
#endif
    // Seven teams: six to a page, so two pages.
    writeFile("data/比赛.ini", "[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n5=紫队,5\n6=白队,6\n7=(黑)队,7\n");
    const QHash<QString, QString> tokens = links({"--pdf", "链接.pdf"});
    QCOMPARE(tokens.size(), 7);
    QVERIFY(fileBytes("链接.pdf").startsWith("%PDF-1.4"));
    // Never over a file already there, unless told.
    const Run again = runTool({"phones", "--address", "10.0.0.5", "--pdf", "链接.pdf"}, {}, dir_->path());
    QCOMPARE(again.status, 1);
    // Neither the refused run nor the rewritten page may change a token.
    QCOMPARE(links({"--pdf", "链接.pdf", "--overwrite"}), tokens);

    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed (Debian: poppler-utils): the page's text is not read back");
    QProcess reader;
    reader.start("pdftotext", {"链接.pdf", "-"});
    // False also when the program could not be started; the exit code means something only after
    // this.
    QVERIFY(reader.waitForFinished(20000));
    QCOMPARE(reader.exitCode(), 0);
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    // In PDF syntax parentheses enclose strings, so (黑)队 also checks that such a name reaches the
    // page whole.
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
        QVERIFY2(text.contains(it.key()), qPrintable(it.key()));
        QVERIFY2(text.contains("http://10.0.0.5:18080/j/" + it.value()), qPrintable(it.key()));
    }
    // One page break between the two pages.
    QCOMPARE(text.count(u'\f'), 2);
}

void TestPhoneTool::hallPinStaysUntilRenewed()
{
    // Returns the PIN, or else a text saying why there is none, so that a failed comparison shows
    // the reason. The returns must all be QString for the lambda's type to be deduced.
    const auto hallPin = [&](const QStringList& extra) {
        const Run run = runTool(QStringList{"phones", "--address", "10.0.0.5"} + extra, {}, dir_->path());
        const QRegularExpression line(QStringLiteral("^全场\thttp://10\\.0\\.0\\.5:18080/o\tPIN ([0-9]{6})$"));
        for (const QString& text : run.out)
            if (const QRegularExpressionMatch match = line.match(text); match.hasMatch())
                return match.captured(1);
        return QString(run.status == 0 ? QStringLiteral("no hall line") : run.err.join('\n'));
    };
    // Without join=open the hall's line is not printed and no PIN is made.
    QCOMPARE(hallPin({}), QStringLiteral("no hall line"));
    writeFile("data/比赛.ini", kTeams + "[phones]\njoin=open\n");
    const QString first = hallPin({});
    QVERIFY2(isPhonePinShape(first), qPrintable(first));
    QCOMPARE(hallPin({}), first);
    // Read while join=open is set, so the later comparison differs only by the new PIN.
    const QHash<QString, QString> tokens = links({});
    // A new PIN leaves the teams' printed links alone.
    QString renewed = hallPin({"--new-pin"});
    // One in a million: a new PIN may equal the old one; a second try settles it.
    if (renewed == first)
        renewed = hallPin({"--new-pin"});
    QVERIFY2(isPhonePinShape(renewed) && renewed != first, qPrintable(renewed));
    QCOMPARE(links({}), tokens);
    QCOMPARE(hallPin({}), renewed);

    // Kept in the bank, where the program reads it.
    DatabaseConnection connection;
    QString error;
    QString stored;
    QVERIFY2(connection.open("data/数据库.db", bankPassword(), &error), qPrintable(error));
    QVERIFY2(readPhonePin(connection, &stored, &error), qPrintable(error));
    QCOMPARE(stored, renewed);
}

void TestPhoneTool::mistakesAreNamed_data()
{
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<QStringList>("args");
    // 1 when there are no teams, 2 for a wrong command line, 3 for a wrong value in 比赛.ini.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");

    const QStringList plain{"phones", "--address", "10.0.0.5"};
    QTest::newRow("no teams") << QByteArray("[contest]\nstart=0\n") << plain << 1 << "里没有队伍";
    QTest::newRow("port too small") << kTeams + "[phones]\nport=80\n" << plain << 3 << "第 6 行：端口“80”";
    QTest::newRow("port not a number") << kTeams + "[phones]\nport=一万\n" << plain << 3 << "端口“一万”";
    QTest::newRow("switch neither 0 nor 1") << kTeams + "[phones]\non=yes\n" << plain << 3 << "手机答题开关“yes”";
    QTest::newRow("no phones per team") << kTeams + "[phones]\nper_team=0\n" << plain << 3 << "每队手机数“0”";
    QTest::newRow("address in the file") << kTeams + "[phones]\naddress=192.168.1.300\n" << plain << 3 << "地址“192.168.1.300”";
    QTest::newRow("join neither open nor team") << kTeams + "[phones]\njoin=all\n" << plain << 3 << "加入方式“all”";
    QTest::newRow("address given") << kTeams << QStringList{"phones", "--address", "wifi"} << 2 << "“wifi”不是 IPv4";
}

void TestPhoneTool::mistakesAreNamed()
{
    QFETCH(QByteArray, rules);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, said);
    // Replaces the good file that init() wrote.
    writeFile("data/比赛.ini", rules);
    const Run run = runTool(args, {}, dir_->path());
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.join('\n').contains(said), qPrintable(run.err.join('\n')));
    // No link may be printed before the mistake is found.
    QVERIFY(run.out.isEmpty());
    // Nothing was written into the bank.
    DatabaseConnection connection;
    QHash<QString, QString> tokens;
    QString error;
    QVERIFY2(connection.open("data/数据库.db", bankPassword(), &error), qPrintable(error));
    // init() made this bank anew, so a token found here could only come from the refused run.
    QVERIFY2(readPhoneTokens(connection, &tokens, &error), qPrintable(error));
    QVERIFY(tokens.isEmpty());
}

QTEST_GUILESS_MAIN(TestPhoneTool)
#include "tst_phonetool.moc"
