// The phone module: the page the teams' phones open and the WebSocket their
// presses come over, on Qt HTTP Server and Qt WebSockets. It answers only
// the machine itself and the private networks a hall's Wi-Fi uses, serves
// its built-in page and nothing from disk, and closes any phone that sends
// what the page never sends, too much, or too often.
#include "gui/phones/PhoneModule.h"

#include "core/phones/PhoneClock.h"
#include "core/phones/PhoneTokens.h"
#include "formats/LocalNetworks.h"
#ifdef QUIZDRAW_PHONE_SHEET
#include "formats/PhoneSheet.h"
#endif

#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include <cmath>
#include <functional>
#include <map>

namespace {

// The page sends at most a hundred bytes or so at a time.
constexpr qint64 kLargestMessage = 512;
constexpr qint64 kLargestRequest = 16 * 1024;
constexpr int kMostConnections = 256;
// A team's phones behind one access point share an address, and the hall's
// router may put every phone behind one; a reload briefly holds two.
constexpr int kMostPerAddress = 64;
constexpr qint64 kNs = 1'000'000;
constexpr qint64 kJoinWithin = 10'000 * kNs;
constexpr qint64 kPingEvery = 2000 * kNs;
// A phone that just joined is pinged more often (every tick), so that its
// first press is already judged by its own clock, and by the fastest of a
// dozen round trips rather than of a few: the estimate is off by about half
// the difference of the fastest way out and the fastest way back, and the
// more round trips, the nearer both come to the network's shortest.
constexpr int kFirstPings = 15;
constexpr qint64 kFirstPingEvery = 200 * kNs;
constexpr int kPingsOut = 8;
// Messages a phone may send: a press, a pong every two seconds, and room for
// a player who hammers the button; more than that is no person.
constexpr double kMessagesPerSecond = 10;
constexpr double kMessageBurst = 30;
constexpr int kTickMs = 250;
constexpr int kResumeAcceptingMs = 200;
// Joining by the hall's PIN: a connection may get it wrong this often
// before it is closed; once right, a person has this long to pick a team.
constexpr int kPinTriesPerConnection = 3;
constexpr qint64 kPickWithin = 120'000 * kNs;

// Takes connections from local networks only, and only so many. When full,
// a new connection takes the place of the oldest one that is not a joined
// phone yet (a page still loading, or a connection held open and idle), so
// that a flood of idle connections cannot keep a team's phone out; joined
// phones are never pushed out by a newcomer.
class GuardedTcpServer : public QTcpServer {
public:
    GuardedTcpServer(int idleMs, QObject* parent)
        : QTcpServer(parent)
        , idleMs_(idleMs)
    {
        // Out of file descriptors, Qt stops accepting for good; once some
        // are free again (a flood closed) phones must get in again.
        connect(this, &QTcpServer::acceptError, this,
                [this] { QTimer::singleShot(kResumeAcceptingMs, this, [this] { resumeAccepting(); }); });
    }
    int connections() const { return total_; }
    // The connection from peer:port has become a phone's WebSocket: it is
    // no idle connection any more.
    void upgraded(const QString& peer, quint16 port) { open_.remove(peer + u'|' + QString::number(port)); }
    // The phone's WebSocket at peer:port has joined a team: never pushed out.
    void joined(const QString& peer, quint16 port) { unjoined_.remove(peer + u'|' + QString::number(port)); }
    // Closes the WebSocket at the key ("peer|port") that has not joined:
    // the server sets it, as only it knows the phones.
    std::function<void(const QString& key)> closeUnjoined;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        const QString peer = plainAddress(socket->peerAddress()).toString();
        if (!isLocalNetwork(socket->peerAddress()) || (perAddress_.value(peer) >= kMostPerAddress && !pushOut(peer))
            || (total_ >= kMostConnections && !pushOut({}))) {
            socket->abort();
            delete socket;
            return;
        }
        // The page's requests are a few hundred bytes and a phone's messages
        // at most kLargestMessage: whatever more a connection sends waits in
        // the network, not in the program's memory, until the idle time
        // closes it.
        socket->setReadBufferSize(kLargestRequest);
        // A ping or an outcome is a few bytes: sent at once, not held back
        // until the phone acknowledges the one before (Nagle's algorithm).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ++total_;
        ++perAddress_[peer];
        const QString key = peer + u'|' + QString::number(socket->peerPort());
        const quint64 order = nextOrder_++;
        open_.insert(key, socket);
        unjoined_.insert(key, order);
        counted_.insert(socket, peer);
        QTimer::singleShot(idleMs_, socket, [this, socket, key] {
            if (open_.value(key) == socket)
                socket->abort();
        });
        // The socket lives on inside a WebSocket after the upgrade; it is
        // counted until it goes, whoever deletes it, or until pushed out.
        connect(socket, &QObject::destroyed, this, [this, key, socket] {
            if (open_.value(key) == socket)
                open_.remove(key);
            unjoined_.remove(key);
            uncount(socket);
        });
        addPendingConnection(socket);
    }

private:
    void uncount(QObject* socket)
    {
        const auto it = counted_.find(socket);
        if (it == counted_.end())
            return;
        const QString peer = it.value();
        counted_.erase(it);
        --total_;
        if (--perAddress_[peer] <= 0)
            perAddress_.remove(peer);
    }

