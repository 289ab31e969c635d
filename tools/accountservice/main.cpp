// The stand-in account service as a program: accountservice --port N --data DIR.
// Codes it "sends" are appended to DIR/outbox.log. It runs until interrupted.
#include "tools/accountservice/AccountService.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void onSignal(int) { g_interrupted = 1; }

} // namespace

int main(int argc, char** argv)
{
    int port = 8361;
    std::string data = "build/accountservice-data";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            data = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--data DIR]\n", argv[0]);
            return 2;
        }
    }
    accountservice::AccountService service(data);
    if (service.start(port) == 0) {
        std::fprintf(stderr, "accountservice: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("accountservice: %s keeping its state in %s\n", service.baseUrl().c_str(), data.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_interrupted)
        pause();
    service.stop();
    return 0;
}
