// A team's phone in the program's buzz round: the program listens when
// 比赛.ini turns phones on (and only then), keeps each team's link in the
// bank, and a phone's press is judged with the keys, on one clock, the
// phone told the outcome.
#include "core/bank/Journal.h"
#include "core/contest/BuzzLog.h"
#include "core/contest/Scores.h"
#include "core/phones/PhoneClock.h"
#include "core/phones/PhoneSettings.h"
#include "core/phones/PhoneTokens.h"
#include "formats/LocalNetworks.h"
#include "gui/buzz/BuzzBanner.h"
#include "gui/buzz/BuzzWindows.h"
#include "gui/common/FileDialogs.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/phones/PhonePanel.h"
#include "gui/phones/Phones.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/FakePhone.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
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

// A phone of team that has joined and measured its clock; device is the
// page's own id, as the browser keeps it.
std::unique_ptr<FakePhone> joined(PhoneProgram& p, const QString& team, qint64 offsetMs = kHourMs, const QString& device = {})
{
    if (!p.phones())
        return nullptr;
    auto phone = std::make_unique<FakePhone>(p.phones()->port());
    phone->offsetMs = offsetMs;
    if (!phone->waitOpen())
        return nullptr;
    QJsonObject hello{{"t", "hello"}, {"token", p.token(team)}};
    if (!device.isEmpty())
        hello.insert("device", device);
    phone->send(hello);
    if (phone->wait("welcome").isEmpty() || !QTest::qWaitFor([&] { return phone->pongsSent() >= 3; }, 5000))
        return nullptr;
    return phone;
}

// What a phone of team with device hears on joining: "welcome", or the text of "closed".
QString joinAnswer(PhoneProgram& p, const QString& team, const QString& device)
{
    FakePhone phone(p.phones()->port());
    if (!phone.waitOpen())
        return QStringLiteral("no connection");
    phone.send({{"t", "hello"}, {"token", p.token(team)}, {"device", device}});
    if (!QTest::qWaitFor(
            [&] {
                for (const QJsonObject& m : phone.received)
                    if (m.value("t") == "welcome" || m.value("t") == "closed")
                        return true;
                return false;
            },
            5000))
        return QStringLiteral("no answer");
    for (const QJsonObject& m : phone.received) {
        if (m.value("t") == "welcome")
            return QStringLiteral("welcome");
        if (m.value("t") == "closed")
            return m.value("text").toString();
    }
    return {};
}

QByteArray rulesFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The 手机答题 window as the presenter opens it: from the console's button.
PhonePanel* openPanel(PhoneProgram& p)
{
    p.program->windows->openConsole();
    ConsoleWindow* console = p.program->windows->console();
    if (!console)
        return nullptr;
    auto* button = console->findChild<QPushButton*>(QStringLiteral("按钮手机答题"));
    if (!button)
        return nullptr;
    button->click();
    return p.program->windows->phonePanel();
}

QTableWidget* phoneList(PhonePanel* panel)
{
    return panel->findChild<QTableWidget*>(QStringLiteral("手机列表"));
}

// The button named name in the phone list's row of team.
QPushButton* rowButton(PhonePanel* panel, const QString& team, const QString& name)
{
    QTableWidget* list = phoneList(panel);
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->item(row, 0)->text() == team)
            for (int column = 3; column < list->columnCount(); ++column)
                if (auto* button = qobject_cast<QPushButton*>(list->cellWidget(row, column));
                    button && button->objectName() == name)
                    return button;
    return nullptr;
}

// Answers a save dialog with path, as a presenter who picked it would.
class SaveAs : public FileDialogs {
public:
    explicit SaveAs(QString path)
        : path_(std::move(path))
    {
    }
    QString openFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return path_; }

private:
    QString path_;
};

const QString kRedDevice = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOtherDevice = QStringLiteral("fedcba9876543210fedcba9876543210");

} // namespace

