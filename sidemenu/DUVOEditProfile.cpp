/*
 * Shows the user's profile as a grouped table and carries each change back into the session's user
 * record. cellForRow draws from that record, and didSelectRow starts one of four flows: photo,
 * nickname, phone or password. The phone and password flows first pass through openWithLogin and
 * report back through bondSucceeded and resetPassword, which update the record, call
 * persistentUser() and then tell the user or refresh the table. A photo goes from the sheet
 * through pickerAnswered and didFinishPickingImage to the upload, and uploadAnswered ends it.
 * Callbacks that may come late hold the page weakly, except the upload's, which keep it until the
 * answer.
 */
#include "sidemenu/DUVOEditProfile.h"

#include "account/DUVOApplication.h"
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "account/session/AppUserDataManager.h"
#include "account/session/LoginModuleAction.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/NavigationController.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "sidemenu/EditNickNameVCtrl.h"
#include "sidemenu/PhoneBinding.h"
#include "sidemenu/RemoteImage.h"
#include "sidemenu/SideMenuLinks.h"
#include "stats/CountedEvent.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace {

constexpr const char* kProfilePlaceholder = "sidebar_mine_pho";

// Can be null when the session has no user; callers test the result before using it.
std::shared_ptr<User> profileUser() { return DUVOApplication::sharedApplication().user(); }

// The head row: its title and the round avatar at the right.
class HeadTableViewCell : public ui::TableViewCell {
public:
    explicit HeadTableViewCell(const std::string& id)
        : ui::TableViewCell(ui::TableViewCellStyle::Default, id)
    {
    }
    static std::shared_ptr<HeadTableViewCell> make(const std::string& id)
    {
        // Creation has two steps: build() runs on the finished object, and only then are the
        // avatar and the arrow added. Cells should come from make(), because layoutSubviews uses
        // the image without a null check.
        auto cell = std::make_shared<HeadTableViewCell>(id);
        cell->build();
        cell->image = std::make_shared<ui::ImageView>();
        // Half of the 50-point side set in layoutSubviews, so the avatar is round.
        cell->image->setCornerRadius(25);
        cell->image->setClipsToBounds(true);
        cell->contentView()->addSubview(cell->image);
        cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
        return cell;
    }
    void layoutSubviews() override
    {
        ui::TableViewCell::layoutSubviews();
        const auto area = contentView()->bounds();
        // Leaves 8 points at the right and centres the picture vertically: in a content area 73
        // high it starts at 11.5.
        image->setFrame({ area.width() - 58, (area.height() - 50) / 2, 50, 50 });
    }
    std::shared_ptr<ui::ImageView> image;
};

// A title on the left and its value on the right, or one centred action.
class EditProfileCell : public ui::TableViewCell {
public:
    explicit EditProfileCell(const std::string& id)
        : ui::TableViewCell(ui::TableViewCellStyle::Value1, id)
    {
    }
    static std::shared_ptr<EditProfileCell> make(const std::string& id)
    {
        auto cell = std::make_shared<EditProfileCell>(id);
        cell->build();
        // The label exists in every cell of this class and covers the whole content area. It shows
        // only where cellForRow gives it text, and the other rows set it to an empty string.
        cell->centred = std::make_shared<ui::Label>();
        cell->centred->setTextAlignment(ui::TextAlignment::Center);
        cell->centred->setFont(ui::Font::systemFont(15));
        cell->centred->setTextColor(ui::Color::rgb(255, 100, 16));
        cell->contentView()->addSubview(cell->centred);
        return cell;
    }
    void layoutSubviews() override
    {
        ui::TableViewCell::layoutSubviews();
        centred->setFrame(contentView()->bounds());
    }
    std::shared_ptr<ui::Label> centred;
};

} // namespace

