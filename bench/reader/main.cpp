// Measures one frame of the page curl at scale 2 (a 750 x 1334 page turning
// half over, from the corner and from the middle of the edge), drawn from the
// two pages' kept bitmaps, against copying one page bitmap onto the whole
// screen, in the same run.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageCurl.h"
#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <time.h>
#include <vector>

namespace {

struct Timing {
    double wall; // milliseconds
    double cpu; // milliseconds of all the process's threads
};

// Medians of `runs` timings. The processor time counts the pool's threads as
// well, and is what stays comparable on a busy machine.
Timing median(const std::function<void()>& job, int runs)
{
    auto cpuNow = [] {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        double cpu = cpuNow();
        auto start = std::chrono::steady_clock::now();
        job();
        walls.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpus.push_back(cpuNow() - cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return { walls[walls.size() / 2], cpus[cpus.size() / 2] };
}

std::shared_ptr<ui::Image> page(const ui::Color& tint)
{
    auto label = std::make_shared<ui::Label>(ui::Rect { 0, 0, 375, 667 });
    label->setBackgroundColor(tint);
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "山风吹过竹林，远处传来几声鸟鸣。他停下脚步，回头望了一眼来时的路。";
    label->setText(text);
    label->setFont(ui::Font::systemFont(19));
    label->setNumberOfLines(0);
    return ui::Renderer::snapshot(*label, 2, true);
}

} // namespace

int main()
{
    foundation::RunLoop::initialize();
    const double scale = 2;
    ui::Size size { 375, 667 };
    auto front = page(ui::Color::rgb(250, 240, 214));
    auto under = page(ui::Color::rgb(222, 236, 250));
    auto back = page(ui::Color::rgb(200, 196, 186));
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 750, 1334);

    auto copy = [&] {
        cairo_t* cr = cairo_create(out);
        cairo_set_source_surface(cr, front->surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(out);
    };
    auto curl = [&](ui::Point corner, ui::Point finger) {
        auto geometry
            = ui::PageCurlGeometry::fromFinger(size, corner, finger, 375 * ui::PageCurl::kRadiusShare);
        return [=] {
            ui::PageCurl::render(out, front->surface(), back->surface(), under->surface(), scale, geometry);
        };
    };
    const int runs = 60;
    for (int i = 0; i < 5; ++i)
        copy(), curl({ 375, 667 }, { 187, 540 })();
    Timing baseline = median(copy, runs);
    Timing corner = median(curl({ 375, 667 }, { 187, 540 }), runs);
    Timing edge = median(curl({ 375, 333 }, { 187, 333 }), runs);
    std::printf("page curl frame, 750 x 1334, %u hardware threads\n", std::thread::hardware_concurrency());
    std::printf("                                      wall ms  ratio   cpu ms  ratio\n");
    std::printf("  copy of one page bitmap (baseline)  %7.3f         %7.3f\n", baseline.wall, baseline.cpu);
    auto line = [&](const char* name, Timing t) {
        std::printf("  %-34s  %7.3f %5.2fx  %7.3f %5.2fx\n", name, t.wall, t.wall / baseline.wall, t.cpu,
            t.cpu / baseline.cpu);
    };
    line("curl from the corner, half way", corner);
    line("curl from the edge, half way", edge);
    cairo_surface_destroy(out);
    return 0;
}
