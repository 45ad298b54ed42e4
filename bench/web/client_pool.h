#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Live pages without a browser: WebSocket clients of "/live" on 127.0.0.1, each from a loopback
// address of its own as the phones of a race day, on a thread of their own, each reading every
// state the server pushes.
class ClientPool {
  public:
    // Told on the pool's thread of every message a client receives.
    using OnMessage = std::function<void(int client, const std::string& message)>;

    ClientPool(uint16_t port, int clients, OnMessage on_message = nullptr);
    ~ClientPool();
    ClientPool(const ClientPool&) = delete;
    ClientPool& operator=(const ClientPool&) = delete;

    // Waits, at most the given time, until every client has its first message.
    bool wait_connected(std::chrono::milliseconds limit);
    int64_t messages() const;
    int open() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The laps of one racer in a state document, -1 where the racer is missing; a quick look
// that spares a JSON parse per message.
int laps_in(const std::string& state, int racer);
