// The phones' page in a real browser: Debian's Chromium, headless, driven
// through chromedriver's WebDriver interface on the loopback network. The
// page joins by its link, presses, shows the outcome, and joins again by
// itself after a reload and after the program stopped listening a while; it
// answers a choice question with its letters and picks a stake; on the hall's
// one link it asks for the PIN and the team.
// Skips, saying what to install, where the browser is not there.
#include "core/phones/PhoneTokens.h"
#include "gui/phones/Phones.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

const QString kBrowser = QStringLiteral("/usr/bin/chromium");
const QString kDriver = QStringLiteral("/usr/bin/chromedriver");
// The fixed key under which a WebDriver answer carries the reference to an element it found.
const QString kElement = QStringLiteral("element-6066-11e4-a52e-4f735466cecf");

// Asks the system for a free port and gives it back at once, as chromedriver must be told its port
// on the command line. 0 if none could be had.
int freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// One browser session through chromedriver.
class Browser {
public:
    // The session ends first, while chromedriver still runs, so that it can close Chromium. Then
    // the driver gets five seconds to leave before it is killed. All this must be over when the
    // body ends, because profile_ is destroyed before driver_ and takes the browser's directory
    // with it. It also runs when a failed check leaves the test early.
    ~Browser()
    {
        if (!session_.isEmpty())
            call("DELETE", "/session/" + session_);
        if (driver_.state() != QProcess::NotRunning) {
            driver_.terminate();
            if (!driver_.waitForFinished(5000))
                driver_.kill();
            driver_.waitForFinished(2000);
        }
    }

    // Brings up chromedriver, waits until it answers, then opens a session with its own Chromium.
    // On failure it returns false with the reason in why; whatever was started by then is left to
    // the destructor.
    bool start(QString* why)
    {
        // Without this a proxy set on the machine could receive the requests meant for 127.0.0.1.
        network_.setProxy(QNetworkProxy::NoProxy);
        port_ = freeLoopbackPort();
        // The driver's errors show up in the test's output; its ordinary output is dropped.
        driver_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver_.setStandardOutputFile(QProcess::nullDevice());
        driver_.start(kDriver, {QStringLiteral("--port=%1").arg(port_), QStringLiteral("--allowed-ips=127.0.0.1")});
        if (!driver_.waitForStarted(10000)) {
            *why = "chromedriver did not start";
            return false;
        }
        // A started process is not yet a listening one, so the status is asked again and again. A
        // refused connection gives an empty object, which reads as not ready.
        const bool ready = QTest::qWaitFor(
            [&] { return call("GET", "/status").value("value").toObject().value("ready").toBool(); }, 15000);
        if (!ready) {
            *why = "chromedriver did not answer on 127.0.0.1";
            return false;
        }
        // The profile directory is new for each Browser, so the page's storage starts empty but
        // lasts through reloads. --disable-dev-shm-usage keeps Chromium off /dev/shm, which is
        // often too small in containers.
        QStringList args{"--headless",
                         "--disable-gpu",
                         "--no-first-run",
                         "--disable-background-networking",
                         "--disable-component-update",
                         "--disable-sync",
                         "--disable-dev-shm-usage",
                         "--no-proxy-server",
                         "--user-data-dir=" + profile_.path()};
        // Chromium's sandbox refuses to run as root.
        if (geteuid() == 0)
            args << "--no-sandbox";
        const QJsonObject options{{"binary", kBrowser}, {"args", QJsonArray::fromStringList(args)}};
        const QJsonObject capabilities{{"alwaysMatch", QJsonObject{{"browserName", "chrome"}, {"goog:chromeOptions", options}}}};
        // Starting Chromium is part of this request, hence a minute in place of the usual twenty
        // seconds.
        const QJsonObject answer = call("POST", "/session", QJsonObject{{"capabilities", capabilities}}, 60000);
        session_ = answer.value("value").toObject().value("sessionId").toString();
        // An error answer has no sessionId, so the whole answer goes into why, with chromedriver's
        // own explanation in it.
        if (session_.isEmpty()) {
            *why = "no browser session: " + QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
            return false;
        }
        return true;
    }

