/*
 * Chooses the IPv4 address under which this machine is reached on the local network. lan_address
 * copies Qt's list of interfaces into plain entries, and lan_address_of picks from those, so the
 * choice depends on its argument alone.
 */
#include "board/lan_address.h"

#include <QNetworkInterface>

namespace board {

QString lan_address_of(const std::vector<InterfaceAddress>& addresses) {
    for (const InterfaceAddress& entry : addresses) {
        if (!entry.up || !entry.running || entry.loopback) continue;
        // IPv6 addresses are passed over; the first address that fits wins, in the order given.
        if (entry.ip.protocol() == QAbstractSocket::IPv4Protocol && !entry.ip.isLoopback() &&
            !entry.ip.isLinkLocal()) {
            return entry.ip.toString();
        }
    }
    return {};
}

QString lan_address() {
    std::vector<InterfaceAddress> addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // An interface with several addresses gives one entry for each, all with the same flags.
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            addresses.push_back({flags.testFlag(QNetworkInterface::IsUp),
                                 flags.testFlag(QNetworkInterface::IsRunning),
                                 flags.testFlag(QNetworkInterface::IsLoopBack), entry.ip()});
        }
    }
    return lan_address_of(addresses);
}

// An empty string, lan_address's answer for no network, gives the loopback address instead.
QString view_address(const QString& lan) {
    return lan.isEmpty() ? loopback_address : lan;
}

}  // namespace board
