/*
 * Shows the Wi-Fi transfer page and runs the HTTP server behind it while the controller lives.
 * Loading the page picks a local address, starts the server and shows the URL to type into a
 * browser. Connections report by notification, which is moved to the main queue and there changes
 * the counters and labels. Queued work and callbacks hold the controller weakly, so each has to
 * cope with the page being gone. Duplicate names are queued and shown one alert at a time;
 * dismissing one posts the refusal, which returns through the same observer and is counted as a
 * failure.
 */
#include "wifitransfer/DUVOWifiTransferVCtrl.h"

#include "wifitransfer/DUVOWiFiHTTPConnection.h"
#include "wifitransfer/WifiBookName.h"
#include "wifitransfer/WifiTransferSettings.h"

#include "shellui/NavigationLook.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/net/LocalNetwork.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Image.h"
#include "shellui/WeakCall.h"

#include <cstdlib>

using foundation::Log;
using foundation::Value;

namespace {

constexpr double kScreenWidth = 375;
constexpr double kPageHeight = 603; // under the navigation bar
const ui::Color kAccentColor = ui::Color::rgb(38, 132, 214);
const ui::Color kBackgroundColor = ui::Color::rgb(244, 245, 247);
const ui::Color kTextColor = ui::Color::rgb(51, 51, 51);
const ui::Color kSecondaryTextColor = ui::Color::rgb(128, 128, 128);

std::shared_ptr<ui::Label> makeLabel(
    const ui::Rect& frame, double size, const ui::Color& color, bool bold = false)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(bold ? ui::Font::boldSystemFont(size) : ui::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

} // namespace

DUVOWifiTransferVCtrl::DUVOWifiTransferVCtrl(NetworkLookup lookup)
    : m_lookup(std::move(lookup))
{
    setTitle(kTitle);
}

// The observer goes first, since stopping the server may cut uploads short and make their
// connections post refusals.
DUVOWifiTransferVCtrl::~DUVOWifiTransferVCtrl()
{
    m_observation.reset();
    if (m_httpServer)
        m_httpServer->stop();
}

void DUVOWifiTransferVCtrl::loadView()
{
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, kScreenWidth, kPageHeight });
    root->setBackgroundColor(kBackgroundColor);

    // Centred: (375 - 140) / 2 leaves 117.5 on either side.
    m_wifiStateImgv = std::make_shared<ui::ImageView>(ui::Rect { (kScreenWidth - 140) / 2, 40, 140, 140 });
    m_wifiStateImgv->setImage(ui::Image::named(kLinkImage));
    m_wifiStateImgv->setContentMode(ui::ContentMode::ScaleAspectFit);
    root->addSubview(m_wifiStateImgv);

    m_fileStateNumber = makeLabel({ 20, 208, kScreenWidth - 40, 24 }, 17, kTextColor);
    root->addSubview(m_fileStateNumber);
    m_fileState = makeLabel({ 20, 238, kScreenWidth - 40, 20 }, 14, kSecondaryTextColor);
    // Cutting in the middle keeps both the start of a long name and its ending visible.
    m_fileState->setLineBreakMode(ui::LineBreakMode::TruncateMiddle);
    root->addSubview(m_fileState);

    m_linkBgImgV = std::make_shared<ui::ImageView>(ui::Rect { 28, 272, kScreenWidth - 56, 56 });
    // A single white pixel serves as the plate behind the address. The label below has the same
    // frame and is added later, so it is drawn on top.
    m_linkBgImgV->setImage(ui::Image::filled(ui::Color::white(1), { 1, 1 }));
    m_linkBgImgV->setCornerRadius(10);
    m_linkBgImgV->setClipsToBounds(true);
    m_linkBgImgV->setBorderWidth(1);
    m_linkBgImgV->setBorderColor(ui::Color::rgb(214, 224, 235));
    root->addSubview(m_linkBgImgV);
    m_wifiAddressLabel = makeLabel({ 28, 272, kScreenWidth - 56, 56 }, 22, kAccentColor, true);
    root->addSubview(m_wifiAddressLabel);

    m_wifiNameLabel = makeLabel({ 20, 348, kScreenWidth - 40, 20 }, 14, kSecondaryTextColor);
    root->addSubview(m_wifiNameLabel);
    m_promptLabel = makeLabel({ 20, 372, kScreenWidth - 40, 20 }, 14, kSecondaryTextColor);
    m_promptLabel->setText("电脑与手机需处于同一网络");
    root->addSubview(m_promptLabel);
    setView(root);
}

void DUVOWifiTransferVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, kTitle);
    // shared_from_this() needs an owning shared_ptr, so this set-up cannot move into the
    // constructor.
    std::weak_ptr<DUVOWifiTransferVCtrl> weak
        = std::static_pointer_cast<DUVOWifiTransferVCtrl>(shared_from_this());
    // Registered before the server starts, so the first page load is not missed. Connections post
    // from their own threads while the labels belong to the main queue; the info is copied because
    // the notification is only borrowed during the call.
    m_observation = foundation::NotificationCenter::defaultCenter().addObserver(
        DUVOWiFiHTTPConnection::kNotification, [weak](const foundation::Notification& notification) {
            foundation::Queue::main().async(weakCall(weak,
                [info = notification.object](DUVOWifiTransferVCtrl& self) { self.wifiConnectAction(info); }));
        });
    m_successNum = 0;
    m_failNum = 0;
    m_transferFileName.clear();

    // A configured address is used only if an interface has it; otherwise the page reports no
    // network instead of falling back to another address.
    auto settings = WifiTransferSettings::current();
    std::optional<net::LocalAddress> local = settings.address.empty()
        ? net::LocalNetwork::lanAddress()
        : net::LocalNetwork::interfaceWithAddress(settings.address);
    if (!local) {
        Log::info(settings.address.empty() ? "Wi-Fi transfer: no local network"
                                           : "Wi-Fi transfer: no interface has " + settings.address);
        // Leaves m_httpServer empty, which addressText() and the destructor allow for.
        updateViewData(NoWifi);
        return;
    }
    m_listenAddress = local->address;
    m_interfaceName = local->interfaceName;
    lookUpNetwork();
    setupWifi();
}

// The lookup runs off the main queue on copies of the function and interface name, so it does not
// touch the controller there. Only the result comes back to the main queue, where the controller
// may have gone.
void DUVOWifiTransferVCtrl::lookUpNetwork()
{
    if (!m_lookup)
        return;
    std::weak_ptr<DUVOWifiTransferVCtrl> weak
        = std::static_pointer_cast<DUVOWifiTransferVCtrl>(shared_from_this());
    foundation::Queue::global().async([weak, lookup = m_lookup, interfaceName = m_interfaceName] {
        net::NetworkLink link = lookup(interfaceName);
        foundation::Queue::main().async([weak, link] {
            auto self = weak.lock();
            if (!self)
                return;
            self->m_network = link;
            // The result is kept in either case, but the label changes only while the server runs,
            // in step with the address shown above it.
            if (self->m_httpServer && self->m_httpServer->isRunning())
                self->m_wifiNameLabel->setText(self->networkText());
        });
    });
}

