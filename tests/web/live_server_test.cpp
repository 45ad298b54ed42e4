#include "web/live_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "loopback_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

const std::string page_name = "Гидро 1 A 25-12-2026.html";
const std::string page_link = "/results/%D0%93%D0%B8%D0%B4%D1%80%D0%BE%201%20A%2025-12-2026.html";
const std::string sheet_link = "/results/%D0%98%D1%82%D0%BE%D0%B3%D0%B8%20F1%2025-12-2026.xlsx";

// Waits, a bounded number of times, for a condition the server thread makes true.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

class LiveServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("web_server_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        put("Гидро 1 A 25-12-2026.txt", "protocol");
        put(page_name, "<p>results</p>");
        put("Итоги F1 25-12-2026.xlsx", std::string("PK\x03\x04sheet", 9));
        put("secret.txt", "secret");
        fs::create_symlink(folder / "secret.txt", folder / "link.html");
        put("link.txt", "protocol of the link");
        fs::create_hard_link(folder / "secret.txt", folder / "Итоги F9 25-12-2026.csv");
    }
    void TearDown() override {
        server.reset();
        fs::remove_all(folder);
    }

    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / fs::path(std::u8string(name.begin(), name.end())), std::ios::binary)
            << bytes;
    }

    void start(web::Limits limits = {}) {
        web::ServerConfig config;
        config.address = "127.0.0.1";
        config.results_folder = folder;
        config.limits = limits;
        web::StartResult result = web::LiveServer::start(config);
        ASSERT_EQ(result.error, web::StartError::none) << result.detail;
        server = std::move(result.server);
    }

    std::string get(const std::string& request) {
        LoopbackClient client(server->port());
        EXPECT_TRUE(client.connected());
        client.send(request);
        return client.read_response(5s, request.rfind("HEAD", 0) == 0);
    }

    fs::path folder;
    std::unique_ptr<web::LiveServer> server;
};

