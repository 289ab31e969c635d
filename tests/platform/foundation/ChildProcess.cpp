/*
 * Starts the running test binary again through GLib and waits for it to end.
 */
#include "tests/platform/foundation/ChildProcess.h"

#include <glib.h>

#include <vector>

namespace testsupport {

bool runTestInChildProcess(
    const std::string& gtestFilter, const std::string& variable, const std::string& value)
{
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    if (!self)
        return false;
    std::string filter = "--gtest_filter=" + gtestFilter;
    std::vector<gchar*> argv { self, filter.data(), nullptr };
    // The variable goes into a copy of the environment, so this process does not see it.
    gchar** environment = g_environ_setenv(g_get_environ(), variable.c_str(), value.c_str(), TRUE);
    gint status = -1;
    gboolean spawned = g_spawn_sync(nullptr, argv.data(), environment, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
        nullptr, nullptr, nullptr, &status, nullptr);
    g_strfreev(environment);
    g_free(self);
    // A child that could not be started counts as failed, and its status is not looked at.
    return spawned && g_spawn_check_wait_status(status, nullptr);
}

} // namespace testsupport
