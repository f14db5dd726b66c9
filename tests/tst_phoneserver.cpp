// The phone server over the loopback network: a phone joins by its team's
// token, answers pings, presses and is told the outcome; every message it
// should not send closes it and changes nothing; the server answers only
// the page, and only local networks.
#include "core/phones/PhoneClock.h"
#include "core/phones/PhoneTokens.h"
#include "formats/LocalNetworks.h"
#include "gui/phones/Phones.h"
#include "tests/support/FakePhone.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Blocks until the reply has finished or five seconds have passed. A reply that has not finished
// carries no status attribute, so *status becomes 0, which equals neither 200 nor 404 and fails
// the caller's comparison. policy is optional and receives the raw header, empty when the server
// sent none.
QByteArray get(QNetworkAccessManager& network, int port, const QString& path, int* status, QByteArray* policy = nullptr)
{
    // The request has to reach the loopback server directly; a proxy set for the application could
    // answer in its place.
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + path));
    // The caller of QNetworkAccessManager::get() is responsible for deleting the reply, and the
    // unique_ptr does so on return.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 5000);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Read before the reply is destroyed at the end of the function, as the header is lost with
    // it.
    if (policy)
        *policy = reply->rawHeader("Content-Security-Policy");
    return reply->readAll();
}

// A phone of the team with token, joined.
std::unique_ptr<FakePhone> joined(int port, const QString& token)
{
    // Failure is reported as a null pointer, because QVERIFY returns without a value and cannot be
    // used in a function that returns one. Callers therefore check the pointer before using the
    // phone.
    auto phone = std::make_unique<FakePhone>(port);
    if (!phone->waitOpen())
        return nullptr;
    // The token is all the phone gives of itself; the server works out the team from it and
    // answers with "welcome".
    phone->send({{"t", "hello"}, {"token", token}});
    if (phone->wait("welcome").isEmpty())
        return nullptr;
    return phone;
}

// Builds the question as the program hands it to setPad(). submitted maps a team's name to the
// choice already journaled for it. open speaks for the question as a whole: a team with an entry
// in submitted is still shown a closed pad, as padShowsLettersOnly checks.
PhonePad padOf(const QString& letters, bool multiple, bool open, const QStringList& teams,
               const QHash<QString, QString>& submitted = {})
{
    PhonePad pad;
    pad.letters = letters;
    pad.multiple = multiple;
    pad.open = open;
    pad.teams = teams;
    pad.submitted = submitted;
    return pad;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each row of
// its data, so no phone, question or message count is carried from one row to the next. A function
// whose name ends in _data fills the table for the test of the same name.
class TestPhoneServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void joinPingPressAndOutcome();
    void pingsOftenAtJoinThenEveryTwoSeconds();
    void newPhoneReplacesTheOld_data();
    void newPhoneReplacesTheOld();
    void hostileMessagesClose_data();
    void hostileMessagesClose();
    void floodIsClosed();
    void heldConnectionsAreClosed();
    void onlyThePageIsServed_data();
    void onlyThePageIsServed();
    void localNetworksOnly_data();
    void localNetworksOnly();
    void busyPortIsNamed();
    void stopLetsEveryPhoneGo();
    void padShowsLettersOnly();
    void padAnswersAreChecked_data();
    void padAnswersAreChecked();
    void stakesOnlyOnTheAnsweringTeamsPhone_data();
    void stakesOnlyOnTheAnsweringTeamsPhone();
    void answerFloodIsClosed();

private:
    // The server most tests use, listening from init() until cleanup(). Tests that need other
    // options start a second one of their own and leave this one idle.
    std::unique_ptr<Phones> phones_;
    // Tokens are made anew in init(), after a test's _data function has run. A data table
    // therefore cannot hold them and writes TOKEN instead, which the test replaces.
    QString red_;
    QString blue_;
};

void TestPhoneServer::init()
{
    red_ = newPhoneToken();
    blue_ = newPhoneToken();
    phones_ = std::make_unique<Phones>();
    PhoneServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    // Port 0 lets the system pick a free port, so test programs can run side by side. The real
    // number is known only after start(), which is why the tests ask port() for it.
    options.port = 0;
    // Keyed by token, so a phone's team follows from the token it joined with.
    options.teamsByToken = {{red_, QStringLiteral("红队")}, {blue_, QStringLiteral("蓝队")}};
    QString error;
    // A failure in init() makes Qt Test skip the test function, so no test runs against a server
    // that did not start.
    QVERIFY2(phones_->start(options, &error), qPrintable(error));
    QVERIFY(phones_->port() > 0);
}

void TestPhoneServer::cleanup()
{
    // The spies and phones local to a test are already gone here, so none of them outlives the
    // server it was connected to.
    phones_.reset();
}