class TestPhoneBuzz : public QObject {
    Q_OBJECT
private slots:
    void listensOnlyWhenTurnedOn_data();
    void listensOnlyWhenTurnedOn();
    void phonePressWinsAndIsTold();
    void phonePressBeforeTheOpeningIsAFoul();
    void panelTurnsPhonesOnAndOff();
    void panelDisconnectsAndBlocks();
    void phonePressRecordedWithItsAccuracy();
    void phonesButtonFollowsTheRound();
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

void TestPhoneBuzz::panelTurnsPhonesOnAndOff()
{
    const int port = freeLoopbackPort();
    const QByteArray phones = "; 主持人的注释\r\n[phones]\r\n; 这个端口会场的防火墙放行了\r\nport=" + QByteArray::number(port)
                            + "\r\naddress=127.0.0.1\r\non=0\r\n";
    PhoneProgram p(kTeams + phones);
    const QString path = p.dirs.paths().contestRulesFile();
    const QByteArray before = rulesFile(path);
    PhonePanel* panel = openPanel(p);
    QVERIFY(panel && panel->isVisible());
    auto* on = panel->findChild<QCheckBox*>(QStringLiteral("手机答题开关"));
    QVERIFY(on && !on->isChecked());
    QVERIFY(!p.phones() || !p.phones()->isListening());

    on->click();
    QVERIFY2(p.phones() && p.phones()->isListening(), qPrintable(p.program->notices.texts.join('\n')));
    QCOMPARE(p.phones()->port(), port);
    // Only the switch's line changed: the comments, the order and the line ends stay.
    QCOMPARE(rulesFile(path), QByteArray(before).replace("on=0", "on=1"));
    QVERIFY(on->isChecked());
    // Each team's code and link, to the address the server listens on.
    for (const QString team : {"红队", "黄队", "蓝队"}) {
        auto* cell = panel->findChild<QWidget*>(QStringLiteral("二维码 ") + team);
        QVERIFY2(cell, qPrintable(team));
        QCOMPARE(cell->findChild<QLabel*>(QStringLiteral("链接"))->text(),
                 phoneLink(QStringLiteral("127.0.0.1"), port, p.token(team)));
        QVERIFY(!cell->findChild<QLabel*>(QStringLiteral("二维码图"))->pixmap().isNull());
    }
    QVERIFY(panel->findChild<QLabel*>(QStringLiteral("手机答题状态"))->text().contains(QStringLiteral("127.0.0.1")));
    // Only addresses a phone on the hall's network may have are offered.
    auto* addresses = panel->findChild<QComboBox*>(QStringLiteral("手机答题地址"));
    QVERIFY(addresses->count() >= 1);
    QCOMPARE(addresses->currentText(), QStringLiteral("127.0.0.1"));
    for (int i = 0; i < addresses->count(); ++i)
        QVERIFY2(isLocalNetwork(QHostAddress(addresses->itemText(i))), qPrintable(addresses->itemText(i)));

    // 打印二维码 writes the page the bank tool writes: every team's link on it.
    const QString sheet = p.dirs.paths().dataFolder() + QStringLiteral("/链接.pdf");
    p.program->windows->setFileDialogs(std::make_unique<SaveAs>(sheet));
    panel->findChild<QPushButton*>(QStringLiteral("按钮打印二维码"))->click();
    const QByteArray pdf = rulesFile(sheet);
    QVERIFY(pdf.startsWith("%PDF-"));
    for (const QString team : {"红队", "黄队", "蓝队"})
        QVERIFY2(pdf.contains(phoneLink(QStringLiteral("127.0.0.1"), port, p.token(team)).toLatin1()), qPrintable(team));
    QVERIFY(panel->findChild<QLabel*>(QStringLiteral("手机答题状态"))->text().contains(QStringLiteral("链接.pdf")));
    // The rules were not read anew: the round on screen goes on.
    QVERIFY(p.program->windows->buzzSession());

    on->click();
    QVERIFY(!p.phones()->isListening());
    QCOMPARE(rulesFile(path), before);
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, quint16(port)));
}

void TestPhoneBuzz::panelDisconnectsAndBlocks()
{
    PhoneProgram p(kTeams + "[phones]\non=1\naddress=127.0.0.1\nport=" + QByteArray::number(freeLoopbackPort()) + "\n");
    auto red = joined(p, QStringLiteral("红队"), kHourMs, kRedDevice);
    QVERIFY(red);
    PhonePanel* panel = openPanel(p);
    QVERIFY(panel);
    QTRY_VERIFY(rowButton(panel, QStringLiteral("红队"), QStringLiteral("按钮断开")));
    // The delay as measured, once the pings came back.
    QTRY_VERIFY(phoneList(panel)->item(0, 2)->text().contains(QStringLiteral("毫秒")));

    // Disconnected, the phone may come back at once.
    rowButton(panel, QStringLiteral("红队"), QStringLiteral("按钮断开"))->click();
    QTRY_VERIFY(red->closed);
    QTRY_COMPARE(phoneList(panel)->rowCount(), 0);
    red = joined(p, QStringLiteral("红队"), kHourMs, kRedDevice);
    QVERIFY(red);

    // Blocked, it is told so, and refused when it tries again; another phone of the team is not.
    QTRY_VERIFY(rowButton(panel, QStringLiteral("红队"), QStringLiteral("按钮禁止")));
    rowButton(panel, QStringLiteral("红队"), QStringLiteral("按钮禁止"))->click();
    QVERIFY(red->wait("closed").value("text").toString().contains(QStringLiteral("禁止")));
    QTRY_VERIFY(red->closed);
    QVERIFY(joinAnswer(p, QStringLiteral("红队"), kRedDevice).contains(QStringLiteral("禁止")));
    QCOMPARE(joinAnswer(p, QStringLiteral("红队"), kOtherDevice), QStringLiteral("welcome"));
    // The block outlasts a restart of the server, until the presenter allows the phone again.
    auto* on = panel->findChild<QCheckBox*>(QStringLiteral("手机答题开关"));
    on->click();
    on->click();
    QVERIFY(p.phones()->isListening());
    QVERIFY(joinAnswer(p, QStringLiteral("红队"), kRedDevice).contains(QStringLiteral("禁止")));
    QPushButton* allow = rowButton(panel, QStringLiteral("红队"), QStringLiteral("按钮允许"));
    QVERIFY(allow);
    allow->click();
    QCOMPARE(joinAnswer(p, QStringLiteral("红队"), kRedDevice), QStringLiteral("welcome"));
    QVERIFY(p.phones()->blocked().isEmpty());
}

