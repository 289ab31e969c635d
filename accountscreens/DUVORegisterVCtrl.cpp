/*
 * Runs a registration form whose four rows are user name, password, confirmation and captcha, and
 * logs the new user in on success. The captcha is fetched each time the page appears, when the
 * user asks for another and after a refused registration. registerAction sends the fields only if
 * checkFields finds no problem, and registerReplied ends the busy state and handles the result.
 * field(row) is the common way to the inputs and works once viewDidLoad has made the cells. Two
 * pieces of state guard the requests: m_registering blocks a second registration, and
 * m_captchaGeneration discards outdated images.
 */
#include "accountscreens/DUVORegisterVCtrl.h"

#include "account/DUVOApplication.h"
#include "account/session/AccountPageLinks.h"
#include "accountscreens/DUVOAccountCells.h"
#include "accountscreens/DUVOBookServiceLogin.h"
#include "accountscreens/QENMarkupLabel.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/Log.h"
#include "platform/net/CookieJar.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "shell/Commons.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"

#include <random>

namespace {

constexpr double kRegisterPageMargin = 15;
constexpr double kRegisterPageTableTop = 15;
constexpr double kRegisterPageButtonGap = 25;
constexpr double kRegisterPageButtonHeight = 44;
constexpr double kRegisterPageNoticeGap = 12;
constexpr double kRegisterPageNoticeHeight = 40; // two lines: the line is wider than the phone
constexpr double kRegisterPageCaptchaTimeoutSeconds = 30;

} // namespace

std::string DUVORegisterVCtrl::captchaAddress(std::uint32_t nonce)
{
    std::string base = DUVONetworkAPIClient::baseURL();
    // Trailing slashes are removed one by one, so exactly one slash stands before index.php
    // whether the base ends in none, one or several. The check for empty must come first, as
    // back() on an empty string is undefined.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // The nonce changes the address from one fetch to the next, so a cached image is not taken for
    // a new captcha.
    return base + "/index.php?c=login&a=captcha&_=" + std::to_string(nonce);
}

void DUVORegisterVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(0xf2, 0xf2, 0xf2));
    NavigationLook::customNavigationTitle(*this, kTitle);
    auto self = std::static_pointer_cast<DUVORegisterVCtrl>(shared_from_this());
    std::weak_ptr<DUVORegisterVCtrl> weak = self;

    // The first two placeholders are also the texts checkFields returns for an empty field, so a
    // changed text changes in both places.
    const char* placeholders[] = { kUserNameMissing, kPasswordMissing, kConfirmPlaceholder };
    for (int row = 0; row < 3; ++row) {
        m_cells[row] = DUVORegisterCell::make();
        m_cells[row]->textField()->setPlaceholder(placeholders[row]);
        // Row 0, the user name, stays readable; rows 1 and 2, the password and its confirmation,
        // are masked.
        m_cells[row]->textField()->setSecureTextEntry(row > 0);
    }
    m_validateCell = DUVORegisterValidateCell::make();
    m_validateCell->textField()->setPlaceholder(kCaptchaMissing);
    m_validateCell->changeBtn()->addTarget(
        weak, &DUVORegisterVCtrl::changeImageAction, ui::ControlEventTouchUpInside);
    // This loop reaches row 3 through field(), which returns null until the validate cell exists,
    // so it has to follow the cell's creation.
    for (int row = 0; row < 4; ++row) {
        field(row)->setReturnKeyType(ui::ReturnKeyType::Next);
        field(row)->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    }

    m_tableView = DUVOBookServiceLogin::formTable(
        *view(), self, self, weakCall(weak, &DUVORegisterVCtrl::hiddeKeyboardAction));
    m_registerBtn = DUVOBookServiceLogin::formButton(
        kRegisterTitle, weakCall(weak, &DUVORegisterVCtrl::registerAction));
    m_noticeLabel = std::make_shared<QENMarkupLabel>();
    m_noticeLabel->setNumberOfLines(0);
    const ui::Color linkColor = ui::Color::rgb(255, 159, 81);
    // Makes the tap action of one agreement link. The markup tags in kNotice choose it: the text
    // inside help opens type 2, the text inside settings type 3.
    auto agreement = [weak](int type) {
        return weakCall(weak, [type](DUVORegisterVCtrl& page) { page.openAgreement(type); });
    };
    m_noticeLabel->setMarkup(kNotice,
        { { "body", { ui::Font::systemFont(13), ui::Color::rgb(0x66, 0x66, 0x66), nullptr } },
            { "help", { std::nullopt, linkColor, agreement(2) } },
            { "settings", { std::nullopt, linkColor, agreement(3) } } });
    // The height is the sum of what viewDidLayoutSubviews stacks in it: 25 + 44 + 12 + 40 = 121.
    // The notice starts at 25 + 44 + 12 = 81 and ends exactly at the footer's edge, so a new part
    // must be added in both places.
    auto footer = std::make_shared<ui::View>(ui::Rect { 0, 0, view()->bounds().width(),
        kRegisterPageButtonGap + kRegisterPageButtonHeight + kRegisterPageNoticeGap
            + kRegisterPageNoticeHeight });
    footer->addSubview(m_registerBtn);
    footer->addSubview(m_noticeLabel);
    m_tableView->setTableFooterView(footer);
}

