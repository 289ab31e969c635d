/*
 * Builds the reader's settings sheet in code and turns each control's event into a change of the
 * settings row. viewDidLoad runs the builders from top to bottom, colours the result and then
 * calls layoutRows, which computes every frame and runs again on later layout passes. Control
 * callbacks reach the panel through weak pointers and find out which button was pressed from its
 * tag. They write the shared row, hand it to persistentReaderSetting and then post, so an observer
 * that reads the row finds the new value.
 */
#include "reader/controls/OptionViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "reader/SharedManagers.h"
#include "reader/controls/MenuColors.h"
#include "reader/controls/ReaderSettingManager.h"
#include "reader/controls/ReadingThemeManager.h"
#include "stats/CountedEvent.h"

namespace {

// Line and border colours do not follow the theme, except the border of a disabled button, which
// has a day and a night variant.
const ui::Color kLineColor = ui::Color::rgb(55, 55, 55);
const ui::Color kNormalBorder = ui::Color::rgb(128, 128, 128);
const ui::Color kSelectedBorder = ui::Color::rgb(237, 148, 75);
const ui::Color kDisabledDayBorder = ui::Color::rgb(179, 179, 179);
const ui::Color kDisabledNightBorder = ui::Color::rgb(85, 85, 85);
constexpr double kPanelMargin = 20;
constexpr double kIconGap = 14;
constexpr double kBackgroundSide = 33;
constexpr double kButtonHeight = 39;
// Indexed by background position, the button's tag minus kFirstBackgroundTag, so the order must
// match the theme list.
const char* const kBackgroundEvents[] = { "read_setting_sheepskin", "read_setting_green",
    "read_setting_yellow", "read_setting_white", "read_setting_pink" };
// This table and kSpacingImages share one index, the stored rowspace: 0 pairs read_setting_lineS
// with read_lineheight_3_night. Reordering one without the other would report the wrong choice.
const char* const kSpacingEvents[] = { "read_setting_lineS", "read_setting_lineM", "read_setting_lineL" };
const char* const kSpacingImages[]
    = { "read_lineheight_3_night", "read_lineheight_2_night", "read_lineheight_1_night" };

// Row widths come from the screen, not from the panel's own view.
double screenWidth() { return ui::Screen::main().bounds().width(); }

// The width counts device pixels, not points: 2 on a screen of scale 2 gives a border of 1 point.
void setBorder(ui::View& view, const ui::Color& color, double widthInLines)
{
    view.setBorderColor(color);
    view.setBorderWidth(OptionViewController::lineHeight() * widthInLines);
}

// Reads the theme at the moment of the call; a border already drawn keeps its colour until it is
// set again.
ui::Color disabledBorder()
{
    return settings().readerSetting()->theme() == ReaderSetting::Day ? kDisabledDayBorder
                                                                     : kDisabledNightBorder;
}

void post(const char* name, foundation::Value userInfo = {})
{
    foundation::NotificationCenter::defaultCenter().post(name, nullptr, std::move(userInfo));
}

} // namespace

double OptionViewController::lineHeight() { return 1.0 / ui::Screen::main().scale(); }

void OptionViewController::sendEvent(const char* eventId) { stats::countEvent(eventId); }

// The order matters: setBrightnessView makes the parent that makeRow adds to, and setTheme
// dereferences the lines, icons and buttons, so it must follow every builder. layoutRows comes
// last because it measures the icons that setTheme loads.
void OptionViewController::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    setBrightnessView();
    setSliderView();
    setSeparateLineView1();
    setBackgroundThemeView();
    setSeparateLineView2();
    setFontView();
    setSeparateLineView3();
    setTypeSettingView();
    setTheme(settings().readerSetting()->theme());
    // Added last, the dimming overlay lies above every control.
    m_brightnessView->addBrightnessView();
    layoutRows();
}

void OptionViewController::viewDidLayoutSubviews()
{
    DUVOBaseVCtrl::viewDidLayoutSubviews();
    layoutRows();
}

// Needs m_brightnessView to exist. The row has no frame until layoutRows places it, and siblings
// stack in the order they are made.
std::shared_ptr<ui::View> OptionViewController::makeRow()
{
    auto row = std::make_shared<ui::View>();
    m_brightnessView->addSubview(row);
    return row;
}

// A separator is an ordinary row; its colour comes from setTheme and its height of one device
// pixel from layoutRows.
std::shared_ptr<ui::View> OptionViewController::makeLine() { return makeRow(); }

