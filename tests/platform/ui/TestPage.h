// A page for tests of page controllers and the screen: a tinted sheet with
// a heading and a paragraph, tinted by whether its index is odd.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <string>

namespace testsupport {

inline const char* const kPageText = "山风吹过竹林，远处传来几声鸟鸣。他停下脚步，回头望了一眼来时的路。"
                                     "雨后的石阶还是湿的，青苔沿着缝隙一直爬到门槛边。";

// A front page: a tinted sheet with a heading and a paragraph.
class TestPage : public ui::ViewController {
public:
    explicit TestPage(int index)
        : index(index)
    {
    }
    void viewDidLoad() override
    {
        view()->setBackgroundColor(index % 2 ? ui::Color::rgb(222, 236, 250) : ui::Color::rgb(250, 240, 214));
        auto heading = std::make_shared<ui::Label>(ui::Rect { 30, 40, 315, 40 });
        heading->setText("第" + std::to_string(index + 1) + "页");
        heading->setFont(ui::Font::systemFont(30));
        heading->setTextColor(ui::Color::rgb(60, 40, 20));
        view()->addSubview(heading);
        auto body = std::make_shared<ui::Label>(ui::Rect { 30, 100, 315, 520 });
        std::string text;
        for (int i = 0; i < 6; ++i)
            text += kPageText;
        body->setText(text);
        body->setFont(ui::Font::systemFont(19));
        body->setNumberOfLines(0);
        body->setTextColor(ui::Color::rgb(40, 40, 40));
        view()->addSubview(body);
    }
    int index;
};

} // namespace testsupport
