#include "web/live_server.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// This Asio uses std::exchange without including <utility> itself.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "stations/clock_offset.h"
#include "web/judge_messages.h"
#include "web/pages.h"
#include "web/results_folder.h"
#include "web/routes.h"

namespace web {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

class LiveSocket;
class JudgeSocket;

JudgeNotice notice_of(JudgeNoticeKind kind, int32_t judge) {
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

}  // namespace

struct LiveServer::Impl {
    ServerConfig config;
    // Before the context, so that the sessions its destruction frees can still leave them.
    std::atomic<int> clients{0};
    std::atomic<int> live{0};
    std::unordered_map<std::string, int> per_address;  // server thread only
    std::unordered_set<LiveSocket*> sockets;
    std::shared_ptr<const std::string> state{
        std::make_shared<const std::string>(state_json(RaceSnapshot{}))};
    std::shared_ptr<const std::string> judge_state{
        std::make_shared<const std::string>(state_message(*state))};
    std::vector<std::shared_ptr<JudgeState>> judges;  // server thread only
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
    std::shared_ptr<JudgeState> judge_of(std::string_view token) const {
        std::shared_ptr<JudgeState> found;
        for (const std::shared_ptr<JudgeState>& judge : judges) {
            if (same_token(judge->access.token, token)) found = judge;
        }
        return found;
    }
    void take_judges(std::vector<JudgeAccess> listed);
    void take_answer(const JudgeAnswer& answer);
};

namespace {

ClientSlot::ClientSlot(LiveServer::Impl& server, std::string address)
    : server_(&server), address_(std::move(address)) {
    server_->clients.fetch_add(1);
    ++server_->per_address[address_];
}

ClientSlot::~ClientSlot() {
    if (server_ == nullptr) return;
    server_->clients.fetch_sub(1);
    const auto it = server_->per_address.find(address_);
    if (it != server_->per_address.end() && --it->second <= 0) server_->per_address.erase(it);
}

using Request = http::request<http::empty_body>;

// One live page's WebSocket: the newest state is sent as soon as the one before it has gone,
// so a slow page skips states rather than piling them up.
class LiveSocket : public std::enable_shared_from_this<LiveSocket> {
  public:
    LiveSocket(beast::tcp_stream&& stream, LiveServer::Impl& server, ClientSlot&& slot)
        : ws_(std::move(stream)),
          server_(server),
          slot_(std::move(slot)),
          write_deadline_(ws_.get_executor()) {}

    ~LiveSocket() {
        if (open_) {
            server_.sockets.erase(this);
            server_.live.fetch_sub(1);
        }
    }

    void start(const Request& request) {
        // The WebSocket keeps its own time; the stream's would cut it at the first deadline.
        ws_.next_layer().expires_never();
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = server_.config.limits.io_timeout;
        // A page that answers no ping, because it reads nothing, is dropped.
        timeout.idle_timeout = server_.config.limits.io_timeout;
        timeout.keep_alive_pings = true;
        ws_.set_option(timeout);
        ws_.read_message_max(1024);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            self->on_accept(error);
        });
    }

    void send(const std::shared_ptr<const std::string>& state) {
        if (writing_) {
            pending_ = state;
            return;
        }
        writing_ = true;
        sending_ = state;
        // Only the page's taking what it was sent counts: a page that sends pongs but reads
        // nothing keeps the idle timer quiet, never this one.
        write_deadline_.expires_after(server_.config.limits.io_timeout);
        write_deadline_.async_wait([self = shared_from_this()](beast::error_code error) {
            if (error) return;
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
        ws_.text(true);
        ws_.async_write(net::buffer(*sending_),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                            self->on_write(error);
                        });
    }

  private:
    void on_accept(beast::error_code error) {
        if (error) return;
        open_ = true;
        server_.sockets.insert(this);
        server_.live.fetch_add(1);
        send(server_.state);
        read();
    }

    // The page sends nothing, but a read must be pending for the pings and the close.
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return;
            self->buffer_.clear();
            self->read();
        });
    }

    void on_write(beast::error_code error) {
        writing_ = false;
        sending_.reset();
        write_deadline_.cancel();
        if (error) return;
        if (pending_) send(std::exchange(pending_, nullptr));
    }

    websocket::stream<beast::tcp_stream> ws_;
    LiveServer::Impl& server_;
    ClientSlot slot_;
    net::steady_timer write_deadline_;
    beast::flat_buffer buffer_;
    std::shared_ptr<const std::string> sending_, pending_;
    bool writing_ = false;
    bool open_ = false;
};