    // Closes the oldest connection that has not joined, from peer (any
    // when empty); false when every one has joined.
    bool pushOut(const QString& peer)
    {
        QString oldest;
        quint64 first = 0;
        for (auto it = unjoined_.cbegin(); it != unjoined_.cend(); ++it)
            if ((peer.isEmpty() || it.key().startsWith(peer + u'|')) && (oldest.isEmpty() || it.value() < first)) {
                oldest = it.key();
                first = it.value();
            }
        if (oldest.isEmpty())
            return false;
        unjoined_.remove(oldest);
        if (QTcpSocket* socket = open_.take(oldest)) {
            uncount(socket);
            socket->abort();
            socket->deleteLater();
        } else {
            // A WebSocket now: its socket goes when the server deletes it,
            // but its place is free at once.
            for (auto it = counted_.begin(); it != counted_.end(); ++it) {
                auto* tcp = qobject_cast<QTcpSocket*>(it.key());
                if (tcp && plainAddress(tcp->peerAddress()).toString() + u'|' + QString::number(tcp->peerPort()) == oldest) {
                    uncount(tcp);
                    break;
                }
            }
            if (closeUnjoined)
                closeUnjoined(oldest);
        }
        return true;
    }

    int idleMs_;
    int total_ = 0;
    quint64 nextOrder_ = 0;
    QHash<QString, int> perAddress_;
    QHash<QString, QTcpSocket*> open_; // connections that are not a phone's WebSocket yet
    QHash<QString, quint64> unjoined_; // connections not joined to a team, by key, with their order
    QHash<QObject*, QString> counted_; // the sockets counted, with their peer
};

