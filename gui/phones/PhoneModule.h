// What the phone module offers the program: a server for the teams'
// phones over the hall's network (HTTP for the page, a WebSocket for the
// presses). The program knows only this interface, so Qt HTTP Server and Qt
// WebSockets are loaded when the presenter turns phones on, never at start.
// No Qt signal crosses the module's edge: the server reports through a
// listener the program implements.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtPlugin>

#include <memory>
#include <utility>
#include <vector>

struct PhonePress {
    QString team;
    quint64 phone = 0;          // the connection, for the answer
    qint64 at = 0;              // program clock (programClockNs())
    qint64 accuracy = 0;        // ns either way
    bool fromPhoneTime = false; // false: from the arrival, the phone's stamp not trusted
};

struct PhoneInfo {
    quint64 phone = 0;
    QString team;
    QString address;              // the phone's network address
    qint64 shortestRoundTrip = 0; // ns; 0 before the first ping came back
    qint64 accuracy = -1;         // ns; -1 before the first ping came back
    // What a block holds against the phone: the page's own device id (kept
    // by the browser across reloads), else its address.
    QString blockKey;
};

// A question every team answers at once, as the phones show it: letters
// only, never the question's text nor its answer.
struct PhonePad {
    QString letters;       // "ABC", "对错"; empty: no such question now
    bool multiple = false; // several letters may be chosen
    bool open = false;     // answers are taken now
    QStringList teams;     // the teams asked
    // Each team's submitted choice, shown on its own phones only.
    QHash<QString, QString> submitted;
    bool operator==(const PhonePad&) const = default;
};

struct PhoneAnswer {
    QString team;
    quint64 phone = 0;
    QString choice; // letters of PhonePad::letters, in any order
};

// The stake menu on the answering team's phones; team empty: offered to none.
struct PhoneStakes {
    QString team;
    QList<qint64> stakes;
    bool canPass = false; // 弃权 offered too
    bool operator==(const PhoneStakes&) const = default;
};

struct PhoneStake {
    QString team;
    quint64 phone = 0;
    qint64 stake = 0;
    bool pass = false;
};

class PhoneListener {
public:
    virtual ~PhoneListener() = default;
    virtual void phonePressed(const PhonePress& press) = 0;
    // A phone joined, left or measured its delay anew.
    virtual void phoneListChanged() = 0;
    // A phone submitted its team's choice, checked against the pad it was shown.
    virtual void phoneAnswered(const PhoneAnswer& answer) { Q_UNUSED(answer); }
    // The answering team's phone chose a stake of its menu, or to pass.
    virtual void phoneStakeChosen(const PhoneStake& stake) { Q_UNUSED(stake); }
};

struct PhoneServerOptions {
    QString listenAddress; // empty: every IPv4 address of the machine
    int port = 18080;      // 0: any free port (tests)
    QHash<QString, QString> teamsByToken;
    int phonesPerTeam = 1; // one more replaces the oldest
    // A connection that has not become a phone's WebSocket by then is
    // closed: a page loads in far less, and a held connection costs a slot.
    int idleMs = 20'000;
    // Phones the presenter blocked (PhoneInfo::blockKey): refused on joining.
    QStringList blocked;
    // join=open: the six digits that let a phone opening /o pick its team
    // (then it holds that team's own link, as if it had opened it); empty:
    // only the teams' own links join.
    QString joinPin;
    // The teams such a phone may pick, in the contest's order; each needs
    // its token in teamsByToken.
    QStringList openTeams;
    // Wrong PINs, all connections together: this many at once, then one
    // more every pinRefillMs. Ten a minute make guessing one of 10^6 codes
    // take weeks; a team that mistyped waits a few seconds.
    int pinBurst = 20;
    int pinRefillMs = 6000;
};

class PhoneServer {
public:
    virtual ~PhoneServer() = default;
    // Starts listening; false with *error naming the port and what to do.
    virtual bool listen(const PhoneServerOptions& options, QString* error) = 0;
    // The port it listens on; 0 when not listening.
    virtual int port() const = 0;
    virtual QList<PhoneInfo> phones() const = 0;
    // Shows text on the phone ("抢到了", "慢了 0.12 秒", "犯规", "已锁定").
    virtual void tell(quint64 phone, const QString& text) = 0;
    // Whether the teams may buzz now: the phones' button shows it.
    virtual void setOpen(bool open) = 0;
    // Teams whose phones show buzzing closed even while it is open (a team
    // locked out, or that answered wrong, on this question).
    virtual void setClosedTeams(const QStringList& teams) = 0;
    // The phone goes; its page reconnects by itself (a reload, a new phone).
    virtual void disconnectPhone(quint64 phone) = 0;
    // The phone goes and may not join again while this server lives or
    // until allow(); the key is its PhoneInfo::blockKey.
    virtual void block(quint64 phone) = 0;
    virtual void allow(const QString& blockKey) = 0;
    // What the phones show for a question every team answers at once.
    virtual void setPad(const PhonePad& pad) = 0;
    // The stake menu, on the answering team's phones only.
    virtual void setStakes(const PhoneStakes& stakes) = 0;
};

class PhoneModule {
public:
    virtual ~PhoneModule() = default;
    // listener outlives the server.
    virtual std::unique_ptr<PhoneServer> createServer(PhoneListener& listener) = 0;
    // The machine's loopback and private IPv4 addresses on networks that are
    // up, the hall's Wi-Fi among them; loopback last.
    virtual QStringList localAddresses() const = 0;
    // The QR code of text, row by row, true for a dark module, no quiet
    // zone; empty when this build has no QR codes or text does not fit.
    virtual std::vector<std::vector<bool>> qrCode(const QString& text) const = 0;
    // The page of the teams' links and QR codes to print, as quizdraw-bank
    // phones --pdf writes it. False with *error naming the file.
    virtual bool writeLinkSheet(const QString& path, const QList<std::pair<QString, QString>>& links, QString* error) const = 0;
};

#define QUIZDRAW_PHONE_MODULE_IID "quizdraw.PhoneModule/4"
Q_DECLARE_INTERFACE(PhoneModule, QUIZDRAW_PHONE_MODULE_IID)
