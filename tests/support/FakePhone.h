// A phone as the page is, for the tests of the phone server: a WebSocket
// on 127.0.0.1 that answers the server's pings with a clock its own clock (an
// hour ahead of the program's unless told otherwise) and keeps every message it is sent.
#pragma once

#include "core/phones/PhoneClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QtTest>

#include <functional>

inline constexpr qint64 kHourMs = 3600'000;

class FakePhone : public QObject {
public:
    explicit FakePhone(int port, const QString& path = QStringLiteral("/ws"))
    {
        connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
            received << m;
            // Written at once, as a browser sends: left in the socket's
            // buffer until the event loop comes round, the pong's way back
            // would look longer than it was.
            if (answerPings && m.value("t").toString() == "ping") {
                send({{"t", "pong"}, {"id", m.value("id")}, {"clock", clock()}});
                socket.flush();
            }
        });
        connect(&socket, &QWebSocket::disconnected, this, [this] { closed = true; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
    }
    // This phone's clock: the program's moved by offsetMs.
    double clock() const { return double(programClockNs()) / 1e6 + double(offsetMs); }
    void send(const QJsonObject& message)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    // Whether the handshake went through; false as soon as it failed.
    bool waitOpen()
    {
        const bool settled = QTest::qWaitFor(
            [this] {
                return socket.state() == QAbstractSocket::ConnectedState
                    || (socket.state() == QAbstractSocket::UnconnectedState
                        && (closed || socket.error() != QAbstractSocket::UnknownSocketError));
            },
            5000);
        return settled && socket.state() == QAbstractSocket::ConnectedState;
    }
    // The first message of kind t, waiting up to five seconds for it.
    QJsonObject wait(const QString& t)
    {
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QJsonObject& m : received)
                    if (m.value("t").toString() == t) {
                        found = m;
                        return true;
                    }
                return false;
            },
            5000);
        return found;
    }
    // The newest message of kind t, once it matches, waiting up to five
    // seconds: an empty object when the newest never did.
    QJsonObject newest(const QString& t, const std::function<bool(const QJsonObject&)>& matches)
    {
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                for (qsizetype i = received.size() - 1; i >= 0; --i)
                    if (received[i].value("t").toString() == t) {
                        if (!matches(received[i]))
                            return false;
                        found = received[i];
                        return true;
                    }
                return false;
            },
            5000);
        return found;
    }
    int pongsSent() const
    {
        int pings = 0;
        for (const QJsonObject& m : received)
            pings += m.value("t").toString() == "ping" ? 1 : 0;
        return pings;
    }

    QWebSocket socket;
    QList<QJsonObject> received;
    qint64 offsetMs = kHourMs;
    bool answerPings = true;
    bool closed = false;
};
