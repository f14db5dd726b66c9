// Phones joining by the hall's one link (join=open): the PIN, then the team,
// then the team's own link exactly as if the phone had opened it; wrong
// PINs cost a connection its place after a few tries and all connections
// together are held to a slow rate, so that guessing one code of 10^6
// takes weeks; in the program the PIN is kept in the bank, shown on the
// stage's card and on the console.
#include "core/contest/Contest.h"
#include "core/contest/Scores.h"
#include "core/phones/PhoneClock.h"
#include "core/phones/PhonePin.h"
#include "core/phones/PhoneTokens.h"
#include "gui/buzz/BuzzBanner.h"
#include "gui/buzz/BuzzWindows.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/phones/PhoneJoinCard.h"
#include "gui/phones/PhonePanel.h"
#include "gui/phones/Phones.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/FakePhone.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

const QString kPin = QStringLiteral("246810");
const QByteArray kTeams = "[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n[rules]\n抢答题=10,-10,-5\n";

int freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

int httpStatus(int port, const QString& path)
{
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + path))));
    (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 5000);
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The first message of one of kinds, waiting up to five seconds; empty when none came.
QJsonObject firstOf(FakePhone& phone, const QStringList& kinds)
{
    QJsonObject found;
    (void)QTest::qWaitFor(
        [&] {
            for (const QJsonObject& m : phone.received)
                if (kinds.contains(m.value("t").toString())) {
                    found = m;
                    return true;
                }
            return false;
        },
        5000);
    return found;
}

bool closedByServer(FakePhone& phone)
{
    return QTest::qWaitFor([&] { return phone.closed; }, 5000);
}

} // namespace

class TestPhoneJoin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hallPageOnlyWithAPin();
    void pinThenTeamGivesTheTeamsLink();
    void wrongPinsCloseTheConnection_data();
    void wrongPinsCloseTheConnection();
    void outOfOrderMessagesClose_data();
    void outOfOrderMessagesClose();
    void wrongPinsOfAllConnectionsAreCapped();
    void renewedLinkAsksThePinAgain();
    void programKeepsThePinAndShowsIt();

private:
    bool start(int pinBurst = 20, int pinRefillMs = 6000, const QString& pin = kPin);
    std::unique_ptr<Phones> phones_;
    QString red_;
    QString blue_;
};

void TestPhoneJoin::init()
{
    red_ = newPhoneToken();
    blue_ = newPhoneToken();
    phones_ = std::make_unique<Phones>();
    QVERIFY(start());
}

void TestPhoneJoin::cleanup()
{
    phones_.reset();
}

