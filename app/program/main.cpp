// The app: reader [--home DIR] [--tour DIR]
// Opens the app's window and runs until it is closed. With --tour it walks
// through the launch page, the intro and the tabs, saving a screenshot of
// each into DIR, and quits. Without a display it says so and exits with 3.
#include "app/AppDelegate.h"
#include "app/AppTour.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/GtkHost.h"
#include "platform/ui/Application.h"
#include "shellui/NoNetworkToast.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    foundation::configureAllocator();
    std::filesystem::path tour;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--tour" && i + 1 < argc)
            tour = argv[++i];
        else if (arg == "--home" && i + 1 < argc)
            ++i;
        else if (arg.rfind("--home=", 0) != 0) {
            std::fprintf(stderr, "usage: reader [--home DIR] [--tour DIR]\n");
            return 2;
        }
    }
    foundation::RunLoop::initialize();
    foundation::AppHome::configure(argc, argv);

    host::GtkHost window;
    if (!window.open("Reader")) {
        std::fprintf(
            stderr, "reader: no display to open the window on (set DISPLAY, or run under xvfb-run)\n");
        return 3;
    }
    NoNetworkToast::install();
    AppDelegate::initialize();
    auto delegate = AppDelegate::shared();
    delegate->didFinishLaunchingWithOptions(foundation::Value());
    delegate->applicationDidBecomeActive();

    bool quitting = false;
    window.onFocusChange = [delegate, &quitting](bool focused) {
        if (quitting)
            return;
        if (focused && delegate->applicationState() != ApplicationState::Active) {
            if (delegate->applicationState() == ApplicationState::Background)
                delegate->applicationWillEnterForeground();
            delegate->applicationDidBecomeActive();
        } else if (!focused && delegate->applicationState() == ApplicationState::Active) {
            delegate->applicationWillResignActive();
            delegate->applicationDidEnterBackground();
        }
    };
    window.onClose = [delegate, &quitting] {
        if (quitting)
            return;
        quitting = true;
        if (delegate->applicationState() == ApplicationState::Active) {
            delegate->applicationWillResignActive();
            delegate->applicationDidEnterBackground();
        }
        delegate->applicationWillTerminate();
    };

    int status = 0;
    if (!tour.empty()) {
        std::filesystem::create_directories(tour);
        AppTour::shootLaunch(tour);
        AppTour::start(tour, [&window, &status](bool ok) {
            status = ok ? 0 : 1;
            window.close();
        });
    }
    window.run();
    AppDelegate::resetShared();
    ui::Application::shared().reset();
    return status;
}
