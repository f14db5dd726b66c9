// Every team answering a choice question on its phone, in the program as
// main() builds it: the phones see only the letters, the console who has
// submitted but not what, Ctrl+J rules every team and puts the choices on the
// stage, a restart keeps the answers; and in a stakes group the answering
// team's phone picks the stake.
#include "core/contest/AnswerPads.h"
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"
#include "core/phones/PhoneTokens.h"
#include "gui/buzz/BuzzBanner.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/phones/Phones.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/FakePhone.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

namespace {

// Returns a port nothing listens on: the system picks one for port 0, and the probe lets go of it
// when the function returns. 0 when even the probe can't listen.
int freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// A single-answer question with three options, so its letters are A to C. The stem holds 秘密 and
// each option 选项, the words the leak check later looks for in what the phones received.
QuestionValues choiceQuestion(const QString& number, const QString& group)
{
    QuestionValues q = question(number, group);
    q["题干"] = "哪一个是题干里的秘密";
    q["选项一"] = "甲选项";
    q["选项二"] = "乙选项";
    q["选项三"] = "丙选项";
    q["答案"] = "B";
    return q;
}

// One program on its own directories. The members' order matters: program is declared after dirs,
// so it is destroyed first, while its files still exist.
struct PadsProgram {
    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;

    // The bank and the settings are written once, here, and start() can then be called again on
    // the same files. The plan is appended as it stands, so it must bring its own section header;
    // without one there is no [rounds] section.
    explicit PadsProgram(const QByteArray& plan = {})
    {
        QString error;
        if (!createBank(dirs.bankPath(),
                        {choiceQuestion("单1", "单选组"), choiceQuestion("单2", "单选组"), choiceQuestion("风1", "风险组")},
                        &error))
            qFatal("%s", qPrintable(error));
        // The port goes into the file as a fixed number, so a restarted program reads the same
        // one. Only 单选组 is named under pads; 风险组 has stakes in place of fixed points.
        dirs.writeProgramFile(QStringLiteral("data/比赛.ini"),
                              "[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n[rules]\n单选组=10,-5\n风险组=10/20/30\n\n"
                              "[phones]\non=1\naddress=127.0.0.1\nport="
                                  + QByteArray::number(freeLoopbackPort()) + "\npads=单选组\n\n" + plan);
        start();
    }
    void start()
    {
        // The old program must be gone before the new one is built. Assigning alone would build
        // the new one first, and both would hold the same files and port for a while.
        program.reset();
        program = std::make_unique<StartedProgram>(dirs);
        program->windows->openConsole();
    }
    Phones* phones() const { return program->windows->phones(); }
    Scores* scores() const { return program->windows->scores(); }
    // The token is read from the running program's own store. A failed read only warns, and an
    // unknown team gives an empty string; the join then fails in joined().
    QString token(const QString& team)
    {
        QHash<QString, QString> tokens;
        QString error;
        if (!readPhoneTokens(program->store.connection(), &tokens, &error))
            qWarning("%s", qPrintable(error));
        return tokens.value(team);
    }
    // Empty when the label is missing or hidden, so an empty result means that the presenter sees
    // no panel. isVisibleTo() asks only about the label within the console, whether or not the
    // console itself is on the screen.
    QString panelText() const
    {
        auto* label = program->windows->console()->findChild<QLabel*>(QStringLiteral("标签全员作答"));
        return label && label->isVisibleTo(program->windows->console()) ? label->text() : QString();
    }
};

// Connects a phone and returns it only once the program has welcomed it as that team. Each failed
// step gives null, which the tests check before they use the phone.
std::unique_ptr<FakePhone> joined(PadsProgram& p, const QString& team)
{
    if (!p.phones())
        return nullptr;
    auto phone = std::make_unique<FakePhone>(p.phones()->port());
    if (!phone->waitOpen())
        return nullptr;
    phone->send({{"t", "hello"}, {"token", p.token(team)}});
    if (phone->wait("welcome").isEmpty())
        return nullptr;
    return phone;
}

// Waits up to five seconds for the first outcome at index after or later, so older outcomes are
// never mistaken for the new one. On a timeout the text stays empty, and the caller's comparison
// fails on it.
QString told(FakePhone& phone, qsizetype after)
{
    QString text;
    (void)QTest::qWaitFor(
        [&] {
            for (qsizetype i = after; i < phone.received.size(); ++i)
                if (phone.received[i].value("t").toString() == "outcome") {
                    text = phone.received[i].value("text").toString();
                    return true;
                }
            return false;
        },
        5000);
    return text;
}

QString answer(FakePhone& phone, const QString& choice)
{
    // Counted before sending: with 4 messages received so far, told() starts at index 4 and sees
    // only what comes after this answer.
    const qsizetype before = phone.received.size();
    phone.send({{"t", "answer"}, {"choice", choice}});
    return told(phone, before);
}

} // namespace

