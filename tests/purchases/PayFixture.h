// PayFixture: the shop of the book stand-in (tests/reader/ShopFixture.h) with
// the purchase sheets registered, a key window on the headless host, the
// reader's settings row, and recorders of the sheets' answers and events.
#pragma once

#include "platform/host/HeadlessHost.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "purchases/PurchaseSheetFactory.h"
#include "reader/PurchaseSheets.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/reader/ShopFixture.h"

#include <optional>

class PayFixture : public ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        testsupport::usePhoneScreen();
        window = host.keyWindow();
        PurchaseSheetFactory::install();
    }
    void TearDown() override
    {
        window.reset();
        ui::Application::shared().reset();
        PurchaseSheets::setShared(nullptr);
        ShopFixture::TearDown();
    }
    PurchaseSheets& sheets() { return *PurchaseSheets::shared(); }
    // The chapter's offer as the reader keeps it.
    foundation::Value offerFor(const std::shared_ptr<ChapterInfo>& chapter)
    {
        foundation::Value offer;
        downloads().chapterPurchaseInfo(
            chapter, [&](const foundation::Value& reply) { offer = reply; }, false, nullptr);
        EXPECT_TRUE(waitFor([&] { return !offer.is_null(); }));
        return offer;
    }
    foundation::Value batchOfferFor(const std::shared_ptr<ChapterInfo>& chapter, long count)
    {
        foundation::Value offer;
        downloads().batchChapterInfo(
            chapter, count, [&](const foundation::Value& reply) { offer = reply; }, nullptr);
        EXPECT_TRUE(waitFor([&] { return !offer.is_null(); }));
        return offer;
    }
    // The sheets' answers, in order.
    PostedNotifications answers { { PurchaseSheets::kDownloadChapterEventNotification } };
    std::vector<std::string> events() const
    {
        std::vector<std::string> all;
        for (auto& posted : answers.posted)
            all.push_back(posted.userInfo.value(PurchaseSheets::kEventKey, ""));
        return all;
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    services::Analytics::Recorder counted;
};
