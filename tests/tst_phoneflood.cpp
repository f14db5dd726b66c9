// A thousand connections held open against the program's phone server, all
// from 127.0.0.1: the contest goes on unchanged, the idle connections are
// closed (at once when the server is full, else when their idle time is up),
// a phone that had joined stays, and a real phone can still join and buzz.
// The process needs a file descriptor for each end of each connection.
#include "core/contest/Scores.h"
#include "core/phones/PhoneClock.h"
#include "core/phones/PhoneTokens.h"
#include "gui/buzz/BuzzBanner.h"
#include "gui/buzz/BuzzWindows.h"
#include "gui/console/ContestWindows.h"
#include "gui/phones/Phones.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/FakePhone.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace {

constexpr int kHostile = 1000;
const QByteArray kTeams = "[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n[rules]\n抢答题=10,-10,-5\n";

int freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The sockets open in this process: threads started on the way keep
// event descriptors of their own, which are no connection.
int openSockets()
{
    int sockets = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        sockets += QFileInfo(fds.filePath(fd)).symLinkTarget().section(u'/', -1).startsWith(QStringLiteral("socket:")) ? 1 : 0;
    return sockets;
}

// What each open descriptor is, for the message of a failure.
QString descriptorList()
{
    QStringList list;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        list << fd + u'=' + QFileInfo(fds.filePath(fd)).symLinkTarget().section(u'/', -1);
    return list.join(u' ');
}

