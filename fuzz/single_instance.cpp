// Requests on the single-instance socket of an open app, as any local
// process could send them: the input is cut at each 0xff byte into up to
// eight datagrams, sent to the socket of a home this program holds, then
// read by SingleInstance::readRequests. The requests of one wake raise the
// window once, passing on the newest whose bytes are a plain startup id
// (printable ASCII without spaces, at most kMaxStartupIdLength), or nothing
// when none is; never a cut or joined one.
#include "app/SingleInstance.h"
#include "fuzz/FuzzFiles.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The kernel queues ten on a socket by default; one wake reads them all.
constexpr std::size_t kMostDatagrams = SingleInstance::kMaxRequestsPerWake;

bool plain(std::string_view id)
{
    return id.size() <= SingleInstance::kMaxStartupIdLength
        && std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path home = fuzzfiles::processFolder("instance");
    static const int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sender < 0)
        std::abort();

    std::vector<std::string> datagrams;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (datagrams.size() < kMostDatagrams) {
        const auto cut = rest.find('\xff');
        datagrams.emplace_back(rest.substr(0, cut));
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }

    // One instance per input, so nothing an input leaves queued reaches the next.
    SingleInstance instance(home);
    if (instance.claim() != SingleInstance::Claim::Ours)
        std::abort();
    std::vector<std::string> raised;
    instance.listen([&raised](const std::string& startupId) { raised.push_back(startupId); });

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (home / "Library" / SingleInstance::kSocketName).string();
    if (socketPath.size() >= sizeof address.sun_path)
        std::abort();
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    std::string newest;
    for (const auto& datagram : datagrams) {
        if (::sendto(sender, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                reinterpret_cast<const sockaddr*>(&address), sizeof address)
            != static_cast<ssize_t>(datagram.size()))
            std::abort();
        if (!datagram.empty() && plain(datagram))
            newest = datagram;
    }

    // One wake folds them into one raise; a second finds nothing to raise for.
    instance.readRequests();
    instance.readRequests();
    if (raised != std::vector<std::string> { newest })
        std::abort();
    return 0;
}
