/*
 * Checks how notifications and value changes reach their observers. Registering gives back a
 * handle, and the callback stays in place until that handle is reset, so the tests keep each
 * handle in a variable. A post runs the matching callbacks on the calling thread, in the order
 * they were added, and returns after them, so results can be checked without waiting.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Queue.h"
#include "tests/support/TestHome.h"

#include <string>
#include <thread>
#include <vector>

using namespace foundation;

namespace {

class NotificationCenterTest : public testsupport::TestHome { };

TEST_F(NotificationCenterTest, deliversByNameAndSenderOnPostingThread)
{
    NotificationCenter center;
    int senderA = 0, senderB = 0;
    std::vector<std::string> seen;
    std::thread::id deliveredOn;
    auto byName = center.addObserver("Changed", [&](const Notification& n) {
        // A post without userInfo leaves it no object, and value() needs one; the second post
        // below therefore records just "name:".
        seen.push_back("name:" + (n.userInfo.is_object() ? n.userInfo.value("type", "") : std::string()));
        deliveredOn = std::this_thread::get_id();
    });
    auto bySender
        = center.addObserver("Changed", &senderA, [&](const Notification&) { seen.push_back("senderA"); });
    // An empty name means no filter by name.
    auto everything = center.addObserver("", [&](const Notification& n) { seen.push_back("all:" + n.name); });

    // The senders count only by address, so a post from senderB must pass over the observer bound
    // to senderA. The join makes it sound to read seen and deliveredOn from this thread.
    std::thread poster([&] { center.post("Changed", &senderB, Value { { "type", "x" } }); });
    poster.join();
    EXPECT_EQ(seen, (std::vector<std::string> { "name:x", "all:Changed" }));
    EXPECT_NE(deliveredOn, std::this_thread::get_id());

    seen.clear();
    center.post("Changed", &senderA);
    EXPECT_EQ(seen, (std::vector<std::string> { "name:", "senderA", "all:Changed" }));
}

TEST_F(NotificationCenterTest, removedObserverIsNotCalledEvenMidDelivery)
{
    NotificationCenter center;
    int firstCalls = 0, secondCalls = 0;
    // Declared first because the callback below captures it by reference, and filled in only
    // afterwards.
    Observation second;
    auto first = center.addObserver("N", [&](const Notification&) {
        ++firstCalls;
        second.reset(); // an observer removing another during the same post
    });
    second = center.addObserver("N", [&](const Notification&) { ++secondCalls; });
    // The first callback resets second while this post is under way, so going through a list of
    // observers taken at the start is not enough: each must still be registered when its turn
    // comes.
    center.post("N");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);

    first.reset();
    center.post("N");
    EXPECT_EQ(firstCalls, 1);
}

TEST_F(NotificationCenterTest, objectValueTravelsWithTheNotification)
{
    Value received;
    // The callback writes to received, so the handle is declared after it and thus destroyed
    // before it.
    auto observer = NotificationCenter::defaultCenter().addObserver(
        "Downloaded", [&](const Notification& n) { received = n.object; });
    Notification notification { "Downloaded", nullptr, Value { { "bookId", "1024" } }, Value() };
    NotificationCenter::defaultCenter().post(notification);
    EXPECT_EQ(received["bookId"], "1024");
}

TEST_F(NotificationCenterTest, observableReportsOldAndNewUntilReleased)
{
    Observable<double> value(0.25);
    std::vector<std::pair<double, double>> changes;
    auto observation
        = value.observe([&](double oldValue, double newValue) { changes.emplace_back(oldValue, newValue); });
    value.set(0.5);
    // Setting an equal value still reports a change, as the pair 0.5 and 0.5.
    value.set(0.5);
    observation.reset();
    value.set(1.0);
    EXPECT_EQ(changes, (std::vector<std::pair<double, double>> { { 0.25, 0.5 }, { 0.5, 0.5 } }));
    // The last set came after the reset: it changed the value but added no pair.
    EXPECT_EQ(value.get(), 1.0);
}

} // namespace