// Raises the soft limit of open files towards need; the limit after.
rlim_t raiseFileLimit(rlim_t need)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < need) {
        limit.rlim_cur = std::min(need, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

std::unique_ptr<FakePhone> joinedPhone(Phones& phones, const QString& token)
{
    auto phone = std::make_unique<FakePhone>(phones.port());
    if (!phone->waitOpen())
        return nullptr;
    phone->send({{"t", "hello"}, {"token", token}});
    if (phone->wait("welcome").isEmpty() || !QTest::qWaitFor([&] { return phone->pongsSent() >= 3; }, 5000))
        return nullptr;
    return phone;
}

} // namespace

class TestPhoneFlood : public QObject {
    Q_OBJECT
private slots:
    void thousandHeldConnections();
    void acceptsAgainAfterRunningOutOfDescriptors();
};

void TestPhoneFlood::thousandHeldConnections()
{
    // Both ends of every connection, the program's own files, and room.
    const rlim_t need = 2 * kHostile + 512;
    const rlim_t limit = raiseFileLimit(need);
    if (limit < need)
        QSKIP(qPrintable(
            QStringLiteral("the limit of open files is %1, under the %2 this test needs (ulimit -n)").arg(limit).arg(need)));

    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {question("抢1", "抢答题"), question("抢2", "抢答题")}, &error), qPrintable(error));
    const int port = freeLoopbackPort();
    dirs.writeProgramFile(QStringLiteral("data/比赛.ini"),
                          kTeams + "[phones]\non=1\naddress=127.0.0.1\nport=" + QByteArray::number(port) + "\n");
    StartedProgram program(dirs);
    Phones* phones = program.windows->phones();
    QVERIFY2(phones && phones->isListening(), qPrintable(program.notices.texts.join('\n')));
    QHash<QString, QString> tokens;
    QVERIFY2(readPhoneTokens(program.store.connection(), &tokens, &error), qPrintable(error));
    const int socketsBefore = openSockets();
    const QString listBefore = descriptorList();

    auto red = joinedPhone(*phones, tokens.value(QStringLiteral("红队")));
    QVERIFY(red);
    program.contest.chooseGroup(QStringLiteral("抢答题"));
    program.contest.pressDraw();
    program.contest.pressDraw();
    const QList<qint64> totals = program.windows->scores()->totals();

    // The flood: connections that never say a word, opened as fast as the
    // machine takes them, all held.
    std::vector<std::unique_ptr<QTcpSocket>> hostile;
    int closedByServer = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kHostile && clock.elapsed() < 30'000; ++i) {
        hostile.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket* socket = hostile.back().get();
        connect(socket, &QTcpSocket::disconnected, this, [&closedByServer] { ++closedByServer; });
        socket->connectToHost(QHostAddress::LocalHost, quint16(port));
        if (i % 50 == 49)
            QTest::qWait(5);
    }
    QCOMPARE(int(hostile.size()), kHostile);
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const auto& socket : hostile)
                if (socket->state() == QAbstractSocket::ConnectingState || socket->state() == QAbstractSocket::HostLookupState)
                    return false;
            return true;
        },
        20'000));
    // One address may hold 64 connections: every newer one pushed out an older one.
    QVERIFY2(QTest::qWaitFor([&] { return closedByServer >= kHostile - 64; }, 20'000),
             qPrintable(QStringLiteral("%1 closed by the server").arg(closedByServer)));

    // The phone that had joined was not pushed out, and the contest is as it was.
    QVERIFY(!red->closed);
    QCOMPARE(phones->phones().size(), 1);
    QCOMPARE(program.windows->scores()->totals(), totals);
    QCOMPARE(program.windows->buzzWindows()->round().state(), BuzzRound::State::Waiting);
    QCOMPARE(program.windows->buzzWindows()->round().winner(), -1);

    // A real phone still joins, while the flood holds what it may, and buzzes.
    auto yellow = joinedPhone(*phones, tokens.value(QStringLiteral("黄队")));
    QVERIFY(yellow);
    program.windows->action(QStringLiteral("动作开始抢答"))->trigger();
    QTest::qWait(30);
    yellow->send({{"t", "press"}, {"clock", yellow->clock()}});
    QCOMPARE(yellow->wait("outcome").value("text").toString(), QStringLiteral("抢到了"));
    QTRY_COMPARE(program.windows->buzzWindows()->banner().text(), QStringLiteral("黄队 抢答成功"));

    // The rest are closed when their idle time (20 s) is up.
    QVERIFY2(QTest::qWaitFor([&] { return closedByServer == kHostile; }, 30'000),
             qPrintable(QStringLiteral("%1 of %2 closed by the server").arg(closedByServer).arg(kHostile)));
    QVERIFY(!red->closed && !yellow->closed);
    hostile.clear();
    red.reset();
    yellow.reset();
    // Every socket the flood took is given back, on both ends.
    QVERIFY2(QTest::qWaitFor([&] { return openSockets() <= socketsBefore; }, 5000),
             qPrintable(QStringLiteral("%1 sockets open, %2 before: %3")
                            .arg(openSockets())
                            .arg(socketsBefore)
                            .arg(descriptorList() + QStringLiteral(" | before: ") + listBefore)));
}

void TestPhoneFlood::acceptsAgainAfterRunningOutOfDescriptors()
{
    Phones phones;
    PhoneServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.port = 0;
    const QString token = newPhoneToken();
    options.teamsByToken.insert(token, QStringLiteral("红队"));
    QString error;
    QVERIFY2(phones.start(options, &error), qPrintable(error));
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
    {
        // Room for a few connections only: the flood runs the process out
        // of descriptors, on the server's side or the flood's.
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size() + 16);
        QVERIFY(setrlimit(RLIMIT_NOFILE, &tight) == 0);
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (int i = 0; i < 40; ++i) {
            flood.push_back(std::make_unique<QTcpSocket>());
            flood.back()->connectToHost(QHostAddress::LocalHost, quint16(phones.port()));
        }
        QTest::qWait(500);
        flood.clear();
        QVERIFY(setrlimit(RLIMIT_NOFILE, &saved) == 0);
    }
    QTest::qWait(100);
    // The descriptors are back: a phone joins.
    auto red = joinedPhone(phones, token);
    QVERIFY(red);
}

QTEST_MAIN(TestPhoneFlood)
#include "tst_phoneflood.moc"