    void open(const QString& url) { call("POST", path("/url"), QJsonObject{{"url", url}}); }
    void reload() { call("POST", path("/refresh"), QJsonObject{}); }
    // The element's reference, or an empty string when nothing matches, since an error answer
    // lacks the key. The other methods look the element up anew on each call, because a reload
    // makes old references invalid.
    QString find(const QString& css)
    {
        const QJsonObject answer = call("POST", path("/element"), QJsonObject{{"using", "css selector"}, {"value", css}});
        return answer.value("value").toObject().value(kElement).toString();
    }
    // The text as the page shows it. A missing element and an empty one both give an empty string;
    // use find() to tell them apart.
    QString text(const QString& css)
    {
        const QString element = find(css);
        if (element.isEmpty())
            return {};
        return call("GET", path("/element/" + element + "/text")).value("value").toString();
    }
    // A missing element marks the test as failed, but QVERIFY2 returns only from this method: the
    // test itself goes on to its next line.
    void click(const QString& css)
    {
        const QString element = find(css);
        QVERIFY2(!element.isEmpty(), qPrintable(css));
        call("POST", path("/element/" + element + "/click"), QJsonObject{});
    }
    void type(const QString& css, const QString& text)
    {
        const QString element = find(css);
        QVERIFY2(!element.isEmpty(), qPrintable(css));
        // Cleared first, as sent keys are added to what the field holds: a second PIN would
        // otherwise follow the first.
        call("POST", path("/element/" + element + "/clear"), QJsonObject{});
        call("POST", path("/element/" + element + "/value"), QJsonObject{{"text", text}});
    }
    // What the page's script returns.
    QString run(const QString& script)
    {
        // Only a string comes through; an object or a number would turn into an empty string. That
        // is why the tests wrap what they ask for in JSON.stringify.
        return call("POST", path("/execute/sync"), QJsonObject{{"script", script}, {"args", QJsonArray()}})
            .value("value")
            .toString();
    }
    // Waits up to timeout for css's text to be wanted; the last text seen.
    QString waitText(const QString& css, const QString& wanted, int timeout = 15000)
    {
        // Overwritten at each look, so after a timeout the caller's comparison shows what the page
        // said last, not just that time ran out.
        QString seen;
        (void)QTest::qWaitFor(
            [&] {
                seen = text(css);
                return seen == wanted;
            },
            timeout);
        return seen;
    }

private:
    QString path(const QString& rest) const { return "/session/" + session_ + rest; }

    // Sends one WebDriver command and waits for its answer. The wait keeps the event loop running,
    // which the Phones object in this same process needs in order to serve the page meanwhile. A
    // timeout or an answer that is not JSON gives an empty object; an error answer comes back like
    // any other, so callers look for the value they need.
    QJsonObject call(const QByteArray& method, const QString& where, const QJsonObject& body = {}, int timeout = 20000)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_) + where));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // A POST always carries a JSON object, if only an empty one, as WebDriver requires; GET
        // and DELETE go without a body.
        std::unique_ptr<QNetworkReply> reply(
            method == "GET"
                ? network_.get(request)
                : network_.sendCustomRequest(request, method, method == "DELETE" ? QByteArray() : QJsonDocument(body).toJson()));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, timeout)) {
            reply->abort();
            return {};
        }
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QNetworkAccessManager network_;
    QProcess driver_;
    QTemporaryDir profile_;
    int port_ = 0;
    QString session_;
};

// A server on 127.0.0.1 at a port the system picks.
PhoneServerOptions loopbackOptions()
{
    // With port 0 the real number is known only after start(), from port().
    PhoneServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.port = 0;
    return options;
}

} // namespace

// Each test has its own Phones and its own Browser, so tokens, blocks and stored links don't pass
// between tests.
class TestPhonePage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void joinPressReloadRejoin();
    void hallLinkAsksPinAndTeam();
    void answerAChoiceAndPickAStake();
};

// Qt Test calls init() before each test function, and a skip here leaves that function out.
void TestPhonePage::init()
{
    if (!QFileInfo(kBrowser).isExecutable() || !QFileInfo(kDriver).isExecutable())
        QSKIP("Chromium is not installed (/usr/bin/chromium, /usr/bin/chromedriver): "
              "bash scripts/install-deps.sh test installs chromium and chromium-driver");
}

