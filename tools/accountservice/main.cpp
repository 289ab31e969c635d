// The stand-in account service as a program: accountservice --port N --data DIR.
// Codes it "sends" are appended to DIR/outbox.log. It runs until interrupted.
#include "tools/accountservice/AccountService.h"
#include "tools/standin/Program.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    int port = 8361;
    std::string data = "build/accountservice-data";
    standin::Redirect redirect;
    auto options = standin::redirectOptions(redirect);
    options.push_back({ "--data", [&](std::string value) { data = std::move(value); } });
    const std::string usage = std::string("[--port N] [--data DIR] ") + standin::kRedirectUsage;
    if (!standin::readArguments(argc, argv, port, options, usage.c_str()))
        return 2;
    accountservice::AccountService service(data);
    if (!redirect.origin.empty())
        service.redirectEveryRoute(redirect.origin, redirect.status);
    if (service.start(port) == 0) {
        std::fprintf(stderr, "accountservice: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("accountservice: %s keeping its state in %s\n", service.baseUrl().c_str(), data.c_str());
    std::fflush(stdout);
    standin::runUntilInterrupted();
    service.stop();
    return 0;
}
