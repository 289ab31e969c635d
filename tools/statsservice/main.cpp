// The stand-in statistics service as a program:
//   statsservice [--port N] [--app-key KEY]...
// Without --app-key it reads payloads with the keys the app ships with. It
// runs until interrupted and prints one line per data post.
#include "tools/statsservice/StatsService.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void onSignal(int) { g_interrupted = 1; }

} // namespace

int main(int argc, char** argv)
{
    int port = 8370;
    std::vector<std::string> keys;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--app-key") == 0 && i + 1 < argc) {
            keys.emplace_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--app-key KEY]...\n", argv[0]);
            return 2;
        }
    }
    if (keys.empty()) {
        // The statistics application key and the client's default key, as shipped.
        keys = { "556c384bb16a5b250ab88c7972b888cd", "5f3ed7199c558ece898bcd3ab8d55760" };
    }
    statsservice::StatsService service;
    service.setAppKeys(keys);
    if (service.start(port) == 0) {
        std::fprintf(stderr, "statsservice: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("statsservice: %s\n", service.baseUrl().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::size_t shown = 0;
    while (!g_interrupted) {
        ::usleep(200 * 1000);
        auto requests = service.requests();
        for (; shown < requests.size(); ++shown) {
            const auto& request = requests[shown];
            std::printf("statsservice: %s %s%s\n", request.method.c_str(), request.path.c_str(),
                request.action == "sendData" ? (
                    request.signValid && !request.report.is_null() ? " (report read)" : " (report refused)")
                                             : "");
        }
        std::fflush(stdout);
    }
    service.stop();
    return 0;
}
