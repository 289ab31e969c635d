/*
 * Checks how a network interface is found to be wireless and how its network is named, without
 * touching the machine's own services. A small D-Bus server on its own thread plays NetworkManager
 * from a list of devices, and folders under the test's home stand in for the kernel's interface
 * tree. Each lookup is given both sources. The first test has the fake answer for every interface;
 * the second makes it refuse or be unreachable, so that the folders decide.
 */
#include "platform/net/NetworkLink.h"
#include "tests/support/TestHome.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

namespace {

// NetworkManager's part of the D-Bus interface that the lookup reads, served to
// one address on a thread (and main context) of its own.
class FakeNetworkManager {
public:
    // A device's place in the list is its identity on the bus: number 2 lives at /dev/2 and its
    // access point at /ap/2.
    struct Device {
        std::string interfaceName;
        guint32 type; // 1 ethernet, 2 Wi-Fi
        std::string ssid; // empty: no access point
    };

    // The thread starts in the body, after all members have been initialised, since serve() writes
    // members declared after m_thread. Waiting for the address also guarantees that m_context and
    // m_loop are set before the destructor can use them.
    FakeNetworkManager(std::vector<Device> devices, const std::filesystem::path& folder)
        : m_devices(std::move(devices))
    {
        std::promise<std::string> address;
        auto ready = address.get_future();
        m_thread = std::thread([this, folder, &address] { serve(folder, address); });
        m_address = ready.get();
    }
    ~FakeNetworkManager()
    {
        // The quit is queued on the serving thread's context rather than called directly. If the
        // loop has not been entered yet, a direct quit would be lost and join() would hang; a
        // queued one runs as soon as the loop does.
        g_main_context_invoke(
            m_context,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        // serve() frees the GLib objects on its way out, so the join must come before the members
        // go.
        m_thread.join();
    }
    const std::string& address() const { return m_address; }

private:
    // The order matters: publish() picks interfaces by index, 0 for the manager, 1 for Device, 2
    // for Wireless and 3 for AccessPoint.
    static constexpr const char* kIntrospection = R"(<node>
      <interface name="org.freedesktop.NetworkManager">
        <method name="GetDeviceByIpIface"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
      </interface>
      <interface name="org.freedesktop.NetworkManager.Device"><property name="DeviceType" type="u" access="read"/></interface>
      <interface name="org.freedesktop.NetworkManager.Device.Wireless">
        <property name="ActiveAccessPoint" type="o" access="read"/>
      </interface>
      <interface name="org.freedesktop.NetworkManager.AccessPoint"><property name="Ssid" type="ay" access="read"/></interface>
    </node>)";

    void serve(const std::filesystem::path& folder, std::promise<std::string>& address)
    {
        m_context = g_main_context_new();
        // Must precede the creation of the server: GDBus delivers signals and method calls to the
        // context that is the thread's default at that time.
        g_main_context_push_thread_default(m_context);
        m_loop = g_main_loop_new(m_context, FALSE);
        m_node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        gchar* guid = g_dbus_generate_guid();
        // With "dir" the server makes up a socket name inside the folder, so the address to
        // connect to has to be asked of it afterwards.
        std::string listen = "unix:dir=" + folder.string();
        GDBusServer* server = g_dbus_server_new_sync(
            listen.c_str(), G_DBUS_SERVER_FLAGS_NONE, guid, nullptr, nullptr, nullptr);
        g_free(guid);
        g_signal_connect(server, "new-connection",
            G_CALLBACK(+[](GDBusServer*, GDBusConnection* connection, gpointer self) -> gboolean {
                static_cast<FakeNetworkManager*>(self)->publish(connection);
                // TRUE claims the connection; publish() has taken a reference that keeps it open.
                return TRUE;
            }),
            this);
        g_dbus_server_start(server);
        // Releases the constructor, so everything the other thread may touch has to be set by now.
        // A client that connects before the loop runs simply waits.
        address.set_value(g_dbus_server_get_client_address(server));
        g_main_loop_run(m_loop);
        // No new connections first, then the open ones are closed and their references dropped.
        // The context is popped on the thread that pushed it, before its last reference goes.
        g_dbus_server_stop(server);
        for (auto* connection : m_connections) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_object_unref(server);
        g_dbus_node_info_unref(m_node);
        g_main_loop_unref(m_loop);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }

    // Runs on the serving thread for each client and offers it the whole set of objects.
    void publish(GDBusConnection* connection)
    {
        m_connections.push_back(G_DBUS_CONNECTION(g_object_ref(connection)));
        static const GDBusInterfaceVTable vtable = {
            .method_call =
                [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
                    const gchar* name = nullptr;
                    // "&s" borrows the string from parameters, so it is not freed and is valid
                    // only during the call.
                    g_variant_get(parameters, "(&s)", &name);
                    auto& devices = static_cast<FakeNetworkManager*>(self)->m_devices;
                    for (std::size_t i = 0; i < devices.size(); ++i) {
                        if (devices[i].interfaceName == name) {
                            std::string path = "/dev/" + std::to_string(i);
                            g_dbus_method_invocation_return_value(
                                invocation, g_variant_new("(o)", path.c_str()));
                            return;
                        }
                    }
                    // Reached when no name matched. This is the answer for an unmanaged device,
                    // after which the lookup turns to the kernel's folders.
                    g_dbus_method_invocation_return_dbus_error(
                        invocation, "org.freedesktop.NetworkManager.UnknownDevice", "No such device");
                },
            .get_property = [](GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                const gchar* property, GError**, gpointer self) -> GVariant* {
                auto& devices = static_cast<FakeNetworkManager*>(self)->m_devices;
                // The number after the last slash is the index, so /dev/2 and /ap/2 both lead to
                // device 2.
                const Device& device
                    = devices.at(std::stoul(std::string(path).substr(std::string(path).rfind('/') + 1)));
                std::string_view name = property;
                if (name == "DeviceType")
                    return g_variant_new_uint32(device.type);
                // "/" is the D-Bus way to say there is no object. Otherwise the text after "/dev/"
                // is reused, so /dev/2 gives /ap/2.
                if (name == "ActiveAccessPoint")
                    return g_variant_new_object_path(
                        device.ssid.empty() ? "/" : ("/ap/" + std::string(path).substr(5)).c_str());
                // Ssid is the one property left. It goes out as bytes, not as a D-Bus string,
                // because an SSID need not be valid UTF-8.
                return g_variant_new_fixed_array(
                    G_VARIANT_TYPE_BYTE, device.ssid.data(), device.ssid.size(), 1);
            },
            .set_property = nullptr,
            .padding = {},
        };
        auto add = [&](const std::string& path, int interface) {
            // The callbacks get this as their user data, with nothing to free it, so the fake must
            // outlive its connections.
            g_dbus_connection_register_object(
                connection, path.c_str(), m_node->interfaces[interface], &vtable, this, nullptr, nullptr);
        };
        add("/org/freedesktop/NetworkManager", 0);
        // Wired devices get the Wireless interface too, so DeviceType is what tells them apart.
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            add("/dev/" + std::to_string(i), 1);
            add("/dev/" + std::to_string(i), 2);
            add("/ap/" + std::to_string(i), 3);
        }
    }

    std::vector<Device> m_devices;
    std::thread m_thread;
    std::string m_address;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GDBusNodeInfo* m_node = nullptr;
    // Touched on the serving thread alone, in publish() and at the end of serve(), so it needs no
    // lock.
    std::vector<GDBusConnection*> m_connections;
};

class NetworkLinkTest : public testsupport::TestHome { };

TEST_F(NetworkLinkTest, networkManagerTellsWifiFromWiredAndNamesTheNetwork)
{
    FakeNetworkManager manager(
        { { "wlan0", 2, "海边的网络" }, { "eth0", 1, "" }, { "wlan1", 2, "" }, { "wlan2", 2, "caf\xe9" } },
        home());
    // The kernel's view is never asked while NetworkManager answers. The fake
    // always answers, so the lookup waits for it as long as a guard: a slow
    // machine makes an answer late, never the kernel's.
    std::filesystem::create_directories(home() / "sys" / "eth0" / "wireless");
    net::NetworkLink::Sources sources { manager.address(), home() / "sys", false,
        testsupport::guardSeconds() };
    struct Case {
        const char* interfaceName;
        net::NetworkLink expected;
    } cases[] = {
        { "wlan0", { true, "海边的网络" } }, { "eth0", { false, std::nullopt } },
        { "wlan1", { true, std::nullopt } }, // not associated
        { "wlan2", { true, "caf\xef\xbf\xbd" } }, // not UTF-8: the byte is replaced
    };
    for (const auto& c : cases) {
        auto link = net::NetworkLink::lookup(c.interfaceName, sources);
        EXPECT_EQ(link.wireless, c.expected.wireless) << c.interfaceName;
        EXPECT_EQ(link.name, c.expected.name) << c.interfaceName;
    }
}

// Either marker folder, "wireless" or "phy80211", is enough to make an interface wireless; enp3s0
// has neither.
TEST_F(NetworkLinkTest, withoutNetworkManagerTheKernelSaysWhichInterfaceIsWireless)
{
    FakeNetworkManager manager({ { "eth0", 1, "" } }, home());
    std::filesystem::create_directories(home() / "sys" / "wlp2s0" / "wireless");
    std::filesystem::create_directories(home() / "sys" / "wlx0" / "phy80211");
    std::filesystem::create_directories(home() / "sys" / "enp3s0");
    struct Case {
        const char* interfaceName;
        std::string busAddress;
        bool wireless;
    } cases[] = {
        { "wlp2s0", manager.address(), true }, // a device NetworkManager does not manage
        { "wlx0", "unix:path=" + (home() / "no-bus").string(), true }, // no NetworkManager at all
        { "enp3s0", "unix:path=" + (home() / "no-bus").string(), false },
        { "../wlp2s0", manager.address(), false }, // never a path of its own
    };
    for (const auto& c : cases) {
        auto link = net::NetworkLink::lookup(c.interfaceName, { c.busAddress, home() / "sys", false });
        EXPECT_EQ(link.wireless, c.wireless) << c.interfaceName;
        // The folders tell the kind of interface but hold no network name, so the name stays unset
        // even for a wireless one.
        EXPECT_EQ(link.name, std::nullopt) << c.interfaceName;
    }
}

} // namespace
