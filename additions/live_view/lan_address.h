#pragma once

#include <QString>
#include <vector>

#include "platform/core/net_addresses.h"

namespace board {

// One address of one network interface, as the system lists them.
using InterfaceAddress = platform::NetAddress;

// The machine's IPv4 address on the club's network: of the first interface that is up, not the
// loopback, with a usable address (not link-local); "" when there is none.
QString lan_address_of(const std::vector<InterfaceAddress>& addresses);
QString lan_address();

// Where the live view is reached from: the club's network, or with no network the loopback
// address, for a browser on this computer or a projector on its cable.
inline const QString loopback_address = QStringLiteral("127.0.0.1");
QString view_address(const QString& lan);

}  // namespace board
