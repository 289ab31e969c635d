#include "tools/monkey/MonkeyScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

namespace monkey {

namespace {

    // Filled while the program starts, before main: a function's static, so
    // it exists before the first file registers.
    std::vector<std::pair<std::string, AddScreens>>& registered()
    {
        static std::vector<std::pair<std::string, AddScreens>> files;
        return files;
    }

} // namespace

ScreenFile::ScreenFile(const char* name, AddScreens add) { registered().emplace_back(name, add); }

const std::vector<MonkeyScreen>& screens()
{
    static const std::vector<MonkeyScreen> all = [] {
        auto files = registered();
        std::sort(files.begin(), files.end());
        std::vector<MonkeyScreen> list;
        for (const auto& [name, add] : files)
            add(list);
        // Two screens of one name would make `--screen` and the seeds of a
        // left-alone run depend on the order of registration.
        std::set<std::string> names;
        for (const auto& screen : list)
            if (!names.insert(screen.name).second) {
                std::fprintf(stderr, "monkey: two screens are named \"%s\"\n", screen.name.c_str());
                std::abort();
            }
        return list;
    }();
    return all;
}

const MonkeyScreen* findScreen(const std::string& name)
{
    for (const auto& screen : screens())
        if (screen.name == name)
            return &screen;
    return nullptr;
}

} // namespace monkey
