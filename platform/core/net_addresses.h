#pragma once

#include <string>
#include <vector>

namespace platform {

// One address of one network interface, as the system lists them.
struct NetAddress {
    bool up = false;
    bool running = false;
    // A loopback interface, or an address of the loopback block on any interface.
    bool loopback = false;
    // Numeric text of an IPv4 or IPv6 address.
    std::string ip;
    // An address the machine gave itself for want of a network's (169.254/16, fe80::/10).
    bool link_local = false;

    bool is_ipv6() const { return ip.find(':') != std::string::npos; }
};

// Every address of every interface of this machine, in the system's order; empty when the
// system cannot list them.
std::vector<NetAddress> net_addresses();

}  // namespace platform
