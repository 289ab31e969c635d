#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENAccountEntries.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENCopyrightStatementViewController.h"
#include "accountscreens/QENInputMobileNumberViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENMessageVerifyViewController.h"
#include "accountscreens/QENRecoverPasswordHomeViewController.h"
#include "platform/host/Driving.h"
#include "tests/accountscreens/AccountScreenFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

namespace {

class QENPhoneEntryTest : public AccountScreenFixture {
protected:
    void enter(QENPhoneEntryViewController& page, const std::string& text)
    {
        paste(*page.mobileField(), text);
        host.tap(*page.finishButton()->button());
        host.advance(0.5);
    }
    std::shared_ptr<QENCheckIdentifyingCodeViewController> codeScreen() const
    {
        return std::dynamic_pointer_cast<QENCheckIdentifyingCodeViewController>(
            navigation->topViewController());
    }
    // Taps the shown span of a tag in the agreement line, where it is drawn.
    bool tapSpan(QENMarkupLabel& label, const std::string& tag)
    {
        const ui::Rect bounds = label.bounds();
        for (double y = 2; y < bounds.height(); y += 4)
            for (double x = 2; x < bounds.width(); x += 4)
                if (auto offset = label.offsetAt({ x, y }); offset && label.tagAt(*offset) == tag) {
                    const ui::Point origin = label.convertPointTo({ x, y }, nullptr);
                    return host.tap(origin);
                }
        return false;
    }
};

// Spaces are taken out, then exactly 11 characters of a mainland mobile
// number go on to the code screen; everything else is refused with its text.
TEST_F(QENPhoneEntryTest, numberIsCheckedBeforeTheCodeScreenOpens)
{
    const struct {
        const char* typed;
        const char* message; // nothing: the code screen opens
        const char* handedOn;
    } cases[] = { { "138 0013 8000", nullptr, "13800138000" }, { "   ", "请输入手机号码", nullptr },
        { "013800138000", "手机号码位数不对", nullptr }, { "1380013800", "手机号码位数不对", nullptr },
        { "12800138000", "请输入正确的手机号码", nullptr },
        { "19800138000", "请输入正确的手机号码", nullptr },
        { "1380013800\u3000", "请输入正确的手机号码", nullptr } };
    for (bool registration : { false, true }) {
        for (const auto& c : cases) {
            std::shared_ptr<QENPhoneEntryViewController> page;
            if (registration)
                page = show(std::make_shared<QENInputMobileNumberViewController>());
            else
                page = show(std::make_shared<QENMessageVerifyViewController>());
            EXPECT_FALSE(page->finishButton()->enabled());
            enter(*page, c.typed);
            if (c.message) {
                EXPECT_EQ(lastMessage(*page), c.message) << c.typed;
                EXPECT_EQ(navigation->viewControllers().size(), 1u);
                continue;
            }
            auto code = codeScreen();
            ASSERT_TRUE(code) << c.typed;
            EXPECT_EQ(code->phoneNumber(), c.handedOn);
            EXPECT_EQ(page->mobileField()->text(), c.typed); // kept for the way back
        }
    }
    ASSERT_TRUE(testsupport::settleExchanges()); // the last code screen's request may be on its way
    EXPECT_EQ(requestsTo("/clientapi/check/phoneStatus"), 2u); // only the code screens asked
}

// The two titles of the agreement line open the texts the module was given.
TEST_F(QENPhoneEntryTest, agreementLinksOpenTheTexts)
{
    auto page = show(std::make_shared<QENMessageVerifyViewController>());
    screenshot("sms-phone.png");
    const auto& config = QENUserCenterConfig::sharedInstance();
    const std::pair<const char*, const char*> links[]
        = { { "servicesProtocol", "使用协议" }, { "privacyStatement", "隐私声明" } };
    for (const auto& [tag, title] : links) {
        ASSERT_TRUE(tapSpan(*page->agreementLabel(), tag)) << tag;
        host.advance(0.5);
        auto statement
            = std::dynamic_pointer_cast<QENCopyrightStatementViewController>(navigation->topViewController());
        ASSERT_TRUE(statement) << tag;
        EXPECT_EQ(statement->title(), title);
        EXPECT_EQ(statement->textView()->text(),
            std::string(tag) == "servicesProtocol" ? *config.protocol : *config.statement);
        if (std::string(tag) == "servicesProtocol")
            screenshot("agreement.png");
        statement->back();
        host.advance(0.5);
    }
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// With another registration type the page asks first: a registered number
// gets the sheet "该手机号已被注册" ("重新登录", "找回密码", "取消"); "取消"
// leaves the page as it is, "找回密码" pushes the recovery with the page as
// its delegate, "重新登录" goes back to the login screen in the stack. An
// unregistered number goes on to the code screen.
TEST_F(QENPhoneEntryTest, registeredNumberGetsTheSheet)
{
    QENUserCenterConfig::sharedInstance().registerType = 1;
    QENAccountEntries::connect();
    makeAccount(kPhone, "plum cake 3");
    auto login = show(std::make_shared<QENLoginViewController>());
    auto page = std::make_shared<QENInputMobileNumberViewController>();
    page->setDelegate(delegate);
    navigation->pushViewController(page, false);
    host.advance(0.5);
    auto sheetFor = [&](const std::string& number) -> std::shared_ptr<ui::AlertController> {
        enter(*page, number);
        if (!waitFor([&] { return host::topAlert(host) != nullptr; }))
            return nullptr;
        host.advance(0.5);
        return host::topAlert(host);
    };

    auto sheet = sheetFor(kPhone);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "该手机号已被注册");
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::ActionSheet);
    std::vector<std::pair<std::string, ui::AlertActionStyle>> buttons;
    for (const auto& action : sheet->actions())
        buttons.emplace_back(action.title, action.style);
    EXPECT_EQ(buttons,
        (std::vector<std::pair<std::string, ui::AlertActionStyle>> {
            { "重新登录", ui::AlertActionStyle::Default }, { "找回密码", ui::AlertActionStyle::Default },
            { "取消", ui::AlertActionStyle::Cancel } }));
    screenshot("register-sheet.png");
    ASSERT_TRUE(host::chooseAlertButton(host, "取消"));
    host.advance(0.5);
    EXPECT_EQ(host::topAlert(host), nullptr);
    EXPECT_EQ(navigation->topViewController(), page);

    ASSERT_TRUE(sheetFor(kPhone));
    ASSERT_TRUE(host::chooseAlertButton(host, "找回密码"));
    host.advance(0.5);
    auto recovery
        = std::dynamic_pointer_cast<QENRecoverPasswordHomeViewController>(navigation->topViewController());
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->delegate().lock(), std::static_pointer_cast<QENUserCenterProtocol>(page));
    EXPECT_TRUE(messages(*page).empty());
    navigation->popViewController(false);
    host.advance(0.5);

    ASSERT_TRUE(sheetFor(kPhone));
    ASSERT_TRUE(host::chooseAlertButton(host, "重新登录"));
    host.advance(0.5);
    EXPECT_EQ(navigation->topViewController(), login);

    auto fresh = show(std::make_shared<QENInputMobileNumberViewController>());
    enter(*fresh, kNewPhone);
    ASSERT_TRUE(waitFor([&] { return codeScreen() != nullptr; }));
    EXPECT_EQ(codeScreen()->phoneNumber(), kNewPhone);
    EXPECT_EQ(host::topAlert(host), nullptr);
}

} // namespace
