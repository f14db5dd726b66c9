// The [phones] section of 比赛.ini: whether the program listens for the
// teams' phones, on which port, and the address the links name.
//
//   [phones]
//   on=1              ; 0 or missing: nothing listens
//   port=18080        ; 1024 to 65535
//   address=192.168.1.20  ; the laptop's address the phones reach; missing: the first private one
//   per_team=1        ; phones a team may have at once, 1 to 10; one more replaces the oldest
//   tie=auto          ; presses this many ms apart or less tie, keys and phones alike, 0 to 1000;
//                     ; auto (or missing): within the two presses' accuracies
//   pads=单选,判断      ; groups whose choice questions every team answers on its phone at once
//   join=open         ; one QR code and a PIN for every team; team (or missing): each team its own link
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

inline const QString kPhonesSection = QStringLiteral("phones");
constexpr int kDefaultPhonePort = 18080;

struct PhoneSettings {
    bool on = false;
    int port = kDefaultPhonePort;
    QString address; // empty: chosen among the machine's private addresses
    int phonesPerTeam = 1;
    std::optional<int> tieMs; // none: within the presses' accuracies
    QStringList padGroups;    // pads=: every team answers these groups' choice questions at once
    // join=open: the stage shows one link and the bank's PIN, and a phone
    // picks its team after the PIN; the teams' own links work as well.
    bool openJoin = false;
};

// Reads [phones] from the contest file at path. A bad line adds a message to
// *problems naming the file, the line and what to write, and keeps the
// default for that setting. A missing file or section: phones off.
PhoneSettings readPhoneSettings(const QString& path, QStringList* problems);

// A team's link: the page at the address and port, with the team's token.
inline QString phoneLink(const QString& address, int port, const QString& token)
{
    return QStringLiteral("http://%1:%2/j/%3").arg(address).arg(port).arg(token);
}