void TestPhonePage::joinPressReloadRejoin()
{
    const QString token = newPhoneToken();
    Phones phones;
    PhoneServerOptions options = loopbackOptions();
    // Two teams with different tokens, so that 蓝队 on the page shows that the link's token picked
    // the team.
    options.teamsByToken = {{newPhoneToken(), QStringLiteral("红队")}, {token, QStringLiteral("蓝队")}};
    QString error;
    QVERIFY2(phones.start(options, &error), qPrintable(error));
    // The port now in use is put into the options, so the later start() listens where the open
    // page will look for it.
    options.port = phones.port();
    QSignalSpy pressed(&phones, &Phones::pressed);

    Browser browser;
    QString why;
    QVERIFY2(browser.start(&why), qPrintable(why));
    browser.open(QStringLiteral("http://127.0.0.1:%1/j/%2").arg(phones.port()).arg(token));
    const QString joined = browser.waitText("#team", "蓝队");
    QVERIFY2(joined == QStringLiteral("蓝队"), qPrintable("the page says: " + browser.text("#status")));
    QCOMPARE(browser.text("#buzz"), QStringLiteral("抢答"));
    // The page answers the pings with its own clock.
    QVERIFY(QTest::qWaitFor([&] { return phones.phones().size() == 1 && phones.phones().first().accuracy >= 0; }, 10000));
    // This number belongs to one connection and changes when the page reloads, while blockKey
    // stays the same. The checks after the reload rely on both.
    const quint64 firstPhone = phones.phones().first().phone;
    // The browser keeps the page's own id: what a block holds against this phone.
    const QString blockKey = phones.phones().first().blockKey;
    QVERIFY2(blockKey.startsWith(QStringLiteral("手机 ")), qPrintable(blockKey));
    // The button says where the round is.
    QVERIFY2(QTest::qWaitFor([&] { return browser.text("#status").contains("等待主持人开始抢答"); }, 5000),
             qPrintable(browser.text("#status")));

    phones.setOpen(true);
    QVERIFY2(QTest::qWaitFor([&] { return browser.text("#status").contains("抢答开始"); }, 5000),
             qPrintable(browser.text("#status")));
    browser.click("#buzz");
    QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 1, 10000);
    QCOMPARE(pressed.first().at(0).toString(), QStringLiteral("蓝队"));
    // Argument 3 of the signal names the phone that pressed, and tell() sends the outcome to that
    // one.
    phones.tell(pressed.first().at(3).toULongLong(), QStringLiteral("慢了 0.12 秒"));
    QCOMPARE(browser.waitText("#outcome", "慢了 0.12 秒"), QStringLiteral("慢了 0.12 秒"));

    // A reload joins the same team again without asking, in place of itself.
    browser.reload();
    QCOMPARE(browser.waitText("#team", "蓝队"), QStringLiteral("蓝队"));
    // One phone with a new number: the reloaded page took the old connection's place and was not
    // added beside it.
    QVERIFY(QTest::qWaitFor([&] { return phones.phones().size() == 1 && phones.phones().first().phone != firstPhone; }, 10000));
    QCOMPARE(phones.phones().first().blockKey, blockKey);

    // The program stops listening a moment (phones off and on again): the
    // page finds it again by itself.
    phones.stop();
    // Waits until the page has noticed the loss. Starting again sooner could let the checks below
    // pass on the old state.
    QVERIFY(QTest::qWaitFor([&] { return browser.text("#status").contains("正在重新连接"); }, 10000));
    QVERIFY2(phones.start(options, &error), qPrintable(error));
    QVERIFY(QTest::qWaitFor([&] { return phones.phones().size() == 1; }, 15000));
    QCOMPARE(browser.waitText("#team", "蓝队"), QStringLiteral("蓝队"));
    browser.click("#buzz");
    // The spy has counted since the beginning, so 2 means one more press, made over the new
    // connection.
    QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 2, 10000);

    // Blocked, the page says so and stays out, a reload too.
    phones.block(phones.phones().first().phone);
    QVERIFY2(QTest::qWaitFor([&] { return browser.text("#status").contains("禁止"); }, 10000),
             qPrintable(browser.text("#status")));
    browser.reload();
    QVERIFY2(QTest::qWaitFor([&] { return browser.text("#status").contains("禁止"); }, 10000),
             qPrintable(browser.text("#status")));
    // The blocked page can still show its message, but it is not among the joined phones.
    QVERIFY(phones.phones().isEmpty());
}