// Every connection the server takes is a file descriptor: a desktop's
// usual soft limit of 1,024 holds the most connections taken
// (kMostConnections) with the program's own files; a lower one is raised
// to it, as far as the hard limit lets, and never past it, since a
// library that still waits with select() cannot watch higher numbers.
void makeRoomForConnections()
{
#ifdef Q_OS_UNIX
    constexpr rlim_t kRoom = 1024;
    static_assert(kRoom >= 2 * kMostConnections + 256, "room for every connection and the program's own files");
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kRoom) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kRoom : std::min(kRoom, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/phonepage/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A number a phone's clock can be: finite, positive, and within a few
// centuries of 1970 in milliseconds.
bool phoneClock(const QJsonValue& value, qint64* ns)
{
    if (!value.isDouble())
        return false;
    const double ms = value.toDouble();
    if (!std::isfinite(ms) || ms < 0 || ms > 1e13)
        return false;
    *ns = qint64(std::llround(ms * 1e6));
    return true;
}

struct Phone {
    quint64 id = 0;
    QWebSocket* socket = nullptr; // owned: deleted later when the phone goes
    QString address;
    QString team;   // empty until it has joined
    QString device; // the page's own id; may be empty
    QString key;    // address|port, as the guard knows the connection
    qint64 connectedAt = 0;
    qint64 joinedAt = 0;
    PhoneClock clock;
    std::map<int, qint64> pingsOut; // ping id → program time it left
    int nextPing = 1;
    int pingsSent = 0;
    qint64 nextPingAt = 0;
    int toldOpen = -1;     // what the phone's button shows: -1 not told yet
    QByteArray toldPad;    // the pad message it was sent last
    QByteArray toldStakes; // the stakes message it was sent last
    double allowance = kMessageBurst;
    qint64 allowanceAt = 0;
    // Joining by the PIN: wrong tries so far, and when the right one came (0: not yet).
    int wrongPins = 0;
    qint64 pinPassedAt = 0;
};

class Server : public QObject, public PhoneServer {
public:
    explicit Server(PhoneListener& listener)
        : listener_(listener)
    {
        page_ = resource(QStringLiteral("page.html"));
        script_ = resource(QStringLiteral("page.js"));
        const auto withHeaders = [](QHttpServerResponse&& response) {
            // The token is in the page's address: no other site may learn it,
            // and the page takes nothing from anywhere but here.
            response.setHeader("Content-Security-Policy",
                               "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                               "connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
                               "frame-ancestors 'none'");
            response.setHeader("Referrer-Policy", "no-referrer");
            response.setHeader("X-Content-Type-Options", "nosniff");
            response.setHeader("Cache-Control", "no-store");
            return std::move(response);
        };
        http_.route(QStringLiteral("/j/<arg>"), [this](const QString& token) {
            if (!isPhoneTokenShape(token))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            return QHttpServerResponse("text/html; charset=utf-8", page_);
        });
        // The hall's one link (join=open): the page asks for the PIN and the team.
        http_.route(QStringLiteral("/o"), [this] {
            if (options_.joinPin.isEmpty())
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            return QHttpServerResponse("text/html; charset=utf-8", page_);
        });
        http_.route(QStringLiteral("/page.js"),
                    [this] { return QHttpServerResponse("text/javascript; charset=utf-8", script_); });
        // Qt upgrades only a request some route took, and only if that route
        // wrote nothing back: this one leaves the WebSocket's handshake alone.
        http_.route(QStringLiteral("/ws"), [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            if (request.value(QByteArrayLiteral("upgrade")).compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) != 0)
                responder.write(QHttpServerResponder::StatusCode::NotFound);
        });
        http_.afterRequest(withHeaders);
        connect(&http_, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
            while (http_.hasPendingWebSocketConnections())
                adopt(http_.nextPendingWebSocketConnection().release());
        });
        connect(&ticks_, &QTimer::timeout, this, &Server::tick);
    }

    ~Server() override
    {
        for (auto& [id, phone] : phones_)
            delete phone.socket;
    }

    bool listen(const PhoneServerOptions& options, QString* error) override
    {
        options_ = options;
        makeRoomForConnections();
        pinAllowance_ = options.pinBurst;
        pinAllowanceAt_ = programClockNs();
        auto* tcp = new GuardedTcpServer(options.idleMs, &http_);
        const QHostAddress address = options.listenAddress.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4)
                                                                     : QHostAddress(options.listenAddress);
        if (!tcp->listen(address, quint16(options.port))) {
            *error = options.listenAddress.isEmpty()
                       ? QStringLiteral("手机答题无法在端口 %1 上接受连接：%2。请关掉占用这个端口的程序，"
                                        "或在 比赛.ini 的 [phones] 一节用 port= 换一个端口。")
                             .arg(options.port)
                             .arg(tcp->errorString())
                       : QStringLiteral("手机答题无法在地址 %1 的端口 %2 上接受连接：%3。请检查 比赛.ini 的 [phones] 一节："
                                        "address= 要是本机在会场网络里的地址，port= 的端口不能被别的程序占用。")
                             .arg(options.listenAddress)
                             .arg(options.port)
                             .arg(tcp->errorString());
            delete tcp;
            return false;
        }
        tcp_ = tcp;
        tcp->closeUnjoined = [this](const QString& key) {
            for (const auto& [id, phone] : phones_)
                if (phone.team.isEmpty() && phone.key == key)
                    return drop(id);
        };
        http_.bind(tcp);
        ticks_.start(kTickMs);
        return true;
    }

    int port() const override { return tcp_ ? tcp_->serverPort() : 0; }

    QList<PhoneInfo> phones() const override
    {
        QList<PhoneInfo> list;
        for (const auto& [id, phone] : phones_) {
            if (phone.team.isEmpty())
                continue;
            list << PhoneInfo{id,
                              phone.team,
                              phone.address,
                              phone.clock.shortestRoundTrip(),
                              phone.clock.accuracy().value_or(-1),
                              blockKeyOf(phone)};
        }
        return list;
    }

    void tell(quint64 id, const QString& text) override
    {
        if (auto it = phones_.find(id); it != phones_.end())
            send(it->second, QJsonObject{{"t", "outcome"}, {"text", text}});
    }

    void setOpen(bool open) override
    {
        open_ = open;
        tellOpen();
    }

    void setClosedTeams(const QStringList& teams) override
    {
        closedTeams_ = teams;
        tellOpen();
    }

    void disconnectPhone(quint64 id) override { drop(id, {}, QWebSocketProtocol::CloseCodeGoingAway); }

    void block(quint64 id) override
    {
        auto it = phones_.find(id);
        if (it == phones_.end())
            return;
        const QString key = blockKeyOf(it->second);
        if (!options_.blocked.contains(key))
            options_.blocked << key;
        // Every phone that answers to the same key goes with it.
        QList<quint64> gone;
        for (const auto& [other, phone] : phones_)
            if (!phone.team.isEmpty() && blockKeyOf(phone) == key)
                gone << other;
        for (quint64 other : gone)
            drop(other, kBlockedText);
    }

    void allow(const QString& key) override { options_.blocked.removeAll(key); }

    void setPad(const PhonePad& pad) override
    {
        pad_ = pad;
        tellPads();
    }

    void setStakes(const PhoneStakes& stakes) override
    {
        stakes_ = stakes;
        tellPads();
    }

