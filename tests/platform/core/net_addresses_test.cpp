#include "platform/core/net_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#ifdef __linux__
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

using platform::NetAddress;

TEST(NetAddresses, ListTheLoopbackAddressMarkedAsLoopback) {
    const std::vector<NetAddress> addresses = platform::net_addresses();
    const auto lo = std::find_if(addresses.begin(), addresses.end(),
                                 [](const NetAddress& a) { return a.ip == "127.0.0.1"; });
    ASSERT_NE(lo, addresses.end());
    EXPECT_TRUE(lo->up);
    EXPECT_TRUE(lo->loopback);
    EXPECT_FALSE(lo->is_ipv6());
    for (const NetAddress& a : addresses) {
        EXPECT_FALSE(a.ip.empty());
        // Numeric text only: an IPv6 address has its colons, an IPv4 one its four parts.
        if (!a.is_ipv6()) {
            EXPECT_EQ(std::count(a.ip.begin(), a.ip.end(), '.'), 3) << a.ip;
        }
    }
}

#ifdef __linux__
// Brings the loopback of the current network namespace up, which gives it 127.0.0.1 and ::1.
bool loopback_up() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    ok = ok && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    close(s);
    return ok;
}

// In a network namespace of its own, its loopback up, the machine has no network but the
// loopback: that is all that is listed. Needs the right to make one (root); skipped otherwise.
TEST(NetAddresses, WithoutANetworkListOnlyTheLoopback) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_ends[0]);
        if (unshare(CLONE_NEWNET) != 0) _exit(errno == EPERM ? 2 : 3);
        if (!loopback_up()) _exit(5);
        std::string out;
        for (const NetAddress& a : platform::net_addresses()) {
            out += (a.loopback ? "L " : "- ") + a.ip + "\n";
        }
        const ssize_t n = write(pipe_ends[1], out.data(), out.size());
        _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 4);
    }
    close(pipe_ends[1]);
    std::string listed;
    char chunk[256];
    for (ssize_t n; (n = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) listed.append(chunk, n);
    close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no right to make a network namespace";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(listed.find("L 127.0.0.1\n"), std::string::npos) << listed;
    std::size_t start = 0;
    for (std::size_t end; (end = listed.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = listed.substr(start, end - start);
        EXPECT_EQ(line.substr(0, 2), "L ") << line;
    }
    // The host's own list has more than the loopback, or the test shows nothing.
    const std::vector<NetAddress> host = platform::net_addresses();
    const bool host_has_network =
        std::any_of(host.begin(), host.end(), [](const NetAddress& a) { return !a.loopback; });
    if (!host_has_network) GTEST_SKIP() << "this machine has no network to hide";
}
#endif

}  // namespace
