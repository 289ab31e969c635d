/*
 * Builds a side menu row once and refills it on each reuse. make() creates the views and wires the
 * subtitle's tap to the stored callback, so setModel() can swap the row's action without touching
 * the gesture recognizer. setModel() then asks for a layout pass, because layoutSubviews() puts
 * the red dot right after the measured title.
 */
#include "sidemenu/DUVOLeftSideCell.h"

#include "platform/ui/TapGestureRecognizer.h"
#include "shellui/WeakCall.h"
#include "sidemenu/MarkupText.h"
#include "sidemenu/RemoteImage.h"

DUVOLeftSideCell::DUVOLeftSideCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier)
{
}

// The views are made here and not in the constructor, since the tap needs a weak pointer to a cell
// that a shared_ptr already owns.
std::shared_ptr<DUVOLeftSideCell> DUVOLeftSideCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<DUVOLeftSideCell>(reuseIdentifier);
    cell->build();
    cell->setBackgroundColor(ui::Color::clear());
    cell->contentView()->setBackgroundColor(ui::Color::clear());
    cell->setShowsSeparator(false);
    cell->setSelectedBackgroundColor(ui::Color::black());
    cell->m_icon = std::make_shared<ui::ImageView>();
    cell->m_icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    cell->m_title = std::make_shared<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(16));
    cell->m_title->setTextColor(ui::Color::white(1));
    cell->m_subTitle = std::make_shared<ui::AttributedLabel>();
    cell->m_subTitle->setFont(ui::Font::systemFont(12));
    cell->m_subTitle->setTextColor(ui::Color::rgb(160, 160, 160));
    cell->m_subTitle->setUserInteractionEnabled(true);
    // The cell owns the subtitle and, through it, the tap's callback; a shared pointer in there
    // would keep the cell alive for good.
    std::weak_ptr<DUVOLeftSideCell> weak = cell;
    cell->m_subTitle->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>(weakCall(weak, [](DUVOLeftSideCell& self) {
            if (self.m_onTap)
                self.m_onTap();
        })));
    cell->m_reminder = std::make_shared<ui::ImageView>(ui::Image::named("sidebar_reminder_dot"));
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             cell->m_icon, cell->m_title, cell->m_subTitle, cell->m_reminder })
        cell->contentView()->addSubview(view);
    return cell;
}

void DUVOLeftSideCell::setModel(
    const DUVOLeftSideCellModel& model, bool showsReminder, std::function<void()> onTap)
{
    // A text that starts with "http" is passed as an address; anything else, such as
    // "sidebar_list_feedback_icon", as an image name.
    if (model.image.rfind("http", 0) == 0)
        remoteimage::load(m_icon, model.image, "");
    else
        remoteimage::load(m_icon, "", model.image);
    m_title->setText(model.title);
    markup::apply(*m_subTitle, model.desc);
    m_reminder->setHidden(!showsReminder);
    m_onTap = std::move(onTap);
    setNeedsLayout();
}

void DUVOLeftSideCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    m_icon->setFrame({ 22, 19, 30, 30 });
    // A title 90 wide puts the dot at 66 + 90 + 4 = 160; the cap of 150 keeps it at 220 or less.
    const double titleWidth = std::min(m_title->sizeThatFits({ 1000, 22 }).width, 150.0);
    m_title->setFrame({ 66, 14, titleWidth, 22 });
    m_reminder->setFrame({ 66 + titleWidth + 4, 16, 8, 8 });
    m_subTitle->setFrame({ 66, 38, 190, 18 });
}