void OptionViewController::setBrightnessView()
{
    m_brightnessView = BrightnessView::make(view()->bounds());
    view()->addSubview(m_brightnessView);
}

void OptionViewController::setSliderView()
{
    m_sliderView = makeRow();
    m_slider = std::make_shared<ui::Slider>();
    // The target is held weakly so that the slider, which the panel owns, does not keep the panel
    // alive in turn. shared_from_this also requires the panel to be owned by a shared_ptr before
    // its view loads.
    auto self = std::static_pointer_cast<OptionViewController>(shared_from_this());
    m_slider->addTarget(
        std::weak_ptr<OptionViewController>(self),
        [](OptionViewController& panel, ui::Control& sender) {
            panel.brightnessSliderValueChanged(static_cast<ui::Slider&>(sender));
        },
        ui::ControlEventValueChanged);
    m_slider->setThumbImage(ui::Image::named("read_btn_brightness"), ui::ControlStateNormal);
    m_slider->setMinimumTrackTintColor(kMenuSliderTint);
    // Full brightness is the right end: the slider shows the light, the row stores the dimming.
    m_slider->setValue(
        static_cast<float>(ReaderSetting::kMaxBrightness - settings().readerSetting()->brightness()));
    // The range 0 to kMaxBrightness keeps the inverted value that brightnessSliderValueChanged
    // stores within the same range.
    m_slider->setMinimumValue(0);
    m_slider->setMaximumValue(static_cast<float>(ReaderSetting::kMaxBrightness));
    // Both icons start without an image; setTheme supplies them.
    m_imageDark = std::make_shared<ui::ImageView>();
    m_imageBright = std::make_shared<ui::ImageView>();
    m_sliderView->addSubview(m_imageDark);
    m_sliderView->addSubview(m_slider);
    m_sliderView->addSubview(m_imageBright);
}

void OptionViewController::setSeparateLineView1() { m_separateLineView1 = makeLine(); }
void OptionViewController::setSeparateLineView2() { m_separateLineView2 = makeLine(); }
void OptionViewController::setSeparateLineView3() { m_separateLineView3 = makeLine(); }

// Makes one button per entry of the theme list. The position in that list is the number kept as
// the row's backgroundColor, so reordering the list changes what a saved number selects.
void OptionViewController::setBackgroundThemeView()
{
    m_backgroundThemeView = makeRow();
    m_backGroundButtonArray.clear();
    auto row = settings().readerSetting();
    // The icon set is picked once, from the theme in force while the panel is built.
    const char* imageKey = row->theme() == ReaderSetting::Day ? ReadingThemeManager::kOptionIconImageDayKey
                                                              : ReadingThemeManager::kOptionIconImageNightKey;
    auto entries = ReadingThemeManager::readThemeList(
        ReadingThemeManager::resourcesDirectory() / ReadingThemeManager::kThemeListName);
    auto self = std::weak_ptr<OptionViewController>(
        std::static_pointer_cast<OptionViewController>(shared_from_this()));
    int index = 0;
    for (const auto& entry : entries) {
        auto button = ui::Button::make();
        // An entry lacking the key still gets a button, which keeps later tags in step with their
        // list positions.
        std::string image = entry.contains(imageKey) ? entry[imageKey].get<std::string>() : std::string();
        button->setBackgroundImage(ui::Image::named(image), ui::ControlStateNormal);
        // The tag carries the list position: the third entry gets 102, and
        // backGroundThemeDidChanged subtracts 100 to get 2 back.
        button->setTag(kFirstBackgroundTag + index++);
        button->addTarget(
            self,
            [](OptionViewController& panel, ui::Control& sender) {
                panel.backGroundThemeDidChanged(static_cast<ui::Button&>(sender));
            },
            ui::ControlEventTouchUpInside);
        m_backGroundButtonArray.push_back(button);
        m_backgroundThemeView->addSubview(button);
    }
    // Added after the buttons so that the mark is drawn over the chosen one.
    m_selectedBackgroundThemeView
        = std::make_shared<ui::ImageView>(ui::Image::named("read_menu_bg_selected"));
    m_backgroundThemeView->addSubview(m_selectedBackgroundThemeView);
    // By night the mark shows nothing until a background is chosen.
    m_selectedIndex = row->theme() == ReaderSetting::Day ? row->backgroundColor() : -1;
}

