// 比赛.ini: teams with their buzz-in keys, a rule per group, the start score;
// every bad line named with what to write, and the teams written back with
// every other line kept.
#include "core/contest/ContestRules.h"
#include "core/files/ContestRulesFile.h"
#include "core/phones/PhoneSettings.h"
#include "core/text/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Hand-written contest files go through the readers, and saved ones are compared byte for byte
// with the expected text. In the data-driven tests a _data method fills named columns and Qt Test
// runs the method of the same base name once per row, fetching those columns by name. Tests that
// need a file build their own RulesFile, so no row sees what another wrote. Both save tests read
// their result back, so what is saved must also load without a problem. The example below is one
// text that the encoding rows wrap in different bytes and expect to give identical rules.
const QByteArray kExample = "[contest]\r\n"
                            "start=100\r\n"
                            "\r\n"
                            "[teams]\r\n"
                            "1=红队,1\r\n"
                            "2=黄队,2\r\n"
                            "3=蓝队,3\r\n"
                            "\r\n"
                            "[rules]\r\n"
                            "必答题=10,0\r\n"
                            "抢答题=10,-10,-10\r\n"
                            "风险题=10/20/30\r\n";

// Owns a temporary folder that is deleted together with the object. Nothing exists at path() until
// write() is called; the missing-file test and the "a new file" row depend on that.
class RulesFile {
public:
    QString path() const { return dir_.filePath("比赛.ini"); }
    // Opening with WriteOnly alone truncates the file, so a second write replaces the first, and
    // without the Text flag the CR and LF bytes reach the disk exactly as given. QVERIFY leaves
    // only this function when it fails; the caller goes on with the test already marked as failed.
    void write(const QByteArray& bytes) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Reads raw bytes, so line ends can be compared exactly. A file that can't be opened gives the
    // same empty result as an empty file; QVERIFY would not fit here, because it returns without a
    // value.
    QByteArray read() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

} // namespace

class TestContestRules : public QObject {
    Q_OBJECT
private slots:
    void readsTheFileInEitherEncoding_data();
    void readsTheFileInEitherEncoding();
    void teamKeys_data();
    void teamKeys();
    void badLinesAreNamed_data();
    void badLinesAreNamed();
    void missingFileMeansNoTeams();
    void savingKeepsEveryOtherLine_data();
    void savingKeepsEveryOtherLine();
    void phoneLinesEditedInPlace_data();
    void phoneLinesEditedInPlace();
    void tieWindowSetting_data();
    void tieWindowSetting();
    void joinSetting_data();
    void joinSetting();
};

void TestContestRules::readsTheFileInEitherEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8") << kExample;
    // The mark sits directly before [contest], so the reader has to drop it for that first line to
    // count as a section header.
    QTest::newRow("UTF-8 with a byte order mark") << QByteArray("\xEF\xBB\xBF") + kExample;
    // The literal holds UTF-8, so it is decoded to a QString first and only then encoded as
    // GB18030.
    QTest::newRow("GB18030") << encodeText(QString::fromUtf8(kExample), TextEncoding::Gb18030);
    // Different bytes that must give the same values: "红队 ，1" has to lose the blank before the
    // full-width comma, and "10／20/30" mixes both kinds of slash in one menu.
    QTest::newRow("full-width commas and slashes, blanks, comments, LF")
        << QByteArray("; 全角标点也可以\n[contest]\n start = 100 \n[teams]\n1 = 红队 ，1\n2=黄队,2\n3=蓝队，3\n"
                      "# 规则\n[rules]\n必答题=10，0\n抢答题=10,-10,-10\n风险题=10／20/30\n");
}