std::string DUVOEditProfile::maskedPhone(const std::optional<std::string>& phone)
{
    if (!phone || phone->empty())
        return "未绑定手机号";
    // The length test also protects the substr(7) below, which throws when the string is shorter
    // than 7. At exactly 7 it returns an empty tail. For example, "12345678901" becomes
    // "123***8901", with three stars standing for four hidden digits.
    if (phone->size() < 7)
        return phone->substr(0, 1) + "***";
    return phone->substr(0, 3) + "***" + phone->substr(7);
}

bool DUVOEditProfile::isQQUserName(const std::optional<std::string>& userName)
{
    // rfind with position 0 can only match at the start, so this is a prefix test. Only "qq" and
    // "QQ" count, not mixed case, and a missing name is not a QQ name.
    return userName && (userName->rfind("qq", 0) == 0 || userName->rfind("QQ", 0) == 0);
}

std::shared_ptr<ui::Image> DUVOEditProfile::avatarForUpload(const ui::Image& photo)
{
    const auto size = photo.size();
    // The smallest of the three factors keeps the proportions and fits both sides: 600 x 1200
    // gives min(1, 0.5, 0.25) = 0.25, so 150 x 300. The 1.0 stops small photos from being
    // enlarged, and the inner max avoids dividing by zero for an empty size.
    const double fit = std::min(
        { 1.0, kAvatarSide / std::max(1.0, size.width), kAvatarSide / std::max(1.0, size.height) });
    // Each side is kept at 1 or more, as a very thin photo would otherwise round to nothing: 3000
    // x 1 scales by 0.1, and the height 0.1 rounds to 0.
    const ui::Size scaled { std::max(1.0, std::round(size.width * fit)),
        std::max(1.0, std::round(size.height * fit)) };
    auto out = ui::Image::blank(scaled, 1, true);
    cairo_t* cr = cairo_create(out->surface());
    // White is painted before the photo, so transparent parts of the picture end up white.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    photo.draw(cr, { 0, 0, scaled.width, scaled.height });
    cairo_destroy(cr);
    // Flushing completes any pending drawing, so that the surface's pixels can be read directly
    // afterwards.
    cairo_surface_flush(out->surface());
    return out;
}

void DUVOEditProfile::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, kTitle);
    view()->setBackgroundColor(ui::Color::rgb(240, 240, 240));
    m_tableView = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
    // Each identifier must keep making its own class, because cellForRow casts the dequeued cell
    // with static_pointer_cast, which checks nothing at run time.
    m_tableView->registerCell("HeadCell", [](const std::string& id) { return HeadTableViewCell::make(id); });
    m_tableView->registerCell("Cell", [](const std::string& id) { return EditProfileCell::make(id); });
    auto self = std::static_pointer_cast<DUVOEditProfile>(shared_from_this());
    // Shares the page's ownership and points at the matching base; the delegate below is made the
    // same way.
    m_tableView->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this)));
    m_tableView->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this)));
    view()->addSubview(m_tableView);
}

void DUVOEditProfile::viewWillAppear(bool animated)
{
    DUVOVCtrl::viewWillAppear(animated);
    if (m_tableView)
        m_tableView->reloadData();
}

void DUVOEditProfile::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

int DUVOEditProfile::numberOfSections(ui::TableView&)
{
    auto user = profileUser();
    // A QQ login loses the password section. That is the last one, index 2, so the indexes of the
    // other two keep their meaning in cellForRow and didSelectRow. Without a user there are three
    // sections.
    return isQQUserName(user ? user->username : std::nullopt) ? 2 : 3;
}

int DUVOEditProfile::numberOfRows(ui::TableView&, int section) { return section == 0 ? 3 : 1; }

double DUVOEditProfile::heightForRow(ui::TableView&, ui::IndexPath indexPath)
{
    return indexPath.section == 0 && indexPath.row == 0 ? 73 : 44;
}

