/*
 * Connects the clients one after another with blocking calls, then hands them all to one thread
 * that runs the io_context. Each client keeps one read pending, and its handler starts the next,
 * so the chain lasts until a read fails. Callers on other threads follow progress through atomic
 * counters the handlers update. The lap lookup at the end stands apart and searches a message's
 * text.
 */
#include "client_pool.h"

#include <utility>

// This Asio uses std::exchange without including <utility> itself.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

struct Client {
    explicit Client(net::io_context& context) : ws(context) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    bool greeted = false;
};

}  // namespace

struct ClientPool::Impl {
    // Declared before the clients, so their sockets are destroyed while the context still exists.
    // With one thread running it, handlers never overlap and a client's buffer and flag need no
    // lock.
    net::io_context context{1};
    // Held by pointer because pending reads keep a reference to their Client, which must not move
    // when the vector grows.
    std::vector<std::unique_ptr<Client>> clients;
    OnMessage on_message;
    std::atomic<int64_t> messages{0};
    std::atomic<int> open{0};
    std::atomic<int> greeted{0};
    std::thread thread;

    void read(Client& client, int i) {
        client.ws.async_read(client.buffer,
                             [this, &client, i](beast::error_code error, std::size_t) {
                                 if (error) {
                                     --open;
                                     return;
                                 }
                                 ++messages;
                                 if (!client.greeted) {
                                     client.greeted = true;
                                     ++greeted;
                                 }
                                 if (on_message)
                                     on_message(i, beast::buffers_to_string(client.buffer.data()));
                                 // The next read appends to the buffer, so without this each
                                 // message would arrive glued to the earlier ones.
                                 client.buffer.clear();
                                 read(client, i);
                             });
    }
};

ClientPool::ClientPool(uint16_t port, int clients, OnMessage on_message)
    : impl_(std::make_unique<Impl>()) {
    impl_->on_message = std::move(on_message);
    const net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
    for (int i = 0; i < clients; ++i) {
        impl_->clients.push_back(std::make_unique<Client>(impl_->context));
        Client& client = *impl_->clients.back();
        // Phones of their own: the server admits only a few connections from one address, and
        // every 127.x.y.z is this machine's loopback.
        const net::ip::address_v4 source(
            net::ip::address_v4::bytes_type{127, 0, static_cast<unsigned char>(1 + i / 200),
                                            static_cast<unsigned char>(10 + i % 200)});
        client.ws.next_layer().socket().open(net::ip::tcp::v4());
        client.ws.next_layer().socket().bind({source, 0});
        client.ws.next_layer().connect(endpoint);
        client.ws.handshake("127.0.0.1", "/live");
        ++impl_->open;
        impl_->read(client, i);
    }
    // Started last: the reads are already queued, so run() has work and does not return at once,
    // and no handler runs while clients are still being added.
    impl_->thread = std::thread([this] { impl_->context.run(); });
}

ClientPool::~ClientPool() {
    // Stopping makes run() return even with reads pending; the join must come before Impl, which
    // the handlers use, is destroyed.
    impl_->context.stop();
    impl_->thread.join();
}

bool ClientPool::wait_connected(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int all = static_cast<int>(impl_->clients.size());
    while (impl_->greeted.load() < all && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A client that closes before its first message keeps this false after the full wait; with no
    // clients it is true at once.
    return impl_->greeted.load() == all;
}

int64_t ClientPool::messages() const {
    return impl_->messages.load();
}
int ClientPool::open() const {
    return impl_->open.load();
}

int laps_in(const std::string& state, int racer) {
    // The trailing comma keeps racer 1 from matching racer 12.
    const std::string key = "{\"number\":" + std::to_string(racer) + ",";
    const std::size_t at = state.find(key);
    if (at == std::string::npos) return -1;
    const std::size_t laps = state.find("\"laps\":", at);
    if (laps == std::string::npos) return -1;
    // 7 is the length of "laps": with its quotes and colon; stoi stops at the first character
    // after the digits.
    return std::stoi(state.substr(laps + 7));
}
