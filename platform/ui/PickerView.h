// PickerView is a one-column wheel of text rows: the row under the middle
// line is the selected one. A drag or a fling comes to rest on a row, a tap
// on a row scrolls it to the middle, and either way `didSelectRow` hears the
// row once the wheel rests. selectRow() moves the wheel without telling.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Label;

class PickerView : public View {
public:
    static constexpr double kRowHeight = 44;
    static constexpr double kLabelHeight = 30;

    explicit PickerView(const Rect& frame = {});
    static std::shared_ptr<PickerView> make(const Rect& frame = {});

    void setTitles(std::vector<std::string> titles);
    const std::vector<std::string>& titles() const { return m_titles; }
    int numberOfRows() const { return static_cast<int>(m_titles.size()); }
    // The row under the middle line, -1 without rows.
    int selectedRow() const;
    void selectRow(int row, bool animated);
    std::function<void(int row)> didSelectRow;

    std::shared_ptr<ScrollView> wheel() const { return m_wheel; }
    void layoutSubviews() override;

private:
    class Wheel;
    void build();
    void rebuildRows();
    void settled();
    void restOnRow(ScrollView& wheel);
    double offsetOfRow(int row) const;
    int rowAt(double offsetY) const;

    std::vector<std::string> m_titles;
    std::shared_ptr<ScrollView> m_wheel;
    std::shared_ptr<ScrollViewDelegate> m_wheelDelegate;
    std::vector<std::shared_ptr<Label>> m_labels;
    std::shared_ptr<View> m_topLine;
    std::shared_ptr<View> m_bottomLine;
    int m_reported = -1;
};

} // namespace ui
