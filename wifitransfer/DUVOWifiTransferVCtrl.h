// DUVOWifiTransferVCtrl is the Wi-Fi transfer page: while it lives it runs the
// upload server on the local network's address (only there, and only then),
// shows the address to type into a browser and the network it is on, and
// counts the files received and refused since the browser last loaded the
// page. Results arrive as "wifiUrlConnectNotification" from the connections'
// threads and are shown on the main queue.
#pragma once

#include "wifitransfer/WifiTransferAlertView.h"

#include "shellui/DUVOBaseVCtrl.h"

#include "platform/foundation/Observation.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpServer.h"
#include "platform/net/NetworkLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class DUVOWifiTransferVCtrl : public DUVOVCtrl {
public:
    static constexpr const char* kTitle = "WiFi传书";
    static constexpr const char* kServiceType = "_http._tcp.";
    static constexpr const char* kNotFound = "Not Found";
    static constexpr const char* kNoWifiState = "WiFi服务未启用";
    static constexpr const char* kNoWifiName = "请确认您的iPhone处于WiFi连接";
    static constexpr const char* kNoWifiPrompt = "状态后重新访问本页面";
    static constexpr const char* kTypeAddress = "在电脑浏览器地址栏输入";
    static constexpr const char* kConnectedWifiName = "已连接WiFi名称为";
    static constexpr const char* kWiredNetwork = "已连接有线网络";
    static constexpr const char* kTransferSuccessEvent = "wifi_book_transform_success";
    static constexpr const char* kBrowserConnected = "已连接请传书，上传过程中请勿关闭本页面";
    static constexpr const char* kDuplicateTitle = "提示";
    static constexpr const char* kDuplicateMessage = "传送失败，本地已有同名文件";
    static constexpr const char* kDuplicateButton = "取消";
    static constexpr const char* kLinkImage = "wifiLink";
    static constexpr const char* kLinkSuccessImage = "wifiLinkSuccess";

    enum ViewState : int { NoWifi = 1, ServerRunning = 2, BrowserConnected = 3, TransferFinished = 4 };

    // What network an interface is on; it may block, and runs off the main queue.
    using NetworkLookup = std::function<net::NetworkLink(const std::string& interfaceName)>;

    explicit DUVOWifiTransferVCtrl(
        NetworkLookup lookup = [](const std::string& name) { return net::NetworkLink::lookup(name); });
    ~DUVOWifiTransferVCtrl() override;

    void loadView() override;
    void viewDidLoad() override;

    void setupWifi();
    // The name of the Wi-Fi network the server is on, or "Not Found".
    std::string getCurrentWifiName() const;
    void wifiConnectAction(const foundation::Value& info);
    void updateViewData(int state);

    // The upload page's folder: $READER_RESOURCES/web, else resources/web of the checkout.
    static std::filesystem::path webFolder();

    net::HttpServer* httpServer() const { return m_httpServer.get(); }
    int successNum() const { return m_successNum; }
    int failNum() const { return m_failNum; }
    bool isSuccess() const { return m_isSuccess; }
    const std::string& transferFileName() const { return m_transferFileName; }
    // The address the page shows, e.g. "http://192.168.1.5:8090".
    std::string addressText() const;
    const std::shared_ptr<ui::Label>& fileStateNumber() const { return m_fileStateNumber; }
    const std::shared_ptr<ui::Label>& fileState() const { return m_fileState; }
    const std::shared_ptr<ui::Label>& wifiNameLabel() const { return m_wifiNameLabel; }
    const std::shared_ptr<ui::Label>& wifiAddressLabel() const { return m_wifiAddressLabel; }
    const std::shared_ptr<ui::Label>& promptLabel() const { return m_promptLabel; }
    const std::shared_ptr<ui::ImageView>& wifiStateImgv() const { return m_wifiStateImgv; }
    const std::shared_ptr<ui::ImageView>& linkBgImgV() const { return m_linkBgImgV; }
    std::shared_ptr<WifiTransferAlertView> alertView() const { return m_alert; }

private:
    void showDuplicateAlert(const std::string& name);
    void showNextAlert();
    void lookUpNetwork();
    // What the name line says while the server runs; empty until the network is known.
    std::string networkText() const;

    std::unique_ptr<net::HttpServer> m_httpServer;
    std::string m_listenAddress;
    std::string m_interfaceName;
    NetworkLookup m_lookup;
    std::optional<net::NetworkLink> m_network;
    std::shared_ptr<ui::ImageView> m_wifiStateImgv;
    std::shared_ptr<ui::ImageView> m_linkBgImgV;
    std::shared_ptr<ui::Label> m_fileStateNumber;
    std::shared_ptr<ui::Label> m_fileState;
    std::shared_ptr<ui::Label> m_wifiNameLabel;
    std::shared_ptr<ui::Label> m_wifiAddressLabel;
    std::shared_ptr<ui::Label> m_promptLabel;
    int m_successNum = 0;
    int m_failNum = 0;
    bool m_isSuccess = false;
    std::string m_transferFileName;
    foundation::Observation m_observation;
    std::deque<std::string> m_pendingAlerts;
    std::shared_ptr<WifiTransferAlertView> m_alert;
};