// Follows one phone through the whole exchange: hello, welcome, pings, open, press, outcome. The
// order matters, since the press can be placed in the program's time only after some pings have
// been answered.
void TestPhoneServer::joinPingPressAndOutcome()
{
    // The signal's arguments, by position: the team, the time of the press in nanoseconds of the
    // program's clock, the accuracy of that time, and the number by which tell() reaches the phone
    // again.
    QSignalSpy pressed(phones_.get(), &Phones::pressed);
    FakePhone phone(phones_->port());
    QVERIFY(phone.waitOpen());
    phone.send({{"t", "hello"}, {"token", blue_}});
    const QJsonObject welcome = phone.wait("welcome");
    QCOMPARE(welcome.value("team").toString(), QStringLiteral("蓝队"));
    // Pressing starts out closed; a phone learns that from its welcome and hears of later changes
    // through "open" messages.
    QCOMPARE(welcome.value("open").toBool(), false);
    // Each answered ping gives the server a round trip to judge the phone's clock by. Three are
    // awaited before pressing, so that the time and accuracy checked below rest on measurements.
    QVERIFY(QTest::qWaitFor([&] { return phone.pongsSent() >= 3; }, 5000));
    QTRY_COMPARE(phones_->phones().size(), 1);
    QCOMPARE(phones_->phones().first().team, QStringLiteral("蓝队"));
    QVERIFY(phones_->phones().first().accuracy >= 0);

    phones_->setOpen(true);
    QCOMPARE(phone.wait("open").value("open").toBool(), true);
    // Taken just before the press is sent and again after the signal has come, so the true moment
    // lies between the two. With before 1000, after 1600 and accuracy 50, any time from 950 to
    // 1650 is accepted.
    const qint64 before = programClockNs();
    phone.send({{"t", "press"}, {"clock", phone.clock()}});
    QTRY_COMPARE(pressed.size(), 1);
    const qint64 after = programClockNs();
    QCOMPARE(pressed.first().at(0).toString(), QStringLiteral("蓝队"));
    const qint64 at = pressed.first().at(1).toLongLong();
    const qint64 accuracy = pressed.first().at(2).toLongLong();
    // On the loopback network the phone's own time, an hour off, is taken back to the program's.
    QVERIFY2(at >= before - accuracy && at <= after + accuracy,
             qPrintable(QStringLiteral("%1 not within %2..%3 ± %4").arg(at).arg(before).arg(after).arg(accuracy)));
    // 50 ms in nanoseconds. Without this limit a very large accuracy would widen the range above
    // until any time passed.
    QVERIFY(accuracy < 50'000'000);

    // The fourth argument of the press leads the outcome back to the phone that pressed.
    phones_->tell(pressed.first().at(3).toULongLong(), QStringLiteral("抢到了"));
    QCOMPARE(phone.wait("outcome").value("text").toString(), QStringLiteral("抢到了"));

    // A phone acts for its own team only, whatever the message says.
    QTest::qWait(150);
    // The message carries the other team's name and also its real token, so the press would be
    // credited to red if the server read either field after the join.
    phone.send({{"t", "press"}, {"clock", phone.clock()}, {"team", "红队"}, {"token", red_}});
    QTRY_COMPARE(pressed.size(), 2);
    QCOMPARE(pressed.last().at(0).toString(), QStringLiteral("蓝队"));
}

// A phone's clock is judged by the fastest of its round trips: a dozen of
// them in its first seconds, so that its first press is judged well, and
// then one every two seconds, no more.
void TestPhoneServer::pingsOftenAtJoinThenEveryTwoSeconds()
{
    // The phone answers pings by itself, so pongsSent() counts the pings the server has sent and
    // had answered.
    FakePhone phone(phones_->port());
    QVERIFY(phone.waitOpen());
    phone.send({{"t", "hello"}, {"token", blue_}});
    QVERIFY(!phone.wait("welcome").isEmpty());
    // The first dozen must arrive within six seconds. At the later pace of one every two seconds
    // only about three would, so this tells the two rates apart.
    QVERIFY2(QTest::qWaitFor([&] { return phone.pongsSent() >= 12; }, 6000),
             qPrintable(QStringLiteral("%1 pings in the first six seconds").arg(phone.pongsSent())));
    // Wait out the rest of the first pings.
    QTest::qWait(1500);
    // The starting point for the second count, taken once the quick pings are over; any left over
    // from them would be counted as slow ones.
    const int afterBurst = phone.pongsSent();
    QTest::qWait(4100);
    const int later = phone.pongsSent() - afterBurst;
    // At one ping every two seconds a window of 4.1 s holds two, or three when the first falls
    // right at its start (0.05, 2.05 and 4.05 s). One is also accepted, which leaves room for a
    // slow machine.
    QVERIFY2(later >= 1 && later <= 3, qPrintable(QStringLiteral("%1 pings in 4.1 s after the first ones").arg(later)));
}

