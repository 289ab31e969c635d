// URLOpener is where Application::openURL hands an address once it has been
// recorded: a host installs the desktop's handler (the GTK host: the default
// application for the address's scheme, through GIO); without one, as in the
// headless host and in tests, the address is only recorded. Main thread.
#pragma once

#include <functional>
#include <string>

namespace ui {

class URLOpener {
public:
    // Answers whether the address was handed on.
    using Handler = std::function<bool(const std::string& url)>;

    static void setHandler(Handler handler) { handler_() = std::move(handler); }
    static bool open(const std::string& url) { return handler_() ? handler_()(url) : true; }

private:
    static Handler& handler_()
    {
        static Handler installed;
        return installed;
    }
};

} // namespace ui