void DUVORegisterVCtrl::viewDidAppear(bool animated)
{
    DUVOVCtrl::viewDidAppear(animated);
    // This also runs when the user comes back from an agreement page, so the captcha on show is
    // then replaced by a new one.
    changeImageAction();
}

void DUVORegisterVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    m_tableView->setFrame(bounds);
    m_tableView->setContentInset({ kRegisterPageTableTop, 0, 0, 0 });
    const double width = bounds.width() - 2 * kRegisterPageMargin;
    m_registerBtn->setFrame(
        { kRegisterPageMargin, kRegisterPageButtonGap, width, kRegisterPageButtonHeight });
    m_noticeLabel->setFrame(
        { kRegisterPageMargin, kRegisterPageButtonGap + kRegisterPageButtonHeight + kRegisterPageNoticeGap,
            width, kRegisterPageNoticeHeight });
}

int DUVORegisterVCtrl::numberOfRows(ui::TableView&, int) { return 4; }

std::shared_ptr<ui::TableViewCell> DUVORegisterVCtrl::cellForRow(ui::TableView&, ui::IndexPath indexPath)
{
    // Rows from 3 up get the captcha cell and a negative row is raised to 0, so the array of three
    // is never indexed out of range. field() maps rows the same way.
    if (indexPath.row >= 3)
        return m_validateCell;
    return m_cells[std::max(0, indexPath.row)];
}

std::shared_ptr<ui::TextField> DUVORegisterVCtrl::field(int row) const
{
    if (row >= 3)
        return m_validateCell ? m_validateCell->textField() : nullptr;
    return m_cells[std::max(0, row)] ? m_cells[std::max(0, row)]->textField() : nullptr;
}

bool DUVORegisterVCtrl::textFieldShouldReturn(ui::TextField& current)
{
    // Return moves down the rows; in the last one it only hides the keyboard.
    for (int row = 0; row < 3; ++row) {
        // Fields are matched by address. Row 3 is left out of the loop, so the captcha field falls
        // through to the code that hides the keyboard.
        if (field(row).get() == &current) {
            field(row + 1)->becomeFirstResponder();
            return true;
        }
    }
    current.resignFirstResponder();
    return true;
}

void DUVORegisterVCtrl::hiddeKeyboardAction()
{
    for (int row = 0; row < 4; ++row)
        field(row)->resignFirstResponder();
}

void DUVORegisterVCtrl::openAgreement(int type)
{
    // The page factory is supplied from elsewhere and may be unset or return null. Either case,
    // like a missing navigation controller, ends in a short message instead of a push.
    const auto& make = AccountPageLinks::shared().makeProtocolPage;
    auto page = make ? make(type, kTitle) : nullptr;
    if (!page || !navigationController()) {
        APNotificationCenter::showMessage(kPageNotOpen, 1);
        return;
    }
    navigationController()->pushViewController(page, true);
}

