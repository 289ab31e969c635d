// ChildEnvironment is the environment a test hands a process it spawns: its
// own, with the variables given ("NAME=value") in place of any of the same
// name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

class ChildEnvironment {
public:
    explicit ChildEnvironment(std::vector<std::string> variables)
        : m_variables(std::move(variables))
    {
        for (char** entry = environ; *entry; ++entry) {
            if (!given(*entry))
                m_entries.push_back(*entry);
        }
        for (auto& variable : m_variables)
            m_entries.push_back(variable.data());
        m_entries.push_back(nullptr);
    }
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

    char* const* get() const { return m_entries.data(); }

private:
    bool given(std::string_view entry) const
    {
        const auto name = entry.substr(0, entry.find('=') + 1);
        for (const auto& variable : m_variables) {
            if (std::string_view(variable).starts_with(name))
                return true;
        }
        return false;
    }

    std::vector<std::string> m_variables;
    std::vector<char*> m_entries;
};

} // namespace testsupport
