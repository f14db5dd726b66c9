// The teams' phones as the program holds them: the phone module is loaded
// the first time the presenter turns phones on, and a press comes out as a
// team, a time on the program's clock and how far that time may be off.
#pragma once

#include "core/contest/BuzzRound.h"
#include "gui/phones/PhoneModule.h"

#include <QObject>

#include <memory>

class Phones : public QObject, private PhoneListener {
    Q_OBJECT
public:
    explicit Phones(QObject* parent = nullptr, QString moduleFile = defaultModuleFile());
    ~Phones() override;

    static QString defaultModuleFile();

    // Listens for the teams' phones; loads the module the first time. False
    // with *error saying which module or port failed and what to do.
    bool start(const PhoneServerOptions& options, QString* error);
    // Every phone is let go and nothing listens any more.
    void stop();
    bool isListening() const { return server_ != nullptr; }
    int port() const { return server_ ? server_->port() : 0; }
    QList<PhoneInfo> phones() const { return server_ ? server_->phones() : QList<PhoneInfo>(); }

    // What the phone that pressed shows.
    void tell(quint64 phone, const QString& text);
    // Whether the phones' button shows that buzzing is open.
    void setOpen(bool open);
    // The teams whose button shows closed while buzzing is open.
    void setClosedTeams(const QStringList& teams);
    // A question every team answers at once, as the phones show it.
    void setPad(const PhonePad& pad);
    // The stake menu on the answering team's phones.
    void setStakes(const PhoneStakes& stakes);

    // The machine's loopback and private addresses, loading the module; an
    // empty list with *error when it cannot be loaded.
    QStringList localAddresses(QString* error);

    // As PhoneModule's, loading the module; empty or false (with *error)
    // when it cannot be loaded.
    std::vector<std::vector<bool>> qrCode(const QString& text);
    bool writeLinkSheet(const QString& path, const QList<std::pair<QString, QString>>& links, QString* error);

    struct Blocked {
        QString key;
        QString team;
        QString address;
    };
    void disconnectPhone(quint64 phone);
    // Blocked until allow() or the program ends, across restarts of the server.
    void block(quint64 phone);
    void allow(const QString& key);
    const QList<Blocked>& blocked() const { return blocked_; }

signals:
    // programTimeNs is on programClockNs(); accuracyNs either way.
    void pressed(const QString& team, qint64 programTimeNs, qint64 accuracyNs, quint64 phone);
    void phonesChanged();
    // A phone submitted its team's choice, letters of the pad's.
    void answered(const QString& team, const QString& choice, quint64 phone);
    // The answering team's phone chose a stake of its menu (or, pass, to give up the question).
    void stakeChosen(const QString& team, qint64 stake, bool pass, quint64 phone);

private:
    void phonePressed(const PhonePress& press) override;
    void phoneAnswered(const PhoneAnswer& answer) override { emit answered(answer.team, answer.choice, answer.phone); }
    void phoneStakeChosen(const PhoneStake& stake) override
    {
        emit stakeChosen(stake.team, stake.stake, stake.pass, stake.phone);
    }
    void phoneListChanged() override { emit phonesChanged(); }

    QString moduleFile_;
    PhoneModule* module_ = nullptr;
    std::unique_ptr<PhoneServer> server_;
    bool loadModule(QString* error);

    bool open_ = false;
    QStringList closedTeams_;
    PhonePad pad_;
    PhoneStakes stakes_;
    QList<Blocked> blocked_;
};

// What a phone shows for the round's answer to its press: "抢到了",
// "慢了 0.12 秒", "犯规", "已锁定"; empty when the press changed nothing the
// phone need show.
QString phoneOutcomeText(const BuzzRecord& record);
