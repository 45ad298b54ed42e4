#include "additions/live_view/lan_address.h"

namespace board {

QString lan_address_of(const std::vector<InterfaceAddress>& addresses) {
    for (const InterfaceAddress& entry : addresses) {
        // The platform marks the loopback and the link-local a machine gives itself with no
        // DHCP server, from the address's own bytes.
        if (!entry.up || !entry.running || entry.loopback || entry.link_local) continue;
        if (entry.ip.empty() || entry.is_ipv6()) continue;
        return QString::fromStdString(entry.ip);
    }
    return {};
}

QString lan_address() {
    return lan_address_of(platform::net_addresses());
}

QString view_address(const QString& lan) {
    return lan.isEmpty() ? loopback_address : lan;
}

}  // namespace board
