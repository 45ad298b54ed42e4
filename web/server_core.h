#pragma once

// What the live view's server and its kinds of connection share: the server's state on its
// thread and the count of connections. Only the server's own sources include it.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// This Asio uses std::exchange without including <utility> itself.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "stations/clock_offset.h"
#include "web/judge_messages.h"
#include "web/live_server.h"
#include "web/routes.h"

namespace web {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace server {

class LiveSocket;
class JudgeSocket;

inline JudgeNotice notice_of(JudgeNoticeKind kind, int32_t judge) {
    JudgeNotice notice;
    notice.kind = kind;
    notice.judge = judge;
    return notice;
}

// One judge's link while it is listed: what its pages did, kept across their reconnects.
struct JudgeState {
    JudgeAccess access;
    stations::ClockOffset offset;
    // The page's taps by sequence number: answered ones are told again to a page that sends
    // them again (it lost the answer with its connection).
    struct Tap {
        bool answered = false;
        bool taken = false;
        std::string reason;
    };
    std::map<uint64_t, Tap> taps;
    JudgeSocket* page = nullptr;  // the open page, at most one
    bool listed = true;
};

// Counts a connection, in all and for its address, for as long as it lives.
class ClientSlot {
  public:
    ClientSlot(LiveServer::Impl& server, std::string address);
    ~ClientSlot();
    ClientSlot(ClientSlot&& other) noexcept
        : server_(std::exchange(other.server_, nullptr)), address_(std::move(other.address_)) {}
    ClientSlot(const ClientSlot&) = delete;
    ClientSlot& operator=(const ClientSlot&) = delete;
    ClientSlot& operator=(ClientSlot&&) = delete;

  private:
    LiveServer::Impl* server_;
    std::string address_;
};

using Request = http::request<http::empty_body>;

}  // namespace server

struct LiveServer::Impl {
    ServerConfig config;
    // Before the context, so that the sessions its destruction frees can still leave them.
    std::atomic<int> clients{0};
    std::atomic<int> live{0};
    std::unordered_map<std::string, int> per_address;  // server thread only
    std::unordered_set<server::LiveSocket*> sockets;
    std::shared_ptr<const std::string> state{
        std::make_shared<const std::string>(state_json(RaceSnapshot{}))};
    std::shared_ptr<const std::string> judge_state{
        std::make_shared<const std::string>(state_message(*state))};
    std::vector<std::shared_ptr<server::JudgeState>> judges;  // server thread only
    std::atomic<int> judge_pages{0};
    bool stopping = false;  // no notices while the server goes
    std::atomic<const RaceSnapshot*> incoming{nullptr};

    net::io_context context{1};
    tcp::acceptor acceptor{context};
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
    std::thread thread;
    uint16_t port = 0;  // as bound; read from any thread

    ~Impl() { delete incoming.exchange(nullptr); }

    void accept();
    void take_snapshot();

    int64_t judge_now() const {
        if (config.judge_clock) return config.judge_clock();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void notify(const JudgeNotice& notice) const {
        if (!stopping && config.on_judge) config.on_judge(notice);
    }
    // The listed judge of a token, null for none. Every listed token is compared in full, so
    // the time taken tells nothing of which one, or how much of it, matched.
    std::shared_ptr<server::JudgeState> judge_of(std::string_view token) const {
        std::shared_ptr<server::JudgeState> found;
        for (const std::shared_ptr<server::JudgeState>& judge : judges) {
            if (same_token(judge->access.token, token)) found = judge;
        }
        return found;
    }
    void take_judges(std::vector<JudgeAccess> listed);
    void take_answer(const JudgeAnswer& answer);
};

}  // namespace web