bool TestPhoneJoin::start(int pinBurst, int pinRefillMs, const QString& pin)
{
    PhoneServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.port = 0;
    options.teamsByToken = {{red_, QStringLiteral("红队")}, {blue_, QStringLiteral("蓝队")}};
    options.joinPin = pin;
    options.openTeams = {QStringLiteral("红队"), QStringLiteral("蓝队")};
    options.pinBurst = pinBurst;
    options.pinRefillMs = pinRefillMs;
    QString error;
    if (!phones_->start(options, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return phones_->port() > 0;
}

void TestPhoneJoin::hallPageOnlyWithAPin()
{
    QCOMPARE(httpStatus(phones_->port(), "/o"), 200);
    QCOMPARE(httpStatus(phones_->port(), "/o/246810"), 404);
    QVERIFY(start(20, 6000, QString()));
    QCOMPARE(httpStatus(phones_->port(), "/o"), 404);
    // Without a PIN nothing joins by one.
    FakePhone phone(phones_->port());
    QVERIFY(phone.waitOpen());
    phone.send({{"t", "pin"}, {"pin", kPin}});
    QVERIFY(firstOf(phone, {"closed"}).value("text").toString().contains(QStringLiteral("不用 PIN")));
    QVERIFY(closedByServer(phone));
}

void TestPhoneJoin::pinThenTeamGivesTheTeamsLink()
{
    QSignalSpy pressed(phones_.get(), &Phones::pressed);
    FakePhone phone(phones_->port());
    QVERIFY(phone.waitOpen());
    phone.send({{"t", "pin"}, {"pin", kPin}, {"device", "0123456789abcdef0123456789abcdef"}});
    const QJsonObject teams = phone.wait("teams");
    QCOMPARE(teams.value("teams").toArray(), (QJsonArray{"红队", "蓝队"}));
    // Nobody's phone yet: a PIN alone is no team.
    QVERIFY(phones_->phones().isEmpty());
    phone.send({{"t", "pick"}, {"team", "蓝队"}});
    const QJsonObject welcome = phone.wait("welcome");
    QCOMPARE(welcome.value("team").toString(), QStringLiteral("蓝队"));
    // The page keeps the team's own link to rejoin by, never the PIN.
    QCOMPARE(welcome.value("token").toString(), blue_);
    QVERIFY(!QJsonDocument(welcome).toJson().contains(kPin.toUtf8()));
    QTRY_COMPARE(phones_->phones().size(), 1);
    QCOMPARE(phones_->phones().first().team, QStringLiteral("蓝队"));
    QVERIFY(QTest::qWaitFor([&] { return phone.pongsSent() >= 2; }, 5000));
    phone.send({{"t", "press"}, {"clock", phone.clock()}});
    QTRY_COMPARE(pressed.size(), 1);
    QCOMPARE(pressed.first().at(0).toString(), QStringLiteral("蓝队"));

    // After a reload the page rejoins by that link, which replaces the old
    // phone as a link does (one phone a team).
    FakePhone reloaded(phones_->port());
    QVERIFY(reloaded.waitOpen());
    reloaded.send({{"t", "hello"}, {"token", welcome.value("token").toString()}});
    QCOMPARE(reloaded.wait("welcome").value("team").toString(), QStringLiteral("蓝队"));
    QVERIFY(!reloaded.wait("welcome").contains("token"));
    QVERIFY(phone.wait("closed").value("text").toString().contains(QStringLiteral("换了一部手机")));
    QTRY_COMPARE(phones_->phones().size(), 1);

    // The teams' own links work in this mode as well.
    FakePhone linked(phones_->port());
    QVERIFY(linked.waitOpen());
    linked.send({{"t", "hello"}, {"token", red_}});
    QCOMPARE(linked.wait("welcome").value("team").toString(), QStringLiteral("红队"));
}

void TestPhoneJoin::wrongPinsCloseTheConnection_data()
{
    QTest::addColumn<QJsonValue>("pin");
    QTest::newRow("other digits") << QJsonValue("135790");
    QTest::newRow("one digit short") << QJsonValue("24681");
    QTest::newRow("one digit more") << QJsonValue("2468100");
    QTest::newRow("a number, not text") << QJsonValue(246810);
    QTest::newRow("full-width digits") << QJsonValue(QStringLiteral("２４６８１０"));
    QTest::newRow("with a space") << QJsonValue(" 246810");
    QTest::newRow("missing") << QJsonValue();
}

void TestPhoneJoin::wrongPinsCloseTheConnection()
{
    QFETCH(QJsonValue, pin);
    FakePhone phone(phones_->port());
    QVERIFY(phone.waitOpen());
    QJsonObject wrong{{"t", "pin"}};
    if (!pin.isNull())
        wrong.insert("pin", pin);
    for (int left : {2, 1}) {
        phone.received.clear();
        phone.send(wrong);
        const QJsonObject answer = firstOf(phone, {"pin", "teams", "closed"});
        QCOMPARE(answer.value("t").toString(), QStringLiteral("pin"));
        QCOMPARE(answer.value("ok").toBool(true), false);
        QVERIFY2(answer.value("text").toString().contains(QStringLiteral("还可以再试 %1 次").arg(left)),
                 qPrintable(answer.value("text").toString()));
    }
    phone.send(wrong);
    QVERIFY(firstOf(phone, {"closed"}).value("text").toString().contains(QStringLiteral("连续错了 3 次")));
    QVERIFY(closedByServer(phone));
    QVERIFY(phones_->phones().isEmpty());
}

void TestPhoneJoin::outOfOrderMessagesClose_data()
{
    QTest::addColumn<QList<QJsonObject>>("messages");
    const QJsonObject pin{{"t", "pin"}, {"pin", kPin}};
    QTest::newRow("a team before the PIN") << QList<QJsonObject>{{{"t", "pick"}, {"team", "红队"}}};
    QTest::newRow("a team not in the contest") << QList<QJsonObject>{pin, {{"t", "pick"}, {"team", "绿队"}}};
    QTest::newRow("a team not named") << QList<QJsonObject>{pin, {{"t", "pick"}, {"team", 1}}};
    QTest::newRow("the PIN twice") << QList<QJsonObject>{pin, pin};
    QTest::newRow("a press before the team") << QList<QJsonObject>{pin, {{"t", "press"}, {"clock", 1.0}}};
}

void TestPhoneJoin::outOfOrderMessagesClose()
{
    QFETCH(QList<QJsonObject>, messages);
    QSignalSpy pressed(phones_.get(), &Phones::pressed);
    FakePhone phone(phones_->port());
    QVERIFY(phone.waitOpen());
    for (const QJsonObject& message : messages) {
        phone.send(message);
        if (message.value("t") == "pin" && message != messages.last())
            QVERIFY(!phone.wait("teams").isEmpty());
    }
    QVERIFY(closedByServer(phone));
    for (const QJsonObject& m : std::as_const(phone.received))
        QVERIFY(m.value("t") != "welcome");
    QVERIFY(phones_->phones().isEmpty());
    QCOMPARE(pressed.size(), 0);
}

void TestPhoneJoin::wrongPinsOfAllConnectionsAreCapped()
{
    // Three wrong tries for everyone together, then one every 1.5 s.
    QVERIFY(start(3, 1500));
    FakePhone first(phones_->port());
    FakePhone second(phones_->port());
    QVERIFY(first.waitOpen() && second.waitOpen());
    for (FakePhone* phone : {&first, &first, &second}) {
        phone->received.clear();
        phone->send({{"t", "pin"}, {"pin", "000000"}});
        QVERIFY(firstOf(*phone, {"pin"}).value("text").toString().contains(QStringLiteral("PIN 不对")));
    }
    // Now even the right PIN is not looked at: a guess would learn nothing.
    FakePhone third(phones_->port());
    QVERIFY(third.waitOpen());
    third.send({{"t", "pin"}, {"pin", kPin}});
    const QString locked = firstOf(third, {"pin", "teams"}).value("text").toString();
    QVERIFY2(locked.contains(QStringLiteral("加入暂停")) && locked.contains(QStringLiteral("秒")), qPrintable(locked));
    // A new connection does not start the count again.
    FakePhone fourth(phones_->port());
    QVERIFY(fourth.waitOpen());
    fourth.send({{"t", "pin"}, {"pin", kPin}});
    QVERIFY(firstOf(fourth, {"pin", "teams"}).value("text").toString().contains(QStringLiteral("加入暂停")));
    // Once the rate allows a try again, the right PIN is let in.
    QTest::qWait(1700);
    third.received.clear();
    third.send({{"t", "pin"}, {"pin", kPin}});
    QCOMPARE(firstOf(third, {"pin", "teams"}).value("t").toString(), QStringLiteral("teams"));
}

void TestPhoneJoin::renewedLinkAsksThePinAgain()
{
    FakePhone phone(phones_->port());
    QVERIFY(phone.waitOpen());
    phone.send({{"t", "hello"}, {"token", newPhoneToken()}});
    const QJsonObject closed = phone.wait("closed");
    QVERIFY(closed.value("text").toString().contains(QStringLiteral("链接已经失效")));
    // The page on the hall's link forgets its kept link and asks for the PIN.
    QCOMPARE(closed.value("again").toString(), QStringLiteral("pin"));
    QVERIFY(closedByServer(phone));
}

void TestPhoneJoin::programKeepsThePinAndShowsIt()
{
    const QByteArray port = QByteArray::number(freeLoopbackPort());
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {question("抢1", "抢答题"), question("抢2", "抢答题")}, &error), qPrintable(error));
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"),
                          kTeams + "[phones]\non=1\njoin=open\naddress=127.0.0.1\nport=" + port + "\n");
    QString pin;
    QString yellowToken;
    {
        StartedProgram program(dirs);
        Phones* phones = program.windows->phones();
        QVERIFY2(phones && phones->isListening(), qPrintable(program.notices.texts.join('\n')));
        QVERIFY2(readPhonePin(program.store.connection(), &pin, &error), qPrintable(error));
        QVERIFY(isPhonePinShape(pin));
        QHash<QString, QString> tokens;
        QVERIFY(readPhoneTokens(program.store.connection(), &tokens, &error));
        yellowToken = tokens.value(QStringLiteral("黄队"));

        // Turned on in this mode, the stage shows the hall's link and the PIN.
        PhoneJoinCard* card = program.windows->phoneJoinCard();
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->link(), QStringLiteral("http://127.0.0.1:%1/o").arg(QString::fromLatin1(port)));
        QCOMPARE(card->pin(), pin);
        // The console's 手机答题 window shows the PIN, and its button puts the card up and away.
        program.windows->openPhonePanel();
        PhonePanel* panel = program.windows->phonePanel();
        QVERIFY(panel);
        auto* shownPin = panel->findChild<QLabel*>(QStringLiteral("手机加入码"));
        QVERIFY(shownPin && shownPin->isVisibleTo(panel));
        QCOMPARE(shownPin->text(), QStringLiteral("PIN ") + pin);
        auto* button = panel->findChild<QPushButton*>(QStringLiteral("按钮大屏加入码"));
        QVERIFY(button);
        button->click();
        QVERIFY(!card->isVisible());
        // So does the key, and the next draw takes the stage back.
        QAction* key = program.windows->action(QStringLiteral("动作手机加入码"));
        QVERIFY(key && key->isVisible());
        QCOMPARE(key->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        key->trigger();
        QVERIFY(card->isVisible());
        program.contest.chooseGroup(QStringLiteral("抢答题"));
        program.contest.pressDraw();
        QVERIFY(!card->isVisible());
        program.contest.pressDraw();

        // A phone by the PIN buzzes for the team it picked, judged as any press.
        FakePhone phone(phones->port());
        QVERIFY(phone.waitOpen());
        phone.send({{"t", "pin"}, {"pin", pin}});
        QVERIFY(!phone.wait("teams").isEmpty());
        phone.send({{"t", "pick"}, {"team", "黄队"}});
        QCOMPARE(phone.wait("welcome").value("token").toString(), yellowToken);
        QVERIFY(QTest::qWaitFor([&] { return phone.pongsSent() >= 3; }, 5000));
        program.windows->action(QStringLiteral("动作开始抢答"))->trigger();
        QTest::qWait(30);
        phone.send({{"t", "press"}, {"clock", phone.clock()}});
        QCOMPARE(phone.wait("outcome").value("text").toString(), QStringLiteral("抢到了"));
        QTRY_COMPARE(program.windows->buzzWindows()->banner().text(), QStringLiteral("黄队 抢答成功"));
    }
    // A restart keeps the PIN the hall has seen.
    StartedProgram again(dirs);
    QString kept;
    QVERIFY2(readPhonePin(again.store.connection(), &kept, &error), qPrintable(error));
    QCOMPARE(kept, pin);
    QVERIFY(again.windows->phoneJoinCard() && again.windows->phoneJoinCard()->pin() == pin);

    // A new contest makes a new PIN (one in a million it is the same
    // digits); the old one lets no one in any more.
    QVERIFY2(again.windows->scores()->startNewContest(&error), qPrintable(error));
    QString renewed;
    QVERIFY2(readPhonePin(again.store.connection(), &renewed, &error), qPrintable(error));
    QVERIFY(isPhonePinShape(renewed) && renewed != pin);
    QCOMPARE(again.windows->phoneJoinCard()->pin(), renewed);
    QVERIFY(again.windows->phoneJoinCard()->isVisible());
    FakePhone late(again.windows->phones()->port());
    QVERIFY(late.waitOpen());
    late.send({{"t", "pin"}, {"pin", pin}});
    QVERIFY(firstOf(late, {"pin", "teams"}).value("text").toString().contains(QStringLiteral("PIN 不对")));
}

QTEST_MAIN(TestPhoneJoin)
#include "tst_phonejoin.moc"