void DUVOWifiTransferVCtrl::setupWifi()
{
    auto settings = WifiTransferSettings::current();
    net::HttpServer::Options options;
    options.address = m_listenAddress;
    options.port = settings.port;
    options.documentRoot = webFolder();
    options.idleTimeoutSeconds = settings.idleTimeoutSeconds;
    options.maxRequestBytes = settings.maxRequestBytes;
    options.serviceType = kServiceType;
    options.serviceName = kTitle;
    options.interfaceName = m_interfaceName;
    std::weak_ptr<DUVOWifiTransferVCtrl> weak
        = std::static_pointer_cast<DUVOWifiTransferVCtrl>(shared_from_this());
    // Called on a connection's thread, so the alert is passed to the main queue. With the page
    // gone nobody could dismiss an alert, so the refusal is posted at once and the upload still
    // gets its outcome.
    auto duplicate = [weak](const std::string& name) {
        foundation::Queue::main().async([weak, name] {
            if (auto self = weak.lock())
                self->showDuplicateAlert(name);
            else
                DUVOWiFiHTTPConnection::postNotification(
                    DUVOWiFiHTTPConnection::FileRefused, name + DUVOWiFiHTTPConnection::kAlreadyExistsSuffix);
        });
    };
    std::uint64_t maxFileBytes = settings.maxFileBytes;
    // The factory captures copies and not the controller, so a connection does not depend on the
    // controller's lifetime.
    m_httpServer = std::make_unique<net::HttpServer>(options, [duplicate, maxFileBytes] {
        return std::make_unique<DUVOWiFiHTTPConnection>(duplicate, maxFileBytes);
    });
    if (m_httpServer->start())
        updateViewData(ServerRunning);
}

// Gives kNotFound both before the lookup has answered and when its answer has no name.
std::string DUVOWifiTransferVCtrl::getCurrentWifiName() const
{
    return m_network && m_network->name ? *m_network->name : kNotFound;
}

// Empty until the lookup has answered, so the label stays blank when the server starts first;
// lookUpNetwork() fills it in afterwards.
std::string DUVOWifiTransferVCtrl::networkText() const
{
    if (!m_network)
        return {};
    if (!m_network->wireless)
        return kWiredNetwork;
    return std::string(kConnectedWifiName) + "\"" + getCurrentWifiName() + "\"";
}

std::string DUVOWifiTransferVCtrl::addressText() const
{
    if (!m_httpServer || !m_httpServer->isRunning())
        return {};
    // Only an IPv6 address contains a colon. A URL needs brackets around it, or its colons would
    // run into the one before the port.
    bool v6 = m_listenAddress.find(':') != std::string::npos;
    std::string host = v6 ? "[" + m_listenAddress + "]" : m_listenAddress;
    return "http://" + host + ":" + std::to_string(m_httpServer->port());
}