void TestContestRules::readsTheFileInEitherEncoding()
{
    QFETCH(QByteArray, bytes);
    RulesFile file;
    file.write(bytes);
    QStringList problems;
    const ContestRules rules = readContestRules(file.path(), &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QCOMPARE(rules.start, 100);
    // No row writes a buzz line, so this checks the default.
    QCOMPARE(rules.buzz, BuzzMode::After);
    QCOMPARE(rules.teams.size(), 3);
    QCOMPARE(rules.teams[0].name, "红队");
    QCOMPARE(rules.teams[2].name, "蓝队");
    QCOMPARE(rules.teams[1].key, (TeamKey{Qt::Key_2, false, "2"}));

    // The shape of the value picks the kind: two numbers are right and wrong, three add the foul,
    // and slashes make a menu of stakes.
    const GroupRule plain = rules.ruleFor("必答题");
    QCOMPARE(plain.kind, GroupRule::Kind::Plain);
    QCOMPARE(plain.right, 10);
    QCOMPARE(plain.wrong, 0);
    const GroupRule buzz = rules.ruleFor("抢答题");
    QCOMPARE(buzz.kind, GroupRule::Kind::BuzzIn);
    QCOMPARE(buzz.wrong, -10);
    QCOMPARE(buzz.foul, -10);
    const GroupRule stakes = rules.ruleFor("风险题");
    QCOMPARE(stakes.kind, GroupRule::Kind::Stakes);
    QCOMPARE(stakes.stakes, (QList<qint64>{10, 20, 30}));
    // This group has no line in [rules], so ruleFor answers with its default, a plain rule of 10
    // and 0.
    const GroupRule unknown = rules.ruleFor("附加题");
    QCOMPARE(unknown.kind, GroupRule::Kind::Plain);
    QCOMPARE(unknown.right, 10);
    QCOMPARE(unknown.wrong, 0);
}

// The key, keypad, text and reserved columns count only in valid rows. For refused spellings they
// hold fillers that the test never compares.
void TestContestRules::teamKeys_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reserved");
    QTest::newRow("digit") << "7" << true << int(Qt::Key_7) << false << "7" << false;
    QTest::newRow("lower-case letter") << "q" << true << int(Qt::Key_Q) << false << "Q" << false;
    QTest::newRow("function key") << "f5" << true << int(Qt::Key_F5) << false << "F5" << false;
    QTest::newRow("F12") << "F12" << true << int(Qt::Key_F12) << false << "F12" << false;
    // Keypad digits carry the same Qt::Key value as the main row, so only the keypad flag tells
    // them apart. Both spellings end in the same Chinese text, whichever one was written.
    QTest::newRow("keypad, Num+") << "Num+1" << true << int(Qt::Key_1) << true << "小键盘1" << false;
    QTest::newRow("keypad, Chinese") << "小键盘0" << true << int(Qt::Key_0) << true << "小键盘0" << false;
    // A reserved key still parses. Whether a team may have it is a separate question, answered by
    // isReservedKey.
    QTest::newRow("used for showing the answer") << "a" << true << int(Qt::Key_A) << false << "A" << true;
    QTest::newRow("used for buzzing open") << "B" << true << int(Qt::Key_B) << false << "B" << true;
    QTest::newRow("used for confirming a foul") << "k" << true << int(Qt::Key_K) << false << "K" << true;
    QTest::newRow("used for 对") << "Y" << true << int(Qt::Key_Y) << false << "Y" << true;
    QTest::newRow("used for the scoreboard") << "F2" << true << int(Qt::Key_F2) << false << "F2" << true;
    QTest::newRow("used for full screen") << "F11" << true << int(Qt::Key_F11) << false << "F11" << true;
    QTest::newRow("F13") << "F13" << false << 0 << false << "" << false;
    QTest::newRow("F0") << "F0" << false << 0 << false << "" << false;
    QTest::newRow("two letters") << "QQ" << false << 0 << false << "" << false;
    QTest::newRow("keypad letter") << "Num+Q" << false << 0 << false << "" << false;
    QTest::newRow("full-width digit") << "１" << false << 0 << false << "" << false;
}

void TestContestRules::teamKeys()
{
    QFETCH(QString, written);
    QFETCH(bool, valid);
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(QString, text);
    QFETCH(bool, reserved);
    const std::optional<TeamKey> parsed = parseTeamKey(written);
    QCOMPARE(bool(parsed), valid);
    // An empty result is the expected one here, since the comparison above has passed. Returning
    // keeps the lines below from dereferencing an empty optional.
    if (!parsed)
        return;
    QCOMPARE(int(parsed->key), key);
    QCOMPARE(parsed->keypad, keypad);
    QCOMPARE(parsed->text, text);
    QCOMPARE(isReservedKey(*parsed), reserved);
}