void TestPhonePage::answerAChoiceAndPickAStake()
{
    const QString token = newPhoneToken();
    Phones phones;
    PhoneServerOptions options = loopbackOptions();
    options.teamsByToken = {{token, QStringLiteral("红队")}};
    QString error;
    QVERIFY2(phones.start(options, &error), qPrintable(error));
    // Both spies are set up before the page opens, so a signal sent too early would be counted
    // too.
    QSignalSpy answered(&phones, &Phones::answered);
    QSignalSpy staked(&phones, &Phones::stakeChosen);

    Browser browser;
    QString why;
    QVERIFY2(browser.start(&why), qPrintable(why));
    browser.open(QStringLiteral("http://127.0.0.1:%1/j/%2").arg(phones.port()).arg(token));
    QCOMPARE(browser.waitText("#team", "红队"), QStringLiteral("红队"));

    // A 多选 question with three options: three letters, several may be chosen, changed until 提交.
    PhonePad pad;
    pad.letters = QStringLiteral("ABC");
    pad.multiple = true;
    pad.open = true;
    pad.teams = {QStringLiteral("红队")};
    phones.setPad(pad);
    QCOMPARE(browser.waitText("#letters button[data-letter=\"C\"]", "C"), QStringLiteral("C"));
    // Three letters in the pad give three buttons and no fourth.
    QVERIFY(browser.find("#letters button[data-letter=\"D\"]").isEmpty());
    QVERIFY2(browser.text("#status").contains("提交"), qPrintable(browser.text("#status")));
    browser.click("#letters button[data-letter=\"A\"]");
    browser.click("#letters button[data-letter=\"C\"]");
    browser.click("#letters button[data-letter=\"A\"]"); // changed its mind
    browser.click("#letters button[data-letter=\"B\"]");
    QTest::qWait(200);
    // Nothing leaves the phone before 提交.
    QCOMPARE(answered.size(), 0);
    browser.click("#submit");
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 10000);
    QCOMPARE(answered.first().at(0).toString(), QStringLiteral("红队"));
    // The letters come in the order they were tapped: A on, C on, A off, B on leaves CB. Whoever
    // takes the signal must not expect them sorted.
    QCOMPARE(answered.first().at(1).toString(), QStringLiteral("CB"));
    // The program took it: the phone shows the team's choice and takes no more.
    pad.submitted.insert(QStringLiteral("红队"), QStringLiteral("BC"));
    // The test plays the program's part here: it enters the team's choice in the pad, in sorted
    // order, and sends the pad out again. The status text comes from this and not from the taps.
    phones.setPad(pad);
    QVERIFY2(QTest::qWaitFor([&] { return browser.text("#status") == QStringLiteral("已提交：BC"); }, 5000),
             qPrintable(browser.text("#status")));
    browser.click("#letters button[data-letter=\"A\"]");
    browser.click("#submit");
    QTest::qWait(200);
    // Still the one answer from before: the taps after the submission sent nothing.
    QCOMPARE(answered.size(), 1);
    // A reload shows the same.
    browser.reload();
    // The new page has no memory of the taps, so the choice it shows must come from the pad that
    // the program holds.
    QVERIFY2(QTest::qWaitFor([&] { return browser.text("#status") == QStringLiteral("已提交：BC"); }, 10000),
             qPrintable(browser.text("#status")));

    // The question gone, the buzzer is back; the stake menu comes up on the answering team's phone.
    phones.setPad({});
    QCOMPARE(browser.waitText("#buzz", "抢答"), QStringLiteral("抢答"));
    // The team, its stakes and whether it may pass. With true the menu has four buttons: 10, 20,
    // 30 and then 弃权.
    phones.setStakes(PhoneStakes{QStringLiteral("红队"), {10, 20, 30}, true});
    QCOMPARE(browser.waitText("#stakeList button:nth-child(2)", "押 20 分"), QStringLiteral("押 20 分"));
    QCOMPARE(browser.text("#stakeList button:nth-child(4)"), QStringLiteral("弃权"));
    browser.click("#stakeList button:nth-child(2)");
    QTRY_COMPARE_WITH_TIMEOUT(staked.size(), 1, 10000);
    // The second button is 20. Argument 1 carries the stake and argument 2 says whether the team
    // passed.
    QCOMPARE(staked.first().at(1).toLongLong(), 20);
    QCOMPARE(staked.first().at(2).toBool(), false);
}

