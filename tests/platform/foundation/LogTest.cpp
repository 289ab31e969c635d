#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace foundation;

namespace {

TEST(LogTest, sinksHearOneLineAtATimeFromEveryThreadAndNoneAfterTheirRemoval)
{
    // A plain vector, as the tests' sinks keep: the log, not the sink, keeps
    // lines from several threads apart.
    std::vector<std::string> lines;
    std::vector<std::thread> threads;
    {
        auto sink = Log::addSink([&](Log::Level, const std::string& line) { lines.push_back(line); });
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 500; ++i)
                    Log::debug("line " + std::to_string(t) + "." + std::to_string(i));
            });
        for (auto& thread : threads)
            thread.join();
        threads.clear();
        // Threads still logging while the sink goes away.
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([] {
                for (int i = 0; i < 500; ++i)
                    Log::debug("late line");
            });
    }
    const auto heard = lines.size();
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(lines.size(), heard);
    EXPECT_GE(heard, 2000u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("line "); }),
        2000);
}

} // namespace