void TestContestRules::badLinesAreNamed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("said"); // part of the message
    const QByteArray teams = "[teams]\n1=红队,1\n2=黄队,2\n";
    QTest::newRow("duplicate team") << teams + "3=红队,3\n" << 4 << "队伍“红队”写了两次";
    QTest::newRow("empty name") << teams + "3= ,3\n" << 4 << "队名是空的";
    QTest::newRow("too many commas") << teams + "3=蓝,队,3\n" << 4 << "逗号太多";
    QTest::newRow("unknown key") << teams + "3=蓝队,Esc\n" << 4 << "抢答键“Esc”不认识";
    // The file has a small s but the message shows S, the normalised key text.
    QTest::newRow("key the program uses") << teams + "3=蓝队,s\n" << 4 << "抢答键“S”是程序自己用的键";
    QTest::newRow("key given twice") << teams + "3=蓝队,1\n" << 4 << "抢答键“1”已经给了红队";
    // Num+1 and 小键盘1 are two spellings of one key, so the clash must be found on the parsed key,
    // not on the written text.
    QTest::newRow("keypad key given twice") << teams + "3=蓝队,Num+1\n4=绿队,小键盘1\n" << 5 << "抢答键“小键盘1”已经给了蓝队";
    QTest::newRow("one team") << QByteArray("\n[teams]\n1=红队\n") << 2 << "只有 1 支队伍";
    QByteArray thirteen = "[teams]\n";
    for (int i = 1; i <= 13; ++i)
        thirteen += QByteArray::number(i) + "=队" + QByteArray::number(i) + "\n";
    QTest::newRow("thirteen teams") << thirteen << 14 << "队伍超过了 12 支";
    QTest::newRow("start not a number") << "[contest]\nstart=一百\n" + teams << 2 << "开始分数“一百”不是整数";
    QTest::newRow("unknown buzz mode") << "[contest]\nbuzz=before\n" + teams << 2 << "抢答方式“before”不认识";
    QTest::newRow("unknown contest key") << "[contest]\nstrat=5\n" + teams << 2 << "没有“strat”这一项";
    QTest::newRow("rule not a number") << teams + "[rules]\n必答题=10,零\n" << 5 << "规则“10,零”看不懂";
    QTest::newRow("rule with one value") << teams + "[rules]\n必答题=10\n" << 5 << "规则“10”看不懂";
    QTest::newRow("rule with four values") << teams + "[rules]\n必答题=1,2,3,4\n" << 5 << "规则“1,2,3,4”看不懂";
    // The slash alone makes this a stake menu, which then has no value in it.
    QTest::newRow("stake menu with no value") << teams + "[rules]\n风险题=/\n" << 5 << "押分选项一个也没有";
    QTest::newRow("stake not positive") << teams + "[rules]\n风险题=10/-20\n" << 5 << "押分“-20”不是正整数";
    QTest::newRow("rule given twice") << teams + "[rules]\n必答题=10,0\n必答题=5,0\n" << 6 << "组别“必答题”的规则写了两次";
    QTest::newRow("no equals sign") << teams + "红队\n" << 4 << "看不懂“红队”";
    QTest::newRow("outside any section") << "start=5\n" + teams << 1 << "不在任何一节里";
}

// Whatever line is bad, even one in [rules] below two good teams, the result has no teams.
void TestContestRules::badLinesAreNamed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, said);
    RulesFile file;
    file.write(bytes);
    QStringList problems;
    const ContestRules rules = readContestRules(file.path(), &problems);
    // Exactly one: a single mistake must not set off further messages about the lines after it.
    QCOMPARE(problems.size(), 1);
    const QString message = problems.first();
    QVERIFY2(message.contains(said), qPrintable(message));
    QVERIFY2(message.contains(file.path()), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("第 %1 行").arg(line)), qPrintable(message));
    QVERIFY2(message.contains("请写成"), qPrintable(message));
    // The program then starts without teams.
    QVERIFY(!rules.hasTeams());
}

void TestContestRules::missingFileMeansNoTeams()
{
    // Never written at this point, so path() names a file that does not exist.
    RulesFile file;
    QStringList problems;
    QVERIFY(!readContestRules(file.path(), &problems).hasTeams());
    QVERIFY(problems.isEmpty());
    // A file with rules but no [teams] is no mistake either.
    file.write("[rules]\n必答题=5,0\n");
    const ContestRules rules = readContestRules(file.path(), &problems);
    QVERIFY(problems.isEmpty());
    QVERIFY(!rules.hasTeams());
    QCOMPARE(rules.ruleFor("必答题").right, 5);
}