std::shared_ptr<ui::TableViewCell> DUVOEditProfile::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto user = profileUser();
    // A default record stands in for a missing user, so the text rows fall back to empty values or
    // the unbound phone text.
    const User shown = user ? *user : User();
    if (indexPath.section == 0 && indexPath.row == 0) {
        auto cell = std::static_pointer_cast<HeadTableViewCell>(table.dequeueReusableCell("HeadCell"));
        cell->textLabel()->setText("头像");
        // The order matters: a photo picked on this page wins over the record's address, so it
        // shows without waiting for the upload. Otherwise the placeholder is used for a missing
        // user, an automatically registered account or an empty address.
        if (m_headImage)
            cell->image->setImage(m_headImage);
        else if (!user || shown.is_auto_register != 0 || !shown.avatarURL || shown.avatarURL->empty())
            remoteimage::load(cell->image, "", kProfilePlaceholder);
        else
            remoteimage::load(cell->image, *shown.avatarURL, kProfilePlaceholder);
        return cell;
    }
    auto cell = std::static_pointer_cast<EditProfileCell>(table.dequeueReusableCell("Cell"));
    // Cells are reused between rows, so everything another row may have changed is set again here:
    // the centred text, the arrow, the selection style and the value's colour.
    cell->centred->setText("");
    cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Default);
    cell->detailTextLabel()->setTextColor(ui::Color::rgb(193, 194, 201));
    if (indexPath.section == 0) {
        cell->textLabel()->setText(indexPath.row == 1 ? "昵称" : "手机号");
        cell->detailTextLabel()->setText(
            indexPath.row == 1 ? shown.nickname.value_or("") : maskedPhone(shown.phone));
        return cell;
    }
    // The user name and password rows have no arrow and no highlight. The password row still acts
    // on a tap, through section 2 in didSelectRow.
    cell->setAccessoryType(ui::TableViewCellAccessory::None);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (indexPath.section == 1) {
        cell->textLabel()->setText("用户名");
        cell->detailTextLabel()->setText(shown.username.value_or(""));
        cell->detailTextLabel()->setTextColor(ui::Color::rgb(51, 51, 51));
    } else {
        // The left and right texts are cleared because a reused cell could still show them under
        // the centred label.
        cell->textLabel()->setText("");
        cell->detailTextLabel()->setText("");
        cell->centred->setText("修改密码");
    }
    return cell;
}

void DUVOEditProfile::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, true);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto self = std::static_pointer_cast<DUVOEditProfile>(shared_from_this());
    // The protocol pointer shares the page's control block, so the weak reference stays valid as
    // long as the page lives and does not extend its life.
    std::weak_ptr<QENUserCenterProtocol> delegate
        = std::shared_ptr<QENUserCenterProtocol>(self, static_cast<QENUserCenterProtocol*>(this));
    if (indexPath.section == 0 && indexPath.row == 0) {
        services::Analytics::event("my_changehead");
        openPhotoSheet();
    } else if (indexPath.section == 0 && indexPath.row == 1) {
        stats::countEvent("my_changenickname");
        if (auto* nav = navigationController())
            nav->pushViewController(std::make_shared<EditNickNameVCtrl>(), true);
    } else if (indexPath.section == 0 && indexPath.row == 2) {
        stats::countEvent("my_changephone");
        openWithLogin([weak] {
            // The login step may finish after the page has gone; then nothing is opened.
            auto page = std::dynamic_pointer_cast<DUVOEditProfile>(weak.lock());
            if (!page)
                return;
            // The user is read again after the login, since the login may have changed it. A user
            // with a non-empty phone gets the bonded screen, anyone else the binding screen.
            auto user = profileUser();
            const bool bound = user && user->phone && !user->phone->empty();
            auto& links = SideMenuLinks::shared();
            auto& make = bound ? links.makeBondedPhone : links.makeBondPhone;
            std::weak_ptr<DUVOEditProfile> owner = page;
            // Both callbacks hold the page weakly. The binding is handed to the page's own
            // m_bindings, so a strong reference here could keep the two alive in a cycle.
            auto binding = std::make_shared<PhoneBinding>(
                [owner](const std::string& result, const std::shared_ptr<ui::ViewController>& screen) {
                    if (auto profile = owner.lock())
                        profile->bondSucceeded(result, profile->inOwnStack(screen.get()));
                },
                weakCall(owner, &DUVOEditProfile::resetPassword));
            // A factory that is not set and one that returns null end the same way, with the
            // not-built notice and no push.
            auto screen = make ? make(binding) : nullptr;
            if (!screen) {
                SideMenuLinks::notBuilt("手机绑定");
                return;
            }
            binding->opened = screen;
            PhoneBinding::keep(page->m_bindings, binding);
            if (auto* nav = page->navigationController())
                nav->pushViewController(screen, true);
        });
    } else if (indexPath.section == 2) {
        stats::countEvent("my_changepassword");
        // The password screen gets the page as its protocol delegate; a new password comes back
        // through resetPassword.
        openWithLogin([weak, delegate] {
            auto page = std::dynamic_pointer_cast<DUVOEditProfile>(weak.lock());
            if (!page)
                return;
            auto& make = SideMenuLinks::shared().makeEditPassword;
            auto screen = make ? make(delegate) : nullptr;
            if (!screen) {
                SideMenuLinks::notBuilt("修改密码");
                return;
            }
            if (auto* nav = page->navigationController())
                nav->pushViewController(screen, true);
        });
    }
}

