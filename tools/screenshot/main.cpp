// screenshot: plays a script on the app's views without a window and writes
// the screenshots and tree dumps it asks for. See README.md.
#include "account/DUVOApplication.h"
#include "bookdata/Model.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "shellui/NoNetworkToast.h"
#include "tools/screenshot/ScriptRunner.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: screenshot [--home DIR] [--out DIR] SCRIPT|-\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path home, out = std::filesystem::current_path();
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--home" || arg == "--out") && i + 1 < argc)
            (arg == "--home" ? home : out) = argv[++i];
        else if (script.empty() && (arg == "-" || arg[0] != '-'))
            script = arg;
        else
            return usage();
    }
    if (script.empty())
        return usage();

    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Warning);
    NoNetworkToast::install();
    // A run of its own: a fresh home unless one is given, and a clock that
    // moves only when the script says so.
    bool temporaryHome = home.empty();
    if (temporaryHome) {
        std::string pattern = (std::filesystem::temp_directory_path() / "screenshot-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::cerr << "screenshot: cannot make a temporary home\n";
            return 1;
        }
        home = pattern;
    }
    foundation::AppHome::setRoot(home);
    foundation::RunLoop::useManualClock();
    auto user = std::make_shared<User>();
    user->passid = 1;
    DUVOApplication::sharedApplication().setUser(user);

    ScriptRunner runner(out);
    ScriptRunner::Result result;
    if (script == "-") {
        result = runner.run(std::cin);
    } else {
        std::ifstream in(script);
        if (!in) {
            std::cerr << "screenshot: cannot read " << script << "\n";
            return 1;
        }
        result = runner.run(in);
    }
    foundation::RunLoop::drain();
    foundation::RunLoop::cancelAllTimers();
    if (temporaryHome) {
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }
    if (!result.ok) {
        std::cerr << "screenshot: " << result.message << "\n";
        return 1;
    }
    return 0;
}
