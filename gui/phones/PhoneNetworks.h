// Which peers the phone server answers: the machine itself and the private
// networks a hall's Wi-Fi gives out. Header-only, for the phone module and
// its test; the program itself links no network library.
#pragma once

#include <QHostAddress>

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