constexpr std::size_t judge_message_max = 512;
constexpr std::size_t taps_remembered = 4096;
constexpr std::size_t judge_queue_max = 256;
constexpr int first_burst = 5;  // round trips at connect, one after another
constexpr int later_burst = 2;  // and every few seconds after
constexpr std::chrono::milliseconds ping_every{3000};
// What a page's clock may be off by beyond what round trips tell: its grain, the rounding to
// whole milliseconds on both sides, and the small shift of its base a reload may bring. A
// round trip that disagrees with the remembered ones by more starts them over; a tap is in the
// future only beyond it and the uncertainty.
constexpr int64_t clock_grain_ms = 2;

// One judge's page: its boats and the race pushed to it, round trips to learn its clock,
// and its taps carried to the program's clock and reported.
class JudgeSocket : public std::enable_shared_from_this<JudgeSocket> {
  public:
    JudgeSocket(beast::tcp_stream&& stream, LiveServer::Impl& server, ClientSlot&& slot,
                std::shared_ptr<JudgeState> judge)
        : ws_(std::move(stream)),
          server_(server),
          slot_(std::move(slot)),
          judge_(std::move(judge)),
          write_deadline_(ws_.get_executor()),
          ping_timer_(ws_.get_executor()) {}

    ~JudgeSocket() {
        if (open_) server_.judge_pages.fetch_sub(1);
        leave();
    }