// Each test builds its own PadsProgram, so no scores, answers or phones carry over from one to the
// next.
class TestPhonePads : public QObject {
    Q_OBJECT
private slots:
    void everyTeamAnswersAndTheRevealRulesThemAll();
    void aRestartKeepsTheAnswers();
    void theAnsweringTeamPicksItsStake();
    void stepwiseLettersWaitForTheOptions();
    void theTeamInTurnPassesOnItsPhone();
};

void TestPhonePads::everyTeamAnswersAndTheRevealRulesThemAll()
{
    PadsProgram p;
    QVERIFY(p.phones() && p.phones()->isListening());
    const std::unique_ptr<FakePhone> red = joined(p, "红队");
    const std::unique_ptr<FakePhone> blue = joined(p, "蓝队");
    QVERIFY(red && blue);
    QVERIFY(p.panelText().isEmpty());

    p.program->contest.chooseGroup("单选组");
    p.program->contest.pressDraw();
    // Nothing while the preview rolls.
    QTest::qWait(150);
    QCOMPARE(red->newest("pad", [](const QJsonObject&) { return true; }).value("letters").toString(), QString());
    // The second press ends the roll and puts the question up; only now does an open pad with
    // letters come.
    p.program->contest.pressDraw();
    const QJsonObject pad = red->newest("pad", [](const QJsonObject& m) { return m.value("open").toBool(); });
    QCOMPARE(pad.value("letters").toString(), QString("ABC"));
    QCOMPARE(pad.value("multiple").toBool(), false);

    QCOMPARE(answer(*red, "B"), QString("已提交：B"));
    QCOMPARE(answer(*blue, "A"), QString("已提交：A"));
    QVERIFY2(answer(*red, "C").contains("已经提交过了"), "a second answer is refused");
    // The console shows who, never what.
    QTRY_VERIFY(p.panelText().contains("2/3 队已提交"));
    QVERIFY2(p.panelText().contains("红队：已提交") && p.panelText().contains("黄队：未提交"), qPrintable(p.panelText()));
    // A single option letter anywhere in the panel would give an answer away, so the whole text is
    // searched and not just the teams' entries.
    QVERIFY2(!p.panelText().contains(QRegularExpression("[A-D]")), qPrintable(p.panelText()));

    p.program->windows->action("动作揭晓作答")->trigger();
    // In the order of [teams]: 红队 chose B and gains 10, 黄队 sent nothing and 蓝队 chose A, so each
    // loses 5. No answer counts as a wrong one.
    QCOMPARE(p.scores()->totals(), (QList<qint64>{10, -5, -5}));
    auto* banner = p.program->window->findChild<BuzzBanner*>("全员作答横幅");
    QVERIFY(banner);
    QCOMPARE(banner->text(), QString("答案 B　红队 B ✓　黄队 未答 ✗　蓝队 A ✗"));
    QVERIFY2(p.panelText().contains("红队：B 对") && p.panelText().contains("蓝队：A 错"), qPrintable(p.panelText()));
    QVERIFY(!red->newest("pad", [](const QJsonObject& m) { return !m.value("open").toBool(); }).isEmpty());
    // Nothing of the question ever reached a phone: no stem, option or answer text.
    for (const QJsonObject& m : red->received + blue->received) {
        // toJson() writes Chinese characters as plain UTF-8 and not as escapes, so a search for
        // the words in the text works.
        const QString text = QString::fromUtf8(QJsonDocument(m).toJson());
        QVERIFY2(!text.contains("秘密") && !text.contains("选项") && !text.contains("答案"), qPrintable(text));
    }

    // One undo takes back every team's points; the stage drops the choices.
    QString error;
    QVERIFY2(p.scores()->undoNewest(&error), qPrintable(error));
    QCOMPARE(p.scores()->totals(), (QList<qint64>{0, 0, 0}));
    QCOMPARE(banner->text(), QString());
    // The undo takes back the ruling, not the submissions: the panel is back to who has submitted,
    // without the letters.
    QVERIFY2(p.panelText().contains("红队：已提交"), qPrintable(p.panelText()));
}