void TestPhoneServer::newPhoneReplacesTheOld_data()
{
    // How many phones a team may have joined at once, given to the server as phonesPerTeam.
    QTest::addColumn<int>("perTeam");
    QTest::addColumn<int>("joining");
    QTest::addColumn<QList<int>>("replaced"); // which of the joining phones, from 0, are let go
    QTest::newRow("one a team, a second joins") << 1 << 2 << QList<int>{0};
    // The second phone puts out phone 0 and the third puts out phone 1, so just the newest is
    // left.
    QTest::newRow("one a team, a page reloaded twice") << 1 << 3 << QList<int>{0, 1};
    QTest::newRow("two a team, two join") << 2 << 2 << QList<int>{};
    // Phones 0 and 1 fill both places. When phone 2 joins, the one that has been there longest
    // gives way.
    QTest::newRow("two a team, a third joins") << 2 << 3 << QList<int>{0};
}

void TestPhoneServer::newPhoneReplacesTheOld()
{
    QFETCH(int, perTeam);
    QFETCH(int, joining);
    QFETCH(QList<int>, replaced);
    // phonesPerTeam is handed over at start(), so the server from init() cannot be used for the
    // different limits.
    Phones phones;
    PhoneServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.port = 0;
    options.teamsByToken = {{red_, QStringLiteral("红队")}, {blue_, QStringLiteral("蓝队")}};
    options.phonesPerTeam = perTeam;
    QString error;
    QVERIFY2(phones.start(options, &error), qPrintable(error));
    // Another team's phone is never let go for it.
    FakePhone blue(phones.port());
    QVERIFY(blue.waitOpen());
    blue.send({{"t", "hello"}, {"token", blue_}});
    QVERIFY(!blue.wait("welcome").isEmpty());
    std::vector<std::unique_ptr<FakePhone>> red;
    // Each phone is welcomed before the next one connects. That makes the index the order of
    // joining, which the numbers in replaced rely on.
    for (int i = 0; i < joining; ++i) {
        red.push_back(std::make_unique<FakePhone>(phones.port()));
        QVERIFY(red.back()->waitOpen());
        red.back()->send({{"t", "hello"}, {"token", red_}});
        QVERIFY(!red.back()->wait("welcome").isEmpty());
    }
    // The 1 is the blue phone. For three phones joining with one place, 1 + 3 - 2 = 2 remain: blue
    // and the newest red. The wait also gives the server time to take the replaced phones off its
    // list.
    QTRY_COMPARE(int(phones.phones().size()), 1 + joining - int(replaced.size()));
    for (int i = 0; i < joining; ++i) {
        if (replaced.contains(i)) {
            QTRY_VERIFY(red[size_t(i)]->closed);
            // Two different things are checked: the member closed says that the connection ended,
            // while the message of kind "closed" gives the reason and was sent before that.
            QVERIFY(red[size_t(i)]->wait("closed").value("text").toString().contains(QStringLiteral("换了一部手机")));
        } else {
            QVERIFY2(!red[size_t(i)]->closed, qPrintable(QString::number(i)));
        }
    }
    QVERIFY(!blue.closed);
}

