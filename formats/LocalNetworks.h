// The private networks a hall's Wi-Fi gives out: which peers the phone server
// answers, and which of this machine's addresses a phone's link may name.
// Header-only, for the phone module, the bank tool and their tests, which link
// Qt Network; the program itself links no network library.
#pragma once

#include <QHostAddress>
#include <QNetworkInterface>
#include <QStringList>

// An IPv4 address that came over an IPv6 socket, as itself.
inline QHostAddress plainAddress(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : address;
}

// Loopback, the private IPv4 ranges, link-local, and IPv6's unique local and
// link-local ranges: the networks a hall's Wi-Fi gives out.
inline bool isLocalNetwork(const QHostAddress& peer)
{
    const QHostAddress a = plainAddress(peer);
    if (a.isLoopback())
        return true;
    if (a.protocol() == QAbstractSocket::IPv4Protocol)
        return a.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8)
            || a.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12)
            || a.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16)
            || a.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16);
    return a.isInSubnet(QHostAddress(QStringLiteral("fe80::")), 10) || a.isInSubnet(QHostAddress(QStringLiteral("fc00::")), 7);
}

// This machine's private IPv4 addresses on the networks that are up, the
// hall's Wi-Fi among them: the addresses a phone in the hall can reach.
inline QStringList localNetworkAddresses()
{
    QStringList found;
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        const auto flags = face.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : face.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && isLocalNetwork(entry.ip()))
                found << entry.ip().toString();
    }
    return found;
}