void TestPhoneBuzz::phonePressRecordedWithItsAccuracy()
{
    PhoneProgram p(kTeams + "[phones]\non=1\naddress=127.0.0.1\nport=" + QByteArray::number(freeLoopbackPort()) + "\n");
    auto yellow = joined(p, QStringLiteral("黄队"));
    QVERIFY(yellow);
    p.program->windows->openConsole();
    p.draw();
    tap(p.program->window, Qt::Key_B);
    QTest::qWait(30);
    yellow->send({{"t", "press"}, {"clock", yellow->clock()}});
    QCOMPARE(yellow->wait("outcome").value("text").toString(), QStringLiteral("抢到了"));
    tap(p.program->window, Qt::Key_1);

    const auto pressRows = [&] {
        QStringList rows;
        QString error;
        forEachJournalEntry(
            p.program->store.connection(),
            [&](const JournalEntry& entry) {
                if (entry.kind == JournalKind::BuzzPress)
                    rows << entry.text;
                return true;
            },
            &error);
        return rows;
    };
    QTRY_COMPARE(pressRows().size(), 2);
    const QStringList rows = pressRows();
    // The phone's press says it was a phone and how far its time may be off; the key's says its key.
    const QRegularExpression phoneRow(QStringLiteral("^黄队（手机，±\\d+\\.\\d ms）开始后 \\d+\\.\\d{3} s 抢答成功$"));
    QVERIFY2(phoneRow.match(rows[0]).hasMatch(), qPrintable(rows[0]));
    QVERIFY2(rows[1].startsWith(QStringLiteral("红队（键 1）开始后 ")) && rows[1].contains(QStringLiteral("迟按")),
             qPrintable(rows[1]));
    // The console's log of the round says which press was a phone's, and how accurate.
    auto* log = p.program->windows->console()->findChild<QListWidget*>(QStringLiteral("列表抢答"));
    QVERIFY(log);
    QStringList lines;
    for (int i = 0; i < log->count(); ++i)
        lines << log->item(i)->text();
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join('\n')));
    QVERIFY2(QRegularExpression(QStringLiteral("^黄队（手机 ±\\d+\\.\\d ms） 抢答成功$")).match(lines[1]).hasMatch(),
             qPrintable(lines.join('\n')));
    // The record file has the same line.
    QFile record(p.dirs.paths().contestRecordFile());
    QVERIFY(record.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(record.readAll()).contains(rows[0]));
}

void TestPhoneBuzz::phonesButtonFollowsTheRound()
{
    PhoneProgram p(kTeams + "[phones]\non=1\naddress=127.0.0.1\nport=" + QByteArray::number(freeLoopbackPort()) + "\n");
    auto red = joined(p, QStringLiteral("红队"));
    auto blue = joined(p, QStringLiteral("蓝队"));
    QVERIFY(red && blue);
    QCOMPARE(red->wait("welcome").value("open").toBool(), false);
    // The newest "open" message each phone was sent.
    const auto shown = [](FakePhone& phone) {
        for (qsizetype i = phone.received.size() - 1; i >= 0; --i)
            if (phone.received[i].value("t") == "open")
                return phone.received[i].value("open").toBool() ? 1 : 0;
        return -1;
    };
    p.draw();
    QTest::qWait(50);
    QCOMPARE(shown(*red), -1); // after mode: shown, not open yet
    tap(p.program->window, Qt::Key_B);
    QTRY_COMPARE(shown(*red), 1);
    QTRY_COMPARE(shown(*blue), 1);
    // 红队 wins: buzzing is no longer open to anyone.
    tap(p.program->window, Qt::Key_1);
    QTRY_COMPARE(shown(*red), 0);
    QTRY_COMPARE(shown(*blue), 0);
    // Wrong, and 补答: open again, but not to 红队.
    QString error;
    QVERIFY(p.program->windows->scores()->rule(false, &error));
    tap(p.program->window, Qt::Key_B);
    QTRY_COMPARE(shown(*blue), 1);
    QTest::qWait(50);
    QCOMPARE(shown(*red), 0);
}

QTEST_MAIN(TestPhoneBuzz)
#include "tst_phonebuzz.moc"