// A joined phone that breaks the protocol is closed without a word. One that fails at the hello
// itself, for want of a valid token, is told its link no longer works.
void TestPhoneServer::hostileMessagesClose_data()
{
    // "TOKEN" stands for a team's real token.
    QTest::addColumn<QString>("path");
    // Sent in this order over one connection. In rows that begin with hello the phone has joined
    // properly, so it is the message after it that closes the phone.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("told"); // what the phone is told before it is closed; empty: nothing

    const QString hello = QStringLiteral(R"({"t":"hello","token":"TOKEN"})");
    QTest::newRow("press before joining") << "/ws" << QStringList{R"({"t":"press","clock":1})"} << "";
    // A newly made token has the right shape but belongs to no team.
    QTest::newRow("unknown token") << "/ws" << QStringList{QStringLiteral(R"({"t":"hello","token":"%1"})").arg(newPhoneToken())}
                                   << "链接已经失效";
    // Gets the same words as a well-formed unknown token, so the reply does not tell the two cases
    // apart.
    QTest::newRow("token of another shape") << "/ws" << QStringList{R"({"t":"hello","token":"' OR 1=1 --"})"} << "链接已经失效";
    QTest::newRow("no token") << "/ws" << QStringList{R"({"t":"hello"})"} << "链接已经失效";
    QTest::newRow("not JSON") << "/ws" << QStringList{hello, "抢答!!"} << "";
    QTest::newRow("JSON but no object") << "/ws" << QStringList{hello, "[1,2,3]"} << "";
    QTest::newRow("unknown kind") << "/ws" << QStringList{hello, R"({"t":"score","team":"蓝队","value":100})"} << "";
    QTest::newRow("press without a time") << "/ws" << QStringList{hello, R"({"t":"press"})"} << "";
    QTest::newRow("press with a text time") << "/ws" << QStringList{hello, R"({"t":"press","clock":"1"})"} << "";
    QTest::newRow("press with a negative time") << "/ws" << QStringList{hello, R"({"t":"press","clock":-5})"} << "";
    // Valid JSON and a valid double, but far beyond the largest 64-bit integer, about 9.2e18. It
    // has to be refused before being converted to a count of nanoseconds.
    QTest::newRow("press with a huge time") << "/ws" << QStringList{hello, R"({"t":"press","clock":1e300})"} << "";
    // A pong counts only for a ping the server has sent. Were others accepted, a phone could
    // supply round trips that never took place and shift its own clock.
    QTest::newRow("answer to no ping") << "/ws" << QStringList{hello, R"({"t":"pong","id":99999,"clock":1})"} << "";
    // Apart from its length this is a well-formed press by a joined phone: 4000 extra characters
    // in a field that means nothing.
    QTest::newRow("too long") << "/ws"
                              << QStringList{hello,
                                             QStringLiteral(R"({"t":"press","clock":1,"x":"%1"})").arg(QString(4000, u'a'))}
                              << "";
    QTest::newRow("another path") << "/admin" << QStringList{} << "";
    // The path that serves the page over plain HTTP does not accept a WebSocket.
    QTest::newRow("the page's path") << "/j/TOKEN" << QStringList{} << "";
}

void TestPhoneServer::hostileMessagesClose()
{
    QFETCH(QString, path);
    QFETCH(QStringList, messages);
    QFETCH(QString, told);
    QSignalSpy pressed(phones_.get(), &Phones::pressed);
    FakePhone phone(phones_->port(), path);
    // Keeps the phone from sending pongs of its own, so the messages of the row are what the
    // server judges.
    phone.answerPings = false;
    // Only /ws is taken for a WebSocket.
    if (path != QStringLiteral("/ws")) {
        QVERIFY(!phone.waitOpen());
        return;
    }
    // The connection itself is accepted even in the rows without a valid token; it is the message
    // that leads to the closing.
    QVERIFY(phone.waitOpen());
    // No answer is awaited between messages. A WebSocket keeps their order, so the hello is
    // handled before what follows it. Each message is a copy, because replace() changes the string
    // in place.
    for (QString message : messages)
        phone.socket.sendTextMessage(message.replace(QStringLiteral("TOKEN"), red_));
    QTRY_VERIFY(phone.closed);
    if (!told.isEmpty())
        QVERIFY(phone.wait("closed").value("text").toString().contains(told));
    // Checked after the closing, when the server has dealt with the offending message. In the
    // first row a well-formed press from a phone that never joined must not reach the program.
    QCOMPARE(pressed.size(), 0);
    // The server may take the phone off its list slightly later than the phone sees the connection
    // end, hence the wait.
    QTRY_COMPARE(phones_->phones().size(), 0);
}

void TestPhoneServer::floodIsClosed()
{
    QSignalSpy pressed(phones_.get(), &Phones::pressed);
    FakePhone phone(phones_->port());
    QVERIFY(phone.waitOpen());
    phone.send({{"t", "hello"}, {"token", red_}});
    QVERIFY(!phone.wait("welcome").isEmpty());
    // Presses are sent without waiting for replies, and the loop ends early once the closing is
    // noticed. 200 is far above the 31 that may come through, so the limit is met even if the
    // phone notices late.
    for (int i = 0; i < 200 && !phone.closed; ++i)
        phone.send({{"t", "press"}, {"clock", phone.clock()}});
    QTRY_VERIFY(phone.closed);
    // What came before the limit came through; the rest did not.
    QVERIFY2(pressed.size() <= 31, qPrintable(QString::number(pressed.size())));
}

void TestPhoneServer::heldConnectionsAreClosed()
{
    Phones phones;
    PhoneServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.port = 0;
    options.teamsByToken = {{red_, QStringLiteral("红队")}};
    // Short enough to keep the test quick. The waits below are measured against it.
    options.idleMs = 400;
    QString error;
    QVERIFY2(phones.start(options, &error), qPrintable(error));
    // A hundred connections from one address that never say a word.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 100; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, quint16(phones.port()));
    }
    const auto open = [&] {
        int n = 0;
        for (const auto& socket : held)
            n += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return n;
    };
    // Past the share of one address they are closed at once...
    QVERIFY(QTest::qWaitFor([&] { return open() <= 64; }, 3000));
    // ...and the rest once they have sat idle.
    QVERIFY(QTest::qWaitFor([&] { return open() == 0; }, 5000));
    // A request that never ends is not waited for either.
    QTcpSocket endless;
    // All the earlier connections are gone by now, so this one finds room in the share of its
    // address.
    endless.connectToHost(QHostAddress::LocalHost, quint16(phones.port()));
    QVERIFY2(QTest::qWaitFor([&] { return endless.state() == QAbstractSocket::ConnectedState; }, 3000),
             qPrintable(endless.errorString()));
    // Announces a body of 100,000,000 bytes with a valid team path, so neither the path nor the
    // token gives a reason to refuse it early.
    endless.write("POST /j/" + red_.toLatin1() + " HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'x');
    // At most 32 pieces of 64 KiB, 2 MiB in all, are sent. The announced length is never reached,
    // so the connection can end only by the server giving up on it.
    for (int i = 0; i < 32 && endless.state() == QAbstractSocket::ConnectedState; ++i) {
        endless.write(chunk);
        // Runs the event loop, which writes the data out and lets the server, living in the same
        // thread, read it and close.
        QTest::qWait(10);
    }
    QVERIFY(QTest::qWaitFor([&] { return endless.state() != QAbstractSocket::ConnectedState; }, 5000));
    // The connection was dropped without any HTTP answer.
    QVERIFY(endless.readAll().isEmpty());
    // A phone joins and presses as if nothing had happened.
    QSignalSpy pressed(&phones, &Phones::pressed);
    FakePhone phone(phones.port());
    QVERIFY(phone.waitOpen());
    phone.send({{"t", "hello"}, {"token", red_}});
    QVERIFY(!phone.wait("welcome").isEmpty());
    // Pressed straight after the welcome, without waiting for pings: a press is passed on even
    // when the clock has hardly been measured.
    phone.send({{"t", "press"}, {"clock", phone.clock()}});
    QTRY_COMPARE(pressed.size(), 1);
    // A joined phone is no idle connection: it stays past the idle time.
    QTest::qWait(800);
    // The 800 ms just waited are twice the idleMs of 400 set above.
    QVERIFY(!phone.closed);
}

void TestPhoneServer::onlyThePageIsServed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contains");
    QTest::newRow("a team's link") << "/j/TOKEN" << 200 << "抢答";
    // Any token of the right shape gets the page, whether or not a team owns it. Whether it is
    // valid comes out at the hello, where the "unknown token" row of hostileMessagesClose is
    // refused.
    QTest::newRow("a link of any token shape") << "/j/" + newPhoneToken() << 200 << "抢答";
    QTest::newRow("the page's script") << "/page.js" << 200 << "WebSocket";
    // Here the shape of the token alone decides, before any team is looked up.
    QTest::newRow("a short token") << "/j/abc" << 404 << "";
    QTest::newRow("the root") << "/" << 404 << "";
    QTest::newRow("a file of the system") << "/etc/passwd" << 404 << "";
    QTest::newRow("up out of the folder") << "/j/../../CMakeLists.txt" << 404 << "";
    QTest::newRow("escaped climb") << "/%2e%2e/%2e%2e/etc/passwd" << 404 << "";
    // The name under which the page is kept inside the program is not a path the server answers
    // to.
    QTest::newRow("the page's resource path") << "/phonepage/page.html" << 404 << "";
}