void DUVOEditProfile::openWithLogin(std::function<void()> open)
{
    // The action is moved into the handler so that it outlives this call. It runs only when the
    // login reports success; otherwise the tap has no further effect.
    LoginModuleAction::sharedAction().gotoLoginOrRegisterWithRootViewControllerCompleteHandler(
        [open = std::move(open)](bool success) {
            if (success)
                open();
        });
}

void DUVOEditProfile::openPhotoSheet()
{
    auto sheet = ui::AlertController::make("", "", ui::AlertControllerStyle::ActionSheet);
    auto weak = weakPage(*this);
    // One lambda serves both sheet actions, each with its own copy. The flag selects the event and
    // the source, and travels on to pickerAnswered.
    auto pick = [weak](bool camera) {
        services::Analytics::event(camera ? "my_changehead_camera" : "my_changehead_picture");
        ui::ImagePicker::pick(camera ? ui::ImagePickerSource::Camera : ui::ImagePickerSource::PhotoLibrary,
            weakCall(weak, [camera](DUVOEditProfile& page, const ui::ImagePicker::Result& result) {
                page.pickerAnswered(camera, result);
            }));
    };
    sheet->addAction({ "拍照", ui::AlertActionStyle::Default, [pick] { pick(true); } });
    sheet->addAction({ "从相册获取", ui::AlertActionStyle::Default, [pick] { pick(false); } });
    sheet->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    presentViewController(sheet, true);
}

void DUVOEditProfile::pickerAnswered(bool camera, const ui::ImagePicker::Result& result)
{
    using Kind = ui::ImagePicker::Result::Kind;
    switch (result.kind) {
    case Kind::Picked:
        didFinishPickingImage(result.image);
        break;
    case Kind::Cancelled:
        break;
    case Kind::Unavailable:
        // The flag is needed here only to say which source could not be opened.
        APNotificationCenter::showMessage(camera ? kNoCamera : kNoPhotoLibrary);
        break;
    case Kind::Unreadable:
        APNotificationCenter::showMessage(kUnreadablePhoto);
        break;
    }
}

