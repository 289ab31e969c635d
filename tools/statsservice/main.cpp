// The stand-in statistics service as a program:
//   statsservice [--port N] [--app-key KEY]...
// Without --app-key it reads payloads with the keys the app ships with. It
// runs until interrupted and prints one line per data post.
#include "tools/standin/Program.h"
#include "tools/statsservice/StatsService.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    int port = 8370;
    std::vector<std::string> keys;
    standin::Redirect redirect;
    auto options = standin::redirectOptions(redirect);
    options.push_back({ "--app-key", [&](std::string value) { keys.push_back(std::move(value)); } });
    const std::string usage = std::string("[--port N] [--app-key KEY]... ") + standin::kRedirectUsage;
    if (!standin::readArguments(argc, argv, port, options, usage.c_str()))
        return 2;
    if (keys.empty()) {
        // The statistics application key and the client's default key, as shipped.
        keys = { "556c384bb16a5b250ab88c7972b888cd", "5f3ed7199c558ece898bcd3ab8d55760" };
    }
    statsservice::StatsService service;
    service.setAppKeys(keys);
    if (!redirect.origin.empty())
        service.redirectEveryRoute(redirect.origin, redirect.status);
    if (service.start(port) == 0) {
        std::fprintf(stderr, "statsservice: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("statsservice: %s\n", service.baseUrl().c_str());
    std::fflush(stdout);
    std::size_t shown = 0;
    standin::runUntilInterrupted([&] {
        auto requests = service.requests();
        for (; shown < requests.size(); ++shown) {
            const auto& request = requests[shown];
            std::printf("statsservice: %s %s%s\n", request.method.c_str(), request.path.c_str(),
                request.action == "sendData" ? (
                    request.signValid && !request.report.is_null() ? " (report read)" : " (report refused)")
                                             : "");
        }
        std::fflush(stdout);
    });
    service.stop();
    return 0;
}
