// ReaderSetting is one user's reader settings row (font size, spacing, day or
// night, background, dimming, page turning, keep screen on), found by the
// book-service pass id. It lives in the main-queue context: read and change it
// on the main queue only, and save it through ReaderSettingManager.
#pragma once

#include "platform/store/Object.h"

#include <cstdint>
#include <memory>

class ReaderSetting {
public:
    static constexpr const char* kEntityName = "ReaderSetting";
    static constexpr const char* kPassid = "passid";
    static constexpr const char* kFontsize = "fontsize";
    static constexpr const char* kRowspace = "rowspace";
    static constexpr const char* kTheme = "theme";
    static constexpr const char* kBackgroundColor = "backgroundColor";
    static constexpr const char* kBrightness = "brightness";
    static constexpr const char* kPagemode = "pagemode";
    static constexpr const char* kAlwaysbright = "alwaysbright";

    // Ranges the controls keep to.
    static constexpr int kMinFontsize = 12;
    static constexpr int kMaxFontsize = 30;
    static constexpr double kMaxBrightness = 0.5;
    enum Theme { Day = 0, Night = 1 };
    enum PageMode { Curl = 0, Scroll = 1, NoAnimation = 2 };

    explicit ReaderSetting(store::ObjectPtr row)
        : m_row(std::move(row))
    {
    }

    std::int64_t passid() const { return m_row->integerValue(kPassid).value_or(0); }
    void setPassid(std::int64_t passid) { m_row->setValue(kPassid, passid); }
    int fontsize() const { return integer(kFontsize); }
    void setFontsize(int fontsize) { m_row->setValue(kFontsize, fontsize); }
    int rowspace() const { return integer(kRowspace); }
    void setRowspace(int rowspace) { m_row->setValue(kRowspace, rowspace); }
    int theme() const { return integer(kTheme); }
    void setTheme(int theme) { m_row->setValue(kTheme, theme); }
    int backgroundColor() const { return integer(kBackgroundColor); }
    void setBackgroundColor(int index) { m_row->setValue(kBackgroundColor, index); }
    double brightness() const { return m_row->doubleValue(kBrightness).value_or(0); }
    void setBrightness(double brightness) { m_row->setValue(kBrightness, brightness); }
    int pagemode() const { return integer(kPagemode); }
    void setPagemode(int pagemode) { m_row->setValue(kPagemode, pagemode); }
    bool alwaysbright() const { return integer(kAlwaysbright) != 0; }
    void setAlwaysbright(bool on) { m_row->setValue(kAlwaysbright, on); }

    const store::ObjectPtr& row() const { return m_row; }

private:
    int integer(const char* key) const { return static_cast<int>(m_row->integerValue(key).value_or(0)); }

    store::ObjectPtr m_row; // owned by the main-queue context
};