void DUVOEditProfile::didFinishPickingImage(const std::shared_ptr<ui::Image>& image)
{
    if (!image)
        return;
    // The scaled copy is both shown and uploaded. It is stored before the reload because
    // cellForRow reads it from m_headImage.
    m_headImage = avatarForUpload(*image);
    if (m_tableView)
        m_tableView->reloadData();
    m_progressHUD = ui::ProgressHUD::addTo(*view());
    APNotificationCenter::showHUD(kUploading, *view(), m_progressHUD);
    auto user = profileUser();
    // The new avatar's link is stored even when the user left before the
    // upload answered.
    HeldPage held(std::static_pointer_cast<DUVOEditProfile>(shared_from_this()));
    // The first callback takes any reply from the service, including a refusal, which
    // uploadAnswered recognises by its code. The second handles a request that failed and ignores
    // the error's details.
    QENUserCenterNetwork::uploadAvatarWithImage(m_headImage, user ? user->cookie : std::nullopt,
        held.reply([](const auto& page, const foundation::Value& reply) { page->uploadAnswered(reply); }),
        held.reply([](const auto& page, const auto&...) { page->finishHud(kUploadFailed); }));
}

void DUVOEditProfile::uploadAnswered(const foundation::Value& reply)
{
    const bool ok
        = foundation::ValueReading::integerForKey(reply, "code") == QENUserCenterNetwork::kCodeSuccess;
    if (!ok) {
        // The service's own message is preferred; a missing or empty one falls back to the general
        // failure text.
        const auto message = foundation::ValueReading::textForKey(reply, "msg");
        finishHud(message && !message->empty() ? *message : kUploadFailed);
        return;
    }
    finishHud(kUploaded);
    AppUserDataManager::sharedManager().saveNewAvatarURL();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The reload is queued on the main queue instead of run in place, so the page is held weakly
    // and looked up again when the task runs.
    foundation::Queue::main().async([weak] {
        if (auto page = std::dynamic_pointer_cast<DUVOEditProfile>(weak.lock()); page && page->m_tableView)
            page->m_tableView->reloadData();
    });
}

void DUVOEditProfile::finishHud(const std::string& text)
{
    // The indicator turns to its text alone, announced like every toast.
    if (m_progressHUD)
        m_progressHUD->hide(false);
    // The progress indicator is dropped and a new one takes over for the text. The new one is not
    // stored, because it hides itself after 0.5 seconds.
    m_progressHUD.reset();
    auto hud = ui::ProgressHUD::addTo(*view());
    APNotificationCenter::showHUD(text, *view(), hud);
    hud->setMode(ui::ProgressHUD::Mode::Text);
    hud->hide(true, 0.5);
}

bool DUVOEditProfile::inOwnStack(const ui::ViewController* screen) const
{
    auto* stack = screen ? screen->navigationController() : nullptr;
    // The first test matters when neither controller is in a stack: two null pointers would
    // compare equal, yet the screen is not on show.
    return stack && stack == navigationController();
}

void DUVOEditProfile::bondSucceeded(const std::string& result, bool shown)
{
    auto user = profileUser();
    // An empty result or a missing user changes nothing, so a stored number is not overwritten
    // with an empty one.
    if (result.empty() || !user)
        return;
    // This writes to the shared record itself, not a copy, and must come before persistentUser()
    // so that the new number is included.
    user->phone = result;
    DUVOApplication::sharedApplication().persistentUser();
    // A binding the user left keeps the number but closes no stack under
    // whatever the user went on to.
    if (auto* nav = shown ? navigationController() : nullptr)
        nav->popToRootViewController(true);
    if (m_tableView)
        m_tableView->reloadData();
    // QENUserInfo holds the phone separately from the user record, so both are updated to stay
    // equal.
    QENUserInfo::sharedInstance().phone = result;
}

void DUVOEditProfile::resetPassword(const std::string& password)
{
    auto user = profileUser();
    // The password is only tested for being empty; it is not stored here.
    if (password.empty() || !user)
        return;
    // What changes in the record is the cookie, taken from QENUserInfo. That object must therefore
    // already hold the new cookie when this method is called.
    user->cookie = QENUserInfo::sharedInstance().cookie;
    DUVOApplication::sharedApplication().persistentUser();
    APNotificationCenter::showMessage("修改成功", 1);
}
