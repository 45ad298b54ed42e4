/*
 * Drives a Beast WebSocket stream from the test's own thread: each call starts an asynchronous
 * operation, then runs the io_context until its handler sets a flag or a deadline passes. Nothing
 * moves between calls, so pings are answered only while a call is reading. One read at a time
 * fills the shared buffer, and a message that arrives during a send stays there for the next
 * taker. Once `broken` is set, sends and reads fail without touching the socket; `closed` records
 * that a read ended in an error.
 */
#include "judge_client.h"

#include <utility>

// This Asio uses std::exchange without including <utility> itself.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

struct JudgeClient::Impl {
    std::function<int64_t()> clock;
    // Declared before the stream that is built on it, so it is also destroyed after it.
    net::io_context context{1};
    websocket::stream<beast::tcp_stream> ws{context};
    beast::flat_buffer buffer;
    bool broken = false;
    bool closed = false;  // by the server
    // Beast allows one outstanding read per stream; this flag keeps a second from starting after a
    // poll has left one pending.
    bool reading = false;
    bool read_done = false;
    beast::error_code read_error;

    // Runs the context until `done` or the wait is over; false (and broken) when over.
    template <typename Done>
    bool run(Done done, std::chrono::milliseconds wait) {
        // The restart is needed because a context that ran out of work stays stopped and would run
        // no handler. A context that stops while `done` is still false has nothing left that could
        // make it true, so that counts as a timeout too.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        context.restart();
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline || context.stopped()) {
                broken = true;
                // Closing the socket aborts whatever is pending, and the extra run lets the
                // aborted handlers finish here. The handlers of open and send write to locals of
                // their callers by reference, so they must not be left to run after this returns.
                beast::get_lowest_layer(ws).close();
                context.restart();
                context.run_for(std::chrono::seconds(1));
                return false;
            }
            context.run_one_until(deadline);
        }
        return true;
    }

    // Runs the context until `done` or the wait is over, whatever is pending left as it is.
    template <typename Done>
    bool run_some(Done done, std::chrono::steady_clock::time_point deadline) {
        // Fit only for handlers that touch nothing but Impl, such as the read's: after a timeout
        // the operation stays pending and completes in some later run.
        context.restart();
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline || context.stopped()) return false;
            context.run_one_until(deadline);
        }
        return true;
    }

    // A message read (during a send, say) but not yet taken is kept for the next taker.
    void start_read() {
        if (reading || read_done) return;
        reading = true;
        ws.async_read(buffer, [this](beast::error_code error, std::size_t) {
            reading = false;
            read_done = true;
            read_error = error;
        });
    }
};

JudgeClient::JudgeClient(std::function<int64_t()> page_clock) : impl_(std::make_unique<Impl>()) {
    impl_->clock = std::move(page_clock);
}

JudgeClient::~JudgeClient() {
    // The pending read's handler points into Impl, so the socket is closed and the context run
    // briefly to let that handler finish while Impl still exists.
    beast::error_code ignored;
    beast::get_lowest_layer(impl_->ws).socket().close(ignored);
    impl_->context.restart();
    impl_->context.run_for(std::chrono::milliseconds(100));
}

int JudgeClient::open(uint16_t port, const std::string& target, const std::string& source) {
    Impl& c = *impl_;
    beast::error_code error;
    auto& socket = beast::get_lowest_layer(c.ws).socket();
    // Opened by hand rather than by the connect, because the source address has to be bound first.
    socket.open(net::ip::tcp::v4(), error);
    // Loopback only: the tests never leave the machine.
    const net::ip::address_v4 from = net::ip::make_address_v4(source, error);
    if (error || (from.to_uint() >> 24) != 127) return 0;
    // Port 0 lets the system pick a free port.
    socket.bind({from, 0}, error);
    if (error) return 0;
    bool connected = false;
    socket.async_connect({net::ip::make_address("127.0.0.1"), port}, [&](beast::error_code e) {
        error = e;
        connected = true;
    });
    if (!c.run([&] { return connected; }, std::chrono::seconds(5)) || error) return 0;
    websocket::response_type response;
    bool shaken = false;
    c.ws.async_handshake(response, "127.0.0.1", target, [&](beast::error_code e) {
        error = e;
        shaken = true;
    });
    if (!c.run([&] { return shaken; }, std::chrono::seconds(5))) return 0;
    if (error) {
        c.broken = true;
        // Only a refusal carries a status; a connection closed unanswered has none.
        return error == websocket::error::upgrade_declined ? static_cast<int>(response.result_int())
                                                           : 0;
    }
    return 101;
}

