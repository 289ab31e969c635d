// The app: reader [--home DIR] [--tour DIR]
// Opens the app's window and runs until it is closed. With --tour it walks
// through the launch page, the intro and the tabs, saving a screenshot of
// each into DIR, and quits. Without a display it says so and exits with 3.
// On a home another process has open, it asks that one to bring its window
// forward, says so and exits with 4, having written nothing into the home.
// On a home it cannot keep (its folders cannot be made or written, its lock
// cannot be taken) it says which folder or file and why, and exits with 5.
#include "app/AppDelegate.h"
#include "app/AppTour.h"
#include "app/SingleInstance.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ValueReading.h"
#include "platform/host/GtkHost.h"
#include "platform/ui/Application.h"
#include "platform/web/WebKitWarmUp.h"
#include "shellui/NoNetworkToast.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kAlreadyOpenMessage = "阅读器已经打开，请使用已打开的窗口";
constexpr const char* kHomeUnusableMessage = "阅读器无法在这个文件夹保存数据，没有启动";
constexpr int kAlreadyOpenStatus = 4;
constexpr int kHomeUnusableStatus = 5;

using Problem = SingleInstance::Problem;

// What failed, for the user (in the window) and for the terminal.
struct ProblemText {
    Problem::Kind kind;
    const char* user;
    const char* terminal;
};
constexpr ProblemText kProblemTexts[] = {
    { Problem::Kind::CannotMake, "无法创建这个文件夹", "cannot be made" },
    { Problem::Kind::CannotWrite, "这个文件夹不能写入", "cannot be written" },
    { Problem::Kind::NotAFile, "这里应是普通文件，却是文件夹、链接或其他文件，请将它移走",
        "is not a plain file (a folder or a link, say); move it away" },
    { Problem::Kind::CannotLock, "无法锁定这个文件", "cannot be locked" },
};

// Brings the window forward for a second start. With that start's launcher
// id the desktop lets it take the focus as a window the user just opened;
// without one, a desktop that refuses marks it as wanting attention.
void raiseWindow(host::GtkHost& window, const std::string& startupId)
{
    if (!window.isOpen())
        return;
    auto* gtkWindow = GTK_WINDOW(window.widget());
    guint32 time = GDK_CURRENT_TIME;
    if (!startupId.empty()) {
        gtk_window_set_startup_id(gtkWindow, startupId.c_str());
        if (const auto at = startupId.rfind("_TIME"); at != std::string::npos) {
            const auto stamp = foundation::integerOfText(
                std::string_view(startupId).substr(at + 5), foundation::IntegerText::Whole);
            if (auto checked = stamp ? foundation::checkedInteger<guint32>(*stamp) : std::nullopt)
                time = *checked;
        }
    }
    gtk_window_present_with_time(gtkWindow, time);
}

// Tells the user in a message window, where there is a display.
void tellUser(GtkMessageType type, const char* message, const std::string& detail)
{
    if (!gtk_init_check(nullptr, nullptr))
        return;
    GtkWidget* dialog
        = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", message);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Reader");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// The app does not run on a home whose data it could not keep: the user is
// told which folder or file failed and how, rather than losing what they do.
void tellHomeUnusable(const std::filesystem::path& home, const Problem& problem)
{
    const auto* text = std::find_if(std::begin(kProblemTexts), std::end(kProblemTexts),
        [&](const ProblemText& entry) { return entry.kind == problem.kind; });
    if (text == std::end(kProblemTexts))
        return;
    const std::string error = problem.error ? std::strerror(problem.error) : "";
    std::fprintf(stderr, "reader: the app does not run on the home %s: %s %s%s%s\n", home.c_str(),
        problem.path.c_str(), text->terminal, error.empty() ? "" : ": ", error.c_str());
    std::string detail = problem.path.string() + "\n" + text->user;
    if (problem.error)
        detail += std::string("（") + g_strerror(problem.error) + "）";
    tellUser(GTK_MESSAGE_ERROR, kHomeUnusableMessage, detail);
}

} // namespace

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
    // One app per home, decided before anything is written into it.
    const std::filesystem::path home = foundation::AppHome::chosenRoot(argc, argv);
    SingleInstance instance(home);
    if (instance.claim() == SingleInstance::Claim::Taken) {
        const bool asked = SingleInstance::askToRaise(home, SingleInstance::launcherStartupId());
        std::fprintf(stderr, "reader: the app is already open on the home %s%s\n", home.c_str(),
            asked ? "; its window was asked to come forward" : "");
        // The open app took no request to come forward (it cannot be reached).
        if (!asked)
            tellUser(GTK_MESSAGE_INFO, kAlreadyOpenMessage, home.string());
        return kAlreadyOpenStatus;
    }
    if (instance.claim() == SingleInstance::Claim::Unavailable) {
        tellHomeUnusable(home, instance.problem());
        return kHomeUnusableStatus;
    }
    foundation::AppHome::setRoot(home);

    host::GtkHost window;
    if (!window.open("Reader")) {
        std::fprintf(
            stderr, "reader: no display to open the window on (set DISPLAY, or run under xvfb-run)\n");
        return 3;
    }
    instance.listen([&window](const std::string& startupId) { raiseWindow(window, startupId); });
    // The web engine starts once the user has the first frame, so the first
    // web page's tap shows its frame as soon as a later one's.
    web::WebKitWarmUp webEngine;
    window.afterFirstFrame = [&webEngine] { webEngine.start(); };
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
