// TableViewCell is one row of a table: a content view holding an image, a
// main text and a detail text placed by the cell's style, an accessory at the
// right, a separator at the bottom, and the looks of highlight, selection,
// edit-mode selection marks and the swipe-to-delete button. Cells are reused:
// a cell that scrolls out waits under its reuse identifier for the next row.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class Button;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessory { None, DisclosureIndicator, Checkmark, DetailButton };
enum class TableViewCellSelectionStyle { None, Default };

class TableViewCell : public View {
public:
    static constexpr double kSeparatorInset = 15;
    static constexpr double kEditControlWidth = 38;

    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
    // Subviews are made here, as shared_from_this() is needed to add them.
    static std::shared_ptr<TableViewCell> make(
        TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    // Subclasses made with make_shared call this before use.
    void build();

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    TableViewCellStyle style() const { return m_style; }
    std::shared_ptr<View> contentView() const { return m_contentView; }
    std::shared_ptr<Label> textLabel() const { return m_textLabel; }
    // Nothing for the default style.
    std::shared_ptr<Label> detailTextLabel() const { return m_detailTextLabel; }
    std::shared_ptr<ImageView> imageView() const { return m_imageView; }

    TableViewCellAccessory accessoryType() const { return m_accessory; }
    void setAccessoryType(TableViewCellAccessory accessory);
    std::shared_ptr<View> accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<View> view);
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { m_selectionStyle = style; }
    // The colour of the check mark and detail button.
    Color tintColor() const { return m_tint; }
    void setTintColor(const Color& color);
    Color selectedBackgroundColor() const { return m_selectedBackground; }
    void setSelectedBackgroundColor(const Color& color) { m_selectedBackground = color; }
    EdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const EdgeInsets& insets) { m_separatorInset = insets, setNeedsLayout(); }
    bool showsSeparator() const { return m_showsSeparator; }
    void setShowsSeparator(bool shows) { m_showsSeparator = shows, setNeedsLayout(); }
    void setSeparatorColor(const Color& color);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return m_editing; }
    // Edit mode with selection marks (a circle at the left, filled when selected).
    virtual void setEditing(bool editing, bool animated);
    // Called before the cell is handed out again.
    virtual void prepareForReuse();

    // The delete button revealed by a swipe, `offset` points of it showing.
    void setSwipeOffset(double offset, const std::string& title);
    double swipeOffset() const { return m_swipeOffset; }
    double deleteButtonWidth() const { return m_deleteWidth; }
    std::shared_ptr<Button> deleteButton() const { return m_deleteButton; }

    std::string displayText() const override { return {}; }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

    // Set by the table: what a tap on the cell asks for.
    std::function<void(TableViewCell&)> onTap;

    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;

private:
    void refreshBackground();
    TableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<View> m_separator;
    std::shared_ptr<View> m_accessoryView;
    std::shared_ptr<View> m_accessoryMark;
    std::shared_ptr<View> m_editMark;
    std::shared_ptr<Button> m_deleteButton;
    TableViewCellAccessory m_accessory = TableViewCellAccessory::None;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyle::Default;
    Color m_selectedBackground = Color::rgb(217, 217, 217);
    Color m_tint = Color::rgb(0, 122, 255);
    EdgeInsets m_separatorInset { 0, kSeparatorInset, 0, 0 };
    bool m_showsSeparator = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    double m_swipeOffset = 0;
    double m_deleteWidth = 74;
    bool m_touchDown = false;
};

} // namespace ui
