/*
 * Shows the saved advertisement and refreshes it for later. checkResource restores model and
 * picture from disk and passes them to showAD if they are due; requestAD then fetches the current
 * model, downloadImage writes its picture, and saveModel archives the model last. User defaults
 * carry the state between launches: whether a usable picture exists, the day a once-a-day
 * advertisement was last shown, and the service's modification mark.
 */
#include "app/DUVOScreenAd.h"

#include "app/RCBookViewController.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

#include <cmath>

namespace {

void setBool(const char* key, bool value) { foundation::UserDefaults::standard().setBool(key, value); }

void setString(const char* key, const std::string& value)
{
    foundation::UserDefaults::standard().setString(key, value);
}

std::string today() { return foundation::DateFormatter::format(foundation::Date::now(), "yyyyMMdd"); }

// Absent texts are written as null, so the archive always has the same six keys.
foundation::Value archiveOf(const AdModel& model)
{
    foundation::Value value = foundation::Value::object();
    value[AdModel::kOnline] = model.online;
    value[AdModel::kOffline] = model.offline;
    value[AdModel::kFrequency] = model.frequency;
    value[AdModel::kShowtime] = model.showtime;
    value[AdModel::kImageUrl] = model.image_url ? foundation::Value(*model.image_url) : foundation::Value();
    value[AdModel::kLink] = model.link ? foundation::Value(*model.link) : foundation::Value();
    return value;
}

} // namespace

DUVOScreenAd& DUVOScreenAd::sharedInstance()
{
    static DUVOScreenAd instance;
    return instance;
}

std::filesystem::path DUVOScreenAd::path() const
{
    return foundation::AppHome::documents() / kFolderName / kArchiveName;
}

std::filesystem::path DUVOScreenAd::imagePath() const
{
    return foundation::AppHome::documents() / kFolderName / kImageName;
}

void DUVOScreenAd::getStartWithTouchBlock(TouchBlock block)
{
    m_touchADModelBlock = std::move(block);
    // The saved advertisement is considered only once the first-use value is 1; the request goes
    // out either way.
    if (foundation::UserDefaults::standard().integerForKey(RCBookViewController::kFirstUseKey) == 1)
        checkResource();
    requestAD();
}