void TestPhoneServer::onlyThePageIsServed()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, contains);
    QNetworkAccessManager network;
    int got = 0;
    QByteArray policy;
    // The token is put in here because the table was filled before init() made it. Rows without
    // TOKEN pass through unchanged.
    const QByteArray body = get(network, phones_->port(), QString(path).replace("TOKEN", red_), &got, &policy);
    QCOMPARE(got, status);
    if (status == 200) {
        QVERIFY(QString::fromUtf8(body).contains(contains));
        // Nothing from elsewhere: no outside script or font.
        QVERIFY(policy.contains("default-src 'none'"));
        // Page and script bring everything with them, so they also work on a network without
        // internet access.
        QVERIFY(!body.contains("http://") && !body.contains("https://"));
    }
}

void TestPhoneServer::localNetworksOnly_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("answered");
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("loopback, IPv6") << "::1" << true;
    QTest::newRow("10/8") << "10.200.3.4" << true;
    QTest::newRow("172.16/12 low") << "172.16.0.1" << true;
    // The /12 fixes the upper four bits of the second number, which leaves 16 to 31. So 172.31 is
    // still inside and 172.32, in the next row, is outside.
    QTest::newRow("172.16/12 high") << "172.31.255.254" << true;
    QTest::newRow("just past 172.16/12") << "172.32.0.1" << false;
    QTest::newRow("192.168/16") << "192.168.1.23" << true;
    QTest::newRow("192.169") << "192.169.1.23" << false;
    QTest::newRow("link-local") << "169.254.10.1" << true;
    QTest::newRow("IPv4 in IPv6 form, private") << "::ffff:192.168.0.9" << true;
    QTest::newRow("IPv4 in IPv6 form, public") << "::ffff:8.8.8.8" << false;
    QTest::newRow("public") << "8.8.8.8" << false;
    // Addresses of 100.64/10 are shared among a provider's customers, so they do not count as a
    // local network although they are not public either.
    QTest::newRow("carrier-grade NAT") << "100.64.0.1" << false;
    QTest::newRow("IPv6 link-local") << "fe80::1" << true;
    // Unique local addresses are fc00::/7, which includes everything that begins with fd.
    QTest::newRow("IPv6 unique local") << "fd12:3456::1" << true;
    QTest::newRow("IPv6 public") << "2001:db8::1" << false;
}

void TestPhoneServer::localNetworksOnly()
{
    QFETCH(QString, address);
    QFETCH(bool, answered);
    // Asks the function directly, since a test on one machine reaches the server from the loopback
    // address and could not come from the others.
    QCOMPARE(isLocalNetwork(QHostAddress(address)), answered);
}