    void start(const Request& request) {
        ws_.next_layer().expires_never();
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = server_.config.limits.io_timeout;
        timeout.idle_timeout = server_.config.limits.io_timeout;
        timeout.keep_alive_pings = true;
        ws_.set_option(timeout);
        ws_.read_message_max(judge_message_max);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            self->on_accept(error);
        });
    }

    void send_state(const std::shared_ptr<const std::string>& state) {
        if (closing_) return;
        state_pending_ = state;
        pump();
    }

    void send(std::string message) {
        if (closing_) return;
        if (queue_.size() >= judge_queue_max) return close_now();
        queue_.push_back(std::make_shared<const std::string>(std::move(message)));
        pump();
    }

    // The page's link was revoked, or another page took it over: it is told so, then closed.
    void end(std::string_view why) {
        if (closing_) return;
        judge_.reset();
        ping_timer_.cancel();
        queue_.clear();
        state_pending_.reset();
        ping_due_ = false;
        queue_.push_back(std::make_shared<const std::string>(end_message(why)));
        closing_ = true;
        pump();
    }

  private:
    void on_accept(beast::error_code error) {
        if (error) return;
        open_ = true;
        server_.judge_pages.fetch_add(1);
        // Revoked while the handshake went on.
        if (!judge_ || !judge_->listed) return end("revoked");
        if (JudgeSocket* other = judge_->page) {
            other->end("taken_over");
            server_.notify(notice_of(JudgeNoticeKind::taken_over, judge_->access.judge));
        }
        judge_->page = this;
        server_.notify(notice_of(JudgeNoticeKind::connected, judge_->access.judge));
        send(hello_message(judge_->access));
        send_state(server_.judge_state);
        burst_left_ = first_burst;
        ping();
        read();
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->on_read(error);
        });
    }

    void on_read(beast::error_code error) {
        if (error) {
            if (error == websocket::error::message_too_big) refuse("слишком длинное сообщение");
            return gone();
        }
        const std::string text = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        if (!ws_.got_text()) return refuse("неверное сообщение");
        const auto now = std::chrono::steady_clock::now();
        // Pongs come a few a second at most: three times the taps allowed is abuse whatever.
        if (!within_rate(messages_, now, 3 * server_.config.limits.judge_taps_per_second)) {
            return refuse("слишком много сообщений");
        }
        const PageMessage message = read_page_message(text);
        switch (message.kind) {
            case PageMessage::Kind::invalid:
                return refuse("неверное сообщение");
            case PageMessage::Kind::pong:
                on_pong(message);
                break;
            case PageMessage::Kind::tap:
                if (!within_rate(taps_, now, server_.config.limits.judge_taps_per_second)) {
                    return refuse("слишком много нажатий");
                }
                on_tap(message);
                break;
        }
        if (!closing_) read();
    }

    using Moments = std::deque<std::chrono::steady_clock::time_point>;
    static bool within_rate(Moments& moments, std::chrono::steady_clock::time_point now,
                            int per_second) {
        while (!moments.empty() && now - moments.front() >= std::chrono::seconds(1)) {
            moments.pop_front();
        }
        moments.push_back(now);
        return moments.size() <= static_cast<std::size_t>(per_second);
    }

    void on_pong(const PageMessage& pong) {
        if (!judge_ || !outstanding_ || pong.id != outstanding_->first) return;
        const stations::ProgramSample sample{outstanding_->second, pong.page_ms,
                                             server_.judge_now()};
        outstanding_.reset();
        stations::ClockOffset& offset = judge_->offset;
        if (offset.contradicts(sample, clock_grain_ms)) offset = stations::ClockOffset();
        offset.add_measured(sample);
        if (!synced_ && offset.known()) {
            synced_ = true;
            send(synced_message(offset.uncertainty_ms()));
        }
        if (burst_left_ > 0) return ping();
        wait_for_ping(ping_every);
    }

    void on_tap(const PageMessage& tap) {
        if (!judge_) return;
        JudgeState& judge = *judge_;
        const auto seen = judge.taps.find(tap.id);
        if (seen != judge.taps.end()) {
            // A repeat: the first one stands; a page that lost its answer gets it again.
            if (seen->second.answered) {
                send(answer_message(tap.id, seen->second.taken, seen->second.reason));
            }
            return;
        }
        const std::vector<int32_t>& boats = judge.access.boats;
        if (std::find(boats.begin(), boats.end(), tap.boat) == boats.end()) {
            return refuse_tap(tap.id, "лодка " + std::to_string(tap.boat) + " не ваша");
        }
        // Not refused for good: the page sends it again once synced.
        if (!judge.offset.known()) return send(later_message(tap.id));
        const int64_t moment = judge.offset.to_program(tap.page_ms);
        const int32_t uncertainty = judge.offset.uncertainty_ms();
        if (moment > server_.judge_now() + uncertainty + clock_grain_ms) {
            return refuse_tap(tap.id, "время нажатия впереди часов программы");
        }
        remember(tap.id, {});
        JudgeNotice notice = notice_of(JudgeNoticeKind::report, judge.access.judge);
        notice.boat = tap.boat;
        notice.sequence = tap.id;
        notice.moment_ms = moment;
        notice.uncertainty_ms = uncertainty;
        server_.notify(notice);
    }

    void refuse_tap(uint64_t sequence, const std::string& reason) {
        remember(sequence, {true, false, reason});
        send(answer_message(sequence, false, reason));
    }

    void remember(uint64_t sequence, JudgeState::Tap tap) {
        std::map<uint64_t, JudgeState::Tap>& taps = judge_->taps;
        taps[sequence] = std::move(tap);
        while (taps.size() > taps_remembered) taps.erase(taps.begin());
    }

    // Abuse or a malformed message: the program is told, the page dropped, the race untouched.
    void refuse(const std::string& detail) {
        if (closing_) return;
        if (judge_) {
            JudgeNotice notice = notice_of(JudgeNoticeKind::refused, judge_->access.judge);
            notice.detail = detail;
            server_.notify(notice);
        }
        close_now();
    }

    void close_now() {
        queue_.clear();
        state_pending_.reset();
        ping_due_ = false;
        closing_ = true;
        ping_timer_.cancel();
        pump();
        // The judge may open a page again at once; this one no longer counts.
        leave();
    }

    void ping() {
        if (closing_) return;
        --burst_left_;
        ping_due_ = true;
        pump();
        // An answer that never comes is given up, and the round trips go on.
        wait_for_ping(ping_every);
    }

    void wait_for_ping(std::chrono::milliseconds after) {
        ping_timer_.expires_after(after);
        ping_timer_.async_wait([self = shared_from_this()](beast::error_code error) {
            if (error || self->closing_) return;
            self->outstanding_.reset();
            if (self->burst_left_ <= 0) self->burst_left_ = later_burst;
            self->ping();
        });
    }

    // Writes one message at a time: a ping first (its moment taken as it goes), then the
    // answers in order, then the newest state; once closing and all sent, the close.
    void pump() {
        if (writing_ || !open_) return;
        if (ping_due_) {
            ping_due_ = false;
            outstanding_.emplace(++pings_, server_.judge_now());
            sending_ = std::make_shared<const std::string>(ping_message(pings_));
        } else if (!queue_.empty()) {
            sending_ = std::move(queue_.front());
            queue_.pop_front();
        } else if (state_pending_) {
            sending_ = std::exchange(state_pending_, nullptr);
        } else {
            if (closing_ && !close_started_) {
                close_started_ = true;
                ws_.async_close(websocket::close_code::normal,
                                [self = shared_from_this()](beast::error_code) {});
            }
            return;
        }
        writing_ = true;
        write_deadline_.expires_after(server_.config.limits.io_timeout);
        write_deadline_.async_wait([self = shared_from_this()](beast::error_code error) {
            if (error) return;
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
        ws_.text(true);
        ws_.async_write(net::buffer(*sending_),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                            self->writing_ = false;
                            self->sending_.reset();
                            self->write_deadline_.cancel();
                            if (error) return self->gone();
                            self->pump();
                        });
    }

    // The connection is over: nothing more is sent, and the judge's page is no more.
    void gone() {
        closing_ = true;
        close_started_ = true;
        queue_.clear();
        state_pending_.reset();
        ping_timer_.cancel();
        write_deadline_.cancel();
        leave();
    }

    void leave() {
        if (!judge_) return;
        if (judge_->page == this) {
            judge_->page = nullptr;
            server_.notify(notice_of(JudgeNoticeKind::disconnected, judge_->access.judge));
        }
        judge_.reset();
    }

    websocket::stream<beast::tcp_stream> ws_;
    LiveServer::Impl& server_;
    ClientSlot slot_;
    std::shared_ptr<JudgeState> judge_;  // null once the page no longer counts for it
    net::steady_timer write_deadline_;
    net::steady_timer ping_timer_;
    beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    std::shared_ptr<const std::string> sending_, state_pending_;
    std::optional<std::pair<uint64_t, int64_t>> outstanding_;  // the ping and when it went
    uint64_t pings_ = 0;
    int burst_left_ = 0;
    Moments taps_, messages_;
    bool ping_due_ = false;
    bool synced_ = false;
    bool writing_ = false;
    bool open_ = false;
    bool closing_ = false;
    bool close_started_ = false;
};

