#include "loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

}  // namespace

LoopbackClient::LoopbackClient(uint16_t port, int receive_buffer, const std::string& source) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    if (receive_buffer > 0) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    sockaddr_in from{};
    from.sin_family = AF_INET;
    // Only a loopback source: the tests never leave the machine.
    if (::inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
        (ntohl(from.sin_addr.s_addr) >> 24) != 127 ||
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

LoopbackClient::~LoopbackClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool LoopbackClient::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string LoopbackClient::read_all(std::chrono::milliseconds wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    std::string out = std::move(pending_);
    pending_.clear();
    char chunk[65536];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, remaining_ms(deadline)) <= 0) return out;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return out;
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string LoopbackClient::read_response(std::chrono::milliseconds wait, bool head) {
    const Clock::time_point deadline = Clock::now() + wait;
    std::string out = std::move(pending_);
    pending_.clear();
    char chunk[65536];
    for (;;) {
        const std::size_t end = out.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::string length = header_of(out.substr(0, end + 4), "Content-Length");
            const std::size_t body = head || length.empty() ? 0 : std::stoul(length);
            if (out.size() >= end + 4 + body) {
                pending_ = out.substr(end + 4 + body);
                out.resize(end + 4 + body);
                return out;
            }
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, remaining_ms(deadline)) <= 0) return out;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return out;
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

bool LoopbackClient::closed_within(std::chrono::milliseconds wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    char chunk[65536];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, remaining_ms(deadline)) <= 0) return false;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return true;
    }
}

int status_of(const std::string& response) {
    if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return 0;
    return std::stoi(response.substr(9, 3));
}

std::string body_of(const std::string& response) {
    const std::size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

std::string header_of(const std::string& response, const std::string& name) {
    const std::size_t end = response.find("\r\n\r\n");
    std::size_t at = response.find("\r\n");
    while (at != std::string::npos && at < end) {
        const std::size_t next = response.find("\r\n", at + 2);
        const std::string line = response.substr(at + 2, next - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && colon == name.size() &&
            std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            std::size_t from = colon + 1;
            while (from < line.size() && line[from] == ' ') ++from;
            return line.substr(from);
        }
        at = next;
    }
    return {};
}