void TestPhoneServer::busyPortIsNamed()
{
    Phones other;
    PhoneServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    // Taken already by the server from init(), which is still listening, so the second start() has
    // to fail.
    options.port = phones_->port();
    QString error;
    QVERIFY(!other.start(options, &error));
    // The message must give the number that is taken and also the text "port=", so whoever reads
    // it learns which port and which setting is meant.
    QVERIFY2(error.contains(QString::number(options.port)) && error.contains(QStringLiteral("port=")), qPrintable(error));
    QVERIFY(!other.isListening());
}

void TestPhoneServer::stopLetsEveryPhoneGo()
{
    FakePhone phone(phones_->port());
    QVERIFY(phone.waitOpen());
    phone.send({{"t", "hello"}, {"token", red_}});
    QVERIFY(!phone.wait("welcome").isEmpty());
    // Read while the server still listens, since the number is needed after stop() to try the port
    // again.
    const int port = phones_->port();
    phones_->stop();
    QTRY_VERIFY(phone.closed);
    QVERIFY(!phones_->isListening());
    // Nothing listens on the port any more.
    QTcpServer again;
    // Listening succeeds only if stop() has really given the port back.
    QVERIFY2(again.listen(QHostAddress::LocalHost, quint16(port)), qPrintable(again.errorString()));
}

void TestPhoneServer::padShowsLettersOnly()
{
    // The signal carries the team at position 0 and its choice at position 1.
    QSignalSpy answered(phones_.get(), &Phones::answered);
    const std::unique_ptr<FakePhone> red = joined(phones_->port(), red_);
    QVERIFY(red);
    // A phone that joins before any question is told there is none.
    QCOMPARE(red->wait("pad").value("letters").toString(), QString());
    phones_->setPad(padOf("ABC", false, true, {"红队", "蓝队"}));
    // The phone already holds the empty pad from its joining, so the condition picks out the one
    // that came with the question.
    const QJsonObject pad = red->newest("pad", [](const QJsonObject& m) { return !m.value("letters").toString().isEmpty(); });
    QCOMPARE(pad.value("letters").toString(), QString("ABC"));
    QCOMPARE(pad.value("open").toBool(), true);
    // Letters and whether it is open: no stem, option, or answer of any kind.
    const QStringList keys = pad.keys();
    // The whole set is compared, not just a few forbidden names, so any field added to the message
    // fails here until it has been considered.
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()), (QSet<QString>{"t", "letters", "multiple", "open", "submitted"}));
    // A phone acts for its own team whatever the message names.
    red->send({{"t", "answer"}, {"choice", "B"}, {"team", "蓝队"}});
    QTRY_COMPARE(answered.size(), 1);
    QCOMPARE(answered.first().at(0).toString(), QString("红队"));
    QCOMPARE(answered.first().at(1).toString(), QString("B"));
    // Once journaled, the team's phones show its own choice and take no more.
    phones_->setPad(padOf("ABC", false, true, {"红队", "蓝队"}, {{"红队", "B"}}));
    const QJsonObject done = red->newest("pad", [](const QJsonObject& m) { return !m.value("submitted").toString().isEmpty(); });
    QCOMPARE(done.value("submitted").toString(), QString("B"));
    // The question itself was passed as open; it is the red team's submitted choice that closes
    // the pad for its phones.
    QCOMPARE(done.value("open").toBool(), false);
    // A phone that joins later learns where its team stands.
    const std::unique_ptr<FakePhone> again = joined(phones_->port(), red_);
    QVERIFY(again);
    QCOMPARE(again->wait("pad").value("submitted").toString(), QString("B"));
    const std::unique_ptr<FakePhone> blue = joined(phones_->port(), blue_);
    QVERIFY(blue);
    // The blue team has submitted nothing, and the red team's B is not shown to it.
    QCOMPARE(blue->wait("pad").value("submitted").toString(), QString());
}