// One connection's requests, one after another.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(tcp::socket&& socket, LiveServer::Impl& server, ClientSlot&& slot)
        : stream_(std::move(socket)),
          server_(server),
          slot_(std::move(slot)),
          buffer_(2 * server.config.limits.max_header_bytes + 1024) {}

    void read() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.config.limits.max_header_bytes));
        // The whole request line and headers within the limit: a trickle never completes one.
        stream_.expires_after(server_.config.limits.io_timeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    self->on_header(error);
                                });
    }

  private:
    void on_header(beast::error_code error) {
        if (error == http::error::header_limit) {
            return answer(http::status::request_header_fields_too_large, "Слишком длинный запрос",
                          true);
        }
        if (error) {
            // A malformed request is told so; a closed, reset or timed-out one is let go.
            if (error.category() == http::make_error_code(http::error::bad_target).category() &&
                error != http::error::end_of_stream) {
                return answer(http::status::bad_request, "Неверный запрос", true);
            }
            return close();
        }
        Request& request = parser_->get();
        // A body is never read, so the connection cannot carry another request after it.
        const bool body_follows = !parser_->is_done();
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            return answer(http::status::method_not_allowed, "Метод не разрешён", true);
        }
        head_ = request.method() == http::verb::head;
        keep_alive_ = request.keep_alive() && !body_follows;
        const Route route =
            route_for(std::string_view(request.target().data(), request.target().size()));
        switch (route.kind) {
            case RouteKind::live_page:
                return serve(live_page(), "text/html; charset=utf-8", true);
            case RouteKind::state_json:
                return serve(*server_.state, "application/json; charset=utf-8", true);
            case RouteKind::results_index:
                return serve(results_index_page(published_files(server_.config.results_folder)),
                             "text/html; charset=utf-8", true);
            case RouteKind::results_file:
                if (serve_file(route.name)) return;
                break;
            case RouteKind::live_socket:
                if (websocket::is_upgrade(request) && !head_ && !body_follows) {
                    std::make_shared<LiveSocket>(std::move(stream_), server_, std::move(slot_))
                        ->start(request);
                    return;
                }
                return answer(http::status::upgrade_required, "Нужен WebSocket", false);
            case RouteKind::judge_page:
                // An unknown or revoked token is any unknown target.
                if (server_.judge_of(route.name))
                    return serve(judge_page(), "text/html; charset=utf-8", true);
                break;
            case RouteKind::judge_socket: {
                std::shared_ptr<JudgeState> judge = server_.judge_of(route.name);
                if (!judge) break;
                if (websocket::is_upgrade(request) && !head_ && !body_follows) {
                    std::make_shared<JudgeSocket>(std::move(stream_), server_, std::move(slot_),
                                                  std::move(judge))
                        ->start(request);
                    return;
                }
                return answer(http::status::upgrade_required, "Нужен WebSocket", false);
            }
            case RouteKind::not_found:
                break;
        }
        answer(http::status::not_found, "Не найдено", false);
    }

    void answer(http::status status, std::string_view reason, bool close_after) {
        if (close_after) keep_alive_ = false;
        serve(error_page(static_cast<int>(status), reason), "text/html; charset=utf-8", true,
              status);
    }

    template <typename Body>
    void set_headers(http::response<Body>& response, std::string_view type, bool own_page) {
        response.set(http::field::content_type, beast::string_view(type.data(), type.size()));
        response.set(http::field::cache_control, "no-store");
        response.set("X-Content-Type-Options", "nosniff");
        if (own_page) {
            response.set("Content-Security-Policy",
                         "default-src 'none'; style-src 'unsafe-inline'; "
                         "script-src 'unsafe-inline'; connect-src 'self'");
            // A judge's link is its secret: it goes to no other site as a referrer.
            response.set("Referrer-Policy", "no-referrer");
        }
        if (response.result() == http::status::method_not_allowed)
            response.set(http::field::allow, "GET, HEAD");
        response.keep_alive(keep_alive_);
    }

    void serve(std::string body, std::string_view type, bool own_page,
               http::status status = http::status::ok) {
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        set_headers(*response, type, own_page);
        response->content_length(body.size());
        if (!head_) response->body() = std::move(body);
        write(std::move(response));
    }

    // A published file goes from the disk a piece at a time, so a large sheet holds one small
    // buffer per client and the other clients are served between its pieces. False when the
    // name is not published now or cannot be opened.
    bool serve_file(const std::string& name) {
        const std::optional<std::filesystem::path> path =
            published_path(server_.config.results_folder, name);
        if (!path) return false;
        const std::u8string utf8 = path->u8string();
        http::file_body::value_type file;
        beast::error_code error;
        file.open(std::string(utf8.begin(), utf8.end()).c_str(), beast::file_mode::scan, error);
        if (error || file.size() > server_.config.limits.max_file_bytes) return false;
        if (head_) {
            auto head = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
            set_headers(*head, content_type_of(name), false);
            head->content_length(file.size());
            write(std::move(head));
            return true;
        }
        auto response = std::make_shared<http::response<http::file_body>>(http::status::ok, 11);
        set_headers(*response, content_type_of(name), false);
        response->body() = std::move(file);
        response->prepare_payload();
        write(std::move(response));
        return true;
    }

    // Every piece written must be taken within the time limit: a download that goes on moving
    // is never cut, one that stalls is dropped.
    template <typename Body>
    void write(std::shared_ptr<http::response<Body>> response) {
        auto serializer = std::make_shared<http::response_serializer<Body>>(*response);
        write_piece(std::move(response), std::move(serializer));
    }

    template <typename Body>
    void write_piece(std::shared_ptr<http::response<Body>> response,
                     std::shared_ptr<http::response_serializer<Body>> serializer) {
        stream_.expires_after(server_.config.limits.io_timeout);
        http::response_serializer<Body>& piece = *serializer;
        http::async_write_some(
            stream_, piece,
            [self = shared_from_this(), response = std::move(response),
             serializer = std::move(serializer)](beast::error_code error, std::size_t) mutable {
                if (error) return self->close();
                if (!serializer->is_done()) {
                    return self->write_piece(std::move(response), std::move(serializer));
                }
                if (!self->keep_alive_) return self->close();
                self->read();
            });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    LiveServer::Impl& server_;
    ClientSlot slot_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    bool head_ = false;
    bool keep_alive_ = false;
};

}  // namespace

