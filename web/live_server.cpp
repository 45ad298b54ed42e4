/*
 * Serves the race view over HTTP and WebSocket from one thread that runs the Asio context.
 * `accept` gives a connection within the limits to an HttpSession, which reads a request, answers
 * it and reads the next, or hands its stream and slot on to a live or judge socket. Other threads
 * reach in by swapping a snapshot pointer or posting a handler, so the sets, maps and judge list
 * need no locks. `take_snapshot` builds the JSON once for the pages to share. Sessions and live
 * sockets are kept alive by the shared pointers in their pending handlers and end when none is
 * left.
 */
#include "web/live_server.h"

#include <optional>
#include <thread>
#include <utility>

#include "web/judge_socket.h"
#include "web/pages.h"
#include "web/results_folder.h"
#include "web/routes.h"
#include "web/server_core.h"

namespace web {

namespace server {

// Counts the connection in the total and under its address. The destructor takes both back, so the
// counts hold for as long as the slot lives, whichever session or socket it is moved into.
ClientSlot::ClientSlot(LiveServer::Impl& server, std::string address)
    : server_(&server), address_(std::move(address)) {
    server_->clients.fetch_add(1);
    ++server_->per_address[address_];
}

ClientSlot::~ClientSlot() {
    if (server_ == nullptr) return;
    server_->clients.fetch_sub(1);
    const auto it = server_->per_address.find(address_);
    // The entry goes when its count reaches zero, so the map holds addresses with open
    // connections, not those of past clients.
    if (it != server_->per_address.end() && --it->second <= 0) server_->per_address.erase(it);
}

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
        // `open_` tells whether `on_accept` registered this page; a failed handshake leaves it
        // false and there is nothing to undo. The set holds raw pointers, so the entry must go
        // before the object does.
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
        // A quiet link is pinged after half the idle timeout, 5 s with the default 10 s, so a page
        // that just listens stays connected as long as it answers.
        timeout.keep_alive_pings = true;
        ws_.set_option(timeout);
        ws_.read_message_max(1024);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            self->on_accept(error);
        });
    }

    void send(const std::shared_ptr<const std::string>& state) {
        if (writing_) {
            // With A on its way, B waits here; if C comes before A is done it replaces B, and the
            // page gets A, then C.
            pending_ = state;
            return;
        }
        writing_ = true;
        // The write refers to the string's bytes without copying them, so `sending_` must hold the
        // string until `on_write`.
        sending_ = state;
        // Only the page's taking what it was sent counts: a page that sends pongs but reads
        // nothing keeps the idle timer quiet, never this one.
        write_deadline_.expires_after(server_.config.limits.io_timeout);
        // `on_write` cancels this wait, which then ends with an error and does nothing. On expiry
        // the socket is closed without a closing handshake, which a page that reads nothing could
        // not finish; the pending read and write then fail and let go of the object.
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
        // A new page gets the current race at once rather than waiting for the next change.
        send(server_.state);
        read();
    }

    // The page sends nothing, but a read must be pending for the pings and the close.
    void read() {
        // The handler's `self` keeps the page alive between writes. When the read fails the chain
        // stops, and the destructor unregisters the page once the other handlers are gone.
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
        // `pending_` is emptied before `send` runs; left in place, the same state would go out
        // again after each write.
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

namespace {

// One connection's requests, one after another.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    // The buffer's cap is twice the header limit plus 1024 bytes, 17408 with the default 8192.
    // What was read past one request stays in it for the next.
    HttpSession(tcp::socket&& socket, LiveServer::Impl& server, ClientSlot&& slot)
        : stream_(std::move(socket)),
          server_(server),
          slot_(std::move(slot)),
          buffer_(2 * server.config.limits.max_header_bytes + 1024) {}

    void read() {
        // A parser handles a single message, so each request gets a fresh one. This also ends the
        // life of the previous request, which `on_header` uses by reference.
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
        // A GET with Content-Length 5 leaves the parser unfinished after the headers: it is
        // answered and the connection closed, or those 5 bytes would be parsed as the start of the
        // next request.
        keep_alive_ = request.keep_alive() && !body_follows;
        const Route route =
            route_for(std::string_view(request.target().data(), request.target().size()));
        // A case that returns has answered or handed the connection on; one that breaks falls to
        // the 404 below, so an unknown file or judge looks like any other missing target.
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
                    // The slot moves along with the stream, so the connection stays counted once.
                    // This session starts nothing more and is freed once the running handler ends.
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
                    open_judge_socket(std::move(stream_), server_, std::move(slot_),
                                      std::move(judge), request);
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
        // This can turn keep-alive off but not on; with false, the choice made from the request's
        // own headers stands.
        if (close_after) keep_alive_ = false;
        serve(error_page(static_cast<int>(status), reason), "text/html; charset=utf-8", true,
              status);
    }

    // Expects the status to be set already, as the Allow header depends on it. `own_page` marks
    // what the server itself generates: the policy lets such a page run inline script and style
    // and connect back to this server, so a page that starts loading an image or an outside script
    // needs a wider policy here. Published files go without it.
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
        // Taken before the body is moved or left out, so HEAD reports the length a GET would have.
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
        // The file's `open` takes the name as UTF-8 in plain chars, hence the copy from `char8_t`.
        const std::u8string utf8 = path->u8string();
        http::file_body::value_type file;
        beast::error_code error;
        file.open(std::string(utf8.begin(), utf8.end()).c_str(), beast::file_mode::scan, error);
        // Over the size limit, 64 MiB by default, the file is treated as not there and the caller
        // answers 404.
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
        // The serializer refers to the response rather than owning it, so `write_piece` hands both
        // from handler to handler until the last piece is out.
        auto serializer = std::make_shared<http::response_serializer<Body>>(*response);
        write_piece(std::move(response), std::move(serializer));
    }

    template <typename Body>
    void write_piece(std::shared_ptr<http::response<Body>> response,
                     std::shared_ptr<http::response_serializer<Body>> serializer) {
        stream_.expires_after(server_.config.limits.io_timeout);
        // Bound before the call, because the lambda below moves `serializer` away and the order in
        // which arguments are evaluated is not fixed; `*serializer` among them could read a null
        // pointer.
        http::response_serializer<Body>& piece = *serializer;
        http::async_write_some(
            stream_, piece,
            [self = shared_from_this(), response = std::move(response),
             serializer = std::move(serializer)](beast::error_code error, std::size_t) mutable {
                if (error) return self->close();
                if (!serializer->is_done()) {
                    return self->write_piece(std::move(response), std::move(serializer));
                }
                // The next request is read after the whole answer has gone, so answers leave in
                // the order of their requests.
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

}  // namespace server

using server::ClientSlot;
using server::HttpSession;
using server::JudgeSocket;
using server::JudgeState;
using server::LiveSocket;
using server::notice_of;

void LiveServer::Impl::accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted) return;
        if (!error) {
            // Over a limit the connection is closed at once: refused, and nothing kept of it.
            beast::error_code ignored;
            const tcp::endpoint peer = socket.remote_endpoint(ignored);
            std::string address = ignored ? std::string() : peer.address().to_string();
            const auto held = per_address.find(address);
            // With 12 allowed per address, the twelfth connection finds 11 held and passes; the
            // thirteenth finds 12 and is let go. The slot made below adds the new one to the
            // count.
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
    // Taking the pointer leaves null behind, which lets the next `publish` post a new wake.
    std::unique_ptr<const RaceSnapshot> snapshot(incoming.exchange(nullptr));
    if (!snapshot) return;
    state = std::make_shared<const std::string>(state_json(*snapshot));
    // The pages share the one string. `send` starts a write without running its handler inside the
    // call, so no page leaves `sockets` during this loop.
    for (LiveSocket* socket : sockets) socket->send(state);
    judge_state = std::make_shared<const std::string>(state_message(*state));
    for (const std::shared_ptr<JudgeState>& judge : judges) {
        if (judge->page != nullptr) server::send_state(*judge->page, judge_state);
    }
}

// Replaces the list while keeping the state of judges that stay, which takes both the same number
// and the same token. If judge 2 comes with a new token, the old state is not matched, its page is
// revoked below, and a fresh state with no page takes its place.
void LiveServer::Impl::take_judges(std::vector<JudgeAccess> listed) {
    std::vector<std::shared_ptr<JudgeState>> kept;
    for (JudgeAccess& access : listed) {
        std::shared_ptr<JudgeState> judge;
        for (std::shared_ptr<JudgeState>& old : judges) {
            if (old && old->access.judge == access.judge &&
                same_token(old->access.token, access.token)) {
                // Moving the pointer out leaves null in `judges`, which marks the entry as kept
                // for the last loop.
                judge = std::move(old);
                break;
            }
        }
        if (!judge) judge = std::make_shared<JudgeState>();
        // Worked out before the assignment below overwrites the old values. A connected page gets
        // a new hello just when its boats, their names or its title differ.
        const bool changed = judge->access.boats != access.boats ||
                             judge->access.boat_names != access.boat_names ||
                             judge->access.title != access.title;
        judge->access = std::move(access);
        if (changed && judge->page != nullptr) {
            server::send_message(*judge->page, hello_message(judge->access));
        }
        kept.push_back(std::move(judge));
    }
    for (std::shared_ptr<JudgeState>& old : judges) {
        if (!old) continue;
        // What is left was not matched, so its link no longer counts. `page` is cleared before the
        // page is ended, so the state does not point at a page being closed, and the program hears
        // of the disconnection from here.
        old->listed = false;
        if (JudgeSocket* page = std::exchange(old->page, nullptr)) {
            server::end_page(*page, "revoked");
            notify(notice_of(JudgeNoticeKind::disconnected, old->access.judge));
        }
    }
    judges = std::move(kept);
}

void LiveServer::Impl::take_answer(const JudgeAnswer& answer) {
    for (const std::shared_ptr<JudgeState>& judge : judges) {
        if (judge->access.judge != answer.judge) continue;
        // Recorded before the page is looked at, so the verdict is kept even with no page
        // connected. A reason given with a taken tap is dropped.
        judge->taps[answer.sequence] = {true, answer.taken, answer.taken ? "" : answer.reason};
        if (judge->page != nullptr) {
            server::send_message(*judge->page, answer_message(answer.sequence, answer.taken,
                                                              answer.taken ? "" : answer.reason));
        }
        return;
    }
}

LiveServer::LiveServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LiveServer::~LiveServer() {
    // The thread is joined before `stopping` is set and the members go, so none of its handlers
    // runs meanwhile.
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
    // Each step runs only if the ones before it succeeded, so `error` keeps the first failure.
    acceptor.open(endpoint.protocol(), error);
    // Lets a restarted view take its port again while the last connections linger.
    if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        StartError kind = StartError::other;
        // A port the system forbids is reported like one in use: either way it cannot be had.
        if (error == net::error::address_in_use || error == net::error::access_denied) {
            kind = StartError::port_taken;
        } else if (error == boost::system::errc::address_not_available) {
            kind = StartError::address_unavailable;
        }
        return {nullptr, kind, error.message()};
    }
    // `impl` moves into the LiveServer below but the object stays where it is, so the thread may
    // use this pointer until the destructor joins it.
    Impl* raw = impl.get();
    // Read back from the socket, since a configured port of 0 makes the system choose one.
    raw->port = acceptor.local_endpoint(error).port();
    // Keeps `run` from returning while nothing is pending; `stop` ends it even so.
    raw->work.emplace(net::make_work_guard(raw->context));
    raw->accept();
    raw->thread = std::thread([raw] {
        for (;;) {
            try {
                // An exception leaves `run` with the remaining handlers still queued, and the next
                // turn of the loop takes them up.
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
    // Ownership passes through the raw pointer in `incoming`: whoever exchanges it out must free
    // it. If A and then B arrive before the thread wakes, B's exchange returns A, no second wake
    // is posted, A is deleted here and the thread finds B.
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
    // The list is moved into the handler, and `mutable` lets the handler move it on to
    // `take_judges` without a copy.
    net::post(impl_->context, [raw = impl_.get(), judges = std::move(judges)]() mutable {
        raw->take_judges(std::move(judges));
    });
}

void LiveServer::answer(const JudgeAnswer& answer) {
    // `answer` is captured by copy, since the caller's object may be gone when the handler runs.
    net::post(impl_->context, [raw = impl_.get(), answer] { raw->take_answer(answer); });
}

}  // namespace web