// Mistakes a person can make on the page are answered with a reason and the phone stays. Messages
// the page would have no cause to send, such as a number for a choice or an overlong one, close
// the phone.
void TestPhoneServer::padAnswersAreChecked_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<bool>("multiple");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("teams");
    QTest::addColumn<QString>("submitted"); // the red team's choice already journaled
    QTest::addColumn<QString>("message");   // what the red team's phone sends
    QTest::addColumn<QString>("taken");     // the choice the program is given; empty: none
    QTest::addColumn<QString>("told");      // what the phone is told; "closed": it is closed
    const QStringList both{"红队", "蓝队"};
    QTest::newRow("a letter") << "ABC" << false << true << both << ""
                              << R"({"t":"answer","choice":"C"})"
                              << "C"
                              << "";
    // The letters are passed on in the order they were sent: DA stays DA and is not sorted to AD.
    QTest::newRow("several letters of a multiple choice") << "ABCD" << true << true << both << ""
                                                          << R"({"t":"answer","choice":"DA"})"
                                                          << "DA"
                                                          << "";
    // The letters of a question can be any characters, here the two for true and false.
    QTest::newRow("true") << "对错" << false << true << both << ""
                          << R"({"t":"answer","choice":"对"})"
                          << "对"
                          << "";
    QTest::newRow("no question on the phones") << "" << false << false << both << ""
                                               << R"({"t":"answer","choice":"A"})"
                                               << ""
                                               << "没有要作答";
    QTest::newRow("the question closed") << "ABC" << false << false << both << ""
                                         << R"({"t":"answer","choice":"A"})"
                                         << ""
                                         << "没有要作答";
    // The question is open, but red is not among the teams asked, and it gets the same words as
    // when there is no question.
    QTest::newRow("the team not asked") << "ABC" << false << true << QStringList{"蓝队"} << ""
                                        << R"({"t":"answer","choice":"A"})"
                                        << ""
                                        << "没有要作答";
    // B would be a valid choice, so the refusal comes from the earlier A alone. The phone is told
    // that rather than that nothing is open.
    QTest::newRow("submitted already") << "ABC" << false << true << both << "A"
                                       << R"({"t":"answer","choice":"B"})"
                                       << ""
                                       << "已经提交过了";
    QTest::newRow("a letter the question lacks") << "ABC" << false << true << both << ""
                                                 << R"({"t":"answer","choice":"D"})"
                                                 << ""
                                                 << "请从 ABC 里选";
    // Both letters belong to the question and several are allowed; it is the repetition that is
    // refused.
    QTest::newRow("a letter twice") << "ABCD" << true << true << both << ""
                                    << R"({"t":"answer","choice":"AA"})"
                                    << ""
                                    << "请从 ABCD 里选";
    QTest::newRow("two letters for a single choice") << "ABC" << false << true << both << ""
                                                     << R"({"t":"answer","choice":"AB"})"
                                                     << ""
                                                     << "请只选一个";
    QTest::newRow("nothing chosen") << "ABCD" << true << true << both << ""
                                    << R"({"t":"answer","choice":""})"
                                    << ""
                                    << "请至少选一个";
    QTest::newRow("a number for a choice") << "ABC" << false << true << both << ""
                                           << R"({"t":"answer","choice":1})"
                                           << ""
                                           << "closed";
    QTest::newRow("no choice") << "ABC" << false << true << both << ""
                               << R"({"t":"answer"})"
                               << ""
                               << "closed";
    // Nine characters. The repeated letters of "AA" above merely get a reply, so the length is
    // judged separately from the letters.
    QTest::newRow("a long choice") << "ABCD" << true << true << both << ""
                                   << R"({"t":"answer","choice":"ABCDABCDA"})"
                                   << ""
                                   << "closed";
    // The choice would be accepted; the 600 characters in the extra field make the message too
    // long.
    QTest::newRow("oversized") << "ABC" << false << true << both << ""
                               << QStringLiteral(R"({"t":"answer","choice":"A","x":"%1"})").arg(QString(600, u'x')) << ""
                               << "closed";
}

void TestPhoneServer::padAnswersAreChecked()
{
    QFETCH(QString, letters);
    QFETCH(bool, multiple);
    QFETCH(bool, open);
    QFETCH(QStringList, teams);
    QFETCH(QString, submitted);
    QFETCH(QString, message);
    QFETCH(QString, taken);
    QFETCH(QString, told);
    QSignalSpy answered(phones_.get(), &Phones::answered);
    // The pad is set before the phone joins, so it is what the phone receives on joining. An empty
    // submitted gives an empty map, as an entry with an empty choice would be another case.
    phones_->setPad(padOf(letters, multiple, open, teams,
                          submitted.isEmpty() ? QHash<QString, QString>() : QHash<QString, QString>{{"红队", submitted}}));
    const std::unique_ptr<FakePhone> red = joined(phones_->port(), red_);
    QVERIFY(red);
    QVERIFY(!red->wait("pad").isEmpty());
    red->socket.sendTextMessage(message);
    if (told == "closed") {
        QTRY_VERIFY(red->closed);
    } else if (!told.isEmpty()) {
        QVERIFY2(red->wait("outcome").value("text").toString().contains(told),
                 qPrintable(red->wait("outcome").value("text").toString()));
        // An answer refused with a reason must leave the phone joined, so that the team can choose
        // again.
        QVERIFY(!red->closed);
    } else {
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.first().at(0).toString(), QString("红队"));
        QCOMPARE(answered.first().at(1).toString(), taken);
        return;
    }
    // That a signal does not come cannot be waited for, so a late one is given 50 ms to show up
    // before the count is taken.
    QTest::qWait(50);
    QCOMPARE(answered.size(), 0);
}

