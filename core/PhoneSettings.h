// The [phones] section of 比赛.ini: whether the program listens for the
// teams' phones, on which port, and the address the links name.
//
//   [phones]
//   on=1              ; 0 or missing: nothing listens
//   port=18080        ; 1024 to 65535
//   address=192.168.1.20  ; the laptop's address the phones reach; missing: the first private one
//   per_team=1        ; phones a team may have at once, 1 to 10; one more replaces the oldest
#pragma once

#include <QString>
#include <QStringList>

inline const QString kPhonesSection = QStringLiteral("phones");
constexpr int kDefaultPhonePort = 18080;

struct PhoneSettings {
    bool on = false;
    int port = kDefaultPhonePort;
    QString address; // empty: chosen among the machine's private addresses
    int phonesPerTeam = 1;
};

// Reads [phones] from the contest file at path. A bad line adds a message to
// *problems naming the file, the line and what to write, and keeps the
// default for that setting. A missing file or section: phones off.
PhoneSettings readPhoneSettings(const QString& path, QStringList* problems);
