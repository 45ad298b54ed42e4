#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// A judge's page without a browser, for the server's tests and benchmark: a WebSocket client
// of a server on 127.0.0.1 that answers the server's pings with its own clock. Every wait is
// bounded; a wait that runs out leaves the client broken (each later call fails at once).
class JudgeClient {
  public:
    // The page's clock in ms.
    explicit JudgeClient(std::function<int64_t()> page_clock);
    ~JudgeClient();
    JudgeClient(const JudgeClient&) = delete;
    JudgeClient& operator=(const JudgeClient&) = delete;

    // 101 once the socket is open, else the HTTP status of the refusal (0: no answer at all).
    int open(uint16_t port, const std::string& target, const std::string& source = "127.0.0.1");
    bool send(const std::string& text, bool binary = false);
    bool send_tap(uint64_t sequence, int32_t boat, int64_t page_ms);
    // The next message but a ping (each answered with a pong while auto_pong is on); none once
    // the server closed or the wait ran out.
    std::optional<nlohmann::json> next(std::chrono::milliseconds wait = std::chrono::seconds(5));
    // The next message but a ping if one comes within the wait; unlike next, a wait that runs
    // out leaves the client as it was (its read still pending), so a page can keep answering
    // pings between things it does.
    std::optional<nlohmann::json> poll(std::chrono::milliseconds wait);
    // False once the server closed or a wait ran out.
    bool usable() const;
    // The next message of a type, those before it skipped.
    std::optional<nlohmann::json> next_of(const std::string& type,
                                          std::chrono::milliseconds wait = std::chrono::seconds(5));
    // True when the server closes within the wait, whatever it sends before.
    bool closed_within(std::chrono::milliseconds wait = std::chrono::seconds(5));

    bool auto_pong = true;
    int pings = 0;  // pings seen

  private:
    // Reads messages, each one waited for by `read`, answering pings, until another comes.
    std::optional<nlohmann::json> read_until(const std::function<bool()>& read);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
