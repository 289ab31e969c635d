// SegmentedControl is a row of titled segments of which one is selected,
// drawn as outlined boxes in the tint colour with the chosen one filled.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

#include <string>
#include <vector>

namespace ui {

class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(const Rect& frame = {});
    static std::shared_ptr<SegmentedControl> make(
        const std::vector<std::string>& titles, const Rect& frame = {});

    int numberOfSegments() const { return static_cast<int>(m_labels.size()); }
    void insertSegment(const std::string& title, int index);
    std::string titleForSegment(int index) const;
    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    Color tintColor() const { return m_tint; }
    void setTintColor(const Color& color);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    void endTracking(const Touch& touch) override;

private:
    void refresh();
    std::vector<std::shared_ptr<Label>> m_labels;
    int m_selected = kNoSegment;
    Color m_tint = Color::rgb(0, 122, 255);
};

} // namespace ui
