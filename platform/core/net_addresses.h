#pragma once

#include <string>
#include <vector>

namespace platform {

// One address of one network interface, as the system lists them.
struct NetAddress {
    bool up = false;
    bool running = false;
    bool loopback = false;
    // Numeric text: "192.168.1.20", or "fe80::1" for an IPv6 address.
    std::string ip;

    bool is_ipv6() const { return ip.find(':') != std::string::npos; }
};

// Every address of every interface of this machine, in the system's order; empty when the
// system cannot list them.
std::vector<NetAddress> net_addresses();

}  // namespace platform