void LiveServer::Impl::accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted) return;
        if (!error) {
            // Over a limit the connection is closed at once: refused, and nothing kept of it.
            beast::error_code ignored;
            const tcp::endpoint peer = socket.remote_endpoint(ignored);
            std::string address = ignored ? std::string() : peer.address().to_string();
            const auto held = per_address.find(address);
            const int of_address = held == per_address.end() ? 0 : held->second;
            if (!ignored && clients.load() < config.limits.max_clients &&
                of_address < config.limits.max_clients_per_address) {
                // Each state is one small write that must not wait for the last one's ack.
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<HttpSession>(std::move(socket), *this,
                                              ClientSlot(*this, std::move(address)))
                    ->read();
            }
        }
        accept();
    });
}

void LiveServer::Impl::take_snapshot() {
    std::unique_ptr<const RaceSnapshot> snapshot(incoming.exchange(nullptr));
    if (!snapshot) return;
    state = std::make_shared<const std::string>(state_json(*snapshot));
    for (LiveSocket* socket : sockets) socket->send(state);
    judge_state = std::make_shared<const std::string>(state_message(*state));
    for (const std::shared_ptr<JudgeState>& judge : judges) {
        if (judge->page != nullptr) judge->page->send_state(judge_state);
    }
}

void LiveServer::Impl::take_judges(std::vector<JudgeAccess> listed) {
    std::vector<std::shared_ptr<JudgeState>> kept;
    for (JudgeAccess& access : listed) {
        std::shared_ptr<JudgeState> judge;
        for (std::shared_ptr<JudgeState>& old : judges) {
            if (old && old->access.judge == access.judge &&
                same_token(old->access.token, access.token)) {
                judge = std::move(old);
                break;
            }
        }
        if (!judge) judge = std::make_shared<JudgeState>();
        const bool changed = judge->access.boats != access.boats ||
                             judge->access.boat_names != access.boat_names ||
                             judge->access.title != access.title;
        judge->access = std::move(access);
        if (changed && judge->page != nullptr) judge->page->send(hello_message(judge->access));
        kept.push_back(std::move(judge));
    }
    for (std::shared_ptr<JudgeState>& old : judges) {
        if (!old) continue;
        old->listed = false;
        if (JudgeSocket* page = std::exchange(old->page, nullptr)) {
            page->end("revoked");
            notify(notice_of(JudgeNoticeKind::disconnected, old->access.judge));
        }
    }
    judges = std::move(kept);
}