void OptionViewController::setFontView()
{
    m_fontView = makeRow();
    m_decreaseButton = buttonWithImageName("read_font size_ small_night", &OptionViewController::fontChanged,
        &OptionViewController::highlightBorder, &OptionViewController::dragExit, kDecreaseTag);
    m_increaseButton = buttonWithImageName("read_font size_big_night", &OptionViewController::fontChanged,
        &OptionViewController::highlightBorder, &OptionViewController::dragExit, kIncreaseTag);
    // A size already at a limit starts with the matching button disabled: 30 disables increase, 12
    // disables decrease. From then on fontChanged keeps the two buttons in step.
    int size = settings().readerSetting()->fontsize();
    if (size == ReaderSetting::kMaxFontsize) {
        m_increaseButton->setEnabled(false);
        setBorder(*m_increaseButton, disabledBorder(), 1);
    } else if (size == ReaderSetting::kMinFontsize) {
        m_decreaseButton->setEnabled(false);
        setBorder(*m_decreaseButton, disabledBorder(), 1);
    }
    m_fontView->addSubview(m_decreaseButton);
    m_fontView->addSubview(m_increaseButton);
}

// The spacing buttons pass no highlight or exit action, because their thick border means the
// selected spacing and not a touch in progress.
void OptionViewController::setTypeSettingView()
{
    m_typeSettingView = makeRow();
    int rowspace = settings().readerSetting()->rowspace();
    for (int i = 0; i < 3; ++i) {
        m_typeButtons[i] = buttonWithImageName(kSpacingImages[i], &OptionViewController::typeSetterChanged,
            nullptr, nullptr, kFirstSpacingTag + i);
        // A stored rowspace outside 0 to 2 matches no button, so none is marked.
        if (i == rowspace)
            setBorder(*m_typeButtons[i], kSelectedBorder, 2);
        m_typeSettingView->addSubview(m_typeButtons[i]);
    }
}

void OptionViewController::setTheme(int)
{
    m_brightnessView->setBackgroundColor(kMenuBarColor);
    // The list holds addresses of the members, so the loop reaches the lines without copying their
    // shared pointers.
    for (auto* line : { &m_separateLineView1, &m_separateLineView2, &m_separateLineView3 })
        (*line)->setBackgroundColor(kLineColor);
    // layoutRows sizes these two icons by their images, so they must be set before the first
    // layout.
    m_imageDark->setImage(ui::Image::named("read_brightness_low_night"));
    m_imageBright->setImage(ui::Image::named("read_brightness_high"));
    m_decreaseButton->setImage(ui::Image::named("read_font size_ small_night"), ui::ControlStateNormal);
    m_increaseButton->setImage(ui::Image::named("read_font size_big_night"), ui::ControlStateNormal);
    for (int i = 0; i < 3; ++i)
        m_typeButtons[i]->setImage(ui::Image::named(kSpacingImages[i]), ui::ControlStateNormal);
}

// Shared factory for the font and spacing buttons. It wires up to three member functions to touch
// events and gives the normal border; callers then override that border for a selected or disabled
// button.
std::shared_ptr<ui::Button> OptionViewController::buttonWithImageName(const std::string& imageName,
    ButtonAction action, ButtonAction highlightAction, ButtonAction exitAction, int tag)
{
    auto button = ui::Button::make();
    button->setImage(ui::Image::named(imageName), ui::ControlStateNormal);
    button->imageView()->setContentMode(ui::ContentMode::Center);
    button->setTag(tag);
    auto self = std::weak_ptr<OptionViewController>(
        std::static_pointer_cast<OptionViewController>(shared_from_this()));
    // Captures the member pointer by value, since the handler outlives this call. The cast to
    // ui::Button in the handler holds because the target is added to this button alone.
    auto add = [&](ButtonAction method, unsigned event) {
        if (!method)
            return;
        button->addTarget(
            self,
            [method](OptionViewController& panel, ui::Control& sender) {
                (panel.*method)(static_cast<ui::Button&>(sender));
            },
            event);
    };
    // Touch down highlights and dragging out undoes it. A completed tap ends in the action, which
    // has to restore the border itself, as fontChanged does.
    add(action, ui::ControlEventTouchUpInside);
    add(highlightAction, ui::ControlEventTouchDown);
    add(exitAction, ui::ControlEventTouchDragExit);
    button->setCornerRadius(5);
    setBorder(*button, kNormalBorder, 1);
    return button;
}

