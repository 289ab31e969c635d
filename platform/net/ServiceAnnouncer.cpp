/*
 * Turns a request to announce a server into an Avahi client with its own poll thread, or into a
 * null pointer and a log line. Loopback addresses are refused before Avahi is touched. The service
 * itself is registered from the client's state callback, not by the caller, so a returned
 * announcer may still be waiting for the daemon. Destroying the announcer ends the thread and
 * withdraws the service.
 */
#include "platform/net/ServiceAnnouncer.h"

#include "platform/foundation/Log.h"

#include <arpa/inet.h>
#include <net/if.h>

#ifdef READER_HAVE_AVAHI
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#endif

namespace net {

using foundation::Log;

namespace {

    bool isLoopback(const std::string& address)
    {
        in_addr v4 {};
        if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
            return (ntohl(v4.s_addr) >> 24) == 127;
        in6_addr v6 {};
        return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }

#ifdef READER_HAVE_AVAHI
    // Runs Avahi's own poll thread; the entry group is made once the client
    // is connected and dropped with the announcer.
    class AvahiAnnouncer : public ServiceAnnouncer {
    public:
        AvahiAnnouncer(std::string name, std::string type, std::uint16_t port, int interfaceIndex)
            : m_name(std::move(name))
            , m_type(std::move(type))
            , m_port(port)
            , m_interface(interfaceIndex)
        {
        }
        ~AvahiAnnouncer() override
        {
            // The thread stops first so that no callback runs while the client is being freed, and
            // the poll object goes last because the client was built on it. The null checks let
            // this run after a start() that failed halfway.
            if (m_poll)
                avahi_threaded_poll_stop(m_poll);
            if (m_client)
                avahi_client_free(m_client); // frees the entry group too
            if (m_poll)
                avahi_threaded_poll_free(m_poll);
        }

        bool start()
        {
            m_poll = avahi_threaded_poll_new();
            if (!m_poll)
                return false;
            int error = 0;
            // With AVAHI_CLIENT_NO_FAIL a missing daemon is not an error: the client waits and
            // reports its state later. The callback can already run inside this call, before
            // m_client is assigned, which is why publish() takes the client as a parameter.
            m_client = avahi_client_new(
                avahi_threaded_poll_get(m_poll), AVAHI_CLIENT_NO_FAIL, &changed, this, &error);
            if (!m_client) {
                Log::info(std::string("No mDNS announcement: ") + avahi_strerror(error));
                return false;
            }
            if (avahi_client_get_state(m_client) == AVAHI_CLIENT_CONNECTING)
                Log::info("No mDNS announcement yet: the Avahi daemon is not running");
            return avahi_threaded_poll_start(m_poll) == 0;
        }

    private:
        static void changed(AvahiClient* client, AvahiClientState state, void* userData)
        {
            auto* self = static_cast<AvahiAnnouncer*>(userData);
            if (state == AVAHI_CLIENT_S_RUNNING)
                self->publish(client);
            else if (state == AVAHI_CLIENT_FAILURE)
                Log::info(std::string("No mDNS announcement: ") + avahi_strerror(avahi_client_errno(client)));
        }

        void publish(AvahiClient* client)
        {
            if (!m_group)
                m_group = avahi_entry_group_new(client, nullptr, nullptr);
            // The running state can be reported more than once; a group that already holds the
            // service is left alone, so it is not added twice.
            if (!m_group || !avahi_entry_group_is_empty(m_group))
                return;
            int error = avahi_entry_group_add_service(m_group, m_interface, AVAHI_PROTO_UNSPEC,
                AvahiPublishFlags(0), m_name.c_str(), m_type.c_str(), nullptr, nullptr, m_port, nullptr);
            // Adding only fills the group, and the commit submits it to the daemon. `error` keeps
            // the first failure of the two steps.
            if (error >= 0)
                error = avahi_entry_group_commit(m_group);
            if (error < 0)
                Log::info(std::string("No mDNS announcement: ") + avahi_strerror(error));
            else
                Log::info("Announcing " + m_type + " on port " + std::to_string(m_port));
        }

        std::string m_name;
        std::string m_type;
        std::uint16_t m_port;
        int m_interface;
        AvahiThreadedPoll* m_poll = nullptr;
        AvahiClient* m_client = nullptr;
        AvahiEntryGroup* m_group = nullptr;
    };
#endif

} // namespace

std::unique_ptr<ServiceAnnouncer> ServiceAnnouncer::announce(const std::string& name, const std::string& type,
    std::uint16_t port, const std::string& address, const std::string& interfaceName)
{
    if (isLoopback(address)) {
        Log::info("No mDNS announcement: the server listens on loopback only");
        return nullptr;
    }
#ifdef READER_HAVE_AVAHI
    // Avahi takes the type without the final dot.
    std::string plainType = type;
    if (!plainType.empty() && plainType.back() == '.')
        plainType.pop_back();
    int index
        = interfaceName.empty() ? AVAHI_IF_UNSPEC : static_cast<int>(if_nametoindex(interfaceName.c_str()));
    // if_nametoindex gives 0 for an unknown name, so the announcement then goes out on all
    // interfaces, as with an empty name.
    if (index == 0)
        index = AVAHI_IF_UNSPEC;
    auto announcer = std::make_unique<AvahiAnnouncer>(name, plainType, port, index);
    if (!announcer->start())
        return nullptr;
    return announcer;
#else
    (void)name, (void)type, (void)port, (void)interfaceName;
    Log::info("No mDNS announcement: the app was built without Avahi");
    return nullptr;
#endif
}

} // namespace net