std::string request_for(const std::string& target, const std::string& method = "GET") {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

web::RaceSnapshot snapshot_with_clock(const std::string& clock) {
    web::RaceSnapshot snapshot;
    snapshot.state = "running";
    snapshot.clock = clock;
    snapshot.racers = {{1, "Иванов", 3, "12,34", "11,00", 1, false}};
    return snapshot;
}

struct GoodCase {
    const char* name;
    std::string target;
    std::string type;
    std::string body_part;
};

class Serves : public LiveServerTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(Serves, Page) {
    start();
    const std::string response = get(request_for(GetParam().target));
    EXPECT_EQ(status_of(response), 200);
    EXPECT_EQ(header_of(response, "Content-Type").rfind(GetParam().type, 0), 0u) << response;
    EXPECT_NE(body_of(response).find(GetParam().body_part), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Serves,
    ::testing::Values(GoodCase{"live_page", "/", "text/html", "/live"},
                      GoodCase{"state", "/state.json", "application/json", "\"state\":\"idle\""},
                      GoodCase{"index", "/results", "text/html", page_link},
                      GoodCase{"index_sheet", "/results", "text/html", sheet_link},
                      GoodCase{"page", page_link, "text/html", "<p>results</p>"},
                      GoodCase{"sheet", sheet_link, "application/vnd.openxml", "sheet"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string request;
    int status;
    bool closes;  // the server closes the connection after answering
};

class Refuses : public LiveServerTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(Refuses, Request) {
    start();
    LoopbackClient client(server->port());
    ASSERT_TRUE(client.connected());
    client.send(GetParam().request);
    const std::string response = client.read_response(5s);
    EXPECT_EQ(status_of(response), GetParam().status) << response.substr(0, 200);
    if (GetParam().status == 405) {
        EXPECT_EQ(header_of(response, "Allow"), "GET, HEAD");
    }
    if (GetParam().closes) {
        EXPECT_TRUE(client.closed_within(5s));
    }
}

const std::string big_header = "X-Fill: " + std::string(8 * 1024, 'a') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, Refuses,
    ::testing::Values(
        BadCase{"post", request_for("/", "POST"), 405, true},
        BadCase{"post_body",
                "POST /state.json HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nabcde", 405,
                true},
        BadCase{"put", request_for("/results", "PUT"), 405, true},
        BadCase{"delete", request_for(page_link, "DELETE"), 405, true},
        BadCase{"options", request_for("/", "OPTIONS"), 405, true},
        BadCase{"patch", request_for("/state.json", "PATCH"), 405, true},
        BadCase{"trace", request_for("/", "TRACE"), 405, true},
        BadCase{"dotdot", request_for("/../../etc/passwd"), 404, false},
        BadCase{"encoded_dotdot", request_for("/results/%2e%2e%2f%2e%2e%2fetc%2fpasswd"), 404,
                false},
        BadCase{"absolute_path", request_for("/etc/passwd"), 404, false},
        BadCase{"absolute_form", request_for("http://127.0.0.1/etc/passwd"), 404, false},
        BadCase{"backslash", request_for("/results/..\\secret.txt"), 404, false},
        BadCase{"symlink", request_for("/results/link.html"), 404, false},
        BadCase{"protocol", request_for("/results/link.txt"), 404, false},
        BadCase{"hard_link",
                request_for("/results/%D0%98%D1%82%D0%BE%D0%B3%D0%B8%20F9%2025-12-2026.csv"), 404,
                false},
        BadCase{"other_file", request_for("/results/secret.txt"), 404, false},
        BadCase{"non_utf8", request_for("/results/%ff%fe%fd.html"), 404, false},
        BadCase{"overlong_path", request_for("/results/" + std::string(4000, 'a') + ".html"), 404,
                false},
        BadCase{"live_without_upgrade", request_for("/live"), 426, false},
        BadCase{"garbage", "HELLO\r\n\r\n", 400, true},
        BadCase{"long_header", "GET / HTTP/1.1\r\nHost: x\r\n" + big_header + "\r\n", 431, true},
        BadCase{"long_request_line", request_for("/" + std::string(9 * 1024, 'a')), 431, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveServerTest, HeadAnswersWithoutBody) {
    start();
    const std::string full = get(request_for("/"));
    LoopbackClient client(server->port());
    client.send(request_for("/", "HEAD") + request_for("/state.json"));
    const std::string head = client.read_response(5s, true);
    EXPECT_EQ(status_of(head), 200);
    EXPECT_EQ(header_of(head, "Content-Length"), std::to_string(body_of(full).size()));
    EXPECT_EQ(body_of(head), "");
    // The next answer on the connection starts right after the head: no body was sent.
    EXPECT_EQ(status_of(client.read_response(5s)), 200);
}

TEST_F(LiveServerTest, HeaderJustUnderTheLimitIsServed) {
    start();
    std::string request = "GET / HTTP/1.1\r\nHost: x\r\n";
    request += "X-Fill: " + std::string(8 * 1024 - request.size() - 12, 'a') + "\r\n\r\n";
    ASSERT_LE(request.size(), 8u * 1024);
    EXPECT_EQ(status_of(get(request)), 200);
}

// A loopback address of its own for each of many devices.
std::string device(int i) {
    return "127.0.0." + std::to_string(10 + i);
}

TEST_F(LiveServerTest, RefusesClientsOverTheLimit) {
    start();
    const int limit = web::Limits{}.max_clients;
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < limit; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(server->port(), 0, device(i % 20)));
    }
    ASSERT_TRUE(eventually([&] { return server->client_count() == limit; }));
    LoopbackClient refused(server->port(), 0, device(30));
    EXPECT_TRUE(refused.closed_within(5s));
    EXPECT_EQ(server->client_count(), limit);
    clients.front().reset();
    ASSERT_TRUE(eventually([&] { return server->client_count() == limit - 1; }));
    LoopbackClient admitted(server->port(), 0, device(30));
    admitted.send(request_for("/state.json"));
    EXPECT_EQ(status_of(admitted.read_response(5s)), 200);
}

TEST_F(LiveServerTest, OneDeviceCannotLockTheOthersOut) {
    start();
    const web::Limits limits;
    // One device holds every connection it can get, each with a request it never finishes.
    std::vector<std::unique_ptr<LoopbackClient>> hogs;
    for (int i = 0; i < limits.max_clients; ++i) {
        hogs.push_back(std::make_unique<LoopbackClient>(server->port()));
        hogs.back()->send("GET / HTTP/1.1\r\n");
    }
    int served = 0;
    for (int i = 0; i < 50; ++i) {
        LoopbackClient phone(server->port(), 0, "127.0.0.2");
        phone.send(request_for("/state.json"));
        if (status_of(phone.read_response(5s)) == 200) ++served;
    }
    EXPECT_EQ(served, 50);
    EXPECT_LE(server->client_count(), limits.max_clients_per_address + 1);
    // What the device is refused comes back to it closed, not kept waiting.
    int closed = 0;
    for (const auto& hog : hogs) closed += hog->closed_within(0ms) ? 1 : 0;
    EXPECT_GE(closed, limits.max_clients - limits.max_clients_per_address - 1);
}

TEST_F(LiveServerTest, DropsRequestTrickle) {
    web::Limits limits;
    limits.io_timeout = 1s;
    start(limits);
    LoopbackClient client(server->port());
    const std::string request = request_for("/") + std::string(200, 'x');
    const auto began = std::chrono::steady_clock::now();
    bool dropped = false;
    for (std::size_t i = 0; i < request.size() && !dropped; ++i) {
        dropped = !client.send(request.substr(i, 1)) || client.closed_within(100ms);
    }
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(dropped);
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 4s);
}

TEST_F(LiveServerTest, DropsDownloadNeverRead) {
    web::Limits limits;
    limits.io_timeout = 1s;
    start(limits);
    put("Итоги F1 25-12-2026.csv", std::string(16 * 1024 * 1024, 'x'));
    LoopbackClient client(server->port(), 4096);
    client.send(request_for("/results/%D0%98%D1%82%D0%BE%D0%B3%D0%B8%20F1%2025-12-2026.csv"));
    ASSERT_TRUE(eventually([&] { return server->client_count() == 1; }));
    EXPECT_TRUE(eventually([&] { return server->client_count() == 0; }, 5s));
}

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

TEST_F(LiveServerTest, LargeFileGoesInPiecesWhileOthersAreServed) {
    start();
    const std::size_t size = 24 * 1024 * 1024;
    std::string content(size, 'x');
    for (std::size_t i = 0; i < size; i += 4099) content[i] = static_cast<char>('a' + i % 26);
    put("Итоги F1 25-12-2026.csv", content);
    const std::string target = "/results/%D0%98%D1%82%D0%BE%D0%B3%D0%B8%20F1%2025-12-2026.csv";
    const long before = resident_kib();
    // Devices that asked for the sheet and take it slowly: each has its head and first piece.
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<LoopbackClient>(server->port(), 4096, device(i)));
        slow.back()->send(request_for(target));
    }
    for (const auto& client : slow) {
        EXPECT_EQ(status_of(client->read_response(5s, true)), 200);
    }
    // The server holds a buffer per download, not the file.
    const long grown_kib = resident_kib() - before;
    EXPECT_LT(grown_kib, static_cast<long>(size / 1024 / 2)) << grown_kib << " KiB";
    // Meanwhile a page answers, and the whole sheet arrives intact for a device that reads it.
    EXPECT_EQ(status_of(get(request_for("/state.json"))), 200);
    LoopbackClient reader(server->port(), 0, device(9));
    reader.send(request_for(target));
    const std::string whole = reader.read_response(30s);
    EXPECT_EQ(status_of(whole), 200);
    EXPECT_EQ(header_of(whole, "Content-Length"), std::to_string(size));
    EXPECT_TRUE(body_of(whole) == content);
    // A head of the sheet names its length and sends nothing of it.
    LoopbackClient head(server->port(), 0, device(10));
    head.send(request_for(target, "HEAD") + request_for("/state.json"));
    const std::string answer = head.read_response(5s, true);
    EXPECT_EQ(header_of(answer, "Content-Length"), std::to_string(size));
    EXPECT_EQ(status_of(head.read_response(5s)), 200);
}

