// Live pages for the load script: connects PAGES WebSocket clients to ws://127.0.0.1:PORT/live,
// reads everything pushed for SECONDS, then prints "pages N open N messages N".
// Usage: live_clients PORT PAGES SECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/web/client_pool.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: live_clients PORT PAGES SECONDS\n");
        return 2;
    }
    const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
    const int pages = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    ClientPool pool(port, pages);
    if (!pool.wait_connected(std::chrono::seconds(10))) {
        std::fprintf(stderr, "live_clients: the pages did not connect\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::printf("pages %d open %d messages %lld\n", pages, pool.open(),
                static_cast<long long>(pool.messages()));
    return 0;
}