bool JudgeClient::send(const std::string& text, bool binary) {
    Impl& c = *impl_;
    if (c.broken) return false;
    bool done = false;
    beast::error_code error;
    // The frame kind is a setting of the stream that outlasts one message, so it is set before
    // each write; otherwise text after a binary message would go out as binary.
    c.ws.binary(binary);
    // The buffer only refers to `text`, which stays alive because run waits for the write before
    // send returns.
    c.ws.async_write(net::buffer(text), [&](beast::error_code e, std::size_t) {
        error = e;
        done = true;
    });
    return c.run([&] { return done; }, std::chrono::seconds(5)) && !error;
}

bool JudgeClient::send_tap(uint64_t sequence, int32_t boat, int64_t page_ms) {
    return send(
        nlohmann::json{{"type", "tap"}, {"seq", sequence}, {"boat", boat}, {"t", page_ms}}.dump());
}

std::optional<nlohmann::json> JudgeClient::next(std::chrono::milliseconds wait) {
    Impl& c = *impl_;
    // The deadline is fixed once, so a stream of pings can't stretch the wait. A remainder below
    // zero becomes 0, and run still checks `read_done` first, so a message already read is
    // returned even then.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    return read_until([&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return c.run([&] { return c.read_done; }, std::max(left, std::chrono::milliseconds(0)));
    });
}

std::optional<nlohmann::json> JudgeClient::poll(std::chrono::milliseconds wait) {
    Impl& c = *impl_;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // After a timeout `reading` stays true, so the next start_read does nothing and the next taker
    // picks up this same read.
    return read_until([&] { return c.run_some([&] { return c.read_done; }, deadline); });
}

std::optional<nlohmann::json> JudgeClient::read_until(const std::function<bool()>& read) {
    Impl& c = *impl_;
    while (!c.broken) {
        c.start_read();
        if (!read()) return std::nullopt;
        // Cleared before the message is handled, or start_read would refuse to begin the next
        // read.
        c.read_done = false;
        if (c.read_error) {
            c.broken = c.closed = true;
            return std::nullopt;
        }
        // Parsing without exceptions turns bad JSON into a discarded value; that is no object, so
        // it is handed to the caller rather than taken for a ping.
        nlohmann::json message =
            nlohmann::json::parse(beast::buffers_to_string(c.buffer.data()), nullptr, false);
        c.buffer.consume(c.buffer.size());
        if (message.is_object() && message.value("type", "") == "ping") {
            ++pings;
            if (!auto_pong) continue;
            // The clock is read when the ping is handled, not when it arrived, so time spent
            // between calls shows up in the pong.
            const nlohmann::json pong{{"type", "pong"}, {"id", message["id"]}, {"t", c.clock()}};
            if (!send(pong.dump())) return std::nullopt;
            continue;
        }
        return message;
    }
    return std::nullopt;
}

bool JudgeClient::usable() const {
    return !impl_->broken;
}

std::optional<nlohmann::json> JudgeClient::next_of(const std::string& type,
                                                   std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        std::optional<nlohmann::json> message = next(std::max(left, std::chrono::milliseconds(0)));
        // An empty result ends the search as well, since it means a close or a wait that ran out.
        if (!message || message->value("type", "") == type) return message;
    }
}

bool JudgeClient::closed_within(std::chrono::milliseconds wait) {
    Impl& c = *impl_;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Messages are dropped unparsed, so pings get no pong here. On a client that is already broken
    // the loop is skipped and the answer is whether an earlier read had failed.
    while (!c.broken) {
        c.start_read();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!c.run([&] { return c.read_done; }, std::max(left, std::chrono::milliseconds(0)))) {
            return false;
        }
        c.read_done = false;
        c.buffer.consume(c.buffer.size());
        if (c.read_error) c.broken = c.closed = true;
    }
    return c.closed;
}
