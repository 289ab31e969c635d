// The register page's agreement links open the agreement page, titled by
// the text it shows whatever the register page calls it.
#include "account/session/AccountPageLinks.h"
#include "app/AccountPages.h"
#include "sidemenu/RCProtocolController.h"
#include "tests/app/AppFixture.h"

namespace {

class AgreementPagesTest : public testsupport::AppFixture { };

TEST_F(AgreementPagesTest, theRegisterPagesLinksOpenTheAgreementPage)
{
    AccountPages::connect();
    const auto& make = AccountPageLinks::shared().makeProtocolPage;
    ASSERT_TRUE(make) << "the app fills the agreement page in";
    for (const auto& [type, title] : { std::pair { 2, "kavo服务协议" }, std::pair { 3, "kavo隐私声明" } }) {
        auto page = std::dynamic_pointer_cast<RCProtocolController>(make(type, "注册"));
        ASSERT_TRUE(page) << type;
        page->view(); // loads it
        EXPECT_EQ(page->title(), title);
    }
}

} // namespace
