// DUVOWiFiHTTPConnection handles one browser request to the Wi-Fi transfer's
// server, on that connection's thread: GET "/" serves the upload page and
// tells the page a browser arrived; POST "/?action=addBook" streams each file
// part of a multipart body into Documents/WiFiBook/<name> and puts the book on
// the shelf. A file is reported received and added only once its part ended;
// a refused, failed or cut-off part leaves no file behind and is reported as
// refused. Results go out as "wifiUrlConnectNotification".
#pragma once

#include "platform/net/HttpConnection.h"
#include "platform/net/MultipartParser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class DUVOWiFiHTTPConnection : public net::HttpConnection, private net::MultipartParser::Delegate {
public:
    static constexpr const char* kNotification = "wifiUrlConnectNotification";
    static constexpr const char* kStateKey = "WiFiNotification";
    static constexpr const char* kFileNameKey = "TransferFileName";
    static constexpr const char* kAlreadyExistsSuffix = "已存在"; // "%@已存在"
    static constexpr const char* kAddBookPath = "/?action=addBook";
    enum TransferState : int { PageLoaded = 0, FileReceived = 1, FileRefused = 2 };

    // Shows the duplicate-name alert for a name; whoever shows it posts the
    // refusal ("%@已存在") once the alert is dismissed.
    using DuplicateHandler = std::function<void(const std::string& name)>;

    DUVOWiFiHTTPConnection(DuplicateHandler duplicateHandler, std::uint64_t maxFileBytes);
    ~DUVOWiFiHTTPConnection() override;

    // Posts the notification with {"WiFiNotification": state, "TransferFileName": name} as its object.
    static void postNotification(int state, const std::string& name);

    bool supportsMethod(const std::string& method, const std::string& path) override;
    bool expectsRequestBodyFromMethod(const std::string& method, const std::string& path) override;
    void prepareForBodyWithSize(std::optional<std::uint64_t> size) override;
    void processBodyData(std::span<const char> data) override;
    void finishBody() override;
    void bodyRefused() override;
    net::HttpServerResponse responseForMethod(const std::string& method, const std::string& path) override;
    void requestDidEnd(bool completed) override;

private:
    bool isAddBook(const std::string& method) const;
    void partBegan(const net::MultipartParser::Headers& headers) override;
    void partData(std::span<const char> data) override;
    void partEnded(const net::MultipartParser::Headers& headers) override;
    // Closes and deletes the open file and reports the name refused.
    void failStoreFile(const std::string& why);
    void releaseName();

    DuplicateHandler m_duplicateHandler;
    std::uint64_t m_maxFileBytes;
    std::optional<std::string> m_boundary;
    std::unique_ptr<net::MultipartParser> m_parser;
    int m_folder = -1; // Documents/WiFiBook while a file is open
    int m_storeFile = -1;
    std::string m_fileName; // of the open file, or of the name this request holds
    bool m_holdsName = false;
    std::uint64_t m_written = 0;
    bool m_tooLarge = false;
};
