// The presenter's window for the teams' phones, opened from the console: the
// switch that turns the server on and off, the address the phones must
// reach, each team's QR code and link, the page of them to print, and each
// team's phones with their delay, to disconnect or block.
#pragma once

#include "gui/phones/PhoneModule.h"
#include "gui/phones/Phones.h"

#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QGridLayout;

class PhonePanel : public QWidget {
    Q_OBJECT
public:
    explicit PhonePanel(QWidget* parent = nullptr);

    void setOn(bool on);
    // Only loopback and private addresses are offered; current is selected.
    void setAddresses(const QStringList& addresses, const QString& current);
    struct TeamLink {
        QString team;
        QString link;
        std::vector<std::vector<bool>> code; // the link's QR code; empty: none shown
    };
    // Each team's link, in team order.
    void setLinks(const QList<TeamLink>& links);
    void setPhones(const QList<PhoneInfo>& phones, const QList<Phones::Blocked>& blocked);
    // Why phones are not on, or the port they listen on.
    void setState(const QString& text);
    // join=open: the hall's one link, its QR code and the PIN; an empty
    // link hides them.
    void setHallJoin(const QString& link, const QString& pin, const std::vector<std::vector<bool>>& code);

signals:
    void switched(bool on);
    void addressChosen(const QString& address);
    void printRequested();
    void disconnectRequested(quint64 phone);
    void blockRequested(quint64 phone);
    void allowRequested(const QString& key);
    // The hall's link and PIN on the audience window, or off it again.
    void joinCardRequested();

private:
    QCheckBox* on_;
    QComboBox* address_;
    QLabel* state_;
    QWidget* codes_;
    QGridLayout* codeGrid_;
    QPushButton* print_;
    QTableWidget* phones_;
    QWidget* hallJoin_ = nullptr;
    QLabel* hallCode_ = nullptr;
    QLabel* hallLink_ = nullptr;
    QLabel* hallPin_ = nullptr;
    void buildHallJoin();
};
