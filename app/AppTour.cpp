#include "app/AppTour.h"

#include "app/AppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Step {
    double delay; // seconds after the step before
    std::function<bool()> run;
};

struct Tour {
    std::filesystem::path folder;
    std::vector<Step> steps;
    std::size_t next = 0;
    bool ok = true;
    std::function<void(bool)> done;
    host::HeadlessHost host;
};

bool shoot(host::HeadlessHost& host, const std::filesystem::path& folder, const std::string& name)
{
    ui::Application::shared().layoutIfNeeded();
    bool saved = host.saveScreenshot(folder / name);
    std::printf("tour: %s %s\n", name.c_str(), saved ? "saved" : "FAILED");
    std::fflush(stdout);
    return saved;
}

void runNext(const std::shared_ptr<Tour>& tour)
{
    if (tour->next >= tour->steps.size()) {
        if (tour->done)
            tour->done(tour->ok);
        return;
    }
    const Step& step = tour->steps[tour->next++];
    foundation::dispatchAfter(step.delay, foundation::Queue::main(), [tour, run = step.run] {
        if (!run())
            tour->ok = false;
        runNext(tour);
    });
}

ui::Point tabPoint(int index)
{
    ui::Rect screen = ui::Screen::main().bounds();
    return { screen.width() / 8 * (2 * index + 1), screen.height() - 24 };
}

} // namespace

bool AppTour::shootLaunch(const std::filesystem::path& folder)
{
    host::HeadlessHost host;
    return shoot(host, folder, "01-launch.png");
}

void AppTour::start(const std::filesystem::path& folder, std::function<void(bool ok)> done)
{
    auto tour = std::make_shared<Tour>();
    tour->folder = folder;
    tour->done = std::move(done);
    auto* host = &tour->host;
    auto book = [] { return AppDelegate::shared()->bookViewController(); };
    auto add = [&](double delay, std::function<bool()> run) {
        tour->steps.push_back({ delay, std::move(run) });
    };
    add(1.0, [] { return true; });
    add(0.2, [host, folder, book] {
        auto page = book();
        if (!page || !page->guidViewOwn() || !page->guidViewOwn()->superview())
            return true; // not a first launch: no intro
        bool ok = shoot(*host, folder, "02-intro-1.png");
        page->guidViewOwn()->scrollToPage(1, true);
        return ok;
    });
    add(0.8, [host, folder, book] {
        auto page = book();
        if (!page || !page->guidViewOwn() || !page->guidViewOwn()->superview())
            return true;
        bool ok = shoot(*host, folder, "03-intro-2.png");
        page->guidViewOwn()->scrollToPage(2, true);
        return ok;
    });
    add(0.8, [host, folder, book] {
        auto page = book();
        auto introl = page ? page->introlView() : nullptr;
        if (!introl)
            return true;
        bool ok = shoot(*host, folder, "04-intro-choice.png");
        ok = host->tap(*introl->maleButton) && ok;
        return ok;
    });
    add(0.5, [host, folder, book] {
        auto page = book();
        auto introl = page ? page->introlView() : nullptr;
        if (!introl)
            return true;
        bool ok = shoot(*host, folder, "05-intro-boy.png");
        return host->tap(*introl->experienceButton) && ok;
    });
    const char* names[]
        = { "06-tab-shelf.png", "07-tab-store.png", "08-tab-category.png", "09-tab-ranking.png" };
    for (int i = 0; i < 4; ++i) {
        add(i == 0 ? 1.8 : 0.2, [host, i] { return host->tap(tabPoint(i)); });
        // A store tab's web page loads in real time; give it a moment.
        add(i == 0 ? 0.8 : 3.0,
            [host, folder, name = std::string(names[i])] { return shoot(*host, folder, name); });
    }
    runNext(tour);
}