void TestPhoneServer::stakesOnlyOnTheAnsweringTeamsPhone_data()
{
    QTest::addColumn<bool>("fromRed"); // else from the blue team, which is not answering
    QTest::addColumn<QString>("message");
    // The LL on the values below matters: Qt Test requires the type of a value to match its column
    // exactly, and a plain 20 would be an int.
    QTest::addColumn<qint64>("stake"); // what the program is given; -1: nothing
    QTest::addColumn<bool>("pass");
    QTest::addColumn<QString>("told"); // "closed": the phone is closed
    QTest::newRow("a stake of the menu") << true << R"({"t":"stake","value":20})" << 20LL << false << "";
    // A pass reaches the program through the same signal, with a stake of 0 and the flag set.
    QTest::newRow("a pass") << true << R"({"t":"stake","pass":true})" << 0LL << true << "";
    // 10 is on the menu, so the only thing wrong is the team the phone belongs to.
    QTest::newRow("the other team's phone") << false << R"({"t":"stake","value":10})" << -1LL << false << "不是你们队";
    QTest::newRow("a stake off the menu") << true << R"({"t":"stake","value":15})" << -1LL << false << "请从手机上的押分里选";
    // Must not be cut down to 20, which is on the menu and would then be accepted.
    QTest::newRow("a fraction of a stake") << true << R"({"t":"stake","value":20.5})" << -1LL << false << "请从手机上的押分里选";
    // A number off the menu gets a reason, but a value that is no number at all, or too large as
    // in the next row, closes the phone.
    QTest::newRow("a stake as text") << true << R"({"t":"stake","value":"20"})" << -1LL << false << "closed";
    QTest::newRow("a huge stake") << true << R"({"t":"stake","value":1e300})" << -1LL << false << "closed";
}

void TestPhoneServer::stakesOnlyOnTheAnsweringTeamsPhone()
{
    QFETCH(bool, fromRed);
    QFETCH(QString, message);
    QFETCH(qint64, stake);
    QFETCH(bool, pass);
    QFETCH(QString, told);
    QSignalSpy chosen(phones_.get(), &Phones::stakeChosen);
    const std::unique_ptr<FakePhone> red = joined(phones_->port(), red_);
    const std::unique_ptr<FakePhone> blue = joined(phones_->port(), blue_);
    QVERIFY(red && blue);
    // Offers the red team 10 and 20 and allows a pass. Both teams have joined by now, so the menu
    // has to reach phones that are already connected.
    phones_->setStakes(PhoneStakes{"红队", {10, 20}, true});
    // A phone may already hold an empty menu from joining, so the condition waits for the one with
    // stakes in it.
    const QJsonObject menu = red->newest("stakes", [](const QJsonObject& m) { return !m.value("stakes").toArray().isEmpty(); });
    QCOMPARE(menu.value("stakes").toArray(), (QJsonArray{10, 20}));
    QCOMPARE(menu.value("pass").toBool(), true);
    // The other team's phone is offered nothing.
    QCOMPARE(blue->wait("stakes").value("stakes").toArray(), QJsonArray());
    FakePhone& phone = fromRed ? *red : *blue;
    phone.socket.sendTextMessage(message);
    if (told == "closed") {
        QTRY_VERIFY(phone.closed);
    } else if (!told.isEmpty()) {
        QVERIFY2(phone.wait("outcome").value("text").toString().contains(told),
                 qPrintable(phone.wait("outcome").value("text").toString()));
    } else {
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toString(), QString("红队"));
        QCOMPARE(chosen.first().at(1).toLongLong(), stake);
        QCOMPARE(chosen.first().at(2).toBool(), pass);
        // Once chosen, the menu goes from the phone.
        phones_->setStakes({});
        // An empty PhoneStakes takes the offer back. The phone learns of it through another
        // "stakes" message whose list is empty, which this condition looks for.
        QVERIFY(!red->newest("stakes", [](const QJsonObject& m) { return m.value("stakes").toArray().isEmpty(); }).isEmpty());
        return;
    }
    // Leaves time for a signal that should not come, as in padAnswersAreChecked.
    QTest::qWait(50);
    QCOMPARE(chosen.size(), 0);
}

void TestPhoneServer::answerFloodIsClosed()
{
    QSignalSpy answered(phones_.get(), &Phones::answered);
    // The pad is not updated after an answer, so red never counts as having submitted and every
    // further A remains acceptable. What stops the phone is the number of its messages alone.
    phones_->setPad(padOf("ABCD", true, true, {"红队"}));
    const std::unique_ptr<FakePhone> red = joined(phones_->port(), red_);
    QVERIFY(red);
    for (int i = 0; i < 200 && !red->closed; ++i)
        red->send({{"t", "answer"}, {"choice", "A"}});
    QTRY_VERIFY(red->closed);
    // The same bound as for presses in floodIsClosed. It is an upper limit, so fewer answers
    // coming through would pass too.
    QVERIFY2(answered.size() <= 31, qPrintable(QString::number(answered.size())));
}

// Supplies main() with an application object, whose event loop the sockets and timers need. The
// include after it brings in the code moc generates, necessary because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestPhoneServer)
#include "tst_phoneserver.moc"