// Recomputes every frame from the screen width and the current selection, so it can be run
// repeatedly. It returns early while m_brightnessView, the parent of the rows, has not been built.
void OptionViewController::layoutRows()
{
    if (!m_brightnessView)
        return;
    m_brightnessView->setFrame(view()->bounds());
    double width = screenWidth();
    double line = lineHeight();
    double y = 0;
    // Each call advances y, so the order of the calls below is the order on screen. At scale 2 the
    // first line sits at 69 and the background row starts at 69.5.
    auto place = [&](ui::View& view, double height) {
        view.setFrame({ 0, y, width, height });
        y += height;
    };
    place(*m_sliderView, kRowHeight);
    place(*m_separateLineView1, line);
    place(*m_backgroundThemeView, kRowHeight);
    place(*m_separateLineView2, line);
    place(*m_fontView, kRowHeight);
    place(*m_separateLineView3, line);
    place(*m_typeSettingView, kRowHeight);

    // Only the height counts, which is why some callers pass a width of 0. A button 39 high gets y
    // = (69 - 39) / 2 = 15 within its row.
    auto centredY = [](ui::Size size) { return (kRowHeight - size.height) / 2; };
    ui::Size dark = m_imageDark->sizeThatFits({});
    ui::Size bright = m_imageBright->sizeThatFits({});
    m_imageDark->setFrame({ kPanelMargin, centredY(dark), dark.width, dark.height });
    m_imageBright->setFrame(
        { width - kPanelMargin - bright.width, centredY(bright), bright.width, bright.height });
    // The slider fills what the icons leave, 14 points from each, so both icon frames must be set
    // first.
    double sliderX = m_imageDark->frame().maxX() + kIconGap;
    double sliderHeight = m_slider->sizeThatFits({}).height;
    m_slider->setFrame({ sliderX, centredY({ 0, sliderHeight }),
        m_imageBright->frame().x() - kIconGap - sliderX, sliderHeight });

    auto count = static_cast<double>(m_backGroundButtonArray.size());
    // The gap divides by count - 1, so a single button would divide by zero. With five buttons on
    // a width of 375 the gap is (375 - 165 - 40) / 4 = 42.5, and the last button ends at 355, the
    // right margin.
    if (count >= 2) {
        double gap = (width - kBackgroundSide * count - 2 * kPanelMargin) / (count - 1);
        double x = kPanelMargin;
        for (auto& button : m_backGroundButtonArray) {
            button->setFrame({ x, centredY({ 0, kBackgroundSide }), kBackgroundSide, kBackgroundSide });
            x += kBackgroundSide + gap;
        }
    }
    // Must follow the loop above, since the mark is centred on a button's frame.
    placeSelectionMark(m_selectedIndex);

    // 50 is two margins of 20 plus a gap of 10: a width of 375 gives two buttons of 162.5.
    double fontWidth = (width - 50) / 2;
    m_decreaseButton->setFrame({ kPanelMargin, centredY({ 0, kButtonHeight }), fontWidth, kButtonHeight });
    m_increaseButton->setFrame(
        { width - kPanelMargin - fontWidth, centredY({ 0, kButtonHeight }), fontWidth, kButtonHeight });

    // 60 is two margins of 20 plus two gaps of 10: a width of 375 gives buttons of 105 at x = 20,
    // 135 and 250.
    double typeWidth = (width - 60) / 3;
    double typeY = centredY({ 0, kButtonHeight });
    m_typeButtons[0]->setFrame({ kPanelMargin, typeY, typeWidth, kButtonHeight });
    m_typeButtons[1]->setFrame({ m_typeButtons[0]->frame().maxX() + 10, typeY, typeWidth, kButtonHeight });
    m_typeButtons[2]->setFrame({ width - kPanelMargin - typeWidth, typeY, typeWidth, kButtonHeight });
}

// Remembers the index, even one out of range, so that the next layout repeats the same result. An
// index without a button hides the mark.
void OptionViewController::placeSelectionMark(int index)
{
    m_selectedIndex = index;
    bool shown = index >= 0 && index < static_cast<int>(m_backGroundButtonArray.size());
    m_selectedBackgroundThemeView->setHidden(!shown);
    if (!shown)
        return;
    ui::Size size = m_selectedBackgroundThemeView->sizeThatFits({});
    ui::Rect button = m_backGroundButtonArray[index]->frame();
    m_selectedBackgroundThemeView->setFrame({ button.x() + (button.width() - size.width) / 2,
        button.y() + (button.height() - size.height) / 2, size.width, size.height });
}

