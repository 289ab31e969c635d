// Between RunLoop and the main queue only: the main queue's jobs are kept and
// run by the run loop's GLib source.
#pragma once

#include <functional>

namespace foundation::detail {

void postToMain(std::function<void()> job);

} // namespace foundation::detail
