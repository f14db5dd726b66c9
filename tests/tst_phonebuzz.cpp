// A team's phone in the program's buzz round: the program listens when
// 比赛.ini turns phones on (and only then), keeps each team's link in the
// bank, and a phone's press is judged with the keys, on one clock, the
// phone told the outcome.
#include "core/PhoneClock.h"
#include "core/PhoneTokens.h"
#include "gui/BuzzBanner.h"
#include "gui/BuzzWindows.h"
#include "gui/ContestWindows.h"
#include "gui/MainWindow.h"
#include "gui/Phones.h"
#include "tests/support/FakePhone.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

namespace {

const QByteArray kTeams = "[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n[rules]\n抢答题=10,-10,-5\n";

int freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The window system's time now, as the program's clock gives it: the keys
// the test sends are stamped as a real keyboard's would be.
quint64 keyTime()
{
    return quint32(quint64(programClockNs() / 1'000'000));
}

void tap(QWidget* window, Qt::Key key)
{
    const quint64 at = keyTime();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, {}, QString());
        event.setTimestamp(at);
        QApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, &event);
    }
}

struct PhoneProgram {
    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;

    explicit PhoneProgram(const QByteArray& rules)
    {
        QString error;
        if (!createBank(dirs.bankPath(), {question("抢1", "抢答题"), question("抢2", "抢答题")}, &error))
            qFatal("%s", qPrintable(error));
        dirs.writeProgramFile(QStringLiteral("data/比赛.ini"), rules);
        program = std::make_unique<StartedProgram>(dirs);
    }
    Phones* phones() const { return program->windows->phones(); }
    QString token(const QString& team)
    {
        QHash<QString, QString> tokens;
        QString error;
        if (!readPhoneTokens(program->store.connection(), &tokens, &error))
            qWarning("%s", qPrintable(error));
        return tokens.value(team);
    }
    void draw()
    {
        program->contest.chooseGroup(QStringLiteral("抢答题"));
        program->contest.pressDraw();
        program->contest.pressDraw();
    }
};

// A phone of team that has joined and measured its clock.
std::unique_ptr<FakePhone> joined(PhoneProgram& p, const QString& team, qint64 offsetMs = kHourMs)
{
    if (!p.phones())
        return nullptr;
    auto phone = std::make_unique<FakePhone>(p.phones()->port());
    phone->offsetMs = offsetMs;
    if (!phone->waitOpen())
        return nullptr;
    phone->send({{"t", "hello"}, {"token", p.token(team)}});
    if (phone->wait("welcome").isEmpty() || !QTest::qWaitFor([&] { return phone->pongsSent() >= 3; }, 5000))
        return nullptr;
    return phone;
}

} // namespace

class TestPhoneBuzz : public QObject {
    Q_OBJECT
private slots:
    void listensOnlyWhenTurnedOn_data();
    void listensOnlyWhenTurnedOn();
    void phonePressWinsAndIsTold();
    void phonePressBeforeTheOpeningIsAFoul();
};

void TestPhoneBuzz::listensOnlyWhenTurnedOn_data()
{
    QTest::addColumn<QByteArray>("phones");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("told");
    QTest::newRow("no [phones]") << QByteArray() << false << "";
    QTest::newRow("on=0") << QByteArray("[phones]\non=0\naddress=127.0.0.1\nport=PORT\n") << false << "";
    QTest::newRow("on=1") << QByteArray("[phones]\non=1\naddress=127.0.0.1\nport=PORT\n") << true << "";
    QTest::newRow("on=1 with a bad port") << QByteArray("[phones]\non=1\naddress=127.0.0.1\nport=99\n") << false << "端口“99”";
}

void TestPhoneBuzz::listensOnlyWhenTurnedOn()
{
    QFETCH(QByteArray, phones);
    QFETCH(bool, listening);
    QFETCH(QString, told);
    const int port = freeLoopbackPort();
    PhoneProgram p(kTeams + phones.replace("PORT", QByteArray::number(port)));
    QVERIFY2((p.phones() != nullptr && p.phones()->isListening()) == listening, qPrintable(p.program->notices.texts.join('\n')));
    // Nothing listens on the port unless phones are on.
    QTcpServer probe;
    QCOMPARE(probe.listen(QHostAddress::LocalHost, quint16(port)), !listening);
    if (listening) {
        QCOMPARE(p.phones()->port(), port);
        for (const QString team : {"红队", "黄队", "蓝队"})
            QVERIFY2(isPhoneTokenShape(p.token(team)), qPrintable(team));
    }
    if (!told.isEmpty())
        QVERIFY2(p.program->notices.texts.join('\n').contains(told), qPrintable(p.program->notices.texts.join('\n')));
}

void TestPhoneBuzz::phonePressWinsAndIsTold()
{
    PhoneProgram p(kTeams + "[phones]\non=1\naddress=127.0.0.1\nport=" + QByteArray::number(freeLoopbackPort()) + "\n");
    QVERIFY(p.phones() && p.phones()->isListening());
    auto yellow = joined(p, QStringLiteral("黄队"));
    // Clocks hours apart, as phones set by hand may be: each is taken back to the program's.
    auto blue = joined(p, QStringLiteral("蓝队"), 5 * 24 * kHourMs);
    QVERIFY(yellow && blue);

    p.draw();
    tap(p.program->window, Qt::Key_B);
    QTest::qWait(30);
    yellow->send({{"t", "press"}, {"clock", yellow->clock()}});
    QCOMPARE(yellow->wait("outcome").value("text").toString(), QStringLiteral("抢到了"));
    QTRY_COMPARE(p.program->windows->buzzWindows()->banner().text(), QStringLiteral("黄队 抢答成功"));
    // 蓝队's phone, 150 ms later by its clock, is late by about that much.
    QTest::qWait(150);
    blue->send({{"t", "press"}, {"clock", blue->clock()}});
    const QString late = blue->wait("outcome").value("text").toString();
    const QRegularExpressionMatch gap = QRegularExpression(QStringLiteral("^慢了 (\\d+\\.\\d\\d) 秒$")).match(late);
    QVERIFY2(gap.hasMatch(), qPrintable(late));
    // However loaded the machine, not less than the wait; an hour or days
    // of clock difference would show here.
    QVERIFY2(gap.captured(1).toDouble() >= 0.14 && gap.captured(1).toDouble() < 5, qPrintable(late));
    // A key after the phones is late too: one round, one clock.
    tap(p.program->window, Qt::Key_1);
    QCOMPARE(p.program->windows->buzzWindows()->round().winner(), 1);
    QCOMPARE(p.program->windows->buzzWindows()->banner().text(), QStringLiteral("黄队 抢答成功"));
}

void TestPhoneBuzz::phonePressBeforeTheOpeningIsAFoul()
{
    PhoneProgram p(kTeams + "[phones]\non=1\naddress=127.0.0.1\nport=" + QByteArray::number(freeLoopbackPort()) + "\n");
    auto red = joined(p, QStringLiteral("红队"));
    QVERIFY(red);
    // No question on screen: nothing to buzz for.
    red->send({{"t", "press"}, {"clock", red->clock()}});
    QCOMPARE(red->wait("outcome").value("text").toString(), QStringLiteral("还没开始抢答"));
    red->received.clear();
    p.draw();
    red->send({{"t", "press"}, {"clock", red->clock()}});
    QCOMPARE(red->wait("outcome").value("text").toString(), QStringLiteral("犯规"));
    QVERIFY(p.program->windows->buzzWindows()->round().hasPendingFoul(0));
}

QTEST_MAIN(TestPhoneBuzz)
#include "tst_phonebuzz.moc"