std::optional<AdModel> DUVOScreenAd::readArchive(std::shared_ptr<ui::Image>* image) const
{
    auto text = foundation::AtomicFile::read(path());
    if (!text)
        return std::nullopt;
    // Parsing is asked not to throw: damaged text yields a value that isn't an object, and the
    // archive counts as missing.
    auto value = foundation::Value::parse(*text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    AdModel model = AdModel::initWithData(value);
    if (image)
        *image = ui::Image::fromFile(imagePath());
    return model;
}

void DUVOScreenAd::checkResource()
{
    bool exists = foundation::UserDefaults::standard().boolForKey(kImageExistKey);
    std::error_code error;
    // File and flag must both be present. The flag is cleared when the service has no
    // advertisement or a download fails, which retires an archive still on disk.
    if (!std::filesystem::exists(path(), error) || !exists)
        return;
    std::shared_ptr<ui::Image> image;
    auto model = readArchive(&image);
    if (!model || !image)
        return;
    // Kept even if nothing is shown below, because requestAD compares this model's picture address
    // with the new one.
    m_model = model;
    m_image = image;
    // With frequency 1 and a stored day of "20240305", a second launch on 5 March 2024 stops here,
    // and one on 6 March goes on.
    if (model->frequency == 1
        && foundation::UserDefaults::standard().stringForKey(kTodayKey).value_or("") == today())
        return;
    if (!isDateAvailableWithStart(model->online, model->offline))
        return;
    showAD();
}

// Both ends are excluded: for start 100 and end 200, the seconds 101 to 199 pass and 100 and 200
// don't. The current time is rounded down to whole seconds first.
bool DUVOScreenAd::isDateAvailableWithStart(std::int64_t start, std::int64_t end)
{
    auto now = std::int64_t(std::floor(foundation::Date::now().timeIntervalSince1970));
    return now > start && now < end;
}

std::shared_ptr<ScreenAdView> DUVOScreenAd::makeAdView()
{
    long duration = 0;
    // A showtime of 0 means the default of 3, and 5 stays 5; without a model the duration is 0.
    if (m_model)
        duration = m_model->showtime == 0 ? 3 : long(m_model->showtime);
    auto view = ScreenAdView::make(ui::Screen::main().bounds(), duration);
    view->setImage(m_image);
    DUVOScreenAd* self = this; // the one instance lives for the process
    view->passBlock = [self] { self->disMissADView(); };
    view->touchADBlock = [self] {
        if (self->m_touchADModelBlock && self->m_model)
            self->m_touchADModelBlock(*self->m_model);
    };
    return view;
}

void DUVOScreenAd::showAD()
{
    auto window = ui::Application::shared().keyWindow();
    // Returning before the day is recorded leaves a once-a-day advertisement free to appear later
    // the same day.
    if (!window)
        return;
    m_adView = makeAdView();
    window->addSubview(m_adView);
    // Any frequency other than 1 clears the day, so no earlier showing can hold back a later one.
    setString(kTodayKey, m_model && m_model->frequency == 1 ? today() : std::string());
}

void DUVOScreenAd::disMissADView()
{
    auto view = m_adView;
    if (!view)
        return;
    // The closures share ownership of the view, so it outlives the fade. Its alpha goes back to 1
    // only after it has left the window, so it doesn't flash.
    ui::View::animate(
        0.2, [view] { view->setAlpha(0); },
        [view](bool) {
            view->removeFromSuperview();
            view->setAlpha(1);
        });
}

// Expects the picture to be in place already, since success sets the flag that lets checkResource
// use both files. A failed write clears the flag.
bool DUVOScreenAd::saveModel(const AdModel& model)
{
    std::error_code error;
    auto folder = path().parent_path();
    bool ok = foundation::PrivateFiles::makeFolders(folder)
        && foundation::AtomicFile::write(path(), archiveOf(model).dump());
    setBool(kImageExistKey, ok);
    return ok;
}

std::optional<std::string> DUVOScreenAd::lastModified()
{
    return foundation::UserDefaults::standard().stringForKey(kLastModifiedKey);
}

void DUVOScreenAd::storeLastModified(const std::optional<std::string>& modified)
{
    if (modified)
        setString(kLastModifiedKey, *modified);
}

void DUVOScreenAd::requestAD()
{
    // Remembered so that the reply can tell whether reset() ran in the meantime.
    auto generation = m_generation;
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::requestScreenAdInfo(lastModified().value_or("")),
        [this, generation](std::shared_ptr<DUVOResponse> response) {
            if (generation != m_generation || !response || response->retCode() != 1)
                return;
            const foundation::Value* reply = response->objectData();
            const foundation::Value* data = nullptr;
            if (reply) {
                auto it = reply->find("data");
                if (it != reply->end())
                    data = &*it;
            }
            // A successful reply without data means there is no current advertisement: the flag
            // goes off and the files stay, ignored by checkResource.
            if (!data || !data->is_object() || data->empty()) {
                setString(kTodayKey, "");
                setBool(kImageExistKey, false);
                return;
            }
            AdModel next = response->adModel();
            std::optional<std::string> current = m_model ? m_model->image_url : std::nullopt;
            // A different picture counts as a new advertisement, so it may be shown even if the
            // previous one has already had its turn today.
            if (current != next.image_url)
                setString(kTodayKey, "");
            auto modified = reply->find("modified");
            if (modified != reply->end()) {
                if (modified->is_string())
                    storeLastModified(modified->get<std::string>());
                else if (modified->is_number())
                    storeLastModified(modified->is_number_integer()
                            ? std::to_string(modified->get<long long>())
                            : modified->dump());
            }
            // Set before the download starts, because its completion archives m_model.
            m_model = next;
            downloadImage(next.image_url.value_or(""));
        });
}

void DUVOScreenAd::downloadImage(const std::string& url)
{
    if (!foundation::PrivateFiles::makeFolders(path().parent_path()) || url.empty()) {
        setBool(kImageExistKey, false);
        return;
    }
    net::HttpRequest request;
    request.url = url;
    request.downloadTarget = imagePath();
    // The completion captures the client, which keeps it alive until the reply arrives.
    auto client = std::make_shared<net::HttpClient>();
    auto generation = m_generation;
    client->start(request, [this, client, generation](net::HttpResponse response) {
        if (generation != m_generation)
            return;
        if (response.error || !response.isSuccessStatus()) {
            setBool(kImageExistKey, false);
            return;
        }
        // A successful status doesn't prove the file is a picture, so it is decoded before the
        // model is saved.
        auto image = ui::Image::fromFile(imagePath());
        if (!image || !m_model) {
            setBool(kImageExistKey, false);
            return;
        }
        m_image = image;
        saveModel(*m_model);
    });
}

void DUVOScreenAd::reset()
{
    if (m_adView)
        m_adView->removeFromSuperview();
    m_adView = nullptr;
    m_model.reset();
    m_image = nullptr;
    m_touchADModelBlock = nullptr;
    // Replies still on their way carry the old number and are dropped, so they can't refill the
    // state just cleared.
    ++m_generation;
}