void TestPhonePads::aRestartKeepsTheAnswers()
{
    PadsProgram p;
    {
        // The phone lives only in this block, so it is gone before the program is restarted.
        const std::unique_ptr<FakePhone> yellow = joined(p, "黄队");
        QVERIFY(yellow);
        p.program->contest.chooseGroup("单选组");
        p.program->contest.pressDraw();
        p.program->contest.pressDraw();
        QVERIFY(!yellow->newest("pad", [](const QJsonObject& m) { return m.value("open").toBool(); }).isEmpty());
        QCOMPARE(answer(*yellow, "B"), QString("已提交：B"));
    }
    p.start();
    QTRY_VERIFY2(p.panelText().contains("黄队：已提交"), qPrintable(p.panelText()));
    // Off the stage after the restart: the phones take no more answers.
    const std::unique_ptr<FakePhone> red = joined(p, "红队");
    QVERIFY(red);
    QCOMPARE(red->newest("pad", [](const QJsonObject&) { return true; }).value("open").toBool(), false);
    // The reveal works from the console's button with the question off the stage. The stored B
    // earns 黄队 its 10; the two teams without an answer lose 5 each.
    p.program->windows->console()->findChild<QPushButton*>("按钮揭晓作答")->click();
    QCOMPARE(p.scores()->totals(), (QList<qint64>{-5, 10, -5}));
}

void TestPhonePads::theAnsweringTeamPicksItsStake()
{
    PadsProgram p;
    const std::unique_ptr<FakePhone> red = joined(p, "红队");
    const std::unique_ptr<FakePhone> blue = joined(p, "蓝队");
    QVERIFY(red && blue);
    p.program->contest.chooseGroup("风险组");
    // The team in turn is the answering team: only its phone gets the menu.
    const QJsonObject menu = red->newest("stakes", [](const QJsonObject& m) { return !m.value("stakes").toArray().isEmpty(); });
    QCOMPARE(menu.value("stakes").toArray(), (QJsonArray{10, 20, 30}));
    QCOMPARE(blue->newest("stakes", [](const QJsonObject&) { return true; }).value("stakes").toArray(), QJsonArray());
    qsizetype before = blue->received.size();
    blue->send({{"t", "stake"}, {"value", 10}});
    QVERIFY(told(*blue, before).contains("不是你们队"));
    // The refused 10 must leave no stake behind, or the 20 checked below would not prove that it
    // came from 红队's phone.
    QVERIFY(!p.scores()->stake());
    before = red->received.size();
    red->send({{"t", "stake"}, {"value", 20}});
    QCOMPARE(told(*red, before), QString("已押 20 分"));
    QCOMPARE(p.scores()->stake(), std::optional<qint64>(20));
    // Chosen: the menu goes, and the presenter's ruling uses the phone's stake.
    QVERIFY(!red->newest("stakes", [](const QJsonObject& m) { return m.value("stakes").toArray().isEmpty(); }).isEmpty());
    p.program->contest.pressDraw();
    p.program->contest.pressDraw();
    QString error;
    QVERIFY2(p.scores()->rule(true, &error), qPrintable(error));
    // Only the answering team is ruled here: 红队 gains the 20 it staked, and the others stay at 0.
    QCOMPARE(p.scores()->totals(), (QList<qint64>{20, 0, 0}));
    // The next team in turn gets the menu.
    QVERIFY(!red->newest("stakes", [](const QJsonObject& m) { return m.value("stakes").toArray().isEmpty(); }).isEmpty());
}