private:
    static inline const QString kBlockedText = QStringLiteral("主持人禁止了这部手机抢答。有疑问请找主持人。");

    static QString blockKeyOf(const Phone& phone)
    {
        return phone.device.isEmpty() ? QStringLiteral("地址 ") + phone.address : QStringLiteral("手机 ") + phone.device;
    }

    bool openFor(const Phone& phone) const { return open_ && !closedTeams_.contains(phone.team); }

    void tellOpen()
    {
        for (auto& [id, phone] : phones_) {
            if (phone.team.isEmpty())
                continue;
            const bool open = openFor(phone);
            if (phone.toldOpen == int(open))
                continue;
            phone.toldOpen = int(open);
            send(phone, QJsonObject{{"t", "open"}, {"open", open}});
        }
    }

    // The team's own view of the pad and the stakes; each phone is sent only what changed for it.
    void tellPads()
    {
        for (auto& [id, phone] : phones_)
            if (!phone.team.isEmpty())
                tellPad(phone);
    }

    void tellPad(Phone& phone)
    {
        const bool asked = !pad_.letters.isEmpty() && pad_.teams.contains(phone.team);
        const QJsonObject pad{{"t", "pad"},
                              {"letters", asked ? pad_.letters : QString()},
                              {"multiple", asked && pad_.multiple},
                              {"open", asked && pad_.open && !pad_.submitted.contains(phone.team)},
                              {"submitted", asked ? pad_.submitted.value(phone.team) : QString()}};
        const QByteArray padText = QJsonDocument(pad).toJson(QJsonDocument::Compact);
        if (padText != phone.toldPad) {
            phone.toldPad = padText;
            phone.socket->sendTextMessage(QString::fromUtf8(padText));
        }
        QJsonArray menu;
        const bool offered = !stakes_.team.isEmpty() && stakes_.team == phone.team;
        if (offered)
            for (const qint64 stake : std::as_const(stakes_.stakes))
                menu.append(double(stake));
        const QJsonObject stakes{{"t", "stakes"}, {"stakes", menu}, {"pass", offered && stakes_.canPass}};
        const QByteArray stakesText = QJsonDocument(stakes).toJson(QJsonDocument::Compact);
        if (stakesText != phone.toldStakes) {
            phone.toldStakes = stakesText;
            phone.socket->sendTextMessage(QString::fromUtf8(stakesText));
        }
    }

    // A choice as the page sends it: a few letters of the pad's, none twice.
    // False only for what the page never sends; *why for a choice that came too late or does not fit.
    bool readChoice(const QJsonValue& value, const Phone& phone, QString* choice, QString* why) const
    {
        if (!value.isString() || value.toString().size() > 8)
            return false;
        *choice = value.toString();
        if (pad_.letters.isEmpty() || !pad_.teams.contains(phone.team) || !pad_.open) {
            *why = QStringLiteral("现在没有要作答的题目");
            return true;
        }
        if (pad_.submitted.contains(phone.team)) {
            *why = QStringLiteral("你们队已经提交过了");
            return true;
        }
        QString seen;
        for (const QChar letter : *choice)
            if (!pad_.letters.contains(letter) || seen.contains(letter)) {
                *why = QStringLiteral("请从 %1 里选").arg(pad_.letters);
                return true;
            } else {
                seen += letter;
            }
        if (seen.isEmpty() || (!pad_.multiple && seen.size() != 1))
            *why = pad_.multiple ? QStringLiteral("请至少选一个") : QStringLiteral("请只选一个");
        return true;
    }

    void adopt(QWebSocket* socket)
    {
        if (!socket)
            return;
        socket->setMaxAllowedIncomingMessageSize(kLargestMessage);
        socket->setMaxAllowedIncomingFrameSize(kLargestMessage);
        if (socket->requestUrl().path() != QStringLiteral("/ws")) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            return;
        }
        if (tcp_)
            tcp_->upgraded(plainAddress(socket->peerAddress()).toString(), socket->peerPort());
        Phone phone;
        phone.id = nextId_++;
        phone.socket = socket;
        phone.address = plainAddress(socket->peerAddress()).toString();
        phone.key = phone.address + u'|' + QString::number(socket->peerPort());
        phone.connectedAt = programClockNs();
        phone.allowanceAt = phone.connectedAt;
        const quint64 id = phone.id;
        phones_.emplace(id, std::move(phone));
        connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString& text) { received(id, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, id] { drop(id); });
        // Queued: a failed send may report the loss at once, inside a loop over the phones.
        connect(
            socket, &QWebSocket::disconnected, this, [this, id] { drop(id); }, Qt::QueuedConnection);
    }

    void send(Phone& phone, const QJsonObject& message)
    {
        phone.socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    // The phone goes; told why when there is something to tell.
    // again: what the page may do next instead of stopping ("pin": ask for
    // the hall's PIN, its stored link being no good).
    void drop(quint64 id, const QString& why = {},
              QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodePolicyViolated, const QString& again = {})
    {
        auto it = phones_.find(id);
        if (it == phones_.end())
            return;
        Phone& phone = it->second;
        if (!why.isEmpty()) {
            QJsonObject closed{{"t", "closed"}, {"text", why}};
            if (!again.isEmpty())
                closed.insert(QStringLiteral("again"), again);
            send(phone, closed);
        }
        const bool joined = !phone.team.isEmpty();
        phone.socket->disconnect(this);
        phone.socket->close(why.isEmpty() ? code : QWebSocketProtocol::CloseCodeNormal);
        phone.socket->deleteLater();
        phones_.erase(it);
        if (joined)
            listener_.phoneListChanged();
    }

    bool withinAllowance(Phone& phone, qint64 now)
    {
        phone.allowance = std::min(kMessageBurst, phone.allowance + double(now - phone.allowanceAt) / 1e9 * kMessagesPerSecond);
        phone.allowanceAt = now;
        if (phone.allowance < 1)
            return false;
        phone.allowance -= 1;
        return true;
    }

    void received(quint64 id, const QString& text)
    {
        const qint64 now = programClockNs();
        auto it = phones_.find(id);
        if (it == phones_.end())
            return;
        Phone& phone = it->second;
        if (!withinAllowance(phone, now))
            return drop(id);
        QJsonParseError parsed;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parsed);
        if (parsed.error != QJsonParseError::NoError || !document.isObject())
            return drop(id);
        const QJsonObject message = document.object();
        const QString kind = message.value(QStringLiteral("t")).toString();
        if (phone.team.isEmpty()) {
            if (kind == QStringLiteral("pin"))
                return tryPin(phone, message, now);
            if (kind == QStringLiteral("pick"))
                return pick(phone, message, now);
            if (kind != QStringLiteral("hello"))
                return drop(id);
            return join(phone, message.value(QStringLiteral("token")).toString(),
                        message.value(QStringLiteral("device")).toString(), now);
        }
        qint64 clock = 0;
        if (kind == QStringLiteral("pong")) {
            const auto sent = phone.pingsOut.find(message.value(QStringLiteral("id")).toInt(-1));
            if (sent == phone.pingsOut.end() || !phoneClock(message.value(QStringLiteral("clock")), &clock))
                return drop(id);
            phone.clock.addSample({sent->second, clock, now});
            phone.pingsOut.erase(sent);
        } else if (kind == QStringLiteral("press")) {
            if (!phoneClock(message.value(QStringLiteral("clock")), &clock))
                return drop(id);
            const ConvertedPress press = phone.clock.convert(clock, now);
            listener_.phonePressed({phone.team, id, press.at, press.accuracy, press.fromPhoneTime});
        } else if (kind == QStringLiteral("answer")) {
            QString choice;
            QString why;
            if (!readChoice(message.value(QStringLiteral("choice")), phone, &choice, &why))
                return drop(id);
            if (!why.isEmpty())
                return send(phone, QJsonObject{{"t", "outcome"}, {"text", why}});
            listener_.phoneAnswered({phone.team, id, choice});
        } else if (kind == QStringLiteral("stake")) {
            const QJsonValue value = message.value(QStringLiteral("value"));
            const bool pass = message.value(QStringLiteral("pass")).toBool(false);
            if (!pass && (!value.isDouble() || std::abs(value.toDouble()) > 1e9))
                return drop(id);
            const qint64 stake = pass ? 0 : qint64(value.toDouble());
            // Only the answering team chooses, and only from its menu.
            if (stakes_.team != phone.team)
                return send(phone, QJsonObject{{"t", "outcome"}, {"text", QStringLiteral("现在不是你们队选押分")}});
            if (pass ? !stakes_.canPass : !stakes_.stakes.contains(stake) || double(stake) != value.toDouble())
                return send(phone, QJsonObject{{"t", "outcome"}, {"text", QStringLiteral("请从手机上的押分里选")}});
            listener_.phoneStakeChosen({phone.team, id, stake, pass});
        } else {
            return drop(id);
        }
    }

    // Whether a wrong PIN may be tried now, by all connections together;
    // the seconds until one may, when not.
    int pinWaitSeconds(qint64 now)
    {
        const double refill = double(qMax(1, options_.pinRefillMs)) * 1e6;
        pinAllowance_ = std::min(double(options_.pinBurst), pinAllowance_ + double(now - pinAllowanceAt_) / refill);
        pinAllowanceAt_ = now;
        if (pinAllowance_ >= 1)
            return 0;
        return int(std::ceil((1 - pinAllowance_) * refill / 1e9));
    }

    // A PIN from a phone on the hall's link: right, it is told the teams to
    // pick from; wrong, it may try again a few times, and all phones
    // together only so often, so that guessing takes weeks.
    void tryPin(Phone& phone, const QJsonObject& message, qint64 now)
    {
        if (options_.joinPin.isEmpty())
            return drop(phone.id, QStringLiteral("这场比赛不用 PIN 加入。请扫这一队自己的二维码，或向主持人要这一队的链接。"));
        if (phone.pinPassedAt)
            return drop(phone.id);
        if (const int wait = pinWaitSeconds(now)) {
            // Nothing is compared while locked: a guess then learns nothing.
            send(phone, QJsonObject{{"t", "pin"},
                                    {"ok", false},
                                    {"text", QStringLiteral("PIN 错误的次数太多，加入暂停 %1 秒。请核对大屏上的 PIN，稍后再试；"
                                                            "也可以请主持人给这一队的链接。")
                                                 .arg(wait)}});
            if (++phone.wrongPins >= kPinTriesPerConnection)
                drop(phone.id, QStringLiteral("这次连接试得太多，已断开。请稍后刷新页面再试。"));
            return;
        }
        const QString pin = message.value(QStringLiteral("pin")).toString();
        if (pin != options_.joinPin) {
            pinAllowance_ -= 1;
            if (++phone.wrongPins >= kPinTriesPerConnection)
                return drop(phone.id, QStringLiteral("PIN 连续错了 %1 次，连接已断开。请核对大屏上的 6 位 PIN，刷新页面再试。")
                                          .arg(kPinTriesPerConnection));
            send(phone, QJsonObject{{"t", "pin"},
                                    {"ok", false},
                                    {"text", QStringLiteral("PIN 不对，请核对大屏上的 6 位数字，还可以再试 %1 次。")
                                                 .arg(kPinTriesPerConnection - phone.wrongPins)}});
            return;
        }
        static const QRegularExpression deviceShape(QStringLiteral("^[0-9a-f]{16,64}$"));
        const QString device = message.value(QStringLiteral("device")).toString();
        if (deviceShape.match(device).hasMatch())
            phone.device = device;
        if (options_.blocked.contains(blockKeyOf(phone)))
            return drop(phone.id, kBlockedText);
        phone.pinPassedAt = now;
        // Someone who knows the PIN is choosing a team: no flood pushes them out.
        if (tcp_)
            tcp_->joined(phone.address, phone.socket->peerPort());
        QJsonArray teams;
        for (const QString& team : std::as_const(options_.openTeams))
            if (!tokenOf(team).isEmpty())
                teams.append(team);
        send(phone, QJsonObject{{"t", "teams"}, {"teams", teams}});
    }

    QString tokenOf(const QString& team) const
    {
        for (auto it = options_.teamsByToken.cbegin(); it != options_.teamsByToken.cend(); ++it)
            if (it.value() == team)
                return it.key();
        return {};
    }

    // The team a phone that gave the PIN picked: from here on it is that
    // team's phone exactly as if it had opened the team's link, which it is
    // given to rejoin by.
    void pick(Phone& phone, const QJsonObject& message, qint64 now)
    {
        const QString team = message.value(QStringLiteral("team")).toString();
        const QString token = options_.openTeams.contains(team) ? tokenOf(team) : QString();
        if (!phone.pinPassedAt || token.isEmpty())
            return drop(phone.id);
        join(phone, token, phone.device, now, true);
    }

    void join(Phone& phone, const QString& token, const QString& device, qint64 now, bool giveToken = false)
    {
        const QString team = isPhoneTokenShape(token) ? options_.teamsByToken.value(token) : QString();
        if (team.isEmpty())
            return drop(phone.id, QStringLiteral("这个链接已经失效。请向主持人要这一队的新链接。"),
                        QWebSocketProtocol::CloseCodePolicyViolated,
                        options_.joinPin.isEmpty() ? QString() : QStringLiteral("pin"));
        // The page's id is its own random hex; anything else is no id.
        static const QRegularExpression deviceShape(QStringLiteral("^[0-9a-f]{16,64}$"));
        if (deviceShape.match(device).hasMatch())
            phone.device = device;
        if (options_.blocked.contains(blockKeyOf(phone)))
            return drop(phone.id, kBlockedText);
        phone.team = team;
        phone.joinedAt = now;
        if (tcp_)
            tcp_->joined(phone.address, phone.socket->peerPort());
        phone.nextPingAt = now;
        // A new phone of the team replaces the oldest beyond the allowed number.
        QList<quint64> sameTeam;
        for (const auto& [id, other] : phones_)
            if (other.team == team)
                sameTeam << id; // oldest first: ids only grow
        phone.toldOpen = int(openFor(phone));
        QJsonObject welcome{{"t", "welcome"}, {"team", team}, {"open", openFor(phone)}};
        if (giveToken)
            welcome.insert(QStringLiteral("token"), token);
        send(phone, welcome);
        tellPad(phone);
        for (qsizetype i = 0; i + qMax(1, options_.phonesPerTeam) < sameTeam.size(); ++i)
            drop(sameTeam[i], QStringLiteral("%1 换了一部手机抢答，这部手机不再能抢答。").arg(team));
        listener_.phoneListChanged();
    }

    void tick()
    {
        const qint64 now = programClockNs();
        QList<quint64> late;
        for (auto& [id, phone] : phones_) {
            if (phone.team.isEmpty()) {
                if (phone.pinPassedAt ? now - phone.pinPassedAt > kPickWithin : now - phone.connectedAt > kJoinWithin)
                    late << id;
                continue;
            }
            if (now < phone.nextPingAt)
                continue;
            while (phone.pingsOut.size() >= size_t(kPingsOut))
                phone.pingsOut.erase(phone.pingsOut.begin());
            const int ping = phone.nextPing++;
            const QString text = QString::fromUtf8(
                QJsonDocument(QJsonObject{{"t", "ping"}, {"id", ping}}).toJson(QJsonDocument::Compact));
            // Stamped as it goes, and written to the network at once: left in
            // the socket's buffer it would leave only when the event loop
            // comes round again, after the other phones' pings, and the
            // ping's way out would look longer than it was.
            phone.pingsOut[ping] = programClockNs();
            phone.socket->sendTextMessage(text);
            phone.socket->flush();
            ++phone.pingsSent;
            phone.nextPingAt = now + (phone.pingsSent < kFirstPings ? kFirstPingEvery : kPingEvery);
        }
        for (quint64 id : late)
            drop(id);
    }

    PhoneListener& listener_;
    PhoneServerOptions options_;
    QHttpServer http_;
    QPointer<GuardedTcpServer> tcp_;
    QByteArray page_;
    QByteArray script_;
    std::map<quint64, Phone> phones_;
    quint64 nextId_ = 1;
    bool open_ = false;
    QStringList closedTeams_;
    PhonePad pad_;
    PhoneStakes stakes_;
    QTimer ticks_;
    // Wrong PINs every connection together may still try (see pinWaitSeconds).
    double pinAllowance_ = 0;
    qint64 pinAllowanceAt_ = 0;
};

} // namespace

