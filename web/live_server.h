#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/judges.h"
#include "web/snapshot.h"

namespace web {

// What one client may take of the server.
struct Limits {
    std::size_t max_header_bytes = 8 * 1024;  // request line and headers; over it: 431
    int max_clients = 200;                    // open connections; the next one is closed at once
    // Open connections from one address: a phone's browser needs a handful, and one device can
    // never take the slots of the others.
    int max_clients_per_address = 12;
    // A request's line and headers must have come within it (so a slow trickle is dropped); each
    // piece of an answer and each state of a live page must be taken within it, whatever the
    // client sends meanwhile; and a live page that answers no ping within it is dropped.
    std::chrono::milliseconds io_timeout{10'000};
    std::size_t max_file_bytes = 64 * 1024 * 1024;
    // Taps a judge's page may send in any one second; one more and it is dropped as a flood.
    int judge_taps_per_second = 20;
};

struct ServerConfig {
    std::string address = "0.0.0.0";  // every IPv4 address of the machine
    uint16_t port = 0;                // 0: a free port the system chooses
    std::filesystem::path results_folder;
    Limits limits;
    // The program's clock in ms that judges' taps are carried to; called from the server's
    // thread. Unset: a steady clock of the server's own.
    std::function<int64_t()> judge_clock;
    // What the judges' pages did, on the server's thread: it must return at once.
    std::function<void(const JudgeNotice&)> on_judge;
};

enum class StartError { none, port_taken, address_unavailable, other };

class LiveServer;

struct StartResult {
    std::unique_ptr<LiveServer> server;  // null unless error is none
    StartError error = StartError::none;
    std::string detail;  // the system's words, for the log
};

// The read-only live view's HTTP and WebSocket server, on a thread of its own. Every page it
// serves is a GET or HEAD; every change of the race reaches it through publish().
class LiveServer {
  public:
    // Binds and listens before it returns, so a taken port is known at once.
    static StartResult start(const ServerConfig& config);
    // Drops every client and joins the thread.
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    uint16_t port() const;
    // Any thread. Never waits: the snapshot replaces one the server thread has not taken yet,
    // and every live page gets the newest state the moment it has taken the one before.
    void publish(std::unique_ptr<const RaceSnapshot> snapshot);
    // Open connections now, pages and live sockets together.
    int client_count() const;
    // Live pages connected now.
    int live_count() const;

    // Any thread, never waits. The judges' links that may count from now on; the open page of a
    // judge no longer listed, or listed with another token, is told "revoked" and closed.
    void set_judges(std::vector<JudgeAccess> judges);
    // Any thread, never waits. The program's verdict on a reported tap, for that judge's page.
    void answer(const JudgeAnswer& answer);
    // Judges' pages connected now.
    int judge_count() const;

    struct Impl;

  private:
    explicit LiveServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace web