void DUVORegisterVCtrl::changeImageAction()
{
    // Each fetch takes the next number and its reply counts only while that number is still the
    // latest. If fetch 4 is under way when fetch 5 starts, reply 4 is dropped whether it arrives
    // before or after reply 5, so the picture belongs to the newest request.
    const int generation = ++m_captchaGeneration;
    // Seeded once per run and shared by all instances of the page, so opening the page again does
    // not restart the sequence.
    static std::mt19937 random { std::random_device {}() };
    net::HttpRequest request;
    request.url = captchaAddress(static_cast<std::uint32_t>(random()));
    request.timeoutSeconds = kRegisterPageCaptchaTimeoutSeconds;
    std::weak_ptr<DUVORegisterVCtrl> weak = std::static_pointer_cast<DUVORegisterVCtrl>(shared_from_this());
    // The session lives on in its task; the common cookie store keeps the captcha's cookie.
    net::HttpClient session(net::CookieJar::shared());
    session.start(std::move(request), [weak, generation](net::HttpResponse response) {
        auto page = weak.lock();
        if (!page || generation != page->m_captchaGeneration)
            return;
        // The image stays null after an error or an unsuccessful status and is set all the same.
        // That removes the old picture, so the user does not type a captcha that has been
        // replaced.
        std::shared_ptr<ui::Image> image;
        if (!response.error && response.isSuccessStatus())
            image = ui::Image::fromData(
                std::vector<unsigned char>(response.body.begin(), response.body.end()), 2);
        else if (response.error)
            foundation::Log::warning("Captcha not fetched: " + response.error->domain + " "
                + std::to_string(response.error->code));
        page->m_validateCell->iconImgv()->setImage(image);
        ++page->m_captchasShown;
    });
}

// Checks the rows from top to bottom and returns the first problem, so the user sees one message
// at a time. Lengths are in UTF-16 units: a name of one Chinese character counts 1 and is refused,
// two count 2 and pass. With the password "12345" the length is reported even if the confirmation
// differs too.
std::optional<std::string> DUVORegisterVCtrl::checkFields() const
{
    const std::string userName = field(0)->text();
    const std::string password = field(1)->text();
    const auto userNameLength = DUVOBookServiceLogin::characterCount(userName);
    const auto passwordLength = DUVOBookServiceLogin::characterCount(password);
    if (userName.empty())
        return kUserNameMissing;
    if (userNameLength < 2 || userNameLength > 16)
        return kUserNameLength;
    if (password.empty())
        return kPasswordMissing;
    if (passwordLength < 6 || passwordLength > 16)
        return kPasswordLength;
    if (password != field(2)->text())
        return kPasswordsDiffer;
    // Only an empty captcha is caught here; whether the text matches the picture is decided by the
    // service.
    if (field(3)->text().empty())
        return kCaptchaMissing;
    return std::nullopt;
}

void DUVORegisterVCtrl::registerAction()
{
    // Leaving here, before the checks, means that a repeated call during a request shows no alert.
    if (m_registering)
        return;
    if (auto problem = checkFields()) {
        DUVOBookServiceLogin::alert(*problem);
        return;
    }
    // Without a network the reachability test has shown its own message.
    if (!Commons::isNetworkReachability())
        return;
    hiddeKeyboardAction();
    // Set once nothing can return early any more, and before sending; registerReplied is the only
    // place that resets it.
    m_registering = true;
    DUVOBookServiceLogin::setBusy(*view(), *m_registerBtn, true);
    std::weak_ptr<DUVORegisterVCtrl> weak = std::static_pointer_cast<DUVORegisterVCtrl>(shared_from_this());
    net::HttpClient session(net::CookieJar::shared());
    // The request runs in the session made above, not in the shared client's, from which only the
    // timeout is taken.
    DUVONetworkAPIClient::send(session,
        DUVORequest::accountkavoRegisterUsername(field(0)->text(), field(1)->text(), field(3)->text()),
        DUVONetworkAPIClient::sharedClient().timeoutInterval(),
        DUVOBookServiceLogin::replyTo(weak, &DUVORegisterVCtrl::registerReplied));
}

void DUVORegisterVCtrl::registerReplied(const DUVOResponse& response)
{
    // Reset for both outcomes, so a refused registration can be sent again.
    m_registering = false;
    DUVOBookServiceLogin::setBusy(*view(), *m_registerBtn, false);
    if (response.retCode() != 1) {
        std::weak_ptr<DUVORegisterVCtrl> weak
            = std::static_pointer_cast<DUVORegisterVCtrl>(shared_from_this());
        DUVOBookServiceLogin::alertFailure(DUVOBookServiceLogin::kRegisterFailed, response, [weak] {
            if (auto page = weak.lock()) {
                // Once the alert is closed the typed captcha is emptied and a new picture fetched,
                // as the two belong together. The user name and both passwords stay.
                page->field(3)->setText("");
                page->changeImageAction();
            }
        });
        return;
    }
    // A registration counts as an account login, so the new user needs no separate login. The
    // record is in place before the page closes and before the announcement.
    DUVOBookServiceLogin::takeEffect(response, DUVOApplication::LoginStyleAccount);
    if (auto navigation = navigationController())
        navigation->popToRootViewController(true);
    DUVOBookServiceLogin::postLoginSuccess();
}