void TestPhonePads::stepwiseLettersWaitForTheOptions()
{
    // The plan's line names the group and its points and ends in 分步, which holds the options back.
    // The test never calls chooseGroup(): the first round brings its group.
    PadsProgram p("[rounds]\n第一环节=单选组,必答,共2题,不计时,10,-5,分步\n");
    QVERIFY(p.program->windows->rounds());
    const std::unique_ptr<FakePhone> red = joined(p, "红队");
    QVERIFY(red);
    p.program->contest.pressDraw();
    p.program->contest.pressDraw();
    QVERIFY(p.program->window->optionsWaiting());
    // The stem alone on the stage: no letters on the phones yet.
    QTest::qWait(200);
    QCOMPARE(red->newest("pad", [](const QJsonObject&) { return true; }).value("letters").toString(), QString());
    // The refused B is not kept: the same letter is accepted as a first answer once the options
    // are out.
    QCOMPARE(answer(*red, "B"), QString("现在没有要作答的题目"));
    p.program->windows->action("动作出选项")->trigger();
    QCOMPARE(red->newest("pad", [](const QJsonObject& m) { return m.value("open").toBool(); }).value("letters").toString(),
             QString("ABC"));
    QCOMPARE(answer(*red, "B"), QString("已提交：B"));
    p.program->windows->action("动作揭晓作答")->trigger();
    QCOMPARE(p.scores()->totals(), (QList<qint64>{10, -5, -5}));
    // Every team ruled on one question: the plan counts it once.
    QCOMPARE(p.program->windows->rounds()->state().settled, 1);
    QCOMPARE(p.program->windows->rounds()->state().opened, 1);
}

void TestPhonePads::theTeamInTurnPassesOnItsPhone()
{
    PadsProgram p("[rounds]\n第一环节=风险组,风险,每队1题,不计时,10/20/30\n");
    QVERIFY(p.program->windows->rounds());
    const std::unique_ptr<FakePhone> red = joined(p, "红队");
    const std::unique_ptr<FakePhone> yellow = joined(p, "黄队");
    QVERIFY(red && yellow);
    const QJsonObject menu = red->newest("stakes", [](const QJsonObject& m) { return !m.value("stakes").toArray().isEmpty(); });
    // In this planned round the menu also offers a pass, next to the three stakes.
    QCOMPARE(menu.value("pass").toBool(), true);
    const qsizetype before = red->received.size();
    // A pass travels in the same message type as a stake, with pass in place of value.
    red->send({{"t", "stake"}, {"pass", true}});
    QCOMPARE(told(*red, before), QString("已弃权"));
    // Teams are counted from 0 here, so 0 is 红队, the first in [teams].
    QCOMPARE(p.program->windows->rounds()->state().passedTeam, 0);
    // The turn went on: the menu is the next team's now.
    const QJsonObject next = yellow->newest("stakes",
                                            [](const QJsonObject& m) { return !m.value("stakes").toArray().isEmpty(); });
    QCOMPARE(next.value("stakes").toArray(), (QJsonArray{10, 20, 30}));
}

QTEST_MAIN(TestPhonePads)
#include "tst_phonepads.moc"
