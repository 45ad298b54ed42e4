/*
 * Walks the system's list of interfaces and turns each IPv4 or IPv6 address into a NetAddress,
 * through GetAdaptersAddresses on Windows and getifaddrs elsewhere. Both walks call numeric_text
 * first and drop the entry when it gives no text. Only then do they call classify, which reads the
 * address without a null check and so depends on that order.
 */
#include "platform/core/net_addresses.h"

#include <cstring>

#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace platform {
namespace {

// The numeric text of an IPv4 or IPv6 socket address; "" for any other family.
std::string numeric_text(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address == nullptr) return {};
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        // Copied into a typed local rather than read through a cast pointer, so neither alignment
        // nor aliasing matters.
        std::memcpy(&v4, address, sizeof v4);
        if (inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) == nullptr) return {};
    } else if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        if (inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) == nullptr) return {};
    } else {
        return {};
    }
    return text;
}

// The blocks an address is in, read from its bytes: the loopback (127/8, ::1) and the link-local
// (169.254/16, fe80::/10).
void classify(const sockaddr* address, NetAddress& out) {
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        const auto* b = reinterpret_cast<const unsigned char*>(&v4.sin_addr);
        // The address is in network byte order, so b[0] is the first number of the dotted text on
        // any machine. The "or" keeps a loopback mark already taken from the interface.
        out.loopback = out.loopback || b[0] == 127;
        out.link_local = b[0] == 169 && b[1] == 254;
    } else if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        const auto* b = reinterpret_cast<const unsigned char*>(&v6.sin6_addr);
        static constexpr unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        out.loopback = out.loopback || std::memcmp(b, one, sizeof one) == 0;
        // A /10 prefix covers the first byte and the top two bits of the second: fe80 to febf
        // match, while fec0 leaves 0xc0 after the mask and does not.
        out.link_local = b[0] == 0xfe && (b[1] & 0xc0) == 0x80;
    }
}

}  // namespace

#ifdef _WIN32

std::vector<NetAddress> net_addresses() {
    std::vector<NetAddress> result;
    constexpr ULONG flags =
        GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list may grow between asking its size and reading it, so a few tries.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    // Starts as an overflow so that the loop makes its first call.
    ULONG status = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        // On an overflow the call writes the size it needs into `size`, and the next round grows
        // the buffer to that.
        status =
            GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    // Also taken when the fourth try still overflows; the result is then empty.
    if (status != NO_ERROR) return result;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        const bool up = adapter->OperStatus == IfOperStatusUp;
        const bool loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            std::string text = numeric_text(unicast->Address.lpSockaddr);
            if (text.empty()) continue;
            // Windows reports one operational state here, so it fills both up and running.
            NetAddress a{up, up, loopback, std::move(text)};
            classify(unicast->Address.lpSockaddr, a);
            result.push_back(std::move(a));
        }
    }
    return result;
}

#else

std::vector<NetAddress> net_addresses() {
    std::vector<NetAddress> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        std::string text = numeric_text(entry->ifa_addr);
        // An interface can be listed with a null address; numeric_text answers that with empty
        // text.
        if (text.empty()) continue;
        const unsigned flags = entry->ifa_flags;
        NetAddress a{(flags & IFF_UP) != 0, (flags & IFF_RUNNING) != 0, (flags & IFF_LOOPBACK) != 0,
                     std::move(text)};
        classify(entry->ifa_addr, a);
        result.push_back(std::move(a));
    }
    // Each result owns its text, so nothing points into the list once it is freed.
    freeifaddrs(list);
    return result;
}

#endif

}  // namespace platform
