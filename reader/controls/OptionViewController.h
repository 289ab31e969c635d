// OptionViewController is the reader's settings sheet: brightness, background,
// font size and line spacing. Each control writes the current user's settings
// row, saves it at once and posts its notification; the reading screen and
// the dimming overlays follow. The panel keeps no state beyond its views and
// observes nothing: it shows the settings as they were when it was built.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "reader/controls/BrightnessView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>
#include <string>
#include <vector>

class OptionViewController : public DUVOBaseVCtrl {
public:
    static constexpr double kHeight = 276;
    static constexpr double kRowHeight = 69;
    static constexpr const char* kFontSizeDidChangeNotification = "OptionVCtrlFontSizeDidChange";
    static constexpr const char* kRowSpaceDidChangeNotification = "OptionVCtrlRowSpaceDidChange";
    static constexpr int kDecreaseTag = 10;
    static constexpr int kIncreaseTag = 11;
    static constexpr int kFirstBackgroundTag = 100;
    static constexpr int kFirstSpacingTag = 10;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Builders, each called once from viewDidLoad in this order.
    void setBrightnessView();
    void setSliderView();
    void setSeparateLineView1();
    void setBackgroundThemeView();
    void setSeparateLineView2();
    void setFontView();
    void setSeparateLineView3();
    void setTypeSettingView();

    // Both theme numbers give the same look.
    void setTheme(int theme);
    using ButtonAction = void (OptionViewController::*)(ui::Button&);
    // A missing action adds nothing for its event.
    std::shared_ptr<ui::Button> buttonWithImageName(const std::string& imageName, ButtonAction action,
        ButtonAction highlightAction, ButtonAction exitAction, int tag);

    // Control actions.
    void brightnessSliderValueChanged(ui::Slider& slider);
    void backGroundThemeDidChanged(ui::Button& sender);
    void fontChanged(ui::Button& sender);
    void highlightBorder(ui::Button& sender);
    void dragExit(ui::Button& sender);
    void typeSetterChanged(ui::Button& sender);

    // One device pixel, in points.
    static double lineHeight();

    std::shared_ptr<BrightnessView> brightnessView() const { return m_brightnessView; }
    std::shared_ptr<ui::Slider> slider() const { return m_slider; }
    const std::vector<std::shared_ptr<ui::Button>>& backGroundButtonArray() const
    {
        return m_backGroundButtonArray;
    }
    std::shared_ptr<ui::ImageView> selectedBackgroundThemeView() const
    {
        return m_selectedBackgroundThemeView;
    }
    std::shared_ptr<ui::Button> decreaseButton() const { return m_decreaseButton; }
    std::shared_ptr<ui::Button> increaseButton() const { return m_increaseButton; }
    std::shared_ptr<ui::Button> typeButton(int index) const { return m_typeButtons[index]; }

private:
    static void sendEvent(const char* eventId);
    std::shared_ptr<ui::View> makeRow();
    std::shared_ptr<ui::View> makeLine();
    void placeSelectionMark(int index);
    void layoutRows();

    std::shared_ptr<BrightnessView> m_brightnessView;
    std::shared_ptr<ui::View> m_sliderView;
    std::shared_ptr<ui::ImageView> m_imageDark;
    std::shared_ptr<ui::ImageView> m_imageBright;
    std::shared_ptr<ui::Slider> m_slider;
    std::shared_ptr<ui::View> m_separateLineView1;
    std::shared_ptr<ui::View> m_separateLineView2;
    std::shared_ptr<ui::View> m_separateLineView3;
    std::shared_ptr<ui::View> m_backgroundThemeView;
    std::vector<std::shared_ptr<ui::Button>> m_backGroundButtonArray;
    std::shared_ptr<ui::ImageView> m_selectedBackgroundThemeView;
    int m_selectedIndex = -1; // -1: the mark shows nothing
    std::shared_ptr<ui::View> m_fontView;
    std::shared_ptr<ui::Button> m_decreaseButton;
    std::shared_ptr<ui::Button> m_increaseButton;
    std::shared_ptr<ui::View> m_typeSettingView;
    std::shared_ptr<ui::Button> m_typeButtons[3];
};
