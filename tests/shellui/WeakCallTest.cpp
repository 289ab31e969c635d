// What the blocks of WeakCall.h hand their page, what they drop, and which of
// them keep the page alive: a page owns its timers, links and observers, so a
// block that held it strongly would keep it for ever.
#include "shellui/WeakCall.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Stands for a gesture's recogniser, which the block hands on by reference.
struct Recogniser { };

// As with the controllers, the base owns the weak self and the page is derived.
struct Base : std::enable_shared_from_this<Base> {
    virtual ~Base() = default;
};

struct Page : Base {
    Recogniser* tappedBy = nullptr;
    double frameTime = 0;
    int refreshes = 0;
    std::function<void(double)> link; // the page owns its link, as a page owns its timers

    void tapped(Recogniser& recogniser) { tappedBy = &recogniser; }
    void frame(double now) { frameTime = now; }
    void refresh() { ++refreshes; }
    void setAnimated(bool) { }
    void setCount(int) { }
    void setName(const std::string&) { }
};

using Weak = std::weak_ptr<Page>;
template <class Action, class Signature>
constexpr bool makes
    = std::is_constructible_v<std::function<Signature>, decltype(weakCall(Weak(), Action()))>;

// A block whose arguments would reach the page only by a narrowing conversion
// is refused where it is made, like one the page cannot take at all.
static_assert(makes<decltype(&Page::frame), void(double)>);
static_assert(makes<decltype(&Page::frame), void(float)>, "a float widens to a double");
static_assert(makes<decltype(&Page::tapped), void(Recogniser&)>);
static_assert(makes<decltype(&Page::refresh), void(double)>, "a member taking nothing drops the time");
static_assert(makes<decltype(&Page::setName), void(const char*)>);
static_assert(!makes<decltype(&Page::setAnimated), void(double)>, "a display link's time is no bool");
static_assert(!makes<decltype(&Page::setCount), void(double)>, "a time is no count");
static_assert(!makes<decltype(&Page::setCount), void(long)>, "a long may not fit an int");
static_assert(!makes<decltype(&Page::setAnimated), void(Recogniser*)>, "a pointer is no bool");
static_assert(!makes<decltype(&Page::tapped), void(double)>, "neither the time nor the page alone");
static_assert(!makes<void (*)(Page&, bool), void(double)>, "a function is held to its signature too");
static_assert(
    !std::is_invocable_v<decltype(weakCall(Weak(), [](Page&, bool) {})), double>, "and so is a callable");

TEST(WeakCallTest, theMemberGetsTheBlocksOwnArgumentsOrThePageAlone)
{
    auto page = std::make_shared<Page>();
    auto weak = weakPage(*page);

    Recogniser recogniser;
    std::function<void(Recogniser&)> gesture = weakCall(weak, &Page::tapped);
    gesture(recogniser);
    EXPECT_EQ(page->tappedBy, &recogniser) << "the recogniser itself, not a copy";

    std::function<void(double)> link = weakCall(weak, &Page::frame);
    link(2.5);
    EXPECT_EQ(page->frameTime, 2.5);

    std::function<void(double)> refreshingLink = weakCall(weak, &Page::refresh);
    refreshingLink(3.5);
    EXPECT_EQ(page->refreshes, 1);
    EXPECT_EQ(page->frameTime, 2.5);

    // A callable that takes any arguments gets all of them, none dropped.
    std::size_t handedOn = 0;
    auto counting = weakCall(weak, [&handedOn](Page&, auto&&... args) { handedOn = sizeof...(args); });
    counting(recogniser, 1.0);
    EXPECT_EQ(handedOn, 2u);
}

TEST(WeakCallTest, aPageItsOwnBlockCallsIsFreedAndNotCalledAfter)
{
    auto calls = std::make_shared<int>(0);
    auto page = std::make_shared<Page>();
    Weak weak = page;
    page->link = weakCall(weakPage(*page), [calls](Page& self, double now) {
        ++*calls;
        self.frame(now);
    });
    std::function<void(double)> kept = page->link;
    kept(1);
    ASSERT_EQ(*calls, 1);

    page.reset();
    EXPECT_TRUE(weak.expired()) << "the block kept its page alive";
    kept(2);
    EXPECT_EQ(*calls, 1) << "the block called its page after the page went";

    Page unowned;
    EXPECT_TRUE(weakPage(unowned).expired()) << "a page no shared_ptr owns yet has no weak self";
}

TEST(WeakCallTest, aWeakReplyRunsOnlyWhileItsPageLivesAndAHeldPageUntilOneReplyRan)
{
    std::string heard;
    auto page = std::make_shared<Page>();
    Weak weak = page;
    auto reply
        = weakReply(page, [&heard](const std::shared_ptr<Page>&, const std::string& text) { heard = text; });
    reply(std::string("first"));
    EXPECT_EQ(heard, "first");

    HeldPage<Page> held(std::move(page));
    auto succeeded
        = held.reply([&heard](const std::shared_ptr<Page>&, const std::string& text) { heard = text; });
    auto failed = held.reply([&heard](const std::shared_ptr<Page>&) { heard = "failed"; });
    ASSERT_FALSE(weak.expired()) << "the held page went before its reply";
    reply(std::string("while held"));
    EXPECT_EQ(heard, "while held");

    succeeded(std::string("login"));
    EXPECT_EQ(heard, "login");
    EXPECT_TRUE(weak.expired())
        << "the page was kept after its held reply ran, by the hold or the weak reply";
    failed();
    EXPECT_EQ(heard, "login") << "a second reply of the same request ran";
    reply(std::string("after"));
    EXPECT_EQ(heard, "login") << "a weak reply ran on a page that went";
}

} // namespace
