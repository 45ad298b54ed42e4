#include "additions/live_view/lan_address.h"

#include <string_view>

namespace board {

QString lan_address_of(const std::vector<InterfaceAddress>& addresses) {
    for (const InterfaceAddress& entry : addresses) {
        if (!entry.up || !entry.running || entry.loopback || entry.is_ipv6()) continue;
        // The text is the system's numeric form, so its first parts say the block: 127/8 is
        // the loopback, 169.254/16 the link-local a machine gives itself with no DHCP server.
        const std::string_view ip = entry.ip;
        if (ip.empty() || ip.starts_with("127.") || ip.starts_with("169.254.")) continue;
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