class QtPhoneModule : public QObject, public PhoneModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUIZDRAW_PHONE_MODULE_IID)
    Q_INTERFACES(PhoneModule)

public:
    std::unique_ptr<PhoneServer> createServer(PhoneListener& listener) override { return std::make_unique<Server>(listener); }

    QStringList localAddresses() const override
    {
        QStringList found = localNetworkAddresses();
        // The laptop itself: a phone cannot reach it, but a test on this machine can.
        found << QStringLiteral("127.0.0.1");
        return found;
    }

    std::vector<std::vector<bool>> qrCode(const QString& text) const override
    {
#ifdef QUIZDRAW_PHONE_SHEET
        return qrModules(text);
#else
        Q_UNUSED(text);
        return {};
#endif
    }

    bool writeLinkSheet(const QString& path, const QList<std::pair<QString, QString>>& links, QString* error) const override
    {
#ifdef QUIZDRAW_PHONE_SHEET
        return writePhoneSheet(path, QStringLiteral("手机抢答：每队用手机扫自己的二维码"), links, error);
#else
        Q_UNUSED(path);
        Q_UNUSED(links);
        *error = QStringLiteral("这一版程序不能写二维码页面（没有 libqrencode）。请用 quizdraw-bank phones 列出链接，另行打印。");
        return false;
#endif
    }
};

#include "PhoneModuleEntry.moc"