void DUVOWifiTransferVCtrl::wifiConnectAction(const Value& info)
{
    // The object is loosely typed, so its shape is checked before reading; anything without an
    // integer state is ignored.
    if (!info.is_object() || !info.contains(DUVOWiFiHTTPConnection::kStateKey)
        || !info[DUVOWiFiHTTPConnection::kStateKey].is_number_integer())
        return;
    int state = info[DUVOWiFiHTTPConnection::kStateKey].get<int>();
    // A missing or non-text name becomes an empty string, which updateViewData() then finds too
    // short to show.
    auto name = [&] {
        auto found = info.find(DUVOWiFiHTTPConnection::kFileNameKey);
        return found != info.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    switch (state) {
    case DUVOWiFiHTTPConnection::FileRefused:
        m_isSuccess = false;
        ++m_failNum;
        m_transferFileName = name();
        updateViewData(TransferFinished);
        break;
    case DUVOWiFiHTTPConnection::FileReceived:
        m_isSuccess = true;
        ++m_successNum;
        m_transferFileName = name();
        updateViewData(TransferFinished);
        services::Analytics::event(kTransferSuccessEvent);
        break;
    case DUVOWiFiHTTPConnection::PageLoaded:
        updateViewData(BrowserConnected);
        break;
    default:
        break;
    }
}

void DUVOWifiTransferVCtrl::updateViewData(int state)
{
    // The result is not used: the call makes sure the view, and with it the labels written below,
    // has been created.
    view();
    switch (state) {
    case NoWifi:
        m_fileStateNumber->setText(kNoWifiState);
        m_fileStateNumber->setFont(ui::Font::systemFont(16));
        m_fileState->setText("");
        m_wifiAddressLabel->setText("");
        m_wifiNameLabel->setText(kNoWifiName);
        m_promptLabel->setText(kNoWifiPrompt);
        m_linkBgImgV->setHidden(true);
        break;
    case ServerRunning:
        m_wifiStateImgv->setImage(ui::Image::named(kLinkImage));
        m_fileStateNumber->setText(kTypeAddress);
        m_fileState->setText("");
        m_wifiAddressLabel->setText(addressText());
        m_wifiNameLabel->setText(networkText());
        break;
    case BrowserConnected:
        // Each load of the page starts a new count: after three received files and one refused, a
        // reload brings both back to 0.
        m_successNum = 0;
        m_failNum = 0;
        m_transferFileName.clear();
        m_wifiStateImgv->setImage(ui::Image::named(kLinkSuccessImage));
        m_fileState->setText("");
        m_fileStateNumber->setText(kBrowserConnected);
        break;
    case TransferFinished:
        // Both totals run since the last page load: two files received and one refused read "成功：2,
        // 失败：1".
        m_fileStateNumber->setText(
            "成功：" + std::to_string(m_successNum) + ", 失败：" + std::to_string(m_failNum));
        // Shorter names leave the file line as it was while the counts still change: "a.txt" has
        // exactly five units and is shown, "a.tx" is not.
        if (WifiBookName::utf16Length(m_transferFileName) >= 5)
            m_fileState->setText("[" + WifiBookName::displayName(m_transferFileName) + "] "
                + (m_isSuccess ? "传输成功" : "传输失败"));
        break;
    default:
        break;
    }
}

// Expects the main queue, like the other users of m_alert. While an alert is up the name only
// waits, because dismissing that alert fetches the next.
void DUVOWifiTransferVCtrl::showDuplicateAlert(const std::string& name)
{
    m_pendingAlerts.push_back(name);
    if (!m_alert)
        showNextAlert();
}

void DUVOWifiTransferVCtrl::showNextAlert()
{
    if (m_pendingAlerts.empty())
        return;
    std::string name = m_pendingAlerts.front();
    m_pendingAlerts.pop_front();
    std::weak_ptr<DUVOWifiTransferVCtrl> weak
        = std::static_pointer_cast<DUVOWifiTransferVCtrl>(shared_from_this());
    auto root = view();
    m_alert = WifiTransferAlertView::make(
        root->bounds(), kDuplicateTitle, kDuplicateMessage, kDuplicateButton, [weak, name] {
            // Posted before the controller is looked up, so the refusal goes out even when the
            // page has gone.
            DUVOWiFiHTTPConnection::postNotification(
                DUVOWiFiHTTPConnection::FileRefused, name + DUVOWiFiHTTPConnection::kAlreadyExistsSuffix);
            if (auto self = weak.lock()) {
                // Cleared before asking for the next: with an empty queue showNextAlert() returns
                // without replacing it, and later duplicates would wait behind an alert already
                // dismissed.
                self->m_alert.reset();
                self->showNextAlert();
            }
        });
    root->addSubview(m_alert);
}

// READER_RESOURCES wins, without a look at whether the folder exists. Otherwise the search climbs
// from the program's folder: for /opt/app/bin/reader it tries /opt/app/bin, /opt/app, /opt and /,
// and takes the first that holds resources/web/index.htm. An empty path means none did.
std::filesystem::path DUVOWifiTransferVCtrl::webFolder()
{
    if (const char* resources = std::getenv("READER_RESOURCES"))
        return std::filesystem::path(resources) / "web";
    std::error_code error;
    // On failure the error is set and the loop below does not run.
    auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (; !error && !folder.empty(); folder = folder.parent_path()) {
        if (std::filesystem::is_regular_file(folder / "resources" / "web" / "index.htm"))
            return folder / "resources" / "web";
        // The parent of the root is the root itself, so without this the loop would not end.
        if (folder == folder.root_path())
            break;
    }
    return {};
}
