// What the benchmarks that run the app in fresh processes of their own
// program share: the set-up every one of those processes does first, the
// stand-in book service the app is pointed at, and the program's own path
// to start the children with.
#pragma once

#include "platform/foundation/Allocator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "tools/bookservice/BookService.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

// The parent and each child before anything else: the allocator, the run
// loop, errors only in the log, and the statistics services pointed where
// nothing listens, so their requests fail at once and never hold anything up.
inline void setUpAppProcess()
{
    foundation::configureAllocator();
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Error);
    constexpr const char* kDeadService = "http://127.0.0.1:9/";
    setenv("READER_STATS_SERVICE_BASE_URL", kDeadService, 1);
    setenv("READER_ANALYTICS_PING_BASE_URL", kDeadService, 1);
}

// Starts the stand-in book service with the tree's data and points the app
// (the children inherit the environment) at it; false, said on stderr, when
// it could not start.
inline bool startBookService(bookservice::BookService& service)
{
    if (!service.start()) {
        std::fprintf(stderr, "the stand-in book service could not start\n");
        return false;
    }
    setenv("READER_BOOK_SERVICE_BASE_URL", service.baseUrl().c_str(), 1);
    return true;
}

inline std::filesystem::path bookServiceData()
{
    return std::filesystem::path(READER_SOURCE_DIR) / "tools/bookservice/data";
}

// This program, to start its children with.
inline std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe"); }

} // namespace benchsupport