// Runs for each value change the slider reports, so each one is counted, stored and posted.
void OptionViewController::brightnessSliderValueChanged(ui::Slider& slider)
{
    sendEvent("read_setting_brightness");
    auto row = settings().readerSetting();
    // Inverts the slider back into dimming: a slider at 0.4 stores 0.1, and the right end, 0.5,
    // stores 0.
    row->setBrightness(ReaderSetting::kMaxBrightness - static_cast<double>(slider.value()));
    settings().persistentReaderSetting(row);
    post(BrightnessView::kBrightnessDidChangeNotification);
}

void OptionViewController::backGroundThemeDidChanged(ui::Button& sender)
{
    int index = sender.tag() - kFirstBackgroundTag;
    // Guards the event table only: a background beyond the fifth is still applied, but not
    // counted.
    if (index >= 0 && index < static_cast<int>(std::size(kBackgroundEvents)))
        sendEvent(kBackgroundEvents[index]);
    placeSelectionMark(index);
    auto row = settings().readerSetting();
    row->setBackgroundColor(index);
    // Choosing a background also leaves night mode, so both fields change before the single save
    // and post.
    row->setTheme(ReaderSetting::Day);
    settings().persistentReaderSetting(row);
    foundation::Value userInfo = foundation::Value::object();
    // changeReadingTheme posts the same notification; the type lets an observer tell the two
    // sources apart.
    userInfo[ReaderSettingManager::kTypeKey] = ReaderSettingManager::kTypeOptionViewController;
    post(ReaderSettingManager::kReadingModeChangedNotification, std::move(userInfo));
}

// Moves the size one step and keeps both buttons' enabled state in line with the limits.
void OptionViewController::fontChanged(ui::Button& sender)
{
    sender.setBorderColor(kNormalBorder);
    auto row = settings().readerSetting();
    int size = row->fontsize();
    // Any tag other than kDecreaseTag counts as increase.
    bool increase = sender.tag() != kDecreaseTag;
    sendEvent(increase ? "read_setting_FZadd" : "read_setting_FZdecrease");
    int limit = increase ? ReaderSetting::kMaxFontsize : ReaderSetting::kMinFontsize;
    if (size == limit)
        return;
    int next = increase ? size + 1 : size - 1;
    row->setFontsize(next);
    // Arriving at the limit disables the pressed button: going from 29 to 30 greys out increase.
    if (next == limit) {
        sender.setEnabled(false);
        sender.setBorderColor(disabledBorder());
    } else {
        sender.setEnabled(true);
        sender.setBorderColor(kNormalBorder);
    }
    // The step moved away from the opposite limit, so the other button is usable again: 12 to 13
    // re-enables decrease. The search must stay inside m_fontView, because the first two spacing
    // buttons carry the same tags, 10 and 11.
    if (auto other = std::dynamic_pointer_cast<ui::Button>(
            m_fontView->viewWithTag(increase ? kDecreaseTag : kIncreaseTag))) {
        other->setEnabled(true);
        setBorder(*other, kNormalBorder, 1);
    }
    // Takes back the double width that highlightBorder set on touch down.
    sender.setBorderWidth(lineHeight());
    settings().persistentReaderSetting(row);
    post(kFontSizeDidChangeNotification);
}

// Undone by dragExit when the finger leaves the button, or by fontChanged when the tap completes.
void OptionViewController::highlightBorder(ui::Button& sender) { setBorder(sender, kSelectedBorder, 2); }

void OptionViewController::dragExit(ui::Button& sender) { setBorder(sender, kNormalBorder, 1); }

void OptionViewController::typeSetterChanged(ui::Button& sender)
{
    // Clears all three first, because the pressed button is among them and must be marked last.
    for (auto& button : m_typeButtons)
        setBorder(*button, kNormalBorder, 1);
    setBorder(sender, kSelectedBorder, 2);
    // Tags start at 10, so the third button, tag 12, stores rowspace 2.
    int rowspace = sender.tag() - kFirstSpacingTag;
    auto row = settings().readerSetting();
    row->setRowspace(rowspace);
    settings().persistentReaderSetting(row);
    post(kRowSpaceDidChangeNotification);
    if (rowspace >= 0 && rowspace < 3)
        sendEvent(kSpacingEvents[rowspace]);
}
