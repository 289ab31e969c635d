#include "purchases/DUVOBindingPhoneVCtrl.h"

#include "account/DUVOApplication.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/Queue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "shellui/NavigationLook.h"

namespace {

constexpr double kRewardPictureSide = 88;
constexpr double kRewardButtonWidth = 200;
constexpr double kRewardButtonHeight = 44;

const ui::Color kRewardButtonColor = ui::Color::fromHex(0xff9f51);
const ui::Color kRewardButtonPressedColor = ui::Color::fromHex(0xdf8a42);

} // namespace

void DUVOBindingPhoneVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    setTitle(kTitle);
    NavigationLook::customNavigationTitle(*this, title());
    view()->setBackgroundColor(ui::Color::rgb(245, 245, 245));

    m_picture = std::make_shared<ui::View>();
    m_picture->setBackgroundColor(kRewardButtonColor);
    m_picture->setCornerRadius(kRewardPictureSide / 2);
    auto gift = std::make_shared<ui::ImageView>(ui::Image::named("sidebar_list_gift_icon"));
    gift->setContentMode(ui::ContentMode::ScaleAspectFit);
    gift->setFrame(
        { kRewardPictureSide / 4, kRewardPictureSide / 4, kRewardPictureSide / 2, kRewardPictureSide / 2 });
    m_picture->addSubview(gift);
    view()->addSubview(m_picture);

    m_tipsLable = std::make_shared<ui::Label>();
    m_tipsLable->setFont(ui::Font::systemFont(15));
    m_tipsLable->setTextColor(ui::Color::rgb(80, 80, 80));
    m_tipsLable->setTextAlignment(ui::TextAlignment::Center);
    m_tipsLable->setHidden(true);
    view()->addSubview(m_tipsLable);

    m_rewardButton = ui::Button::make();
    m_rewardButton->setTitle(kButtonTitle, ui::ControlStateNormal);
    m_rewardButton->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
    m_rewardButton->setCornerRadius(5);
    m_rewardButton->setClipsToBounds(true);
    m_rewardButton->setBackgroundImage(
        ui::Image::filled(kRewardButtonColor, { 1, 1 }), ui::ControlStateNormal);
    m_rewardButton->setBackgroundImage(
        ui::Image::filled(kRewardButtonPressedColor, { 1, 1 }), ui::ControlStateHighlighted);
    m_rewardButton->setHidden(true);
    m_rewardButton->addTarget(std::weak_ptr<DUVOBindingPhoneVCtrl>(
                                  std::static_pointer_cast<DUVOBindingPhoneVCtrl>(shared_from_this())),
        &DUVOBindingPhoneVCtrl::getReward, ui::ControlEventTouchUpInside);
    view()->addSubview(m_rewardButton);
}

void DUVOBindingPhoneVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    const double width = view()->bounds().width();
    m_picture->setFrame({ (width - kRewardPictureSide) / 2, 60, kRewardPictureSide, kRewardPictureSide });
    m_tipsLable->setFrame({ 15, 170, width - 30, 22 });
    m_rewardButton->setFrame(
        { (width - kRewardButtonWidth) / 2, 216, kRewardButtonWidth, kRewardButtonHeight });
}

std::shared_ptr<ui::ProgressHUD> DUVOBindingPhoneVCtrl::showIndicator(bool square)
{
    auto window = ui::Application::shared().keyWindow();
    if (!window)
        return nullptr;
    auto hud = ui::ProgressHUD::addTo(*window);
    hud->setLabelText("");
    hud->setDimsBackground(false);
    hud->setSquare(square);
    hud->show(true);
    return hud;
}

void DUVOBindingPhoneVCtrl::viewWillAppear(bool animated)
{
    DUVOVCtrl::viewWillAppear(animated);
    // One question at a time: a page shown again while it waits asks once.
    if (m_asking)
        return;
    m_asking = true;
    m_infoHUD = showIndicator(true);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto hud = m_infoHUD;
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::bindingPhoneInfo(), [weak, hud](std::shared_ptr<DUVOResponse> response) {
            if (hud)
                hud->hide(true);
            foundation::Queue::main().async([weak, response] {
                auto self = std::dynamic_pointer_cast<DUVOBindingPhoneVCtrl>(weak.lock());
                if (!self)
                    return;
                self->m_asking = false;
                self->m_infoHUD.reset();
                if (response)
                    self->showInfo(*response);
            });
        });
}

void DUVOBindingPhoneVCtrl::showInfo(const DUVOResponse& response)
{
    if (response.error()) {
        // Nothing is known of the reward: the state stays as it was.
        m_rewardButton->setHidden(true);
        m_tipsLable->setText(kNetworkErrorText);
        m_tipsLable->setHidden(false);
        return;
    }
    if (response.retCode() == 1) {
        m_tipsLable->setText(kRewardOpenText);
        m_tipsLable->setHidden(false);
        m_rewardButton->setHidden(false);
        return;
    }
    showTaken(true);
}

void DUVOBindingPhoneVCtrl::getReward()
{
    auto hud = showIndicator(false);
    m_rewardButton->setEnabled(false);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::bindingPhoneReward(), [weak, hud](std::shared_ptr<DUVOResponse> response) {
            auto self = std::dynamic_pointer_cast<DUVOBindingPhoneVCtrl>(weak.lock());
            if (hud) {
                if (response && !response->error() && response->retCode() == 1) {
                    hud->hide(true);
                } else {
                    const bool answered = response && !response->error();
                    hud->setMode(ui::ProgressHUD::Mode::Text);
                    hud->setLabelText(answered ? kNotCollectedText : kNetworkErrorText);
                    hud->hide(true, kMessageSeconds);
                }
            }
            if (self && response)
                self->showReward(*response);
        });
}

void DUVOBindingPhoneVCtrl::showReward(const DUVOResponse& response)
{
    m_rewardButton->setEnabled(true);
    if (response.error()) {
        // Not an answer of the service: the button stays for another try.
        return;
    }
    showTaken(response.retCode() == 1);
}

void DUVOBindingPhoneVCtrl::showTaken(bool clearReward)
{
    m_rewardButton->setHidden(true);
    m_tipsLable->setText(kRewardTakenText);
    m_tipsLable->setHidden(false);
    if (!clearReward)
        return;
    auto& session = DUVOApplication::sharedApplication();
    if (auto user = session.user()) {
        user->phone_reward = 0;
        session.persistentUser();
    }
}
