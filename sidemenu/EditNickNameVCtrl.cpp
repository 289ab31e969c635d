/*
 * Builds a small form and turns a tap on its button into one rename request. viewDidLoad creates
 * the views and viewDidLayoutSubviews places them; downAction checks the input, shows the progress
 * view and sends. A success is written to the session's user and closes the page, while a failure
 * goes through showAlert. The session is updated even if the page was left before the reply, but
 * everything on screen needs the controller alive.
 */
#include "sidemenu/EditNickNameVCtrl.h"

#include "account/DUVOApplication.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "shell/Commons.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/NavigationLook.h"

void EditNickNameVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, "编辑资料");
    view()->setBackgroundColor(ui::Color::rgb(240, 240, 240));
    m_row = std::make_shared<ui::View>();
    m_row->setBackgroundColor(ui::Color::white(1));
    view()->addSubview(m_row);
    m_field = ui::TextField::make();
    m_field->setFont(ui::Font::systemFont(15));
    auto user = DUVOApplication::sharedApplication().user();
    // A placeholder is not text: tapping the button with the field untouched reads an empty string
    // and ends in the empty-name alert, not in a request with the current nickname.
    m_field->setPlaceholder(user && user->nickname ? *user->nickname : "");
    m_row->addSubview(m_field);
    m_downBtn = ui::Button::make();
    m_downBtn->setTitle("确定", ui::ControlStateNormal);
    m_downBtn->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
    m_downBtn->setBackgroundColor(ui::Color::rgb(255, 128, 0));
    m_downBtn->setCornerRadius(4);
    // The controller owns the button, so the button gets it only as a weak target.
    m_downBtn->addTarget(
        std::weak_ptr<EditNickNameVCtrl>(std::static_pointer_cast<EditNickNameVCtrl>(shared_from_this())),
        &EditNickNameVCtrl::downAction, ui::ControlEventTouchUpInside);
    view()->addSubview(m_downBtn);
}

void EditNickNameVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    const double width = view()->bounds().width();
    // With a width of 375 the row covers y 20 to 64 and the button starts at 90, 345 wide, leaving
    // 26 between them. The field's frame is relative to the row, hence its y of 0.
    m_row->setFrame({ 0, 20, width, 44 });
    m_field->setFrame({ 15, 0, width - 30, 44 });
    m_downBtn->setFrame({ 15, 90, width - 30, 44 });
}

void EditNickNameVCtrl::showAlert(const std::string& message, bool clearField)
{
    auto alert = ui::AlertController::make("提示", message);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    alert->addAction({ "确定", ui::AlertActionStyle::Default, [weak, clearField] {
                          auto self = std::dynamic_pointer_cast<EditNickNameVCtrl>(weak.lock());
                          // Only a failed request passes clearField as true. Its field is emptied
                          // and focused again once the alert is confirmed, since downAction had
                          // given up the focus before sending.
                          if (!self || !clearField)
                              return;
                          self->m_field->setText("");
                          self->m_field->becomeFirstResponder();
                      } });
    presentViewController(alert, true);
}

void EditNickNameVCtrl::downAction()
{
    const std::string nickname = m_field->text();
    if (nickname.empty()) {
        showAlert(kEmptyMessage, false);
        return;
    }
    // Leaves before the focus or the progress view is touched, so the typed text stays ready for
    // another tap.
    if (!Commons::isNetworkReachability())
        return;
    m_field->resignFirstResponder();
    // Kept in a member so that the reply can hide it.
    m_hud = ui::ProgressHUD::addTo(*view());
    APNotificationCenter::showHUD(APNotificationCenter::kLoadingText, *view(), m_hud);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::editNickName(nickname), [weak](std::shared_ptr<DUVOResponse> response) {
            auto self = std::dynamic_pointer_cast<EditNickNameVCtrl>(weak.lock());
            // Hidden before the outcome is examined, so success and failure both clear it.
            if (self && self->m_hud)
                self->m_hud->hide(true);
            // A null response counts as a failure, like any code other than 1.
            if (response && response->retCode() == 1) {
                auto& session = DUVOApplication::sharedApplication();
                if (auto user = session.user()) {
                    const User answered = response->user();
                    // Each name is copied only if the reply carries it. A reply with a nickname
                    // but no username changes the first and keeps the stored second, and the
                    // record is saved after both.
                    if (answered.nickname)
                        user->nickname = answered.nickname;
                    if (answered.username)
                        user->username = answered.username;
                    session.persistentUser();
                }
                // nav is null when the page is gone or no longer in a navigation stack, and then
                // nothing is popped.
                if (auto* nav = self ? self->navigationController() : nullptr)
                    nav->popViewController(true);
                return;
            }
            if (!self)
                return;
            const auto message = response ? response->descText() : std::nullopt;
            self->showAlert(std::string(kChangeFailed) + (message ? *message : kCheckNetwork), true);
        });
}