void TestPhonePage::hallLinkAsksPinAndTeam()
{
    const QString pin = QStringLiteral("314159");
    const QString blue = newPhoneToken();
    Phones phones;
    PhoneServerOptions options = loopbackOptions();
    options.teamsByToken = {{newPhoneToken(), QStringLiteral("红队")}, {blue, QStringLiteral("蓝队")}};
    options.joinPin = pin;
    // The teams offered on the hall's link, in the order in which their buttons appear.
    options.openTeams = {QStringLiteral("红队"), QStringLiteral("蓝队")};
    QString error;
    QVERIFY2(phones.start(options, &error), qPrintable(error));
    options.port = phones.port();
    QSignalSpy pressed(&phones, &Phones::pressed);

    Browser browser;
    QString why;
    QVERIFY2(browser.start(&why), qPrintable(why));
    // This address names no team, unlike the /j/ links, so the page has to ask.
    browser.open(QStringLiteral("http://127.0.0.1:%1/o").arg(phones.port()));
    QCOMPARE(browser.waitText("#pinlabel", "请输入大屏上的 6 位 PIN"), QStringLiteral("请输入大屏上的 6 位 PIN"));
    browser.type("#pin", "271828");
    browser.click("#pinok");
    // A wrong PIN leaves the page at its question, so the right one can be typed straight away.
    QVERIFY2(QTest::qWaitFor([&] { return browser.text("#status").contains("PIN 不对"); }, 10000),
             qPrintable(browser.text("#status")));
    browser.type("#pin", pin);
    browser.click("#pinok");
    QCOMPARE(browser.waitText("#pinlabel", "请选择你们的队伍"), QStringLiteral("请选择你们的队伍"));
    // Both names, one to a line, and no more: the page lists the teams only after the right PIN.
    QCOMPARE(browser.text("#teams"), QStringLiteral("红队\n蓝队"));
    browser.click("#teams button:nth-child(2)");
    QCOMPARE(browser.waitText("#team", "蓝队"), QStringLiteral("蓝队"));
    QCOMPARE(browser.text("#buzz"), QStringLiteral("抢答"));
    // The browser keeps the team's own link, never the PIN.
    const QString kept = browser.run("return JSON.stringify(localStorage);");
    // Holding the team's token is what lets the page rejoin after a reload without asking again.
    QVERIFY2(kept.contains(blue) && !kept.contains(pin), qPrintable(kept));
    QVERIFY(QTest::qWaitFor([&] { return phones.phones().size() == 1 && phones.phones().first().accuracy >= 0; }, 10000));
    const quint64 firstPhone = phones.phones().first().phone;
    phones.setOpen(true);
    QVERIFY(QTest::qWaitFor([&] { return browser.text("#status").contains("抢答开始"); }, 5000));
    browser.click("#buzz");
    QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 1, 10000);
    QCOMPARE(pressed.first().at(0).toString(), QStringLiteral("蓝队"));

    // A reload rejoins the same team without asking.
    browser.reload();
    QCOMPARE(browser.waitText("#team", "蓝队"), QStringLiteral("蓝队"));
    QVERIFY(QTest::qWaitFor([&] { return phones.phones().size() == 1 && phones.phones().first().phone != firstPhone; }, 10000));

    // The team's link renewed: the page asks for the PIN again.
    phones.stop();
    // Both tokens are new while the port stays the same: the page finds the server again, but the
    // token it kept no longer names a team.
    options.teamsByToken = {{newPhoneToken(), QStringLiteral("红队")}, {newPhoneToken(), QStringLiteral("蓝队")}};
    QVERIFY2(phones.start(options, &error), qPrintable(error));
    QVERIFY2(QTest::qWaitFor([&] { return browser.text("#status").contains("链接换过了"); }, 15000),
             qPrintable(browser.text("#status")));
    QCOMPARE(browser.text("#pinlabel"), QStringLiteral("请输入大屏上的 6 位 PIN"));
    // The page has also dropped the old token, so a further reload would not try it again.
    QVERIFY(!browser.run("return JSON.stringify(localStorage);").contains(blue));
}

QTEST_MAIN(TestPhonePage)
#include "tst_phonepage.moc"
