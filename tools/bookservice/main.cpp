// The stand-in book service as a program: bookservice --port N --data DIR.
// It runs until interrupted.
#include "tools/bookservice/BookService.h"
#include "tools/standin/Program.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    int port = 8360;
    std::string data = "tools/bookservice/data";
    std::string state;
    standin::Redirect redirect;
    auto options = standin::redirectOptions(redirect);
    // These handlers write to the locals by reference, so `data` and `state` are final only once
    // readArguments returns; the service must be built after it.
    options.push_back({ "--data", [&](std::string value) { data = std::move(value); } });
    options.push_back({ "--state", [&](std::string value) { state = std::move(value); } });
    const std::string usage
        = std::string("[--port N] [--data DIR] [--state FILE] ") + standin::kRedirectUsage;
    if (!standin::readArguments(argc, argv, port, options, usage.c_str()))
        return 2;
    bookservice::BookService service(data, state);
    // Set before the start, so the first request already meets the redirect.
    if (!redirect.origin.empty())
        service.redirectEveryRoute(redirect.origin, redirect.status);
    if (service.start(port) == 0) {
        std::fprintf(stderr, "bookservice: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("bookservice: %s serving %s\n", service.baseUrl().c_str(), data.c_str());
    // Piped output is block-buffered and the next call waits until interruption, so without the
    // flush a program reading this line would not see it in time.
    std::fflush(stdout);
    standin::runUntilInterrupted();
    service.stop();
    return 0;
}