// Every row saves the same three teams and a start of 50; only the file found beforehand differs.
void TestContestRules::savingKeepsEveryOtherLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("gb18030");
    const QByteArray rules = "; 规则是手写的\r\n[rules]\r\n风险题=10/20/30\r\n";
    // The new team lines all go where the first old one stood. The second old line disappears,
    // while the comment above it stays and so ends up below the new block.
    QTest::newRow("the example file")
        << "[contest]\r\nbuzz=during\r\nstart=100\r\n; 队伍\r\n[teams]\r\n1=红队,1\r\n; 第二队\r\n2=黄队,2\r\n" + rules
        << "[contest]\r\nbuzz=during\r\nstart=50\r\n; 队伍\r\n[teams]\r\n1=紫队,Q\r\n2=红队,小键盘1\r\n3=白队\r\n; 第二队\r\n"
               + rules
        << false;
    // The start line joins the end of the existing [contest] section, and the absent [teams]
    // section is appended after a blank line.
    QTest::newRow("no start, no teams yet") << "[contest]\r\nbuzz=after\r\n" + rules
                                            << "[contest]\r\nbuzz=after\r\nstart=50\r\n" + rules
                                                   + "\r\n[teams]\r\n1=紫队,Q\r\n2=红队,小键盘1\r\n3=白队\r\n"
                                            << false;
    // With no file to take a style from, the result is UTF-8 with a byte order mark and CRLF line
    // ends.
    QTest::newRow("a new file")
        << QByteArray()
        << QByteArray("\xEF\xBB\xBF[contest]\r\nstart=50\r\n\r\n[teams]\r\n1=紫队,Q\r\n2=红队,小键盘1\r\n3=白队\r\n") << false;
    // The absent [contest] section goes in front of [teams], using the LF ends and the encoding
    // the file already had.
    QTest::newRow("GB18030 stays GB18030") << QByteArray("[teams]\n1=红队\n2=黄队\n")
                                           << QByteArray("[contest]\nstart=50\n\n[teams]\n1=紫队,Q\n2=红队,小键盘1\n3=白队\n")
                                           << true;
}

void TestContestRules::savingKeepsEveryOtherLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, gb18030);
    RulesFile file;
    // An empty "before" stands for no file at all, not for an empty one.
    if (!before.isEmpty())
        file.write(gb18030 ? encodeText(QString::fromUtf8(before), TextEncoding::Gb18030) : before);
    // The last team has a default key, which is written as "3=白队" without a comma and must read
    // back equal to that default.
    const QList<TeamSpec> teams = {{"紫队", *parseTeamKey("q")}, {"红队", *parseTeamKey("Num+1")}, {"白队", {}}};
    QString error;
    QVERIFY2(saveContestTeams(file.path(), teams, 50, &error), qPrintable(error));
    const QByteArray written = file.read();
    QCOMPARE(written, gb18030 ? encodeText(QString::fromUtf8(after), TextEncoding::Gb18030) : after);

    QStringList problems;
    const ContestRules rules = readContestRules(file.path(), &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QCOMPARE(rules.start, 50);
    QCOMPARE(rules.teams.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rules.teams[i].name, teams[i].name);
        QCOMPARE(rules.teams[i].key, teams[i].key);
    }
}

// Each row changes one key and expects all other bytes back, comments and line ends included.
void TestContestRules::phoneLinesEditedInPlace_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    const QByteArray teams = "; 队伍\r\n[teams]\r\n1=红队,1\r\n";
    QTest::newRow("the switch where it stands") << teams + "[phones]\r\n; 会场的端口\r\nport=18090\r\non=0\r\n"
                                                << "on"
                                                << "1" << teams + "[phones]\r\n; 会场的端口\r\nport=18090\r\non=1\r\n";
    QTest::newRow("a repeated line goes") << teams + "[phones]\r\non=0\r\non=0\r\n"
                                          << "on"
                                          << "1" << teams + "[phones]\r\non=1\r\n";
    // The line goes in before the blank one, which therefore still separates the section from
    // [rules].
    QTest::newRow("a new key after the section's last line")
        << teams + "[phones]\r\non=1\r\n\r\n[rules]\r\n抢答题=10,0\r\n"
        << "address"
        << "192.168.1.20" << teams + "[phones]\r\non=1\r\naddress=192.168.1.20\r\n\r\n[rules]\r\n抢答题=10,0\r\n";
    QTest::newRow("no [phones] yet: at the end") << teams << "on"
                                                 << "1" << teams + "\r\n[phones]\r\non=1\r\n";
    QTest::newRow("LF line ends stay") << QByteArray("[phones]\non=1\n") << "on"
                                       << "0" << QByteArray("[phones]\non=0\n");
}

