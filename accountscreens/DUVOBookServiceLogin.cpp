/*
 * Turns a successful book-service reply into the app's logged-in state and builds the button,
 * table, alert and busy indicator that the login and register pages share. A page gives replyTo's
 * block to its request; the reply then goes to the page's own handler while the page lives,
 * otherwise to adoptAfterClose. On success both ways run takeEffect before postLoginSuccess, so
 * listeners find the new user already in place. The functions are static and keep no state of
 * their own.
 */
#include "accountscreens/DUVOBookServiceLogin.h"

#include "account/DUVOApplication.h"
#include "account/session/AccountSession.h"
#include "account/session/LoginModuleAction.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// Stretches only the column and row after the left cap of 12 and top cap of 10.
std::shared_ptr<ui::Image> stretchedLoginImage(const std::string& name)
{
    auto image = ui::Image::named(name);
    if (!image)
        return nullptr;
    constexpr double leftCap = 12, topCap = 10;
    const ui::Size size = image->size();
    // The bottom and right caps are what remains after the fixed cap and one stretching unit: an
    // image 30 wide and 40 high gives right 30 - 12 - 1 = 17 and bottom 40 - 10 - 1 = 29. The max
    // stops a smaller image from producing a negative cap.
    return image->resizable({ topCap, leftCap, std::max(0.0, size.height - topCap - 1),
        std::max(0.0, size.width - leftCap - 1) });
}

} // namespace

void DUVOBookServiceLogin::takeEffect(const DUVOResponse& response, std::int64_t loginStyle)
{
    auto& application = DUVOApplication::sharedApplication();
    application.persistentLoginedUserFromDeruRavaCenter(response.user(), response.balanceAsked());
    // Each store logs what it did not keep; the record answers for this run.
    (void)application.setUserLoginStyle(loginStyle);
    (void)application.setKeyChainData(response);
}

void DUVOBookServiceLogin::postLoginSuccess()
{
    foundation::NotificationCenter::defaultCenter().post(LoginModuleAction::kLoginSuccessNotification);
}

std::string DUVOBookServiceLogin::failureText(const char* prefix, const DUVOResponse& response)
{
    // An absent message and an empty one count the same, so the prefix, which ends in a comma,
    // never stands alone.
    auto message = response.descText();
    return std::string(prefix) + (message && !message->empty() ? *message : std::string(kCheckNetwork));
}

std::size_t DUVOBookServiceLogin::characterCount(const std::string& text)
{
    std::size_t units = 0;
    for (unsigned char byte : text) {
        // Continuation bytes (10xxxxxx) are skipped, so a character counts once, at its lead byte.
        // A lead byte from 0xF0 up starts a four-byte sequence, which UTF-16 holds as two units:
        // one ASCII letter, one three-byte Chinese character and one emoji give 1 + 1 + 2 = 4.
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

void DUVOBookServiceLogin::alert(const std::string& message, std::function<void()> then)
{
    AccountSession::showAlert(message, { { kOk, std::move(then) } });
}

std::shared_ptr<ui::Button> DUVOBookServiceLogin::formButton(const std::string& title)
{
    auto button = ui::Button::make();
    button->setTitle(title, ui::ControlStateNormal);
    button->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
    button->titleLabel()->setFont(ui::Font::systemFont(17));
    auto highlight = stretchedLoginImage("Login_btn_highlight");
    button->setBackgroundImage(stretchedLoginImage("Login_btn_normal"), ui::ControlStateNormal);
    button->setBackgroundImage(highlight, ui::ControlStateHighlighted);
    button->setBackgroundImage(highlight, ui::ControlStateSelected);
    button->setCornerRadius(5);
    button->setClipsToBounds(true);
    return button;
}

std::shared_ptr<ui::Button> DUVOBookServiceLogin::formButton(
    const std::string& title, std::function<void()> action)
{
    auto button = formButton(title);
    // The action must not be empty, as calling an empty std::function throws on the first tap.
    button->addAction(
        [action = std::move(action)](ui::Control&) { action(); }, ui::ControlEventTouchUpInside);
    return button;
}

std::shared_ptr<ui::TableView> DUVOBookServiceLogin::formTable(ui::View& view,
    std::weak_ptr<ui::TableViewDataSource> source, std::weak_ptr<ui::TableViewDelegate> delegate,
    std::function<void()> onTap)
{
    auto table = std::make_shared<ui::TableView>(view.bounds(), ui::TableViewStyle::Plain);
    table->setBackgroundColor(ui::Color::clear());
    table->setDataSource(std::move(source));
    table->setDelegate(std::move(delegate));
    // Callers pass a weak call as onTap: the page owns the table, so a block owning the page would
    // keep both alive.
    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        [onTap = std::move(onTap)](ui::GestureRecognizer&) { onTap(); });
    // Taps on the fields still reach them.
    tap->setCancelsTouchesInView(false);
    table->addGestureRecognizer(tap);
    view.addSubview(table);
    return table;
}

void DUVOBookServiceLogin::setBusy(ui::View& view, ui::Button& button, bool busy)
{
    // Every call with true needs a later one with false, or the button stays disabled.
    button.setEnabled(!busy);
    if (busy)
        ui::ProgressHUD::addTo(view)->show(true);
    else
        ui::ProgressHUD::hideAll(view, true);
}

void DUVOBookServiceLogin::alertFailure(
    const char* prefix, const DUVOResponse& response, std::function<void()> then)
{
    alert(failureText(prefix, response), std::move(then));
}

void DUVOBookServiceLogin::adoptAfterClose(const DUVOResponse& response)
{
    // A refusal is dropped silently here, since the page that would show it is gone.
    if (response.retCode() != 1)
        return;
    // The account style is fixed here, so replyTo suits account logins and registrations but not a
    // QQ login, which handles its own closed-page case.
    takeEffect(response, DUVOApplication::LoginStyleAccount);
    postLoginSuccess();
}
