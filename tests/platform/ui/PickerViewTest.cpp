// The one-column wheel: drags and taps come to rest on a row, which is
// reported once; selectRow moves the wheel without a report.
#include "platform/ui/PickerView.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

namespace {

class PickerViewTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        auto root = std::make_shared<ui::ViewController>();
        picker = ui::PickerView::make({ 0, 400, 375, 162 });
        std::vector<std::string> titles;
        for (int i = 1; i <= 12; ++i)
            titles.push_back(std::to_string(i) + "月");
        picker->setTitles(titles);
        picker->didSelectRow = [this](int row) { reports.push_back(row); };
        root->view()->addSubview(picker);
        host.keyWindow()->setRootViewController(root);
        picker->selectRow(11, false);
        host.advance(0.1);
    }

    // Screen point of the middle of the selection line.
    ui::Point middle() const { return { 187, 400 + 81 }; }

    host::HeadlessHost host;
    std::shared_ptr<ui::PickerView> picker;
    std::vector<int> reports;
};

TEST_F(PickerViewTest, dragsAndTapsRestOnARowAndReportItOnce)
{
    EXPECT_EQ(picker->selectedRow(), 11);
    EXPECT_TRUE(reports.empty()) << "selectRow does not report";

    // Down by a row and a bit: the wheel settles on the row above.
    host.drag(middle(), { 187, middle().y + 50 }, 16, 2); // slowly: no fling
    host.advance(5);
    EXPECT_EQ(picker->selectedRow(), 10);
    EXPECT_EQ(std::fmod(picker->wheel()->contentOffset().y + picker->wheel()->contentInset().top,
                  ui::PickerView::kRowHeight),
        0);
    EXPECT_EQ(reports, std::vector<int> { 10 });

    // Far past the first row: it rests on the first.
    host.drag(middle(), { 187, 660 }, 8, 0.2);
    host.advance(5);
    EXPECT_EQ(picker->selectedRow(), 0);
    EXPECT_EQ(reports.back(), 0);

    // A tap on the row below the line brings it to the middle.
    const auto count = reports.size();
    ASSERT_TRUE(host.tap(ui::Point { 187, middle().y + ui::PickerView::kRowHeight }));
    host.advance(1);
    EXPECT_EQ(picker->selectedRow(), 1);
    ASSERT_EQ(reports.size(), count + 1);
    EXPECT_EQ(reports.back(), 1);
}

} // namespace