void TestContestRules::phoneLinesEditedInPlace()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    RulesFile file;
    file.write(before);
    QString error;
    QVERIFY2(savePhoneSettingLines(file.path(), {{key, value}}, &error), qPrintable(error));
    QCOMPARE(file.read(), after);
    QStringList problems;
    readPhoneSettings(file.path(), &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

// The test turns a missing value into -1, so -1 means no fixed window, while 0 is a window that
// was really set. The accepted range ends at 1000, and a refused value leaves the setting as if
// the line were absent.
void TestContestRules::tieWindowSetting_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("tieMs"); // -1: by the presses' accuracies
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << QByteArray() << -1 << "";
    QTest::newRow("auto") << QByteArray("tie=auto") << -1 << "";
    QTest::newRow("Auto") << QByteArray("tie=Auto") << -1 << "";
    QTest::newRow("0") << QByteArray("tie=0") << 0 << "";
    QTest::newRow("1000") << QByteArray("tie=1000") << 1000 << "";
    QTest::newRow("too long") << QByteArray("tie=1001") << -1 << "同时判定“1001”";
    QTest::newRow("negative") << QByteArray("tie=-5") << -1 << "同时判定“-5”";
    QTest::newRow("a unit") << QByteArray("tie=10ms") << -1 << "同时判定“10ms”";
}

void TestContestRules::tieWindowSetting()
{
    QFETCH(QByteArray, line);
    QFETCH(int, tieMs);
    QFETCH(QString, problem);
    RulesFile file;
    file.write("; 手机\n[phones]\non=1\n" + line + "\n");
    QStringList problems;
    const PhoneSettings settings = readPhoneSettings(file.path(), &problems);
    QCOMPARE(settings.tieMs.value_or(-1), tieMs);
    // Rows without an expected text demand an empty problem list; the others demand at least one
    // entry.
    QCOMPARE(problems.isEmpty(), problem.isEmpty());
    if (!problem.isEmpty())
        QVERIFY2(problems.first().contains(problem) && problems.first().contains(QStringLiteral("第 4 行")),
                 qPrintable(problems.first()));
}

void TestContestRules::joinSetting_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing: each team its link") << QByteArray() << false << "";
    QTest::newRow("open") << QByteArray("join=open") << true << "";
    QTest::newRow("OPEN") << QByteArray("join = OPEN") << true << "";
    QTest::newRow("team") << QByteArray("join=team") << false << "";
    // A value that isn't understood is reported and leaves joining closed, so a typing mistake
    // can't open it to everyone.
    QTest::newRow("a typo stays closed") << QByteArray("join=opne") << false << "加入方式“opne”";
    // A key written without a value is a mistake, unlike a key left out altogether.
    QTest::newRow("empty") << QByteArray("join=") << false << "加入方式“”";
}

void TestContestRules::joinSetting()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, open);
    QFETCH(QString, problem);
    RulesFile file;
    file.write("; 手机\n[phones]\non=1\n" + line + "\n");
    QStringList problems;
    const PhoneSettings settings = readPhoneSettings(file.path(), &problems);
    QCOMPARE(settings.openJoin, open);
    QCOMPARE(problems.isEmpty(), problem.isEmpty());
    // Besides the bad value and its line, the message has to show join=open as a form that works.
    if (!problem.isEmpty())
        QVERIFY2(problems.first().contains(problem) && problems.first().contains(QStringLiteral("第 4 行"))
                     && problems.first().contains(QStringLiteral("join=open")),
                 qPrintable(problems.first()));
}

// Runs on QCoreApplication, so no display is needed; the key checks use only Qt::Key numbers and
// no real key events.
QTEST_GUILESS_MAIN(TestContestRules)
#include "tst_contestrules.moc"
