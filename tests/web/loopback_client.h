#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// A plain TCP client of a server on 127.0.0.1 for the server tests: every wait is bounded.
class LoopbackClient {
  public:
    // receive_buffer > 0 shrinks the socket's receive buffer before it connects; source is the
    // loopback address it connects from (127.0.0.2 is another device to the server).
    explicit LoopbackClient(uint16_t port, int receive_buffer = 0,
                            const std::string& source = "127.0.0.1");
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False once the server has closed or reset the connection.
    bool send(const std::string& bytes);
    // Everything until the server closes, or until the wait is over.
    std::string read_all(std::chrono::milliseconds wait);
    // One response: its head and then Content-Length bytes of body (none for HEAD).
    std::string read_response(std::chrono::milliseconds wait, bool head = false);
    // True when the server closes (end of stream or reset) within the wait.
    bool closed_within(std::chrono::milliseconds wait);

  private:
    int fd_ = -1;
    std::string pending_;
};

// The status code of a response, 0 when there is none.
int status_of(const std::string& response);
// The body after the blank line.
std::string body_of(const std::string& response);
// A header's value, "" where it is missing.
std::string header_of(const std::string& response, const std::string& name);
