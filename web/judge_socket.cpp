#include "web/judge_socket.h"

#include <algorithm>
#include <deque>

#include "stations/station_report.h"

namespace web::server {

namespace {

constexpr std::size_t judge_message_max = 512;
constexpr std::size_t taps_remembered = 4096;
constexpr std::size_t judge_queue_max = 256;
constexpr int first_burst = 5;  // round trips at connect, one after another
constexpr int later_burst = 2;  // and every few seconds after
constexpr std::chrono::milliseconds ping_every{3000};
// A round trip that disagrees with the remembered ones by more than a clock's grain starts them
// over; a tap is in the future only beyond it and the uncertainty.
constexpr int64_t clock_grain_ms = stations::clock_grain_ms;

}  // namespace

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

void open_judge_socket(beast::tcp_stream&& stream, LiveServer::Impl& server, ClientSlot&& slot,
                       std::shared_ptr<JudgeState> judge, const Request& request) {
    std::make_shared<JudgeSocket>(std::move(stream), server, std::move(slot), std::move(judge))
        ->start(request);
}

void send_state(JudgeSocket& page, const std::shared_ptr<const std::string>& state) {
    page.send_state(state);
}

void send_message(JudgeSocket& page, std::string message) {
    page.send(std::move(message));
}

void end_page(JudgeSocket& page, std::string_view why) {
    page.end(why);
}

}  // namespace web::server
