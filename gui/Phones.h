// The teams' phones as the program holds them: the phone module is loaded
// the first time the presenter turns phones on, and a press comes out as a
// team, a time on the program's clock and how far that time may be off.
#pragma once

#include "core/BuzzRound.h"
#include "gui/PhoneModule.h"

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

signals:
    // programTimeNs is on programClockNs(); accuracyNs either way.
    void pressed(const QString& team, qint64 programTimeNs, qint64 accuracyNs, quint64 phone);
    void phonesChanged();

private:
    void phonePressed(const PhonePress& press) override;
    void phoneListChanged() override { emit phonesChanged(); }

    QString moduleFile_;
    PhoneModule* module_ = nullptr;
    std::unique_ptr<PhoneServer> server_;
    bool open_ = false;
};

// What a phone shows for the round's answer to its press: "抢到了",
// "慢了 0.12 秒", "犯规", "已锁定"; empty when the press changed nothing the
// phone need show.
QString phoneOutcomeText(const BuzzRecord& record);