TEST_F(LiveServerTest, IdleKeptAliveConnectionIsClosed) {
    web::Limits limits;
    limits.io_timeout = 500ms;
    start(limits);
    LoopbackClient client(server->port());
    client.send(request_for("/state.json"));
    EXPECT_EQ(status_of(client.read_response(5s)), 200);
    EXPECT_TRUE(client.closed_within(5s));
}

TEST_F(LiveServerTest, StateDocumentFollowsPublish) {
    start();
    server->publish(std::make_unique<web::RaceSnapshot>(snapshot_with_clock("02:05")));
    EXPECT_TRUE(eventually([&] {
        return body_of(get(request_for("/state.json"))) ==
               web::state_json(snapshot_with_clock("02:05"));
    }));
}

TEST_F(LiveServerTest, TakenPortIsReported) {
    start();
    web::ServerConfig config;
    config.address = "127.0.0.1";
    config.port = server->port();
    const web::StartResult second = web::LiveServer::start(config);
    EXPECT_EQ(second.error, web::StartError::port_taken);
    EXPECT_EQ(second.server, nullptr);
    EXPECT_EQ(status_of(get(request_for("/"))), 200);
}

// A WebSocket client of the live page, on a thread of its own.
class LiveClient {
  public:
    explicit LiveClient(uint16_t port) : ws_(context_) {
        net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
        ws_.next_layer().connect(endpoint);
        ws_.handshake("127.0.0.1", "/live");
    }
    std::string read() {
        beast::flat_buffer buffer;
        ws_.read(buffer);
        return beast::buffers_to_string(buffer.data());
    }

