// A TCP proxy on 127.0.0.1 that holds every chunk it passes, each way, for
// a random one-way delay: a hall's Wi-Fi for the benchmark of the phones'
// fairness, with real sockets between the phones and the program. Delays
// are drawn between the shortest and the longest; one chunk in ten is held
// up by up to jitter more (a busy access point, a phone waking its radio).
// TCP keeps order, so a chunk never overtakes the one before it. It runs
// in a thread of its own, so that the program's and the phones' work does
// not add to the delays it sets.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>

class DelayingProxy {
public:
    struct Delays {
        int shortestMs = 5;
        int longestMs = 150;
        int jitterMs = 80;
    };

    // Forwards to 127.0.0.1:upstreamPort; listens once started.
    DelayingProxy(quint16 upstreamPort, Delays delays, quint32 seed)
        : upstreamPort_(upstreamPort)
        , delays_(delays)
        , random_(seed)
    {
    }
    ~DelayingProxy()
    {
        thread_.quit();
        thread_.wait(5000);
    }
    DelayingProxy(const DelayingProxy&) = delete;
    DelayingProxy& operator=(const DelayingProxy&) = delete;

    // The port it listens on, 0 when it could not listen.
    quint16 start()
    {
        QSemaphore ready;
        thread_.setObjectName(QStringLiteral("delaying proxy"));
        QObject::connect(&thread_, &QThread::started, [this, &ready] {
            server_ = std::make_unique<QTcpServer>();
            QObject::connect(server_.get(), &QTcpServer::newConnection, [this] {
                while (QTcpSocket* client = server_->nextPendingConnection())
                    join(client);
            });
            if (server_->listen(QHostAddress::LocalHost, 0))
                port_ = server_->serverPort();
            QObject::connect(&thread_, &QThread::finished, [this] { server_.reset(); });
            ready.release();
        });
        thread_.start();
        ready.acquire();
        return port_;
    }

    // Chunks passed, both ways together.
    int chunks() const { return chunks_.load(); }

private:
    struct Direction {
        qint64 lastDueMs = 0; // when the chunk before is written
    };

    int delayMs()
    {
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        int ms = delays_.shortestMs + int(uniform(random_) * (delays_.longestMs - delays_.shortestMs));
        if (delays_.jitterMs > 0 && uniform(random_) < 0.1)
            ms += int(uniform(random_) * delays_.jitterMs);
        return ms;
    }

    void join(QTcpSocket* client)
    {
        auto* upstream = new QTcpSocket(client);
        // The proxy adds the delays it draws and no other: no chunk waits
        // for the acknowledgement of the one before.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(upstream, &QTcpSocket::connected, upstream,
                         [upstream] { upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        upstream->connectToHost(QHostAddress::LocalHost, upstreamPort_);
        auto toServer = std::make_shared<Direction>();
        auto toClient = std::make_shared<Direction>();
        pipe(client, upstream, toServer);
        pipe(upstream, client, toClient);
        const auto end = [client, toServer, toClient, this] {
            // Whatever is still on its way arrives first.
            const qint64 last = std::max(toServer->lastDueMs, toClient->lastDueMs);
            QTimer::singleShot(int(std::max<qint64>(0, last - clock_.elapsed())) + 5, client, [client] {
                client->disconnectFromHost();
                client->deleteLater();
            });
        };
        QObject::connect(client, &QTcpSocket::disconnected, client, end);
        QObject::connect(upstream, &QTcpSocket::disconnected, client, end);
    }

    void pipe(QTcpSocket* from, QTcpSocket* to, const std::shared_ptr<Direction>& direction)
    {
        QPointer<QTcpSocket> target(to);
        QObject::connect(from, &QTcpSocket::readyRead, from, [this, from, target, direction] {
            const QByteArray bytes = from->readAll();
            if (bytes.isEmpty())
                return;
            ++chunks_;
            const qint64 now = clock_.elapsed();
            const qint64 due = std::max(now + delayMs(), direction->lastDueMs);
            direction->lastDueMs = due;
            QTimer::singleShot(int(due - now), Qt::PreciseTimer, from, [target, bytes] {
                if (target)
                    target->write(bytes);
            });
        });
    }

    quint16 upstreamPort_;
    Delays delays_;
    std::mt19937 random_;
    QThread thread_;
    std::unique_ptr<QTcpServer> server_;
    quint16 port_ = 0;
    std::atomic<int> chunks_{0};
    QElapsedTimer clock_ = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
};