void LiveServer::Impl::take_answer(const JudgeAnswer& answer) {
    for (const std::shared_ptr<JudgeState>& judge : judges) {
        if (judge->access.judge != answer.judge) continue;
        judge->taps[answer.sequence] = {true, answer.taken, answer.taken ? "" : answer.reason};
        if (judge->page != nullptr) {
            judge->page->send(
                answer_message(answer.sequence, answer.taken, answer.taken ? "" : answer.reason));
        }
        return;
    }
}

LiveServer::LiveServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LiveServer::~LiveServer() {
    impl_->context.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    // The pages the context frees as it goes are let go without a word to the program.
    impl_->stopping = true;
}

StartResult LiveServer::start(const ServerConfig& config) {
    auto impl = std::make_unique<Impl>();
    impl->config = config;
    beast::error_code error;
    const net::ip::address address = net::ip::make_address(config.address, error);
    if (error) return {nullptr, StartError::address_unavailable, error.message()};
    const tcp::endpoint endpoint(address, config.port);
    tcp::acceptor& acceptor = impl->acceptor;
    acceptor.open(endpoint.protocol(), error);
    // Lets a restarted view take its port again while the last connections linger.
    if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        StartError kind = StartError::other;
        if (error == net::error::address_in_use || error == net::error::access_denied) {
            kind = StartError::port_taken;
        } else if (error == boost::system::errc::address_not_available) {
            kind = StartError::address_unavailable;
        }
        return {nullptr, kind, error.message()};
    }
    Impl* raw = impl.get();
    raw->port = acceptor.local_endpoint(error).port();
    raw->work.emplace(net::make_work_guard(raw->context));
    raw->accept();
    raw->thread = std::thread([raw] {
        for (;;) {
            try {
                raw->context.run();
                return;
            } catch (const std::exception&) {
                // A handler's failure drops its client, never the server.
            }
        }
    });
    return {std::unique_ptr<LiveServer>(new LiveServer(std::move(impl))), StartError::none, {}};
}

uint16_t LiveServer::port() const {
    return impl_->port;
}

void LiveServer::publish(std::unique_ptr<const RaceSnapshot> snapshot) {
    const RaceSnapshot* older = impl_->incoming.exchange(snapshot.release());
    // Only the first snapshot after a take wakes the thread, so at most one wake waits.
    if (older == nullptr) {
        net::post(impl_->context, [raw = impl_.get()] { raw->take_snapshot(); });
    }
    delete older;
}

int LiveServer::client_count() const {
    return impl_->clients.load();
}
int LiveServer::live_count() const {
    return impl_->live.load();
}
int LiveServer::judge_count() const {
    return impl_->judge_pages.load();
}

void LiveServer::set_judges(std::vector<JudgeAccess> judges) {
    net::post(impl_->context, [raw = impl_.get(), judges = std::move(judges)]() mutable {
        raw->take_judges(std::move(judges));
    });
}

void LiveServer::answer(const JudgeAnswer& answer) {
    net::post(impl_->context, [raw = impl_.get(), answer] { raw->take_answer(answer); });
}

}  // namespace web