  private:
    net::io_context context_;
    websocket::stream<net::ip::tcp::socket> ws_;
};

TEST_F(LiveServerTest, LivePageGetsNewestState) {
    start();
    LiveClient client(server->port());
    EXPECT_EQ(client.read(), web::state_json(web::RaceSnapshot{}));
    ASSERT_TRUE(eventually([&] { return server->live_count() == 1; }));
    for (int i = 0; i < 200; ++i) {
        server->publish(
            std::make_unique<web::RaceSnapshot>(snapshot_with_clock(std::to_string(i))));
    }
    const std::string last = web::state_json(snapshot_with_clock("199"));
    std::string got;
    for (int i = 0; i < 200 && got != last; ++i) {
        got = client.read();
        EXPECT_EQ(nlohmann::json::parse(got)["state"], "running");
    }
    EXPECT_EQ(got, last);
}

TEST_F(LiveServerTest, DropsLivePageThatNeverReads) {
    web::Limits limits;
    limits.io_timeout = 1s;
    start(limits);
    LiveClient silent(server->port());
    ASSERT_TRUE(eventually([&] { return server->live_count() == 1; }));
    EXPECT_TRUE(eventually([&] { return server->live_count() == 0; }, 4s));
    // Its connection goes with the last of its handlers, a moment after the page.
    EXPECT_TRUE(eventually([&] { return server->client_count() == 0; }));
}

web::RaceSnapshot bulky_snapshot(int i) {
    web::RaceSnapshot snapshot = snapshot_with_clock(std::to_string(i));
    for (int number = 2; number <= 12; ++number) {
        snapshot.racers.push_back({number, std::string(4000, 'a'), i, "", "", 0, false});
    }
    return snapshot;
}

TEST_F(LiveServerTest, DropsLivePageThatSendsButNeverReads) {
    web::Limits limits;
    limits.io_timeout = 1s;
    start(limits);
    // A page that keeps the line busy with pongs and takes nothing of the states it is sent.
    net::io_context context;
    websocket::stream<net::ip::tcp::socket> ws(context);
    ws.next_layer().open(net::ip::tcp::v4());
    ws.next_layer().set_option(net::socket_base::receive_buffer_size(4096));
    ws.next_layer().connect({net::ip::make_address("127.0.0.1"), server->port()});
    ws.handshake("127.0.0.1", "/live");
    ASSERT_TRUE(eventually([&] { return server->live_count() == 1; }));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int sent = 0;
    while (server->live_count() == 1 && std::chrono::steady_clock::now() < deadline) {
        server->publish(std::make_unique<web::RaceSnapshot>(bulky_snapshot(sent)));
        if (++sent % 10 == 0) {
            beast::error_code error;
            ws.pong(websocket::ping_data("p"), error);
        }
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_EQ(server->live_count(), 0);
    EXPECT_TRUE(eventually([&] { return server->client_count() == 0; }));
}

TEST_F(LiveServerTest, KeepsLivePageThatReads) {
    web::Limits limits;
    limits.io_timeout = 1s;
    start(limits);
    std::atomic<int> messages{0};
    std::thread reader([&, port = server->port()] {
        LiveClient client(port);
        try {
            for (;;) {
                client.read();
                ++messages;
            }
        } catch (const std::exception&) {
            // The server went away at the end of the test.
        }
    });
    ASSERT_TRUE(eventually([&] { return server->live_count() == 1; }));
    for (int i = 0; i < 30; ++i) {
        server->publish(std::make_unique<web::RaceSnapshot>(
            snapshot_with_clock("00:0" + std::to_string(i % 10))));
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(server->live_count(), 1);
    EXPECT_GT(messages.load(), 1);
    server.reset();
    reader.join();
}

}  // namespace
