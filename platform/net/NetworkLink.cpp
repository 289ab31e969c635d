/*
 * Finds out whether an interface is wireless and what its network is called, from two sources in
 * turn. lookup() refuses names that cannot be an interface, then asks NetworkManager over D-Bus;
 * only when that gives no device does it look at the interface's folder and, if allowed, ask the
 * kernel for the ESSID. The D-Bus calls are synchronous, each with its own time limit, so a lookup
 * can take several times that limit. Failures are not reported to the caller, who sees a wired
 * link or a missing name.
 */
#include "platform/net/NetworkLink.h"

#include "platform/foundation/Log.h"

// The C library's interface header first: after it, the kernel's skips the
// flags both declare.
#include <net/if.h>

#include <gio/gio.h>
#include <linux/wireless.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace net {

namespace {

    constexpr const char* kService = "org.freedesktop.NetworkManager";
    constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
    constexpr const char* kDeviceInterface = "org.freedesktop.NetworkManager.Device";
    constexpr const char* kWirelessInterface = "org.freedesktop.NetworkManager.Device.Wireless";
    constexpr const char* kAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
    constexpr guint32 kDeviceTypeWifi = 2;

    // An SSID is raw bytes in no promised encoding, so invalid sequences are replaced to keep the
    // name valid UTF-8. The explicit length means no terminator is needed.
    std::string validText(const char* bytes, std::size_t length)
    {
        gchar* valid = g_utf8_make_valid(bytes, static_cast<gssize>(length));
        std::string text(valid);
        g_free(valid);
        return text;
    }

    // One property's value, or null (the caller unrefs it).
    GVariant* property(
        GDBusConnection* bus, int timeoutMs, const char* path, const char* interface, const char* name)
    {
        // NO_AUTO_START keeps the question from launching NetworkManager where it is not running.
        // A call that fails or times out gives null, like a missing property.
        GVariant* reply = g_dbus_connection_call_sync(bus, kService, path, "org.freedesktop.DBus.Properties",
            "Get", g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, nullptr);
        if (!reply)
            return nullptr;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        return value;
    }

    // What NetworkManager knows of the interface, or nothing when it does not run or manage it.
    std::optional<NetworkLink> askNetworkManager(
        GDBusConnection* bus, int timeoutMs, const std::string& interfaceName)
    {
        GVariant* device = g_dbus_connection_call_sync(bus, kService, kManagerPath, kService,
            "GetDeviceByIpIface", g_variant_new("(s)", interfaceName.c_str()), G_VARIANT_TYPE("(o)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, nullptr);
        if (!device)
            return std::nullopt;
        const gchar* devicePath = nullptr;
        // "&o" borrows the path from device instead of copying it, so device must stay referenced
        // until the last property call that uses devicePath.
        g_variant_get(device, "(&o)", &devicePath);
        NetworkLink link;
        if (GVariant* type = property(bus, timeoutMs, devicePath, kDeviceInterface, "DeviceType")) {
            // The type is checked first because g_variant_get_uint32 must not be called on a value
            // of another type.
            link.wireless = g_variant_is_of_type(type, G_VARIANT_TYPE_UINT32)
                && g_variant_get_uint32(type) == kDeviceTypeWifi;
            g_variant_unref(type);
        }
        GVariant* accessPoint = link.wireless
            ? property(bus, timeoutMs, devicePath, kWirelessInterface, "ActiveAccessPoint")
            : nullptr;
        // NetworkManager gives the path "/" when no access point is active.
        if (accessPoint && g_variant_is_of_type(accessPoint, G_VARIANT_TYPE_OBJECT_PATH)
            && std::strcmp(g_variant_get_string(accessPoint, nullptr), "/") != 0) {
            if (GVariant* ssid = property(bus, timeoutMs, g_variant_get_string(accessPoint, nullptr),
                    kAccessPointInterface, "Ssid")) {
                if (g_variant_is_of_type(ssid, G_VARIANT_TYPE_BYTESTRING)) {
                    gsize length = 0;
                    // The bytes belong to ssid, so validText copies them before the unref.
                    auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(ssid, &length, 1));
                    if (length > 0)
                        link.name = validText(bytes, length);
                }
                g_variant_unref(ssid);
            }
        }
        if (accessPoint)
            g_variant_unref(accessPoint);
        g_variant_unref(device);
        return link;
    }

    std::optional<NetworkLink> askNetworkManager(
        const NetworkLink::Sources& sources, const std::string& interfaceName)
    {
        const std::string& busAddress = sources.busAddress;
        GError* error = nullptr;
        GDBusConnection* bus = busAddress.empty()
            ? g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error)
            : g_dbus_connection_new_for_address_sync(
                busAddress.c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, nullptr, &error);
        if (!bus) {
            foundation::Log::debug(
                std::string("No system bus: ") + (error ? error->message : "unknown error"));
            g_clear_error(&error);
            return std::nullopt;
        }
        // GDBus takes -1 as its default time-out, and a large limit would overflow an int. The
        // clamp keeps to 1..G_MAXINT: 2 s becomes 2000, and 0 becomes 1.
        const int timeoutMs
            = static_cast<int>(std::clamp(sources.answerSeconds * 1000, 1.0, double(G_MAXINT)));
        auto link = askNetworkManager(bus, timeoutMs, interfaceName);
        // Only a connection made for a given address is closed. The one from g_bus_get_sync is
        // shared by the whole process, so just the reference is given up.
        if (!busAddress.empty())
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        return link;
    }

    std::optional<std::string> kernelEssid(const std::string& interfaceName)
    {
        int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return std::nullopt;
        char essid[IW_ESSID_MAX_SIZE + 1] = {};
        iwreq request {};
        // The request starts zeroed and one byte is left unwritten, so the name is always
        // terminated.
        std::strncpy(request.ifr_name, interfaceName.c_str(), IFNAMSIZ - 1);
        request.u.essid.pointer = essid;
        request.u.essid.length = sizeof essid;
        bool ok = ::ioctl(socket, SIOCGIWESSID, &request) == 0;
        ::close(socket);
        // On success the kernel has put the ESSID's own length here. The limit keeps the read
        // inside the buffer; zero means there is no name to give.
        std::size_t length = std::min<std::size_t>(request.u.essid.length, IW_ESSID_MAX_SIZE);
        if (!ok || length == 0)
            return std::nullopt;
        return validText(essid, length);
    }

    // The name becomes a path component and an ioctl argument: a '/' or ".." would lead out of the
    // interfaces folder, and IFNAMSIZ counts the terminator, so the length must stay below it.
    bool plainInterfaceName(const std::string& name)
    {
        return !name.empty() && name.size() < IFNAMSIZ && name != "." && name != ".."
            && name.find('/') == std::string::npos;
    }

} // namespace

NetworkLink NetworkLink::lookup(const std::string& interfaceName, const Sources& sources)
{
    if (!plainInterfaceName(interfaceName))
        return {};
    // An answer from NetworkManager is final, even when it says wired or has no name.
    if (auto link = askNetworkManager(sources, interfaceName))
        return *link;
    std::error_code error;
    const auto folder = sources.interfaces / interfaceName;
    NetworkLink link;
    // Either entry is enough: "wireless" comes with wireless extensions, "phy80211" with the newer
    // cfg80211 drivers. The error argument makes a failed check count as absent instead of
    // throwing.
    link.wireless = std::filesystem::exists(folder / "wireless", error)
        || std::filesystem::exists(folder / "phy80211", error);
    if (link.wireless && sources.askKernel)
        link.name = kernelEssid(interfaceName);
    return link;
}

} // namespace net
