#pragma once

#include <QString>

namespace board {

// The machine's IPv4 address on the club's network: of the first interface that is up, not the
// loopback, with a usable address (not link-local); "" when there is none.
QString lan_address();

}  // namespace board
