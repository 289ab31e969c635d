// The app: reader [--home DIR] [--tour DIR]
// Opens the app's window and runs until it is closed. With --tour it walks
// through the launch page, the intro and the tabs, saving a screenshot of
// each into DIR, and quits. Without a display it says so and exits with 3.
// On a home another process has open, it asks that one to bring its window
// forward, says so and exits with 4, having written nothing into the home.
// On a home it cannot keep (its folders cannot be made or written, a file it
// keeps there cannot be read or written, its store cannot be opened, its
// lock cannot be taken) it says which folder or file, why and what the user
// can do, and exits with 5. A tour folder that cannot be made ends it with 6.
#include "app/AppDelegate.h"
#include "app/AppTour.h"
#include "app/SingleInstance.h"
#include "bookdata/RCCoreDataManager.h"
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
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kAlreadyOpenMessage = "阅读器已经打开，请使用已打开的窗口";
constexpr const char* kHomeUnusableMessage = "阅读器无法在这个文件夹保存数据，没有启动";
constexpr int kAlreadyOpenStatus = 4;
constexpr int kHomeUnusableStatus = 5;
constexpr int kTourFolderStatus = 6;

using Problem = SingleInstance::Problem;

// What failed and what the user can do about it, for the user (in the
// window) and for the terminal.
struct ProblemText {
    Problem::Kind kind;
    const char* user;
    const char* terminal;
    const char* userAdvice;
    const char* terminalAdvice;
};
constexpr const char* kOtherHomeAdvice = "或用 --home 指定另一个文件夹启动";
constexpr const char* kOtherHomeTerminalAdvice = "or start with another --home";
constexpr ProblemText kProblemTexts[] = {
    { Problem::Kind::CannotMake, "无法创建这个文件夹", "cannot be made", "请让上一级文件夹可以写入，",
        "make the folder above it writable, " },
    { Problem::Kind::CannotWrite, "这个文件夹不能写入", "cannot be written", "请让这个文件夹可以写入，",
        "make the folder writable, " },
    { Problem::Kind::NotAFolder, "这里应是文件夹，却是文件或其他东西", "is not a folder", "请将它移走，",
        "move it away, " },
    { Problem::Kind::NotAFile, "这里应是普通文件，却是文件夹、链接或其他文件",
        "is not a plain file (a folder or a link, say)", "请将它移走，", "move it away, " },
    { Problem::Kind::CannotRead, "这个文件无法读取", "cannot be read", "请让这个文件可以读取，",
        "make the file readable, " },
    { Problem::Kind::CannotWriteFile, "这个文件不能写入", "cannot be written", "请让这个文件可以写入，",
        "make the file writable, " },
    { Problem::Kind::CannotOpen, "无法打开这个数据文件", "cannot be opened",
        "请确认磁盘还有空间、这个文件可以读写，",
        "free some space on its disk and make the file readable and writable, " },
    { Problem::Kind::WrittenByNewerApp, "这个数据文件由更新版本的阅读器写入",
        "was written by a newer version of the app", "请用那个版本打开，", "open it with that version, " },
    { Problem::Kind::CannotLock, "无法锁定这个文件", "cannot be locked", "请让这个文件可以写入，",
        "make the file writable, " },
};
// A full disk is helped by room on it, whatever failed.
constexpr const char* kFullDiskAdvice = "请腾出磁盘空间，";
constexpr const char* kFullDiskTerminalAdvice = "free some space on its disk, ";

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
    const bool fullDisk = problem.error == ENOSPC || problem.error == EDQUOT || problem.error == EFBIG;
    const std::string error = problem.error ? std::strerror(problem.error) : problem.reason;
    std::fprintf(stderr, "reader: the app does not run on the home %s: %s %s%s%s; %s%s\n", home.c_str(),
        problem.path.c_str(), text->terminal, error.empty() ? "" : ": ", error.c_str(),
        fullDisk ? kFullDiskTerminalAdvice : text->terminalAdvice, kOtherHomeTerminalAdvice);
    std::string detail = problem.path.string() + "\n" + text->user;
    if (problem.error)
        detail += std::string("（") + g_strerror(problem.error) + "）";
    else if (!problem.reason.empty())
        detail += "（" + problem.reason + "）";
    detail += std::string("\n") + (fullDisk ? kFullDiskAdvice : text->userAdvice) + kOtherHomeAdvice;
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
    // The tour's folder first: a start that cannot keep its pictures ends
    // before it has touched the home.
    if (!tour.empty()) {
        std::error_code failed;
        std::filesystem::create_directories(tour, failed);
        if (failed) {
            std::fprintf(stderr, "reader: the tour's folder %s cannot be made: %s\n", tour.c_str(),
                failed.message().c_str());
            return kTourFolderStatus;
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
    // A store that cannot be opened would leave the app on an empty shelf
    // keeping nothing: the home is refused as one that cannot be kept.
    if (auto failure = RCCoreDataManager::defaultManager().storeOpenError()) {
        const bool newer = failure->code == store::Error::persistentStoreIncompatibleVersion;
        instance.giveUp({ newer ? Problem::Kind::WrittenByNewerApp : Problem::Kind::CannotOpen,
            RCCoreDataManager::defaultManager().storeURL(), 0, failure->description });
        tellHomeUnusable(home, instance.problem());
        return kHomeUnusableStatus;
    }

    // The web engine outlives the window, as in the tests: the window holds a
    // call into it (its first frame starts it) until the window is gone, and
    // a window still open at the end (the session's quit) runs the app's
    // close handlers before it lets that call go.
    web::WebKitWarmUp webEngine;
    host::GtkHost window;
    if (!window.open("Reader")) {
        std::fprintf(
            stderr, "reader: no display to open the window on (set DISPLAY, or run under xvfb-run)\n");
        return 3;
    }
    instance.listen([&window](const std::string& startupId) { raiseWindow(window, startupId); });
    // The web engine starts once the user has the first frame, so the first
    // web page's tap shows its frame as soon as a later one's.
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
